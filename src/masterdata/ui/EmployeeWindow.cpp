#include "masterdata/ui/EmployeeWindow.h"

#include "payroll/AutomaticItemLines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "masterdata/TableAccess.h"
#include "masterdata/ui/FormBinder.h"

#include "base/Date.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/ui/RecordNavigator.h"
#include "base/ui/ScreenFit.h"
#include "base/ui/UnsavedChanges.h"
#include "masterdata/ui/AutomaticItemWindow.h"
#include "masterdata/ui/DeleteItemWindow.h"
#include "masterdata/ui/HolidayPeriodWindow.h"
#include "masterdata/ui/IdentifierWatch.h"
#include "masterdata/ui/WindowSupport.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavernix::masterdata::ui {

using Kind = FormBinder::Kind;

namespace {

std::vector<std::pair<QString, store::Value>> codeList(store::Database& db, const std::string& table,
                                                       const std::string& desc = "DESC") {
    std::vector<std::pair<QString, store::Value>> items;
    for (const auto& r : SelectRows(db, table, {}, {{"CODI"}}))
        items.emplace_back(QString::fromStdString(r.text(desc)), store::Value{r.optionalInteger("CODI").value_or(0)});
    return items;
}

QString money(double v) {
    return FormBinder::formatValue(v, Kind::Money) + QStringLiteral(" €");
}

} // namespace

EmployeeWindow::EmployeeWindow(CompanyDatabases dbs, std::string companyCode, QWidget* parent)
    : QDialog(parent), dbs_(dbs), companyCode_(std::move(companyCode)) {
    setObjectName(QStringLiteral("TFormFuncs"));
    build();
}

