/*
 * Builds the Social Security map window: a date range, the file-or-paper choice, three
 * contribution-class boxes, the destination box and a note on how long the text file is accepted.
 * The class boxes are passed on as a three-flag array to either ExportSocialSecurity or the
 * "seg-social" map. The order is normal, then 50 percent employer share, then employer exempt.
 * Writing the file can take two calls: the first may return a question about replacing an existing
 * file, and only a yes runs the export again with replace set.
 */
#include "statutory/ui/SocialSecurityWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "base/ui/DateField.h"
#include "reports/Maps.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

SocialSecurityWindow::SocialSecurityWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : ExportWindow(id, dm, true, parent) {
    setObjectName(QStringLiteral("TFormMapaSegSocial"));
    setWindowTitle(QStringLiteral("Mapa para a Segurança Social"));
    auto* layout = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    DataInicio = NewDateEdit(this);
    DataInicio->setObjectName(QStringLiteral("DataInicio"));
    DataFim = NewDateEdit(this);
    DataFim->setObjectName(QStringLiteral("DataFim"));
    dates->addWidget(new QLabel(QStringLiteral("Desde o dia"), this));
    dates->addWidget(DataInicio);
    dates->addWidget(new QLabel(QStringLiteral("até ao dia"), this));
    dates->addWidget(DataFim);
    dates->addStretch();
    layout->addLayout(dates);

    addFileOrPaper(layout);

    auto* options = new QGroupBox(QStringLiteral(" Opções de exportação "), this);
    auto* o = new QVBoxLayout(options);
    CheckNormal = new QCheckBox(QStringLiteral("Normal (sem layoff e sem apoio familiar)"), options);
    CheckNormal->setObjectName(QStringLiteral("CheckNormal"));
    CheckPat50 = new QCheckBox(QStringLiteral("Entidade patronal desconta 50% (Layoff ou Apoio familiar)"), options);
    CheckPat50->setObjectName(QStringLiteral("CheckPat50"));
    CheckPat00 = new QCheckBox(QStringLiteral("Entidade patronal isenta de desconto (Layoff)"), options);
    CheckPat00->setObjectName(QStringLiteral("CheckPat00"));
    o->addWidget(CheckNormal);
    o->addWidget(CheckPat50);
    o->addWidget(CheckPat00);
    layout->addWidget(options);

    // clearGivesStored is true, so unchecking TEMP here restores the folder stored for this
    // window.
    addDestination(layout, this, keys::SecMapaSegSocial, true, QStringLiteral(" Nome do ficheiro exportado "));
    // The text declaration ends with 2026: from January 2027 the Social Security computes the
    // month itself and the employer confirms it on its portal.
    NotaPrazo =
        new QLabel(QStringLiteral("O ficheiro de texto é aceite pela Segurança Social só até às remunerações de "
                                  "Dezembro de 2026 (e não por quem já aderiu ao novo modelo)."),
                   this);
    NotaPrazo->setObjectName(QStringLiteral("NotaPrazo"));
    NotaPrazo->setWordWrap(true);
    NotaPrazo->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    layout->addWidget(NotaPrazo);

    addButtons(layout);
    connect(BtnGravar, &QPushButton::clicked, this, &SocialSecurityWindow::GravarClick);
    RadioFicheiro->setChecked(true);
    // The normal class is preset, and the other two start unchecked.
    CheckNormal->setChecked(true);
    FormShow();
}

void SocialSecurityWindow::FormShow() {
    rememberDestination();
    applyDestination();
    ShowProcessingMonth(dm_, DataInicio, DataFim);
    DataInicio->setFocus();
}

void SocialSecurityWindow::GravarClick() {
    const Date from = FromQDate(DataInicio->date()), to = FromQDate(DataFim->date());
    // The window does not require any box to be checked; with all three cleared, the array goes on
    // as three false flags.
    const std::array<bool, 3> classes{CheckNormal->isChecked(), CheckPat50->isChecked(), CheckPat00->isChecked()};
    const std::string title = "Mapa para o C.R.S.S.";
    if (RadioFicheiro->isChecked()) {
        SocialSecurityOptions o;
        o.company = dm_.CurrentCompanyCode;
        o.from = from;
        o.to = to;
        o.folder = Destino->folder();
        o.classes = classes;
        runExport(
            [&] {
                // o is captured by reference, so setting replace below changes the options the
                // second call sees.
                ExportOutcome outcome = ExportSocialSecurity(ContextOf(id_), o);
                // The name has no year: another period's file there is replaced only on "Sim".
                if (!outcome.replaceQuestion.empty() &&
                    ShowDialog(outcome.replaceQuestion, DialogKind::Confirmation, Yes | No, title) == Yes) {
                    o.replace = true;
                    // The retry's outcome replaces the first one entirely, warnings included, so
                    // only the second run's messages are shown.
                    outcome = ExportSocialSecurity(ContextOf(id_), o);
                }
                return outcome;
            },
            title, true);
        return;
    }
    reports::MapSelection sel;
    sel.from = from;
    sel.to = to;
    sel.classes = classes;
    // Paper gets the same dates and classes, but no code or code text.
    printMap("seg-social", sel, title);
}

} // namespace tavernix::statutory::ui
