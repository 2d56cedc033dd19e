/*
 * Builds the selection dialog of each map window from a static table of setups. Each setup says
 * which fields the window has: dates, a bank or union list, establishment, cost centre, employee
 * and regime ranges, layouts and summary. The constructor creates only the widgets its setup asks
 * for, FormShow fills them with proposals taken from the processing date and the company tables,
 * and selection() reads them back into a MapSelection. Imprimir checks the dates and the bank or
 * union choice, resolves the chosen layout to a map definition and hands it to PrintMap. The bank
 * window also writes a SEPA transfer file. The map's scratch data is released after the SEPA order
 * is loaded and whenever the dialog ends.
 */
#include "reports/ui/MapSelectionWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "base/ui/BusyWindow.h"
#include "base/ui/DateField.h"
#include "masterdata/TableAccess.h"
#include "reports/SalaryTransfer.h"
#include "reports/ui/MapPrinting.h"
#include "store/DataModule.h"

namespace tavernix::reports::ui {

namespace {

// A null date becomes today, so a date field always shows a real day.
QDate ToQDate(const Date& d) {
    return d.isNull() ? QDate::currentDate() : QDate(d.year(), d.month(), d.day());
}
Date FromQDate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Each entry is reset with s = {} before it is filled, so no field of the previous window carries
// into the next; fields left untouched keep MapWindowSetup's own defaults. Each layout pairs a
// radio caption with the map name given to FindMap, and the first pair is the one proposed. A
// window with a single layout has an empty caption and gets no radio group.
std::vector<MapWindowSetup> MakeSetups() {
    using D = MapWindowSetup::Dates;
    using P = MapWindowSetup::Proposal;
    std::vector<MapWindowSetup> v;
    MapWindowSetup s;

    s = {};
    s.window = WindowId::PayrollSheet;
    s.objectName = "TFormMapaFolhaVenc";
    s.title = "Folha de Vencimentos";
    s.employees = s.establishment = s.costCentre = true;
    s.layouts = {{"Resumido", "folha-resumido"}, {"Descriminado", "folha-descriminado"}, {"Simples", "folha-simples"}};
    // busy makes ImprimirClick disable Imprimir and show the busy window while the map prints.
    s.busy = true;
    v.push_back(s);

    s = {};
    s.window = WindowId::AccountingMap;
    s.objectName = "TFormMapaContab";
    s.title = "Mapa para a Contabilidade";
    s.establishment = s.costCentre = s.regimes = s.summary = true;
    s.layouts = {{"", "contabilidade"}};
    s.busy = true;
    v.push_back(s);

    s = {};
    s.window = WindowId::BankTransfers;
    s.objectName = "TFormTransfBanco";
    s.title = "Mapa de transferências bancárias";
    s.dates = D::Single;
    // Codes::Bank adds the bank list, the two value-day boxes and the SEPA file box to the window.
    s.codes = MapWindowSetup::Codes::Bank;
    s.layouts = {{"", "transferencias"}};
    v.push_back(s);

    s = {};
    s.window = WindowId::MonthlyTotals;
    s.objectName = "TFormMapaAcumMensais";
    s.title = "Mapa de acumulados mensais";
    s.proposal = P::ProcessingDay;
    s.fromCaption = "Desde o dia";
    s.toCaption = "até ao dia";
    s.employees = true;
    s.layouts = {{"Resumido", "acumulados-resumido"}, {"Descriminado", "acumulados-descriminado"}};
    v.push_back(s);

    s = {};
    s.window = WindowId::AllowancesAndAbsencesMap;
    s.objectName = "TFormMapaAbonosFaltas";
    s.title = "Mapa de Abonos e Faltas";
    s.fromCaption = "Desde o dia";
    s.toCaption = "até ao dia";
    s.employees = true;
    s.layouts = {{"Sem totais", "abonos-faltas"}, {"Com totais", "abonos-faltas-totais"}};
    v.push_back(s);

    s = {};
    s.window = WindowId::MonthlyChangesMap;
    s.objectName = "TFormMapaAlteraMensais";
    s.title = "Mapa de alterações mensais";
    s.dates = D::Single;
    s.singleCaption = "Processamento de";
    s.layouts = {{"", "alteracoes"}};
    s.busy = true;
    v.push_back(s);

    s = {};
    s.window = WindowId::HolidayMap;
    s.objectName = "TFormMapaFerias";
    s.title = "Mapa de períodos de férias";
    s.proposal = P::Year;
    s.fromCaption = "Desde o dia";
    s.toCaption = "até ao dia";
    s.employees = true;
    s.layouts = {{"", "ferias"}};
    v.push_back(s);

    s = {};
    s.window = WindowId::UnionMap;
    s.objectName = "TFormMapaSindicato";
    s.title = "Mapa para o Sindicato";
    s.dates = D::Single;
    // Codes::Union adds a union list, filled from the common database rather than the company's.
    s.codes = MapWindowSetup::Codes::Union;
    s.layouts = {{"", "sindicato"}};
    v.push_back(s);

    s = {};
    s.window = WindowId::TaxSettlementMap;
    s.objectName = "TFormMapaLiqIRS";
    s.title = "Mapa de liquidação do IRS e Sobretaxa";
    s.layouts = {{"", "liquidacao-irs"}};
    s.busy = true;
    v.push_back(s);

    s = {};
    s.window = WindowId::Surcharge2013;
    s.objectName = "TFormMapaLiqTX2011";
    s.title = "Sobretaxa 3,5% 2013";
    s.layouts = {{"", "sobretaxa-2013"}};
    s.busy = true;
    v.push_back(s);

    s = {};
    s.window = WindowId::EmployeeSheets;
    s.objectName = "TFormMapaFuncionarios";
    s.title = "Mapa de Funcionários";
    s.dates = D::None;
    s.employees = true;
    s.layouts = {{"Ficha completa", "funcionarios"}, {"Lista simples", "funcionarios-simples"}};
    s.busy = true;
    v.push_back(s);
    return v;
}

// Item 0 is the prompt, and its data is 0. selection() returns that 0, and codeChosen reads it as
// no choice; for establishment and cost centre the same 0 is the "all" entry.
QComboBox* CodeList(QWidget* parent, const QString& prompt) {
    auto* box = new QComboBox(parent);
    box->addItem(prompt, 0);
    return box;
}

} // namespace

// The table is built on the first call and kept for the program's life, so the pointers that
// FindMapWindowSetup returns stay valid.
const std::vector<MapWindowSetup>& MapWindowSetups() {
    static const std::vector<MapWindowSetup> setups = MakeSetups();
    return setups;
}

// Linear search over the table; returns nullptr when no setup has that window.
const MapWindowSetup* FindMapWindowSetup(WindowId window) {
    for (const auto& s : MapWindowSetups())
        if (s.window == window) return &s;
    return nullptr;
}

MapSelectionWindow::MapSelectionWindow(ProgramIdentity& id, store::DataModule& dm, const MapWindowSetup& setup,
                                       QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm), setup_(setup) {
    setObjectName(q(setup.objectName));
    setWindowTitle(q(setup.title));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto dateEdit = [this] {
        auto* e = new tavernix::ui::DateField(this);
        return e;
    };
    auto range = [this](int top) {
        auto* s = new QSpinBox(this);
        s->setRange(top == 99 ? 0 : 0, top);
        return s;
    };
    // Period gives two date fields on one row, placed between fromCaption and toCaption. Single
    // gives only DataProc, and any other value gives no date field. Widgets that are not built are
    // never touched: FormShow and selection() test each one before use.
    if (setup.dates == MapWindowSetup::Dates::Period) {
        DataInicio = dateEdit();
        DataInicio->setObjectName(QStringLiteral("DataInicio"));
        DataFim = dateEdit();
        DataFim->setObjectName(QStringLiteral("DataFim"));
        auto* row = new QHBoxLayout;
        row->addWidget(DataInicio);
        row->addWidget(new QLabel(q(setup.toCaption), this));
        row->addWidget(DataFim);
        row->addStretch();
        form->addRow(q(setup.fromCaption), row);
    } else if (setup.dates == MapWindowSetup::Dates::Single) {
        DataProc = dateEdit();
        DataProc->setObjectName(QStringLiteral("DataProc"));
        form->addRow(q(setup.singleCaption), DataProc);
    }
    if (setup.codes == MapWindowSetup::Codes::Bank) {
        ComboCodigo = CodeList(this, QStringLiteral("*** seleccione o banco ***"));
        ComboCodigo->setObjectName(QStringLiteral("ComboCodigo"));
        form->addRow(QStringLiteral("Banco :"), ComboCodigo);
        // Days of the month from 1 to 31 when the money must be available. FormShow proposes 28
        // for accounts at the company's bank and 24 for other banks.
        DiaPraca = new QSpinBox(this);
        DiaPraca->setObjectName(QStringLiteral("DiaPraca"));
        DiaPraca->setRange(1, 31);
        DiaOutraPraca = new QSpinBox(this);
        DiaOutraPraca->setObjectName(QStringLiteral("DiaOutraPraca"));
        DiaOutraPraca->setRange(1, 31);
        auto* l1 = new QLabel(
            QStringLiteral(
                "Dia a partir do qual o dinheiro deverá estar à ordem dos titulares de contas no banco da empresa :"),
            this);
        l1->setWordWrap(true);
        auto* l2 = new QLabel(QStringLiteral("Dia a partir do qual o dinheiro deverá estar à ordem dos titulares de "
                                             "contas noutros bancos que não sejam o da empresa :"),
                              this);
        l2->setWordWrap(true);
        form->addRow(l1, DiaPraca);
        form->addRow(l2, DiaOutraPraca);
    } else if (setup.codes == MapWindowSetup::Codes::Union) {
        ComboCodigo = CodeList(this, QStringLiteral("*** seleccione o sindicato ***"));
        ComboCodigo->setObjectName(QStringLiteral("ComboCodigo"));
        form->addRow(QStringLiteral("Sindicato :"), ComboCodigo);
    }
    if (setup.establishment) {
        ComboEstab = CodeList(this, QStringLiteral("* TODOS *"));
        ComboEstab->setObjectName(QStringLiteral("ComboEstab"));
        form->addRow(QStringLiteral("Estabelecimento :"), ComboEstab);
    }
    if (setup.costCentre) {
        ComboCusto = CodeList(this, QStringLiteral("* TODOS *"));
        ComboCusto->setObjectName(QStringLiteral("ComboCusto"));
        form->addRow(QStringLiteral("Centro de Custo :"), ComboCusto);
    }
    if (setup.employees) {
        FuncInicio = range(9999);
        FuncInicio->setObjectName(QStringLiteral("FuncInicio"));
        FuncFim = range(9999);
        FuncFim->setObjectName(QStringLiteral("FuncFim"));
        auto* row = new QHBoxLayout;
        row->addWidget(FuncInicio);
        row->addWidget(new QLabel(QStringLiteral("até ao"), this));
        row->addWidget(FuncFim);
        row->addStretch();
        form->addRow(QStringLiteral("Desde o Funcionário"), row);
    }
    if (setup.regimes) {
        RegiInicio = range(99);
        RegiInicio->setObjectName(QStringLiteral("RegiInicio"));
        RegiFim = range(99);
        RegiFim->setObjectName(QStringLiteral("RegiFim"));
        auto* row = new QHBoxLayout;
        row->addWidget(RegiInicio);
        row->addWidget(new QLabel(QStringLiteral("até ao Regime"), this));
        row->addWidget(RegiFim);
        row->addStretch();
        form->addRow(QStringLiteral("Desde o Regime"), row);
    }
    layout->addLayout(form);
    // Radio buttons appear only when there is a choice, and the QButtonGroup makes them exclusive.
    // Tipos keeps them in layouts order, which chosenMap relies on to turn a checked index back
    // into a layout.
    if (setup.layouts.size() > 1) {
        auto* box = new QGroupBox(QStringLiteral(" Tipo de Mapa "), this);
        auto* row = new QHBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (const auto& [caption, map] : setup.layouts) {
            auto* radio = new QRadioButton(q(caption), box);
            group->addButton(radio);
            row->addWidget(radio);
            Tipos.push_back(radio);
        }
        layout->addWidget(box);
    }
    if (setup.summary) {
        auto* box = new QGroupBox(QStringLiteral(" Opções "), this);
        auto* row = new QHBoxLayout(box);
        CheckResumo = new QCheckBox(QStringLiteral("Incluir Resumo no fim do mapa"), box);
        CheckResumo->setObjectName(QStringLiteral("CheckResumo"));
        row->addWidget(CheckResumo);
        layout->addWidget(box);
    }
    if (setup.codes == MapWindowSetup::Codes::Bank) {
        auto* box = new QGroupBox(QStringLiteral(" Ficheiro de transferências SEPA "), this);
        auto* f = new QFormLayout(box);
        DataExecucao = dateEdit();
        DataExecucao->setObjectName(QStringLiteral("DataExecucao"));
        f->addRow(QStringLiteral("Data de execução :"), DataExecucao);
        PastaSepa = new QLineEdit(box);
        PastaSepa->setObjectName(QStringLiteral("PastaSepa"));
        f->addRow(QStringLiteral("Pasta de destino do ficheiro:"), PastaSepa);
        NomeFicheiroSepa = new QLabel(box);
        NomeFicheiroSepa->setObjectName(QStringLiteral("NomeFicheiroSepa"));
        NomeFicheiroSepa->setTextInteractionFlags(Qt::TextSelectableByMouse);
        f->addRow(NomeFicheiroSepa);
        BtnSepa = new QPushButton(QStringLiteral("&Ficheiro SEPA"), box);
        BtnSepa->setObjectName(QStringLiteral("BtnSepa"));
        f->addRow(BtnSepa);
        layout->addWidget(box);
        connect(BtnSepa, &QPushButton::clicked, this, &MapSelectionWindow::SepaClick);
    }
    auto* buttons = new QHBoxLayout;
    BtnImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    buttons->addStretch();
    buttons->addWidget(BtnImprimir);
    buttons->addWidget(BtnSair);
    layout->addLayout(buttons);
    connect(BtnImprimir, &QPushButton::clicked, this, &MapSelectionWindow::ImprimirClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void MapSelectionWindow::FormShow() {
    // Without a processing date, every proposal uses today. For the Month proposal, a processing
    // day in February of a leap year gives the 1st and the 29th.
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    const Date first(proc.year(), proc.month(), 1);
    const Date last(proc.year(), proc.month(), Date::daysInMonth(proc.year(), proc.month()));
    if (DataInicio) {
        switch (setup_.proposal) {
        case MapWindowSetup::Proposal::Month:
            DataInicio->setDate(ToQDate(first));
            DataFim->setDate(ToQDate(last));
            break;
        case MapWindowSetup::Proposal::ProcessingDay:
            DataInicio->setDate(ToQDate(proc));
            DataFim->setDate(ToQDate(proc));
            break;
        case MapWindowSetup::Proposal::Year:
            // The Year proposal spans the whole calendar year of the processing date, whatever its
            // month.
            DataInicio->setDate(QDate(proc.year(), 1, 1));
            DataFim->setDate(QDate(proc.year(), 12, 31));
            break;
        }
    }
    if (DataProc) DataProc->setDate(ToQDate(proc));
    if (FuncInicio) {
        FuncInicio->setValue(1);
        FuncFim->setValue(9999);
    }
    if (RegiInicio) {
        RegiInicio->setValue(1);
        RegiFim->setValue(99);
    }
    // fill empties a list down to its prompt and selects the prompt before reading, so a list
    // refilled on a later call never holds duplicates or a stale choice. With no company open,
    // only the prompt stays. Only codes above minCode are offered; a row without CODI reads as 0
    // and is dropped.
    auto fill = [this](QComboBox* box, const char* table, const char* textField, int minCode, bool common = false) {
        if (!box) return;
        while (box->count() > 1)
            box->removeItem(1);
        box->setCurrentIndex(0);
        if (!dm_.companyOpen()) return;
        for (const auto& r : masterdata::SelectRows(common ? dm_.dbComum() : dm_.dbFirma(), table, {}, {{"CODI"}})) {
            const long long code = r.optionalInteger("CODI").value_or(0);
            if (code > minCode) box->addItem(q(r.text(textField)), int(code));
        }
    };
    fill(ComboEstab, "esta", "NOME", 0);
    fill(ComboCusto, "cust", "DESC", 0);
    // With minCode 2, bank codes 1 and 2 are left out of the list as well as 0.
    if (setup_.codes == MapWindowSetup::Codes::Bank) fill(ComboCodigo, "paga", "DESC", 2);
    if (setup_.codes == MapWindowSetup::Codes::Union)
        fill(ComboCodigo, "sind", "DESC", 0, true); // the unions are shared by every company
    if (DiaPraca) {
        DiaPraca->setValue(28);
        DiaOutraPraca->setValue(24);
    }
    // The bank takes no execution date in the past nor on a day TARGET2 is closed.
    if (DataExecucao) DataExecucao->setDate(ToQDate(NextBankBusinessDay(std::max(proc, Date::today()))));
    // The folder is filled only while the field is empty, so a folder typed earlier survives later
    // calls.
    if (PastaSepa && PastaSepa->text().isEmpty()) PastaSepa->setText(q(id_.DocumentsFolder.string()));
    if (NomeFicheiroSepa) NomeFicheiroSepa->clear();
    if (CheckResumo) CheckResumo->setChecked(false);
    // The first layout is checked again on every call, so an earlier choice is not kept.
    if (!Tipos.empty()) Tipos.front()->setChecked(true);
    // Focus goes to the first of these fields that the window has, in the order shown.
    if (ComboCodigo)
        ComboCodigo->setFocus();
    else if (DataInicio)
        DataInicio->setFocus();
    else if (DataProc)
        DataProc->setFocus();
    else if (FuncInicio)
        FuncInicio->setFocus();
}

MapSelection MapSelectionWindow::selection() const {
    MapSelection s;
    if (DataInicio) {
        s.from = FromQDate(DataInicio->date());
        s.to = FromQDate(DataFim->date());
    }
    // A single date also fills from and to, so maps that read a period get that one day.
    if (DataProc) s.date = s.from = s.to = FromQDate(DataProc->date());
    if (FuncInicio) {
        s.employeeFrom = FuncInicio->value();
        s.employeeTo = FuncFim->value();
    }
    if (ComboEstab) s.establishment = ComboEstab->currentData().toInt();
    if (ComboCusto) s.costCentre = ComboCusto->currentData().toInt();
    if (RegiInicio) {
        s.regimeFrom = RegiInicio->value();
        s.regimeTo = RegiFim->value();
    }
    if (CheckResumo) s.summary = CheckResumo->isChecked();
    if (ComboCodigo) {
        s.code = ComboCodigo->currentData().toInt();
        s.codeText = ComboCodigo->currentText().toStdString();
    }
    if (DiaPraca) {
        s.dayThisBank = DiaPraca->value();
        s.dayOtherBanks = DiaOutraPraca->value();
    }
    return s;
}

// Returns the map of the first checked radio. When there are no radios, or none is checked, it
// returns the first layout's map.
std::string MapSelectionWindow::chosenMap() const {
    for (std::size_t i = 0; i < Tipos.size(); ++i)
        if (Tipos[i]->isChecked()) return setup_.layouts[i].second;
    return setup_.layouts.front().second;
}

// Passes when the window has no code list or a real code is chosen. Otherwise it shows the warning
// for banks or for unions, puts focus on the list and returns false.
bool MapSelectionWindow::codeChosen() {
    if (!ComboCodigo || ComboCodigo->currentData().toInt() != 0) return true;
    const bool bank = setup_.codes == MapWindowSetup::Codes::Bank;
    ShowDialog(bank ? "Escolha o banco na lista \"Banco\" antes de imprimir ou de criar o ficheiro."
                    : "Escolha o sindicato na lista \"Sindicato\" antes de imprimir.",
               DialogKind::Warning, Ok, setup_.title);
    ComboCodigo->setFocus();
    return false;
}

void MapSelectionWindow::ImprimirClick() {
    // Both checks run before anything is stored or run, so a refused click changes nothing.
    if (tavernix::ui::RefuseUntypedDates(this, setup_.title)) return;
    if (!codeChosen()) return;
    const MapDefinition* def = FindMap(chosenMap());
    if (!def) return;
    // last_ and lastMap_ are set before printing, so they hold this attempt even when it fails.
    last_ = selection();
    lastMap_ = def->name;
    tavernix::ui::BusyWindow* busy = nullptr;
    if (setup_.busy) {
        BtnImprimir->setEnabled(false);
        busy = &tavernix::ui::Busy();
        busy->show();
        // processEvents lets the busy window paint before the long run blocks the event loop.
        QCoreApplication::processEvents();
    }
    try {
        PrintMap(id_, dm_, *def, last_, this);
    } catch (const UserError& e) {
        if (busy) busy->hide();
        ShowDialog(e.what(), DialogKind::Error, Ok,
                   e.title().empty() ? std::optional<std::string>(setup_.title) : std::optional(e.title()));
    } catch (const std::exception& e) {
        if (busy) busy->hide();
        ShowDialog(std::string("Não foi possível imprimir o mapa.\r\n\r\n") + e.what(), DialogKind::Error, Ok,
                   setup_.title);
    }
    // Hides the busy window when no catch hid it. Imprimir is enabled again in every case that
    // reaches this point.
    if (busy && busy->isVisible()) busy->hide();
    BtnImprimir->setEnabled(true);
}

void MapSelectionWindow::SepaClick() {
    if (tavernix::ui::RefuseUntypedDates(this, "Transferências bancárias")) return;
    if (!codeChosen()) return;
    const MapSelection s = selection();
    const std::string title = "Transferências bancárias";
    try {
        // The order is loaded for the company, the single processing date and the chosen bank
        // code, with the execution date from the SEPA box.
        const SalaryTransferOrder order =
            LoadSalaryTransferOrder(dm_.dbFirma(), dm_.dbComum(), id_.SystemFolder, dm_.CurrentCompanyCode, s.date,
                                    s.code, FromQDate(DataExecucao->date()));
        // The scratch data is released as soon as the order is in memory. When the load itself
        // throws, the catch releases it instead, if a company is open.
        ReleaseMapData(dm_.dbFirma());
        // The file goes into the typed folder under a name made from the company, the date and the
        // bank. It is written against the schema found in the system folder.
        const std::filesystem::path file = std::filesystem::path(PastaSepa->text().toStdString()) /
                                           SalaryTransferFileName(dm_.CurrentCompanyCode, s.date, s.code);
        const SalaryTransferOutcome out =
            WriteSalaryTransferFile(order, file, id_.SystemFolder / kSalaryTransferSchema);
        // When the file is not written, each problem goes on its own line, and the file name label
        // is left as it was.
        if (!out.ok) {
            std::string text = "O ficheiro de transferências não foi criado:";
            for (const auto& p : out.problems)
                text += "\r\n" + p;
            text += "\r\n\r\nCorrija os dados e volte a criar o ficheiro.";
            ShowDialog(text, DialogKind::Error, Ok, title);
            return;
        }
        // The label shows the new file's name, and the dialog below reports the number of payments
        // and the total amount with two decimals.
        NomeFicheiroSepa->setText(q(file.filename().string()));
        std::string text =
            fmt::format("Ficheiro de transferências criado:\r\n{}\r\n\r\n{} transferência(s), total {} €.",
                        file.string(), out.payments, FormatAmount(out.total.toDouble(), 2));
        // Names the writer changed to letters the bank accepts are listed, so they can be checked.
        if (!out.nameChanges.empty()) {
            text += "\r\n\r\nNomes escritos com as letras que o banco aceita:";
            for (const auto& line : out.nameChanges)
                text += "\r\n" + line;
        }
        ShowDialog(text, DialogKind::Information, Ok, title);
    } catch (const std::exception& e) {
        if (dm_.companyOpen()) ReleaseMapData(dm_.dbFirma());
        ShowDialog(e.what(), DialogKind::Error, Ok, title);
    }
}

// done runs for accept, reject, Sair and Esc alike. So whenever the dialog ends, the last map's
// scratch data is released, provided a company is still open.
void MapSelectionWindow::done(int result) {
    if (dm_.companyOpen()) ReleaseMapData(dm_.dbFirma());
    QDialog::done(result);
}

} // namespace tavernix::reports::ui