void EmployeeWindow::build() {
    binder_ = new FormBinder(this);
    auto* b = binder_;
    auto* outer = new QVBoxLayout(this);
    // The fields and lists scroll on a small screen; the warnings and buttons below them
    // stay in view.
    auto* fields = new QWidget(this);
    auto* lay = new QVBoxLayout(fields);
    lay->setContentsMargins(0, 0, 0, 0);

    // Number, name, state and sex.
    auto* top = new QHBoxLayout;
    auto* numberLabel = new QLabel(QStringLiteral("&Funcionário"), this);
    auto* codi = b->line("CODI", Kind::Integer, 4, this);
    codi->setReadOnly(true);
    codi->setMaximumWidth(70);
    numberLabel->setBuddy(codi);
    top->addWidget(numberLabel);
    top->addWidget(codi);
    top->addWidget(b->line("NOME", Kind::Text, 40, this), 1);
    top->addWidget(b->combo(
        "ACTIVO", {{QStringLiteral("ATIVO"), std::string("S")}, {QStringLiteral("Inativo"), std::string("N")}}, this));
    top->addWidget(b->combo(
        "SEXO",
        {{QStringLiteral("Sexo Masculino"), std::string("M")}, {QStringLiteral("Sexo Feminino"), std::string("F")}},
        this));
    lay->addLayout(top);

    auto* grid = new QGridLayout;
    int row = 0, col = 0;
    auto add = [&](const QString& caption, QWidget* w, const QString& suffix = {}) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(w);
        grid->addWidget(l, row, col * 3);
        grid->addWidget(w, row, col * 3 + 1);
        if (!suffix.isEmpty()) grid->addWidget(new QLabel(suffix, this), row, col * 3 + 2);
        ++row;
    };
    const std::vector<std::pair<QString, store::Value>> yesNo{{QStringLiteral("Sim"), std::string("S")},
                                                              {QStringLiteral("Não"), std::string("N")}};
    add(QStringLiteral("&Morada :"), b->line("MORA", Kind::Text, 40, this));
    add(QStringLiteral("Localidade :"), b->line("LOCA", Kind::Text, 20, this));
    add(QStringLiteral("Código Postal :"), b->line("CODP", Kind::Text, 25, this));
    add(QStringLiteral("Telefone :"), b->line("TELF", Kind::Text, 12, this));
    add(QStringLiteral("Telemovel :"), b->line("Telemovel", Kind::Text, 12, this));
    add(QStringLiteral("Nº Contribuinte :"), b->line("NFiscal", Kind::Text, 9, this));
    add(QStringLiteral("Nº Beneficiário :"), b->line("NSEGSOC", Kind::Text, 11, this));
    add(QStringLiteral("Nº B. Identidade :"), b->line("Bi", Kind::Text, 15, this));
    add(QStringLiteral("Nascimento :"), b->line("NASC", Kind::Date, 10, this));
    add(QStringLiteral("Categoria :"), b->combo("C_CATE", {}, this));
    add(QStringLiteral("Habilitações :"), b->combo("C_HABI", {}, this));
    add(QStringLiteral("Regime :"), b->combo("C_REGI", {}, this));
    add(QStringLiteral("Situação :"), b->combo("C_SITU", {}, this));
    add(QStringLiteral("P&rofissão :"), b->combo("C_PROF", {}, this));
    add(QStringLiteral("Centro de Custo :"), b->combo("C_CUST", {}, this));
    add(QStringLiteral("Estabelecimento :"), b->combo("C_ESTA", {}, this));
    irtDate_ = new QLabel(this);
    irtDate_->setObjectName(QStringLiteral("IrtData"));
    add(QStringLiteral("Inst. Reg. Trab. :"), b->combo("C_IRT", {}, this));
    grid->addWidget(irtDate_, row - 1, 2);
    add(QStringLiteral("C. R. Seg. Soc. :"), b->combo("C_CRSS", {}, this));
    add(QStringLiteral("Observação :"), b->line("OBSS", Kind::Text, 20, this));

    row = 0, col = 1;
    add(QStringLiteral("Taxa Fixa de I.R.S. :"), b->line("IRS", Kind::Decimal2, 0, this), QStringLiteral("%"));
    add(QStringLiteral("Casado :"), b->combo("CASA", yesNo, this));
    add(QStringLiteral("Titulares (1 ou 2) :"), b->line("TITU", Kind::Integer, 1, this));
    add(QStringLiteral("Deficiente :"), b->combo("DEFI", yesNo, this));
    add(QStringLiteral("Dependentes (0 a 9) :"), b->line("DEPE", Kind::Integer, 1, this));
    add(QStringLiteral("&Vencimento Mensal :"), b->line("VENC", Kind::Money, 0, this), QStringLiteral("€"));
    add(QStringLiteral("Vencimento Médio :"), b->line("VMED", Kind::Money, 0, this), QStringLiteral("€"));
    add(QStringLiteral("Sub. Aliment. Diário :"), b->line("SUBA", Kind::Money, 0, this), QStringLiteral("€"));
    add(QStringLiteral("Horas por Semana :"), b->line("HORS", Kind::Decimal1, 0, this));
    add(QStringLiteral("Salário Hora :"), b->line("HORA", Kind::Money, 0, this), QStringLiteral("€"));
    add(QStringLiteral("Pagamento :"), b->combo("C_PAGA", {}, this));
    add(QStringLiteral("Banco :"), b->line("BANC", Kind::Text, 20, this));
    add(QStringLiteral("NIB :"), b->line("CONT", Kind::Text, 21, this));
    add(QStringLiteral("Seguro :"), b->combo("C_SEGU", {}, this));
    add(QStringLiteral("Desconto :"), b->line("SEGU", Kind::Decimal2, 0, this), QStringLiteral("%"));
    add(QStringLiteral("Sindicato :"), b->combo("C_SIND", {}, this));
    add(QStringLiteral("Sócio Nº :"), b->line("SOCI", Kind::Integer, 15, this));
    add(QStringLiteral("Desconto :"), b->line("SIND", Kind::Decimal2, 0, this), QStringLiteral("%"));
    add(QStringLiteral("Tipo Contrato :"), b->combo("C_CONT", {}, this));
    add(QStringLiteral("Data da Ultima Promoção :"), b->line("ULTP", Kind::Date, 10, this));
    add(QStringLiteral("Data de Admissão / Desde :"), b->line("CONI", Kind::Date, 10, this));
    add(QStringLiteral("Data de Demissão / Até :"), b->line("CONF", Kind::Date, 10, this));
    lay->addLayout(grid);
    addTaxResidenceFields(lay, b, yesNo);

    // The two lists of the employee.
    tabs_ = new QTabWidget(this);
    auto makeList = [&](const QString& title, const QStringList& headers, QTableWidget*& list, const char* prefix,
                        void (EmployeeWindow::*ins)(), void (EmployeeWindow::*ed)(), void (EmployeeWindow::*del)()) {
        auto* page = new QWidget(tabs_);
        auto* pl = new QHBoxLayout(page);
        list = new QTableWidget(0, headers.size(), page);
        list->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("List"));
        list->setHorizontalHeaderLabels(headers);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->verticalHeader()->hide();
        list->horizontalHeader()->setStretchLastSection(true);
        pl->addWidget(list, 1);
        auto* bl = new QVBoxLayout;
        const std::pair<const char*, void (EmployeeWindow::*)()> buttons[] = {
            {"Inserir", ins}, {"Editar", ed}, {"Apagar", del}};
        for (auto [text, slot] : buttons) {
            auto* btn = new QPushButton(QString::fromUtf8(text), page);
            btn->setObjectName(QString::fromLatin1(prefix) + QString::fromUtf8(text));
            connect(btn, &QPushButton::clicked, this, slot);
            bl->addWidget(btn);
        }
        bl->addStretch();
        pl->addLayout(bl);
        tabs_->addTab(page, title);
    };
    makeList(QStringLiteral("&1. Abonos Automáticos"),
             {QStringLiteral("Cod."), QStringLiteral("Descrição"), QStringLiteral("Quant."), QStringLiteral("Unitário"),
              QStringLiteral("Total")},
             autoList_, "Auto", &EmployeeWindow::autoInsert, &EmployeeWindow::autoEdit, &EmployeeWindow::autoDelete);
    makeList(QStringLiteral("&2. Periodo de Férias"), {QStringLiteral("Data Inicio"), QStringLiteral("Data Fim")},
             holidayList_, "Ferias", &EmployeeWindow::holidayInsert, &EmployeeWindow::holidayEdit,
             &EmployeeWindow::holidayDelete);
    // A double click or Enter on a row edits it.
    connect(autoList_, &QTableWidget::activated, this, &EmployeeWindow::autoEdit);
    connect(holidayList_, &QTableWidget::activated, this, &EmployeeWindow::holidayEdit);
    autoList_->setMinimumHeight(90);
    holidayList_->setMinimumHeight(90);
    lay->addWidget(tabs_);
    outer->addWidget(tavernix::ui::Scrolling(fields, this), 1);

    auto* warning = new QLabel(this);
    identifiers_ = new IdentifierWatch(warning, this);
    identifiers_->watch(b->lineEdit("NFiscal"), IdentifierKind::Nif, QStringLiteral("Nº Contribuinte :"));
    identifiers_->watch(b->lineEdit("NSEGSOC"), IdentifierKind::Niss, QStringLiteral("Nº Beneficiário :"));
    identifiers_->watch(b->lineEdit("CONT"), IdentifierKind::Iban, QStringLiteral("NIB :"));
    identifiers_->watch(b->lineEdit("IBAN"), IdentifierKind::Iban, QStringLiteral("IBAN :"));
    outer->addWidget(warning);

    const RecordBar bar = AddRecordBar(this, outer,
                                       {QStringLiteral("Primeiro funcionário"), QStringLiteral("Funcionário anterior"),
                                        QStringLiteral("Funcionário seguinte"), QStringLiteral("Ultimo funcionário"),
                                        QStringLiteral("Actualizar")});
    navigator_ = bar.navigator;
    cancel_ = bar.cancel;
    exit_ = bar.exit;

    connect(navigator_, &tavernix::ui::RecordNavigator::moved, this, &EmployeeWindow::navigate);
    connect(exit_, &QPushButton::clicked, this, &EmployeeWindow::exitClick);
    connect(cancel_, &QPushButton::clicked, this, &EmployeeWindow::cancelClick);
    connect(binder_, &FormBinder::changed, this, &EmployeeWindow::fieldChanged);
    connect(binder_, &FormBinder::left, this, &EmployeeWindow::fieldLeft);
}

