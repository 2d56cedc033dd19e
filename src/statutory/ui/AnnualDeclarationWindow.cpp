/*
 * Builds the dialog for the annual income declaration in one of two kinds, and turns its fields
 * into either an export or a printed map. Both kinds share the reference year, the declaration
 * date and an employee range. The individual kind adds a locality, taken from the company's postal
 * code. The collective kind splits the window into a print tab, with the parts to print, and an
 * export tab, with a destination and its own save button. The constructor fills the defaults.
 * GravarClick and ImprimirClick read the widgets only when the user acts.
 */
#include "statutory/ui/AnnualDeclarationWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/ui/DateField.h"
#include "masterdata/TableAccess.h"
#include "reports/Maps.h"
#include "statutory/DarcFile.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {
// The locality of the postal code field: what follows the code. The field was once read
// from its sixth character, which suited the four-digit codes; today's "4000-447 Porto"
// would give "447 Porto", so the code is skipped whatever its length.
std::string PlaceOf(const std::string& postal) {
    // Skips the leading digits, hyphens and spaces, then trims trailing spaces. For example, "1000
    // Lisboa  " gives "Lisboa". A field with no code, such as "Porto", comes back whole. An empty
    // field gives an empty locality. Digits that come after the first letter are kept.
    std::size_t i = 0;
    while (i < postal.size() && (std::isdigit((unsigned char)postal[i]) || postal[i] == '-' || postal[i] == ' '))
        ++i;
    std::string place = postal.substr(i);
    while (!place.empty() && place.back() == ' ')
        place.pop_back();
    return place;
}
} // namespace

