#include "statutory/ui/SocialSecurityWindow.h"

#include <QCheckBox>
#include <QDateEdit>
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
#include "reports/Maps.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {
Date FromQDate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}
QDateEdit* DateEdit(QWidget* parent) {
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    e->setCalendarPopup(true);
    return e;
}
} // namespace

SocialSecurityWindow::SocialSecurityWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormMapaSegSocial"));
    setWindowTitle(QStringLiteral("Mapa para a Segurança Social"));
    auto* layout = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    DataInicio = DateEdit(this);
    DataFim = DateEdit(this);
    dates->addWidget(new QLabel(QStringLiteral("Desde o dia"), this));
    dates->addWidget(DataInicio);
    dates->addWidget(new QLabel(QStringLiteral("até ao dia"), this));
    dates->addWidget(DataFim);
    dates->addStretch();
    layout->addLayout(dates);

    auto* target = new QGroupBox(QStringLiteral(" Destino do Mapa "), this);
    auto* t = new QHBoxLayout(target);
    RadioFicheiro = new QRadioButton(QStringLiteral("Ficheiro"), target);
    RadioPapel = new QRadioButton(QStringLiteral("Listagem (Papel)"), target);
    t->addWidget(RadioFicheiro);
    t->addWidget(RadioPapel);
    layout->addWidget(target);

    auto* options = new QGroupBox(QStringLiteral(" Opções de exportação "), this);
    auto* o = new QVBoxLayout(options);
    CheckNormal = new QCheckBox(QStringLiteral("Normal (sem layoff e sem apoio familiar)"), options);
    CheckPat50 = new QCheckBox(QStringLiteral("Entidade patronal desconta 50% (Layoff ou Apoio familiar)"), options);
    CheckPat00 = new QCheckBox(QStringLiteral("Entidade patronal isenta de desconto (Layoff)"), options);
    o->addWidget(CheckNormal);
    o->addWidget(CheckPat50);
    o->addWidget(CheckPat00);
    layout->addWidget(options);

    Destino =
        new ExportFolderBox(id_, keys::SecMapaSegSocial, true, QStringLiteral(" Nome do ficheiro exportado "), this);
    layout->addWidget(Destino);
    // The text declaration ends with 2026: from January 2027 the Social Security computes the
    // month itself and the employer confirms it on its portal.
    NotaPrazo =
        new QLabel(QStringLiteral("O ficheiro de texto é aceite pela Segurança Social só até às remunerações de "
                                  "Dezembro de 2026 (e não por quem já aderiu ao novo modelo)."),
                   this);
    NotaPrazo->setWordWrap(true);
    NotaPrazo->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    layout->addWidget(NotaPrazo);

    auto* buttons = new QHBoxLayout;
    BtnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnSair);
    layout->addLayout(buttons);
    connect(RadioFicheiro, &QRadioButton::toggled, this, [this] { applyDestination(); });
    connect(BtnGravar, &QPushButton::clicked, this, &SocialSecurityWindow::GravarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    RadioFicheiro->setChecked(true);
    CheckNormal->setChecked(true);
    FormShow();
}

void SocialSecurityWindow::FormShow() {
    Destino->remember();
    Destino->setFileName({});
    applyDestination();
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    DataInicio->setDate(QDate(proc.year(), proc.month(), 1));
    DataFim->setDate(QDate(proc.year(), proc.month(), Date::daysInMonth(proc.year(), proc.month())));
    DataInicio->setFocus();
}

void SocialSecurityWindow::applyDestination() {
    const bool file = RadioFicheiro->isChecked();
    BtnGravar->setText(file ? QStringLiteral("&Gravar") : QStringLiteral("&Imprimir"));
    Destino->setFileMode(file);
}

void SocialSecurityWindow::GravarClick() {
    const Date from = FromQDate(DataInicio->date()), to = FromQDate(DataFim->date());
    const std::array<bool, 3> classes{CheckNormal->isChecked(), CheckPat50->isChecked(), CheckPat00->isChecked()};
    try {
        if (RadioFicheiro->isChecked()) {
            SocialSecurityOptions o;
            o.company = dm_.CurrentCompanyCode;
            o.from = from;
            o.to = to;
            o.folder = Destino->folder();
            o.classes = classes;
            const ExportOutcome outcome = ExportSocialSecurity(ContextOf(id_), o);
            Destino->setFileName(outcome.file.filename().string());
            ShowExportOutcome(outcome);
        } else {
            reports::MapSelection sel;
            sel.from = from;
            sel.to = to;
            sel.classes = classes;
            PrintOnPaper(id_, dm_, "seg-social", sel, this);
        }
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string("Mapa para o C.R.S.S."));
    }
}

void SocialSecurityWindow::done(int result) {
    Destino->storeIfChanged();
    if (dm_.companyOpen()) reports::ReleaseMapData(dm_.dbFirma());
    QDialog::done(result);
}

} // namespace tavernix::statutory::ui