void EmployeeWindow::fillLists() {
    RunGuarded([&] {
        auto& b = *binder_;
        b.setComboItems("C_CATE", codeList(dbs_.company, "cate"));
        b.setComboItems("C_HABI", codeList(dbs_.common, "habi"));
        b.setComboItems("C_REGI", codeList(dbs_.company, "regi"));
        b.setComboItems("C_SITU", codeList(dbs_.common, "situ"));
        b.setComboItems("C_PROF", codeList(dbs_.common, "prof"));
        b.setComboItems("C_CUST", codeList(dbs_.company, "cust"));
        b.setComboItems("C_ESTA", codeList(dbs_.company, "esta", "NOME"));
        b.setComboItems("C_IRT", codeList(dbs_.common, "irt"));
        b.setComboItems("C_CRSS", codeList(dbs_.company, "crss"));
        b.setComboItems("C_PAGA", codeList(dbs_.company, "paga"));
        b.setComboItems("C_SEGU", codeList(dbs_.company, "segu"));
        b.setComboItems("C_SIND", codeList(dbs_.common, "sind"));
        b.setComboItems("C_CONT", codeList(dbs_.company, "cont"));
    });
}

int EmployeeWindow::showEmployee(int number) {
    fillLists();
    loadEmployee(number);
    state_ = State::Browse;
    applyState();
    exit_->setFocus();
    PrepareRecordWindow(this, parentWidget());
    return exec();
}

