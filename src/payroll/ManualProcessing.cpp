/*
 * Holds one employee's lines of one run in memory for the manual processing window. load reads the
 * stored lines and appends any summary lines the withholding hook gives. insertLine, changeLine
 * and deleteLine build each line through buildLine, which checks it against the "proc" schema and
 * the item table, then recalculate reruns PayCalculation over the whole memory. save writes the
 * memory back with the stamp taken at load or at the last save. ComputeManualTotals and
 * ManualTotalsPanel sum the memory for the totals panel.
 */
#include "payroll/ManualProcessing.h"

#include <algorithm>

#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "payroll/RunWithholding.h"
#include "store/DataModule.h"
#include "store/PayrollStore.h"
#include "store/schema/Schema.h"

namespace tavernix::payroll {

// Types A and B are earnings, with B lines subtracted. C lines are deductions and D lines are
// employer charges. For example, an A Salary line of 1000 and a B SalaryAbsence line of 100 give a
// salary of 900.
ManualTotals ComputeManualTotals(const RunLines& lines) {
    ManualTotals t;
    for (const auto& l : lines) {
        switch (l.tipo) {
        case 'A':
        case 'B': {
            const double v = l.tipo == 'A' ? l.tota : -l.tota;
            // Only the matching pairs A/Salary with B/SalaryAbsence, and A/Meal with
            // B/MealAbsence, go to salary and meal. Any other earning line, including a B line of
            // another group, goes to other.
            if ((l.tipo == 'A' && l.grup == group::Salary) || (l.tipo == 'B' && l.grup == group::SalaryAbsence))
                t.salary += v;
            else if ((l.tipo == 'A' && l.grup == group::Meal) || (l.tipo == 'B' && l.grup == group::MealAbsence))
                t.meal += v;
            else
                t.other += v;
            break;
        }
        case 'C':
            if (l.grup == group::EmployeeSocialSecurity) t.socialSecurity += l.tota;
            if (l.grup == group::Irs) t.irs += l.tota;
            if (l.grup == group::Surcharge) t.surcharge += l.tota;
            if (l.grup == group::Union) t.unionFee += l.tota;
            if (l.grup == group::Insurance) t.insurance += l.tota;
            // The deductions total counts a range of group values, independently of the named
            // amounts above. The named amounts therefore need not add up to it.
            if (l.grup >= group::EmployeeSocialSecurity && l.grup <= group::Surcharge) t.deductions += l.tota;
            break;
        case 'D':
            t.employerCharges += l.tota;
            break;
        default:
            break;
        }
    }
    // Employer charges are left out, so they never change the amount to receive.
    t.earnings = t.salary + t.meal + t.other;
    t.net = t.earnings - t.deductions;
    return t;
}

std::vector<TotalsPanelLine> ManualTotalsPanel(const ManualTotals& t) {
    using L = TotalsLine;
    // The order follows the TotalsLine enum. The flag marks the three sums.
    return {{L::Salary, "Vencimento :", t.salary, false},
            {L::Meal, "Alimentação :", t.meal, false},
            {L::Other, "Outros :", t.other, false},
            {L::Earnings, "Total Abonos:", t.earnings, true},
            {L::SocialSecurity, "Segurança Social :", t.socialSecurity, false},
            {L::Irs, "I. R. S. :", t.irs, false},
            {L::Surcharge, "Sobretaxa:", t.surcharge, false},
            {L::Union, "Sindicato :", t.unionFee, false},
            {L::Insurance, "Seguro :", t.insurance, false},
            {L::Deductions, "Total Descontos:", t.deductions, true},
            {L::Net, "A Receber :", t.net, true}};
}

ManualProcessing::ManualProcessing(Databases db, WithholdingHooks tax) : db_(db), tax_(std::move(tax)) {
    // The tables are read once here, so later edits to them are seen only by a new object.
    items_ = store::LoadItems(db_.common);
    regimes_ = store::LoadRegimes(db_.company);
}

ManualProcessing::~ManualProcessing() = default;

void ManualProcessing::load(int employee, const Date& date) {
    // All checks come before any member is assigned, so a refusal leaves the previous employee's
    // memory intact.
    if (date.isNull() || !date.isValid())
        throw UserError("Não há nenhum processamento seleccionado.\r\n\r\n"
                        "Efectue o processamento automático ou escolha um dos processamentos efectuados.",
                        "Processamento Manual");
    auto e = store::LoadEmployee(db_.company, employee);
    if (!e) throw UserError("O funcionário " + std::to_string(employee) + " não existe.", "Processamento Manual");
    auto c = store::LoadCompanyPay(db_.common, db_.companyCode);
    if (!c) throw UserError("A firma " + db_.companyCode + " não existe.");
    company_ = *c;
    employee_ = *e;
    date_ = date;
    changed_ = false;
    employeeChanged_ = false;
    lines_.clear();
    // The stamp is taken before the lines are read and is handed back to SaveEmployeeRun at save
    // time.
    loadedStamp_ = store::StoredLinesStamp(db_.company, employee, date);
    for (auto& s : store::LoadLines(db_.company, date, date, employee))
        lines_.push_back(std::move(s.line));
    // The summary hook is optional. It sees the employee's earlier lines of the same month and the
    // item table, and its lines go after the stored ones.
    if (tax_.summary) {
        const auto earlier = store::LoadLines(db_.company, FirstDayOfMonth(date), LastDayOfMonth(date), employee, date);
        for (auto& x : tax_.summary(earlier, employee_, date, items_))
            lines_.push_back(std::move(x));
    }
}

std::vector<ManualListLine> ManualProcessing::listLines() const {
    std::vector<ManualListLine> out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const RunLine& l = lines_[i];
        // Only earning lines are listed. The index points into the full memory so changeLine and
        // deleteLine can address it.
        if (l.tipo != 'A' && l.tipo != 'B') continue;
        auto it = items_.find(l.abon);
        out.push_back({i, l, it == items_.end() ? std::string() : it->second.DESC});
    }
    return out;
}

