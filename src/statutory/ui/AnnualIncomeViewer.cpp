/*
 * Lists one employee's annual income rows, ordered by year and income type, with a bold total row
 * below them. The dialog can step through every employee of the firm. The employee list is read
 * once, ordered by CODI, and load rebuilds the grid and the rows_ cache for the current employee.
 * Ver, Editar and Inserir open AnnualIncomeRowWindow through the replaceable runDialog, and Apagar
 * deletes after a confirmation. Each of these reloads afterwards, so the grid and rows_ always
 * match the last read.
 */
#include "statutory/ui/AnnualIncomeViewer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/MoneyText.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/WindowSupport.h"
#include "statutory/StatutoryExports.h"
#include "statutory/ui/AnnualIncomeRowWindow.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {
// Amounts show two decimals and the euro sign, as formatted by FormatAmount.
QString Euros(double v) {
    return QString::fromStdString(FormatAmount(v, 2) + " €");
}
} // namespace

AnnualIncomeViewer::AnnualIncomeViewer(store::DataModule& dm, int employee, QWidget* parent)
    : QDialog(parent), dm_(dm), employee_(employee) {
    setObjectName(QStringLiteral("TFormDecAnualEdit"));
    auto* layout = new QVBoxLayout(this);
    Grelha = new QTableWidget(this);
    Grelha->setObjectName(QStringLiteral("Grelha"));
    Grelha->setColumnCount(5);
    Grelha->setHorizontalHeaderLabels({QStringLiteral("Ano"), QStringLiteral("Tipo de Rendimento"),
                                       QStringLiteral("Valor Retido"), QStringLiteral("Valor Sujeito"),
                                       QStringLiteral("Alt.")});
    Grelha->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grelha->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only. All changes go through the row window or Apagar.
    Grelha->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grelha->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Grelha->verticalHeader()->hide();
    layout->addWidget(Grelha);
    auto* nav = new QHBoxLayout;
    BtnPrimeiro = new QPushButton(QStringLiteral("|<"), this);
    BtnPrimeiro->setObjectName(QStringLiteral("BtnPrimeiro"));
    BtnAnterior = new QPushButton(QStringLiteral("<"), this);
    BtnAnterior->setObjectName(QStringLiteral("BtnAnterior"));
    BtnSeguinte = new QPushButton(QStringLiteral(">"), this);
    BtnSeguinte->setObjectName(QStringLiteral("BtnSeguinte"));
    BtnUltimo = new QPushButton(QStringLiteral(">|"), this);
    BtnUltimo->setObjectName(QStringLiteral("BtnUltimo"));
    BtnPrimeiro->setToolTip(QStringLiteral("Primeiro funcionário"));
    BtnAnterior->setToolTip(QStringLiteral("Funcionário anterior"));
    BtnSeguinte->setToolTip(QStringLiteral("Funcionário seguinte"));
    BtnUltimo->setToolTip(QStringLiteral("Último funcionário"));
    for (auto* b : {BtnPrimeiro, BtnAnterior, BtnSeguinte, BtnUltimo})
        nav->addWidget(b);
    nav->addStretch();
    BtnVer = new QPushButton(QStringLiteral("Ver"), this);
    BtnVer->setObjectName(QStringLiteral("BtnVer"));
    BtnEditar = new QPushButton(QStringLiteral("Editar"), this);
    BtnEditar->setObjectName(QStringLiteral("BtnEditar"));
    BtnInserir = new QPushButton(QStringLiteral("Inserir"), this);
    BtnInserir->setObjectName(QStringLiteral("BtnInserir"));
    BtnApagar = new QPushButton(QStringLiteral("Apagar"), this);
    BtnApagar->setObjectName(QStringLiteral("BtnApagar"));
    BtnSair = new QPushButton(QStringLiteral("Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    for (auto* b : {BtnVer, BtnEditar, BtnInserir, BtnApagar, BtnSair})
        nav->addWidget(b);
    layout->addLayout(nav);
    // The first and last buttons jump to an end, and the others step one employee.
    connect(BtnPrimeiro, &QPushButton::clicked, this, [this] { move(-1, true); });
    connect(BtnAnterior, &QPushButton::clicked, this, [this] { move(-1, false); });
    connect(BtnSeguinte, &QPushButton::clicked, this, [this] { move(1, false); });
    connect(BtnUltimo, &QPushButton::clicked, this, [this] { move(1, true); });
    // The numbers follow the order of AnnualIncomeRowWindow::Mode: 0 View, 1 Edit, 2 Insert.
    connect(BtnVer, &QPushButton::clicked, this, [this] { open(0); });
    connect(BtnEditar, &QPushButton::clicked, this, [this] { open(1); });
    connect(BtnInserir, &QPushButton::clicked, this, [this] { open(2); });
    connect(BtnApagar, &QPushButton::clicked, this, &AnnualIncomeViewer::ApagarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on the total row, whose index equals rows_.size(), opens nothing.
    connect(Grelha, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (row < int(rows_.size())) open(0);
    });
    // Read only here, so an employee added while the dialog is open is not reachable by the
    // navigation buttons. A missing CODI counts as 0.
    for (const auto& r : masterdata::SelectRows(dm_.dbFirma(), "func", {}, {{"CODI"}}))
        employees_.push_back(int(r.optionalInteger("CODI").value_or(0)));
    resize(720, 420);
    load();
}

void AnnualIncomeViewer::load() {
    // An unknown employee leaves the name empty and the title reads "Rendimentos de ".
    const auto person = masterdata::FindRow(dm_.dbFirma(), "func", {{"CODI", static_cast<long long>(employee_)}});
    name_ = person ? person->text("NOME") : std::string();
    setWindowTitle(QString::fromStdString("Rendimentos de " + name_));
    rows_ = masterdata::SelectRows(dm_.dbFirma(), "rend", {{"C_FUNC", static_cast<long long>(employee_)}},
                                   {{"ANO", "C_REND"}});
    // One row more than the data, for the totals.
    Grelha->setRowCount(int(rows_.size()) + 1);
    double retained = 0, subject = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& r = rows_[i];
        const int row = int(i);
        Grelha->setItem(row, 0, new QTableWidgetItem(QString::number(r.optionalInteger("ANO").value_or(0))));
        Grelha->setItem(
            row, 1,
            new QTableWidgetItem(QString::fromStdString(IncomeTypeText(int(r.optionalInteger("C_REND").value_or(0))))));
        auto* ret = new QTableWidgetItem(Euros(r.optionalNumber("VRET").value_or(0)));
        ret->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* suj = new QTableWidgetItem(Euros(r.optionalNumber("VSUJ").value_or(0)));
        suj->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Grelha->setItem(row, 2, ret);
        Grelha->setItem(row, 3, suj);
        Grelha->setItem(row, 4, new QTableWidgetItem(QString::number(r.optionalInteger("ALTE").value_or(0))));
        // The totals add the same values the rows show, with a missing value as 0. For example,
        // VRET amounts of 100.50 and 200.25 give a total of 300.75 €.
        retained += r.optionalNumber("VRET").value_or(0);
        subject += r.optionalNumber("VSUJ").value_or(0);
    }
    // With no rows, the totals sit in row 0 and show 0 €. Because nothing is selected, Ver, Editar
    // and Apagar then beep.
    const int footer = int(rows_.size());
    auto* label = new QTableWidgetItem(QStringLiteral("Total"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    Grelha->setItem(footer, 1, label);
    auto* ret = new QTableWidgetItem(Euros(retained));
    auto* suj = new QTableWidgetItem(Euros(subject));
    for (auto* it : {ret, suj}) {
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        it->setFont(bold);
    }
    Grelha->setItem(footer, 2, ret);
    Grelha->setItem(footer, 3, suj);
    if (!rows_.empty()) Grelha->selectRow(0);
    Grelha->resizeColumnsToContents();
    // resizeColumnsToContents resets column 1 to a fixed width, so the stretch has to be set
    // again.
    Grelha->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

// Finds the current employee in the CODI-ordered list and steps within its bounds. For example,
// with {3, 5, 9} and employee 5: back gives 3, forward gives 9, and forward at 9 stays at 9. If
// the current employee is not in the list, the step starts from position 0.
void AnnualIncomeViewer::move(int step, bool toEnd) {
    if (employees_.empty()) return;
    auto it = std::find(employees_.begin(), employees_.end(), employee_);
    std::size_t i = it == employees_.end() ? 0 : std::size_t(it - employees_.begin());
    if (toEnd)
        i = step < 0 ? 0 : employees_.size() - 1;
    else if (step < 0 && i > 0)
        --i;
    else if (step > 0 && i + 1 < employees_.size())
        ++i;
    employee_ = employees_[i];
    load();
}

void AnnualIncomeViewer::open(int mode) {
    const int row = Grelha->currentRow();
    const bool hasRow = row >= 0 && row < int(rows_.size());
    // Insert needs no selected row. View and Edit need a data row, so the total row does not
    // count.
    if (mode != 2 && !hasRow) {
        BeepWarning();
        return;
    }
    AnnualIncomeRowWindow window(dm_, AnnualIncomeRowWindow::Mode(mode), employee_, name_,
                                 mode == 2 ? std::nullopt : std::optional(rows_[std::size_t(row)]), this);
    runDialog(window);
    // Reloads whether the row window was accepted or cancelled.
    load();
}

void AnnualIncomeViewer::ApagarClick() {
    const int row = Grelha->currentRow();
    if (row < 0 || row >= int(rows_.size())) {
        BeepWarning();
        return;
    }
    // The default answer is No, so the row is deleted only on an explicit Yes.
    if (ShowDialog("Confirma a anulação deste rendimento ?", DialogKind::Error, Yes | No, std::string(" Atenção"),
                   No) != Yes)
        return;
    // r refers into rows_. It must be used before load replaces rows_.
    const auto& r = rows_[std::size_t(row)];
    masterdata::ui::RunGuarded([&] {
        // The row is deleted only if it still matches r. The delete is keyed by the employee, ANO
        // and C_REND, and runs inside RunGuarded.
        masterdata::DeleteRowIfUnchanged(dm_.dbFirma(), "rend",
                                         {{"C_FUNC", static_cast<long long>(employee_)},
                                          {"ANO", r.optionalInteger("ANO").value_or(0)},
                                          {"C_REND", r.optionalInteger("C_REND").value_or(0)}},
                                         r);
    });
    load();
}

} // namespace tavernix::statutory::ui