int EmployeeWindow::showNew(const store::Row& record) {
    fillLists();
    original_ = record;
    number_ = int(record.optionalInteger("CODI").value_or(0));
    binder_->load(record);
    identifiers_->refresh();
    state_ = State::Insert;
    applyState();
    refreshAutoList();
    refreshHolidayList();
    binder_->widget("NOME")->setFocus();
    PrepareRecordWindow(this, parentWidget());
    return exec();
}

void EmployeeWindow::loadEmployee(int number) {
    RunGuarded([&] {
        auto row = LoadEmployee(dbs_.company, number);
        if (!row) return;
        number_ = number;
        original_ = *row;
        binder_->load(*row);
    });
    identifiers_->refresh();
    refreshAutoList();
    refreshHolidayList();
}

void EmployeeWindow::applyState() {
    static const char* captions[] = {" Ficha do Funcionário - Consulta de registo",
                                     " Ficha do Funcionário - Edição de registo",
                                     " Ficha do Funcionário - Novo registo"};
    setWindowTitle(QString::fromUtf8(captions[int(state_)]));
    const bool browsing = state_ == State::Browse;
    exit_->setText(browsing ? QStringLiteral("&Sair") : QStringLiteral("&Gravar"));
    cancel_->setEnabled(!browsing);
    navigator_->setVisible(state_ != State::Insert);
    applyEnablingRules();
}

void EmployeeWindow::applyEnablingRules() {
    auto code = [&](const char* column) {
        store::Row r;
        r.set("v", binder_->value(column));
        return r.optionalInteger("v").value_or(0);
    };
    auto enable = [&](const char* column, bool on) { binder_->widget(column)->setEnabled(on); };
    enable("CONF", code("C_CONT") != 1);
    enable("SOCI", code("C_SIND") != 1);
    enable("SIND", code("C_SIND") != 1);
    const long long paga = code("C_PAGA");
    enable("BANC", paga > 2);
    enable("CONT", paga > 2);
    enable("SEGU", code("C_SEGU") != 1);
    // The agreement's publication date beside its code.
    QString irt;
    RunGuarded([&] {
        if (auto r = FindRow(dbs_.common, "irt", {{"CODI", code("C_IRT")}}); r && !r->isEmpty("DATA"))
            irt = QStringLiteral("de ") + FormBinder::formatValue(r->text("DATA"), Kind::Date);
    });
    irtDate_->setText(irt);
}