LayoffValues ManualProcessing::layoffValues() const {
    // The layoff figures exist only when the hook was supplied.
    if (!tax_.layoff) throw UserError("Os valores do layoff não estão disponíveis.", "Layoff");
    return tax_.layoff(employee_, date_);
}

std::optional<LineFigures> ManualProcessing::figures(int code, double quantity, double unitValue) const {
    auto it = items_.find(code);
    if (it == items_.end()) return std::nullopt;
    const ItemRow& item = it->second;
    LineFigures f;
    f.quantityEditable = item.Q_FORM == 1 || ItemTakesSubsidyDays(item);
    f.unitValueEditable = item.V_FORM == 1;
    // For a subsidy-days item with a typed positive quantity, rule 1 is used so the typed quantity
    // is kept. Otherwise the item's own quantity rule applies.
    f.quantity = ItemQuantity(ItemTakesSubsidyDays(item) && quantity > 0 ? 1 : item.Q_FORM, quantity, company_);
    f.unitValue = ItemUnitValue(item, unitValue, company_, employee_);
    f.total = LineTotal(f.quantity, f.unitValue);
    return f;
}

double ManualProcessing::LineTotal(double quantity, double unitValue) {
    return RoundToDecimals(2, quantity * unitValue);
}

RunLine ManualProcessing::buildLine(int code, double quantity, double unitValue) const {
    using F = LineError::Field;
    // The checks run in this order: item code, schema ranges, then a positive quantity. For an
    // unknown item the raw quantity is tested, so a missing quantity is reported before the
    // unknown code.
    if (code == 0) throw LineError("O campo ABONO tem de ser preenchido !", "Campo obrigatório", F::Item);
    try {
        store::schema::CheckValues("proc", {{"QUAN", quantity}, {"VALO", unitValue}});
    } catch (const UserError& e) {
        throw LineError(e.what(), "Valor inválido", F::Quantity);
    }
    auto it = items_.find(code);
    const double shownQuantity = it == items_.end() ? quantity : ItemQuantity(it->second.Q_FORM, quantity, company_);
    if (!(shownQuantity > 0))
        throw LineError("O campo QUANTIDADE tem de ser preenchido !", "Campo obrigatório", F::Quantity);
    if (it == items_.end())
        throw LineError("O código de ABONO não foi encontrado na tabela !", "Erro de procura", F::Item);
    ItemRow item;
    try {
        // Refusals from the item rules point the dialog at the quantity field and keep their own
        // title.
        item = ItemForTyped(it->second, quantity, unitValue, company_, employee_);
    } catch (const UserError& e) {
        throw LineError(e.what(), e.title(), F::Quantity);
    }
    RunLine l = BuildItemLine(item, quantity, unitValue, company_, employee_);
    try {
        // The built total is checked against the same column limits as the typed values.
        store::schema::CheckValues("proc", {{"TOTA", l.tota}});
    } catch (const UserError& e) {
        throw LineError(e.what(), "Valor inválido", F::Quantity);
    }
    l.mref = date_;
    return l;
}

void ManualProcessing::recalculate() {
    const PayContext ctx{items_, regimes_, company_, tax_.step};
    // employeeChanged_ stays set until save or clear, even if a later recalculation returns false.
    if (PayCalculation(lines_, employee_, ctx)) employeeChanged_ = true;
    changed_ = true;
}