AnnualDeclarationWindow::AnnualDeclarationWindow(ProgramIdentity& id, store::DataModule& dm, Kind kind, QWidget* parent)
    : ExportWindow(id, dm, true, parent), kind_(kind) {
    // The kind decides which widgets exist. Individual gets Localidade. Collective gets the tabs,
    // CheckRosto, CheckIntercalares and BtnGravar. The pointers of the kind not built stay
    // nullptr, and the click handlers rely on that.
    const bool collective = kind == Kind::Collective;
    setObjectName(collective ? QStringLiteral("TFormMapaDecAnualColectiva")
                             : QStringLiteral("TFormMapaDecAnualIndividual"));
    setWindowTitle(collective ? QStringLiteral("Declaração de Rendimentos - Colectiva")
                              : QStringLiteral("Declaração de Rendimentos - Individual"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Ano = new QSpinBox(this);
    Ano->setObjectName(QStringLiteral("Ano"));
    Ano->setRange(1900, 2100);
    form->addRow(QStringLiteral("Ano de referência :"), Ano);
    DataDeclaracao = NewDateEdit(this);
    DataDeclaracao->setObjectName(QStringLiteral("DataDeclaracao"));
    form->addRow(QStringLiteral("Data da declaração :"), DataDeclaracao);
    // FuncInicio and FuncFim get their spin boxes here. Both click handlers read them later.
    AddEmployeeRange(form, this, FuncInicio, FuncFim);
    if (!collective) {
        Localidade = new QLineEdit(this);
        Localidade->setObjectName(QStringLiteral("Localidade"));
        // The locality is cut to 30 characters as it is typed, and also when the constructor fills
        // it from the company row.
        Localidade->setMaxLength(30);
        form->addRow(QStringLiteral("Localidade :"), Localidade);
    }
    layout->addLayout(form);

    BtnImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // In the collective kind, Imprimir sits inside the print tab and Sair sits below the tabs. In
    // the individual kind, both go in one button row.
    if (collective) {
        Paginas = new QTabWidget(this);
        Paginas->setObjectName(QStringLiteral("Paginas"));
        auto* print = new QWidget(Paginas);
        auto* p = new QVBoxLayout(print);
        auto* note =
            new QLabel(QStringLiteral("A Declaração de Rendimentos Colectiva deverá ser obrigatóriamente entregue pela "
                                      "Internet. Este mapa é apenas indicativo e pode servir para conferência ou como "
                                      "complemento."),
                       print);
        note->setWordWrap(true);
        p->addWidget(note);
        auto* parts = new QGroupBox(QStringLiteral(" Partes a imprimir "), print);
        auto* pl = new QHBoxLayout(parts);
        CheckRosto = new QCheckBox(QStringLiteral("Folha de rosto"), parts);
        CheckRosto->setObjectName(QStringLiteral("CheckRosto"));
        CheckIntercalares = new QCheckBox(QStringLiteral("Folhas intercalares"), parts);
        CheckIntercalares->setObjectName(QStringLiteral("CheckIntercalares"));
        // Both parts start ticked, so a print with no change includes the cover sheet and the
        // intermediate sheets.
        CheckRosto->setChecked(true);
        CheckIntercalares->setChecked(true);
        pl->addWidget(CheckRosto);
        pl->addWidget(CheckIntercalares);
        p->addWidget(parts);
        auto* pb = new QHBoxLayout;
        pb->addStretch();
        pb->addWidget(BtnImprimir);
        p->addLayout(pb);
        auto* file = new QWidget(Paginas);
        auto* f = new QVBoxLayout(file);
        // The destination box (Destino) is created here. GravarClick reads its folder.
        addDestination(f, file, keys::SecDecAnual, false, QStringLiteral(" Nome do ficheiro exportado "));
        BtnGravar = new QPushButton(QStringLiteral("&Gravar"), file);
        BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
        auto* fb = new QHBoxLayout;
        fb->addStretch();
        fb->addWidget(BtnGravar);
        f->addLayout(fb);
        Paginas->addTab(print, QStringLiteral("Imprimir mapa"));
        Paginas->addTab(file, QStringLiteral("Exportar para ficheiro"));
        // Index 1 is the "Exportar para ficheiro" tab, so the collective window opens on the
        // export rather than on the indicative map.
        Paginas->setCurrentIndex(1);
        layout->addWidget(Paginas);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(BtnSair);
        layout->addLayout(buttons);
        // BtnGravar exists only in this branch, so GravarClick is reachable only for the
        // collective declaration.
        connect(BtnGravar, &QPushButton::clicked, this, &AnnualDeclarationWindow::GravarClick);
        // Called only after addDestination has created the destination box.
        rememberDestination();
    } else {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(BtnImprimir);
        buttons->addWidget(BtnSair);
        layout->addLayout(buttons);
    }
    connect(BtnImprimir, &QPushButton::clicked, this, &AnnualDeclarationWindow::ImprimirClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);

    // The reference year defaults to the year before the processing date, with today as the
    // fallback. A processing date in year N proposes N-1.
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    Ano->setValue(proc.year() - 1);
    const Date work = id_.WorkDate.isNull() ? Date::today() : id_.WorkDate;
    DataDeclaracao->setDate(QDate(work.year(), work.month(), work.day()));
    if (Localidade) {
        // Looks up the current company in the common database. If no row is found, the empty
        // postal code yields an empty locality.
        const auto firm = masterdata::FindRow(dm_.dbComum(), "firm", {{"CODI", dm_.CurrentCompanyCode}});
        Localidade->setText(QString::fromStdString(PlaceOf(firm ? firm->text("CODP") : std::string())));
    }
}

// Copies the widgets into AnnualOptions: the company code, year, declaration date, employee range
// and destination folder. It then hands the export call to runExport under the DARC title. The
// lambda captures o by reference.
void AnnualDeclarationWindow::GravarClick() {
    AnnualOptions o;
    o.company = dm_.CurrentCompanyCode;
    o.year = Ano->value();
    o.declarationDate = FromQDate(DataDeclaracao->date());
    o.fromEmployee = FuncInicio->value();
    o.toEmployee = FuncFim->value();
    o.folder = Destino->folder();
    runExport([&] { return ExportAnnualDeclaration(ContextOf(id_), o); }, kDarcTitle, true);
}

void AnnualDeclarationWindow::ImprimirClick() {
    reports::MapSelection sel;
    sel.year = Ano->value();
    sel.employeeFrom = FuncInicio->value();
    sel.employeeTo = FuncFim->value();
    sel.declarationDate = FromQDate(DataDeclaracao->date());
    if (Localidade) sel.place = Localidade->text().toStdString();
    // Only the collective map receives the two part flags, passed as the strings "True" or
    // "False". CheckRosto and CheckIntercalares are dereferenced only in this case, because only
    // then do they exist. The kind also picks which of the two map names is printed.
    const bool collective = kind_ == Kind::Collective;
    if (collective) {
        sel.extraVariables.push_back({"FolhaRosto", CheckRosto->isChecked() ? "True" : "False", false});
        sel.extraVariables.push_back({"FolhasIntercalares", CheckIntercalares->isChecked() ? "True" : "False", false});
    }
    printMap(collective ? "dec-anual-colectiva" : "dec-anual-individual", sel, kDarcTitle);
}

} // namespace tavernix::statutory::ui