void EmployeeWindow::startEditing() {
    if (state_ == State::Browse) {
        state_ = State::Edit;
        applyState();
    }
}

void EmployeeWindow::fieldChanged(const QString& column) {
    startEditing();
    if (column.startsWith(QStringLiteral("C_"))) applyEnablingRules();
}

void EmployeeWindow::fieldLeft(const QString& column) {
    if (column.startsWith(QStringLiteral("C_"))) applyEnablingRules();
    if (column != QStringLiteral("VENC") && column != QStringLiteral("HORS")) return;
    store::Row r;
    r.set("VENC", binder_->value("VENC"));
    r.set("HORS", binder_->value("HORS"));
    auto number = [&](const char* c) -> std::optional<double> {
        if (r.isEmpty(c)) return std::nullopt;
        return ParseDecimal(r.text(c));
    };
    const auto salary = number("VENC");
    const auto hours = number("HORS");
    const bool wasBrowsing = state_ == State::Browse;
    bool touched = false;
    if (column == QStringLiteral("VENC") && salary && *salary > 0) {
        binder_->setValue("VMED", *salary);
        touched = true;
    }
    if (auto h = HourlyWage(salary, hours)) {
        binder_->setValue("HORA", *h);
        touched = true;
    }
    if (touched && wasBrowsing) {
        // Only a real change of what is stored puts the record into editing.
        const store::Row now = binder_->collect();
        store::Row before;
        before.set("VMED", original_.find("VMED") ? *original_.find("VMED") : store::Value{});
        before.set("HORA", original_.find("HORA") ? *original_.find("HORA") : store::Value{});
        if (FormBinder::formatValue(*now.find("VMED"), Kind::Money) !=
                FormBinder::formatValue(*before.find("VMED"), Kind::Money) ||
            FormBinder::formatValue(*now.find("HORA"), Kind::Money) !=
                FormBinder::formatValue(*before.find("HORA"), Kind::Money))
            startEditing();
    }
}

void EmployeeWindow::exitClick() {
    if (state_ == State::Browse) {
        accept();
        return;
    }
    const FieldCaptionScope captions(binder_->captions());
    store::Row row = binder_->collect();
    bool changedByOther = false;
    const bool saved = RunGuarded([&] {
        if (state_ == State::Insert) {
            row.set("CODI", static_cast<long long>(number_));
            SaveNewEmployee(dbs_, row);
        } else {
            row.remove("CODI");
            try {
                UpdateEmployee(dbs_, number_, row, original_);
            } catch (const ChangedByOtherError&) {
                changedByOther = true;
                throw;
            }
        }
    });
    if (saved) {
        accept();
    } else if (changedByOther) {
        // The other station's record is shown; the user edits it again from there.
        loadEmployee(number_);
        state_ = State::Browse;
        applyState();
    }
}

void EmployeeWindow::cancelClick() {
    if (state_ == State::Insert) {
        QDialog::reject();
        return;
    }
    binder_->load(original_);
    identifiers_->refresh();
    state_ = State::Browse;
    applyState();
    exit_->setFocus();
}

void EmployeeWindow::reject() {
    LeaveAskingToSave(
        state_ != State::Browse, [this] { QDialog::reject(); }, [this] { exitClick(); },
        [this] {
            cancelClick();
            if (isVisible()) QDialog::reject();
        });
}

void EmployeeWindow::navigate(int button) {
    if (state_ != State::Browse) return;
    RunGuarded([&] {
        const auto list = ListEmployees(dbs_.company);
        const auto pos =
            tavernix::ui::RecordNavigator::step(list, button, [&](const auto& r) { return r.number == number_; });
        if (!pos) return;
        fillLists();
        loadEmployee(list[*pos].number);
    });
    applyState();
}

