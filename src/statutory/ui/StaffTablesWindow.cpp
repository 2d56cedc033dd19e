/*
 * Builds the staff tables window. It has a year, a month list and an establishment list that are
 * shown but disabled, the destination box, a box for also writing the old text file, and a button
 * that opens the local help page. There is no file-or-paper choice, and the window is built with
 * releaseMapData false, so closing it gives back no map tables. The file name shown is worked out
 * from the company and year before any export and follows each change of the year; the export does
 * not replace it.
 */
#include "statutory/ui/StaffTablesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/ui/Links.h"
#include "masterdata/TableAccess.h"
#include "statutory/StaffTables.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

StaffTablesWindow::StaffTablesWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : ExportWindow(id, dm, false, parent) {
    setObjectName(QStringLiteral("TFormMapaQuadrosPessoal"));
    setWindowTitle(QStringLiteral("Quadros de Pessoal"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Ano = new QSpinBox(this);
    Ano->setObjectName(QStringLiteral("Ano"));
    // FormShow's default year must fall within 1900 to 2100, or QSpinBox clamps it.
    Ano->setRange(1900, 2100);
    form->addRow(QStringLiteral("Ano :"), Ano);
    ComboMes = new QComboBox(this);
    ComboMes->setObjectName(QStringLiteral("ComboMes"));
    ComboMes->addItem(QStringLiteral("Outubro"));
    // Only October is offered and the list is disabled, so the month cannot be changed.
    ComboMes->setEnabled(false);
    form->addRow(QStringLiteral("Mês :"), ComboMes);
    ComboEstab = new QComboBox(this);
    ComboEstab->setObjectName(QStringLiteral("ComboEstab"));
    ComboEstab->setEnabled(false);
    form->addRow(QStringLiteral("Estabelecimento :"), ComboEstab);
    layout->addLayout(form);
    // clearGivesStored is false, so unchecking TEMP gives the documents folder.
    addDestination(layout, this, keys::SecQuadros, false, QStringLiteral(" Nome do ficheiro a exportar "));
    CheckTexto = new QCheckBox(QStringLiteral("Escrever também o ficheiro de &texto antigo (\"_txt\")"), this);
    CheckTexto->setObjectName(QStringLiteral("CheckTexto"));
    CheckTexto->setChecked(false);
    layout->addWidget(CheckTexto);
    NotaTexto =
        new QLabel(QStringLiteral("O ficheiro de texto antigo (\"_txt\") não tem destinatário desde 2010: o Relatório "
                                  "Único entrega-se em XML."),
                   this);
    NotaTexto->setObjectName(QStringLiteral("NotaTexto"));
    NotaTexto->setWordWrap(true);
    NotaTexto->setStyleSheet(QStringLiteral("color: #555555;"));
    layout->addWidget(NotaTexto);
    BtnInformacao = new QPushButton(QStringLiteral("Informação"), this);
    BtnInformacao->setObjectName(QStringLiteral("BtnInformacao"));
    addButtons(layout, BtnInformacao);
    // Each change of year works out the shown file name again.
    connect(Ano, &QSpinBox::valueChanged, this, &StaffTablesWindow::showFileName);
    connect(BtnGravar, &QPushButton::clicked, this, &StaffTablesWindow::GravarClick);
    connect(BtnInformacao, &QPushButton::clicked, this, [this] {
        // The page is looked for in the program's docs folder; when the file is missing, a message
        // is shown instead of opening a link.
        const auto page = id_.DocsFolder / "Quadros_de_Pessoal.html";
        if (std::filesystem::exists(page))
            tavernix::ui::OpenLink(QUrl::fromLocalFile(QString::fromStdString(page.string())));
        else
            ShowDialog("A ajuda \"Quadros_de_Pessoal\" não está instalada.", DialogKind::Information, Ok,
                       std::string("Quadros de Pessoal"));
    });
    FormShow();
}

void StaffTablesWindow::FormShow() {
    // Only the folder is remembered: unlike rememberDestination, the name is not cleared, because
    // showFileName sets it below.
    Destino->remember();
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    // The default is the year before the processing date's year, so a processing date in 2000
    // gives 1999.
    Ano->setValue(proc.year() - 1);
    ComboEstab->clear();
    ComboEstab->addItem(QStringLiteral("* TODOS *"), 0);
    if (dm_.companyOpen())
        for (const auto& r : masterdata::SelectRows(dm_.dbFirma(), "esta", {}, {{"CODI"}}))
            ComboEstab->addItem(QString::fromStdString(r.text("NOME")), int(r.optionalInteger("CODI").value_or(0)));
    // Needed when the year did not change, because setValue emits valueChanged only when the value
    // differs.
    showFileName();
    // Focus starts on Sair, so pressing a key at once does not start an export.
    BtnSair->setFocus();
}

void StaffTablesWindow::showFileName() {
    Destino->setFileName(StaffTablesFileName(dm_.CurrentCompanyCode, dm_.CurrentCompanyNif, Ano->value()));
}

void StaffTablesWindow::GravarClick() {
    StaffTablesOptions o;
    o.company = dm_.CurrentCompanyCode;
    o.year = Ano->value();
    o.folder = Destino->folder();
    o.textTwin = CheckTexto->isChecked();
    // false keeps the name worked out in advance in the group after the export.
    runExport([&] { return ExportStaffTables(ContextOf(id_), o); }, kQpTitle, false);
}

} // namespace tavernix::statutory::ui