std::size_t ManualProcessing::insertLine(int code, double quantity, double unitValue) {
    // buildLine throws before the memory is touched, so a refused line changes nothing.
    RunLine l = buildLine(code, quantity, unitValue);
    // New lines go after the other earning and deduction lines, before the computed ones,
    // so the list keeps the order the user entered them in.
    auto pos =
        std::find_if(lines_.begin(), lines_.end(), [](const RunLine& m) { return m.tipo != 'A' && m.tipo != 'B'; });
    // The index is taken before inserting, because insert invalidates pos.
    const auto index = static_cast<std::size_t>(pos - lines_.begin());
    lines_.insert(pos, std::move(l));
    recalculate();
    return index;
}

void ManualProcessing::changeLine(std::size_t index, int code, double quantity, double unitValue) {
    // The index is checked before the line is built, so a bad index is reported ahead of any line
    // error.
    if (index >= lines_.size()) throw UserError(kLineNotFoundText, kLineNotFoundTitle);
    lines_[index] = buildLine(code, quantity, unitValue);
    recalculate();
}

void ManualProcessing::deleteLine(std::size_t index) {
    if (index >= lines_.size()) throw UserError(kLineNotFoundText, kLineNotFoundTitle);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    recalculate();
}

std::optional<std::size_t> ManualProcessing::findLine(const RunLine& s) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const RunLine& l = lines_[i];
        // The fields are compared exactly, doubles included, so the shown line must carry the same
        // values as the memory line.
        if (l.mref == s.mref && l.abon == s.abon && l.rend == s.rend && l.grup == s.grup && l.tipo == s.tipo &&
            l.quan == s.quan && l.valo == s.valo && l.tota == s.tota && l.vsuj == s.vsuj)
            return i;
    }
    return std::nullopt;
}

double ManualProcessing::currentIrs() const {
    for (const auto& l : lines_)
        if (l.grup == group::Irs) return l.tota;
    return 0;
}

void ManualProcessing::overrideIrs(double amount) {
    // The caption names the field in the schema's message. Only the first IRS line is replaced,
    // and with no IRS line the memory is still marked changed.
    store::schema::CheckValues("proc", {{"TOTA", amount}}, {{"TOTA", std::string("Valor de IRS")}});
    for (auto& l : lines_)
        if (l.grup == group::Irs) {
            l.tota = RoundToDecimals(2, amount);
            break;
        }
    changed_ = true;
}

void ManualProcessing::save() {
    // The employee record is written only when a recalculation changed it. The returned stamp
    // becomes the base for the next save.
    loadedStamp_ = store::SaveEmployeeRun(db_.company, employee_.CODI, date_, lines_,
                                          employeeChanged_ ? &employee_ : nullptr, loadedStamp_);
    changed_ = false;
    employeeChanged_ = false;
}

bool ManualProcessing::saveIfChanged() {
    if (!changed_) return false;
    save();
    return true;
}

void ManualProcessing::clear() {
    // The employee, company and date stay as loaded.
    lines_.clear();
    changed_ = false;
    employeeChanged_ = false;
}

std::string ManualProcessing::observation() const {
    return store::LoadObservation(db_.company, employee_.CODI, date_).value_or(std::string());
}

void ManualProcessing::setObservation(const std::string& text) {
    store::schema::CheckValues("obse", {{"OBSS", text}});
    // The observation is written straight to the file, outside the changed flag and the save of
    // the lines.
    store::SaveObservation(db_.company, employee_.CODI, date_, text);
}

struct ManualSession::Tax {
    Withholding withholding;
    explicit Tax(Withholding w) : withholding(std::move(w)) {}
};

// tax_ is declared before manual_, so the Withholding the hooks refer to is built first and
// destroyed last.
ManualSession::ManualSession(store::DataModule& dm, const MainSettings& settings)
    : tax_(std::make_unique<Tax>(Withholding::Load(dm.dbComum(), settings))),
      manual_(std::make_unique<ManualProcessing>(Databases{dm.dbComum(), dm.dbFirma(), dm.CurrentCompanyCode},
                                                 MakeWithholdingHooks(tax_->withholding))) {}

ManualSession::~ManualSession() = default;

std::vector<int> ActiveEmployeeNumbers(store::Database& company) {
    std::vector<int> out;
    // The order is the order LoadEmployees returns.
    for (const auto& e : store::LoadEmployees(company))
        if (IsActiveEmployee(e)) out.push_back(e.CODI);
    return out;
}

} // namespace tavernix::payroll