void EmployeeWindow::refreshAutoList() {
    autoList_->setRowCount(0);
    RunGuarded([&] {
        const auto lines = payroll::AutomaticItemLines(dbs_, companyCode_, number_);
        autoList_->setRowCount(int(lines.size()));
        for (int i = 0; i < int(lines.size()); ++i) {
            const auto& l = lines[std::size_t(i)];
            const QString cells[] = {QString::number(l.item), QString::fromStdString(l.description),
                                     FormBinder::formatValue(l.quantity, Kind::Decimal2), money(l.unitValue),
                                     money(l.total)};
            for (int c = 0; c < 5; ++c) {
                auto* it = new QTableWidgetItem(cells[c]);
                if (c != 1) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                autoList_->setItem(i, c, it);
            }
        }
    });
    if (autoList_->rowCount() > 0) autoList_->selectRow(0);
}

HolidayPeriod EmployeeWindow::holidayAt(int row) const {
    return {holidayList_->item(row, 0)->data(Qt::UserRole).toString().toStdString(),
            holidayList_->item(row, 1)->data(Qt::UserRole).toString().toStdString()};
}

void EmployeeWindow::refreshHolidayList() {
    holidayList_->setRowCount(0);
    RunGuarded([&] {
        const auto periods = HolidayPeriods(dbs_.company, number_);
        holidayList_->setRowCount(int(periods.size()));
        for (int i = 0; i < int(periods.size()); ++i) {
            holidayList_->setItem(
                i, 0, new QTableWidgetItem(FormBinder::formatValue(periods[std::size_t(i)].start, Kind::Date)));
            holidayList_->setItem(
                i, 1, new QTableWidgetItem(FormBinder::formatValue(periods[std::size_t(i)].end, Kind::Date)));
            // The stored dates ride along, so an edit or deletion names the period as read.
            holidayList_->item(i, 0)->setData(Qt::UserRole, QString::fromStdString(periods[std::size_t(i)].start));
            holidayList_->item(i, 1)->setData(Qt::UserRole, QString::fromStdString(periods[std::size_t(i)].end));
        }
    });
    // The list opens on the last period.
    if (holidayList_->rowCount() > 0) holidayList_->selectRow(holidayList_->rowCount() - 1);
}

void EmployeeWindow::autoInsert() {
    AutomaticItemWindow dlg(dbs_, number_, std::nullopt, this);
    if (dlg.exec() == QDialog::Accepted) refreshAutoList();
}

void EmployeeWindow::autoEdit() {
    const int row = autoList_->currentRow();
    if (row < 0) {
        BeepWarning();
        return;
    }
    AutomaticItemWindow dlg(dbs_, number_, autoList_->item(row, 0)->text().toInt(), this);
    if (dlg.exec() == QDialog::Accepted) refreshAutoList();
}

void EmployeeWindow::autoDelete() {
    const int row = autoList_->currentRow();
    if (row < 0) {
        BeepWarning();
        return;
    }
    const QString code = autoList_->item(row, 0)->text();
    // The row as it stands when the question is asked is the one the user agrees to delete.
    std::optional<store::Row> asRead;
    if (!RunGuarded([&] {
            asRead = FindRow(dbs_.company, "auto",
                             {{"C_FUNC", static_cast<long long>(number_)}, {"C_ABON", code.toLongLong()}});
        }))
        return;
    if (!asRead) {
        refreshAutoList();
        BeepWarning();
        return;
    }
    if (!DeleteItemWindow::Ask(this, QStringLiteral("Código ") + code, autoList_->item(row, 1)->text(),
                               QStringLiteral("Deseja apagar este Abono ?")))
        return;
    if (RunGuarded([&] { DeleteAutomaticItem(dbs_.company, number_, code.toInt(), *asRead); })) BeepWarning();
    refreshAutoList();
}

void EmployeeWindow::holidayInsert() {
    HolidayPeriodWindow dlg(dbs_.company, number_, std::nullopt, this);
    if (dlg.exec() == QDialog::Accepted) refreshHolidayList();
}

