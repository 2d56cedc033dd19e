/*
 * Builds the insurance map window: an insurer list, a date range, the file-or-paper choice, the
 * destination box and a button that opens the insurers' validation page. The constructor checks
 * the file option and then calls FormShow. FormShow refills the insurer list from the company's
 * "segu" table and presets the processing month. GravarClick will not go on until an insurer is
 * picked. It then either writes the file through ExportInsurance or prints the "seguro" map with
 * the same dates and insurer code.
 */
#include "statutory/ui/InsuranceWindow.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/ui/DateField.h"
#include "base/ui/Links.h"
#include "masterdata/TableAccess.h"
#include "reports/Maps.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {
// Where the insurers' association checks the file; a setting, so that a changed address
// needs no new program.
constexpr const char* kValidationKey = "Endereço de validação........";
// Used only when the setting under kValidationKey is absent.
constexpr const char* kValidationDefault = "https://www.apseguradores.pt/";
} // namespace

InsuranceWindow::InsuranceWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : ExportWindow(id, dm, true, parent) {
    setObjectName(QStringLiteral("TFormMapaSeguro"));
    setWindowTitle(QStringLiteral("Mapa para o Seguro"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboSeguro = new QComboBox(this);
    ComboSeguro->setObjectName(QStringLiteral("ComboSeguro"));
    form->addRow(QStringLiteral("Seguro :"), ComboSeguro);
    auto* dates = new QHBoxLayout;
    DataInicio = NewDateEdit(this);
    DataInicio->setObjectName(QStringLiteral("DataInicio"));
    DataFim = NewDateEdit(this);
    DataFim->setObjectName(QStringLiteral("DataFim"));
    dates->addWidget(DataInicio);
    dates->addWidget(new QLabel(QStringLiteral("até ao dia"), this));
    dates->addWidget(DataFim);
    dates->addStretch();
    form->addRow(QStringLiteral("Desde o dia"), dates);
    layout->addLayout(form);
    addFileOrPaper(layout);
    // clearGivesStored is false, so unchecking TEMP here puts back the documents folder rather
    // than the stored one.
    addDestination(layout, this, keys::SecMapaSeguro, false, QStringLiteral(" Nome do ficheiro exportado "));
    BtnValidar = new QPushButton(QStringLiteral("&Validar na Internet"), this);
    BtnValidar->setObjectName(QStringLiteral("BtnValidar"));
    addButtons(layout, BtnValidar);
    connect(BtnGravar, &QPushButton::clicked, this, &InsuranceWindow::GravarClick);
    connect(BtnValidar, &QPushButton::clicked, this, [this] {
        // The setting is read on each click, so a changed address takes effect without reopening
        // the window.
        const std::string url = id_.settings().readString(keys::SecMapaSeguro, kValidationKey, kValidationDefault);
        tavernix::ui::OpenLink(QUrl(QString::fromStdString(url)));
    });
    // Checked before FormShow so that applyDestination sees file mode; going from unchecked to
    // checked also fires the toggled handler once, and BtnValidar already exists by then.
    RadioFicheiro->setChecked(true);
    FormShow();
}

void InsuranceWindow::FormShow() {
    rememberDestination();
    applyDestination();
    ShowProcessingMonth(dm_, DataInicio, DataFim);
    ComboSeguro->clear();
    // Item data 0 marks the placeholder, and GravarClick treats code 0 as no choice; a row whose
    // CODI is empty also gets 0 below and is refused the same way.
    ComboSeguro->addItem(QStringLiteral("*** seleccione o seguro ***"), 0);
    // With no company open, the list holds only the placeholder.
    if (dm_.companyOpen())
        for (const auto& r : masterdata::SelectRows(dm_.dbFirma(), "segu", {}, {{"CODI"}}))
            ComboSeguro->addItem(QString::fromStdString(r.text("DESC")), int(r.optionalInteger("CODI").value_or(0)));
    ComboSeguro->setCurrentIndex(0);
    ComboSeguro->setFocus();
}

void InsuranceWindow::applyDestination() {
    ExportWindow::applyDestination();
    // The validation button goes with the file only, so it is hidden when paper is chosen.
    BtnValidar->setVisible(RadioFicheiro->isChecked());
}

void InsuranceWindow::GravarClick() {
    const int code = ComboSeguro->currentData().toInt();
    if (code == 0) {
        ShowDialog("Escolha o seguro na lista \"Seguro\" antes de gravar o ficheiro ou de imprimir o mapa.",
                   DialogKind::Warning, Ok, std::string("Mapa para o seguro"));
        ComboSeguro->setFocus();
        return;
    }
    // Scratch map tables are released before both the file and the paper runs, not only when the
    // window closes.
    if (dm_.companyOpen()) reports::ReleaseMapData(dm_.dbFirma());
    const std::string title = "Mapa para o seguro";
    if (RadioFicheiro->isChecked()) {
        InsuranceOptions o;
        o.company = dm_.CurrentCompanyCode;
        o.insurance = code;
        o.from = FromQDate(DataInicio->date());
        o.to = FromQDate(DataFim->date());
        o.folder = Destino->folder();
        // The lambda captures o by reference, which holds because runExport calls it before
        // returning; true puts the written file's name in the group.
        runExport([&] { return ExportInsurance(ContextOf(id_), o); }, title, true);
        return;
    }
    reports::MapSelection sel;
    sel.from = FromQDate(DataInicio->date());
    sel.to = FromQDate(DataFim->date());
    sel.code = code;
    // The insurer's name is passed along with its code, taken from the text shown in the list.
    sel.codeText = ComboSeguro->currentText().toStdString();
    printMap("seguro", sel, title);
}

} // namespace tavernix::statutory::ui