void EmployeeWindow::holidayEdit() {
    const int row = holidayList_->currentRow();
    if (row < 0) {
        BeepWarning();
        return;
    }
    HolidayPeriodWindow dlg(dbs_.company, number_, holidayAt(row), this);
    if (dlg.exec() == QDialog::Accepted) refreshHolidayList();
}

void EmployeeWindow::holidayDelete() {
    const int row = holidayList_->currentRow();
    if (row < 0) {
        BeepWarning();
        return;
    }
    if (!DeleteItemWindow::Ask(this, QStringLiteral("Periodo de Férias"),
                               QStringLiteral("De ") + holidayList_->item(row, 0)->text() + QStringLiteral(" até ") +
                                   holidayList_->item(row, 1)->text()))
        return;
    if (RunGuarded([&] { DeleteHolidayPeriod(dbs_.company, number_, holidayAt(row)); })) BeepWarning();
    refreshHolidayList();
}

// The withholding's own fields: the tax zone (the settings' zone when none is chosen), the
// disabled dependants and spouse, and the first year of IRS Jovem.
void EmployeeWindow::addTaxResidenceFields(QVBoxLayout* lay, FormBinder* b,
                                           const std::vector<std::pair<QString, store::Value>>& yesNo) {
    auto* box = new QGroupBox(QStringLiteral(" I.R.S. "), this);
    box->setObjectName(QStringLiteral("IrsResidencia"));
    auto* row = new QHBoxLayout(box);
    auto field = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, box);
        l->setBuddy(w);
        row->addWidget(l);
        row->addWidget(w);
    };
    field(QStringLiteral("Zona fiscal :"), b->combo("ZONA",
                                                    {{QStringLiteral("A da configuração"), store::Value{0LL}},
                                                     {QStringLiteral("Continente"), store::Value{1LL}},
                                                     {QStringLiteral("Açores"), store::Value{2LL}},
                                                     {QStringLiteral("Madeira"), store::Value{3LL}}},
                                                    box));
    field(QStringLiteral("Dependentes deficientes :"), b->line("DEPD", Kind::Integer, 1, box));
    field(QStringLiteral("Cônjuge deficiente :"), b->combo("DEFC", yesNo, box));
    field(QStringLiteral("IRS Jovem, 1.º ano :"), b->line("IRSJ", Kind::Integer, 4, box));
    row->addStretch();
    lay->addWidget(box);

    // The account the salary transfer file pays into.
    auto* bank = new QGroupBox(QStringLiteral(" Transferência bancária "), this);
    bank->setObjectName(QStringLiteral("Transferencia"));
    auto* bankRow = new QHBoxLayout(bank);
    auto bankField = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, bank);
        l->setBuddy(w);
        bankRow->addWidget(l);
        bankRow->addWidget(w, 1);
    };
    bankField(QStringLiteral("IBAN :"), b->line("IBAN", Kind::Text, 34, bank));
    bankField(QStringLiteral("BIC :"), b->line("BIC", Kind::Text, 11, bank));
    lay->addWidget(bank);

    // What the single report and the income declarations need besides: the worker's
    // nationality (ISO country code) and whether the income is earned abroad.
    auto* origin = new QGroupBox(QStringLiteral(" Nacionalidade e local de trabalho "), this);
    origin->setObjectName(QStringLiteral("Nacionalidade"));
    auto* originRow = new QHBoxLayout(origin);
    auto originField = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, origin);
        l->setBuddy(w);
        originRow->addWidget(l);
        originRow->addWidget(w);
    };
    QLineEdit* nationality = b->line("NACI", Kind::Text, 2, origin);
    nationality->setToolTip(QStringLiteral("Código ISO do país, com duas letras: PT, BR, UA, ..."));
    originField(QStringLiteral("Nacionalidade :"), nationality);
    originField(QStringLiteral("Trabalho no estrangeiro :"), b->combo("ESTR", yesNo, origin));
    originRow->addStretch();
    lay->addWidget(origin);
}

} // namespace tavernix::masterdata::ui
