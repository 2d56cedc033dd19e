/*
 * Employee master data of one company: numbering, field rules, the starting record, validation,
 * and reads and writes on func and its dependent tables auto (automatic items) and feri (holiday
 * periods). A new record goes from NewEmployeeRecord through ValidateEmployee to InsertNewRow.
 * Changes are merged onto the stored record and validated as a whole before UpdateRowIfUnchanged
 * writes them against the row as read. Code columns point into tables in either the company or the
 * common database, as kReferences says, so most functions take both through CompanyDatabases.
 */
#include "masterdata/Employees.h"

#include <cctype>

#include "base/CountryCodes.h"
#include "base/Date.h"
#include "base/Helpers.h"
#include "base/UserError.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/TableAccess.h"
#include "store/Database.h"

namespace tavernix::masterdata {

// No employees gives 1, and any other number gives the highest + 1 (41 gives 42). A highest of
// 9999 or more gives 0, which CheckNewEmployeeNumber reports as Zero.
int ProposeEmployeeNumber(store::Database& company) {
    const auto highest = MaxInteger(company, "func", "CODI");
    if (!highest) return 1;
    return *highest >= 9999 ? 0 : int(*highest + 1);
}

// Zero is checked before the range so it gets its own answer. Negatives and numbers above 9999 are
// OutOfRange, and the table is read only after both checks pass.
EmployeeNumberCheck CheckNewEmployeeNumber(store::Database& company, long long number) {
    if (number == 0) return EmployeeNumberCheck::Zero;
    if (number < 1 || number > 9999) return EmployeeNumberCheck::OutOfRange;
    if (RowExists(company, "func", {{"CODI", number}})) return EmployeeNumberCheck::Exists;
    return EmployeeNumberCheck::Ok;
}

std::string DuplicateEmployeeMessage(long long number) {
    return "Já existe um funcionário com o numero " + std::to_string(number);
}

namespace {

// One code column of func, the table whose CODI it must match, whether that table lies in the
// common database rather than the company's, and the label used in messages.
struct Reference {
    const char* column;
    const char* table;
    bool common;
    const char* label;
};

// The codes of an employee and the table each one points into.
const Reference kReferences[] = {
    {"C_CRSS", "crss", false, "C. R. Seg. Soc."}, {"C_SEGU", "segu", false, "Seguro"},
    {"C_SIND", "sind", true, "Sindicato"},        {"C_REGI", "regi", false, "Regime"},
    {"C_CATE", "cate", false, "Categoria"},       {"C_CUST", "cust", false, "Centro de Custo"},
    {"C_CONT", "cont", false, "Tipo Contrato"},   {"C_PAGA", "paga", false, "Pagamento"},
    {"C_HABI", "habi", true, "Habilitações"},     {"C_ESTA", "esta", false, "Estabelecimento"},
    {"C_PROF", "prof", true, "Profissão"},        {"C_SITU", "situ", true, "Situação"},
    {"C_IRT", "irt", true, "Inst. Reg. Trab."},
};

} // namespace

// The rules are built once, on the first call, from the func layout plus these entries. Each entry
// gives the column, type, label, whether it is required and the allowed range, e.g. CODI is
// required and must be 1 to 9999.
const std::vector<FieldRule>& EmployeeRules() {
    using T = FieldType;
    // What the employee window asks beyond the stored layout.
    static const std::vector<FieldRule> rules =
        RulesFromSchema("func", {
                                    {"CODI", T::Integer, "Número", true, 1, 9999},
                                    {"DEPE", T::Integer, "Dependentes", false, 0, 9},
                                    {"IRS", T::Number, "Taxa fixa de IRS", false, 0, 100},
                                    {"SIND", T::Number, "Sindicato %", false, 0, 100},
                                    {"SEGU", T::Number, "Seguro %", false, 0, 100},
                                    {"VENC", T::Number, "Vencimento Mensal", true, 0, std::nullopt},
                                    {"VMED", T::Number, "Vencimento Medio", false, 0, std::nullopt},
                                    {"SUBA", T::Number, "Subsidio de Alimentação", false, 0, std::nullopt},
                                    {"HORS", T::Number, "Horas por Semana", true, 0, std::nullopt},
                                    {"HORA", T::Number, "Salário Hora", false, 0, std::nullopt},
                                    {"SOCI", T::Number, "Nº Socio do Sindicato", false, 0, 999999999999999.0},
                                    {"C_CRSS", T::Integer, "CRSS", true, 1, 32767},
                                    {"C_SEGU", T::Integer, "Seguro", true, 1, 32767},
                                    {"C_SIND", T::Integer, "Sindicato", true, 1, 32767},
                                    {"C_REGI", T::Integer, "Regime", true, 1, 32767},
                                    {"C_CATE", T::Integer, "Categoria", true, 1, 32767},
                                    {"C_CUST", T::Integer, "Centro de Custo", true, 1, 32767},
                                    {"C_CONT", T::Integer, "Contrato", true, 1, 32767},
                                    {"C_PAGA", T::Integer, "Forma de pagamento", true, 1, 32767},
                                    {"C_HABI", T::Integer, "Habilitações", true, 1, 32767},
                                    {"C_ESTA", T::Integer, "Estabelecimento", true, 1, 32767},
                                    {"C_PROF", T::Integer, "Profissão", true, 1, 32767},
                                    {"C_SITU", T::Integer, "Situação", true, 1, 32767},
                                    {"C_IRT", T::Integer, "IRT", true, 1, 32767},
                                    {"ZDATAADMI", T::Date, "Data de admissão"},
                                    {"ZONA", T::Integer, "Zona fiscal", false, 0, 3},
                                    {"DEPD", T::Integer, "Dependentes deficientes", false, 0, 9},
                                    {"IRSJ", T::Integer, "IRS Jovem: 1.º ano", false, 0, 2100},
                                });
    return rules;
}

// Sets fixed starting values, then the salary-based ones only when the salary is positive. In that
// case VMED equals the salary and HORA is taken at 40 hours a week, so a salary of 1040 gives HORA
// 6.
store::Row NewEmployeeRecord(CompanyDatabases dbs, const NewEmployee& input) {
    store::Row r;
    r.set("CODI", static_cast<long long>(input.number));
    r.set("NOME", input.name);
    r.set("ACTIVO", std::string("S"));
    r.set("SEXO", std::string("M"));
    r.set("DEFI", std::string("N"));
    for (const char* c : {"C_REGI", "C_CRSS", "C_ESTA", "C_CUST", "C_IRT", "C_CONT", "C_SEGU", "C_SIND"})
        r.set(c, 1LL);
    r.set("C_PAGA", 2LL);
    r.set("DEPE", 0LL);
    r.set("NACI", std::string("PT"));
    if (input.salary > 0) r.set("VENC", input.salary);
    if (input.mealAllowance > 0) r.set("SUBA", input.mealAllowance);
    // The dialog leaves these to the employee window; proposing the usual values lets the
    // record be saved at once without hiding anything from the user, who sees them there.
    r.set("CASA", std::string("N"));
    r.set("TITU", 1LL);
    r.set("HORS", 40.0);
    if (input.salary > 0) {
        r.set("VMED", input.salary);
        if (auto h = HourlyWage(input.salary, 40.0)) r.set("HORA", *h);
    }
    // Only C_CATE, C_HABI, C_PROF and C_SITU are filled here, with the CODI of the first row
    // SelectRows returns. When the table is empty, the column stays unset and its required rule
    // reports it at validation.
    for (const auto& ref : kReferences) {
        const std::string col = ref.column;
        if (col != "C_CATE" && col != "C_HABI" && col != "C_PROF" && col != "C_SITU") continue;
        auto lowest =
            SelectRows(ref.common ? dbs.common : dbs.company, ref.table, {}, {.columns = {"CODI"}, .limit = 1});
        if (!lowest.empty() && lowest.front().optionalInteger("CODI"))
            r.set(col, *lowest.front().optionalInteger("CODI"));
    }
    return r;
}

// Adds item 1 for a positive salary and item 3 for a positive meal allowance, each with quantity
// and value 0.
void AddNewEmployeeAutomaticItems(store::Database& company, const NewEmployee& input) {
    auto add = [&](long long item) {
        store::Row a;
        a.set("C_FUNC", static_cast<long long>(input.number));
        a.set("C_ABON", item);
        a.set("QUAN", 0.0);
        a.set("VALO", 0.0);
        InsertNewRow(company, "auto", a);
    };
    if (input.salary > 0) add(1);
    if (input.mealAllowance > 0) add(3);
}

// Field rules run first. The reference, NACI and duplicate checks run only on columns that passed
// them, so no column gets two messages. The function also rewrites NACI in row as trimmed
// capitals. Problems are returned, not thrown.
std::vector<FieldProblem> ValidateEmployee(CompanyDatabases dbs, store::Row& row, bool isNew) {
    auto problems = CheckFields(EmployeeRules(), row);
    auto hasProblem = [&](const std::string& col) {
        for (const auto& p : problems)
            if (p.column == col) return true;
        return false;
    };
    for (const auto& ref : kReferences) {
        // Empty codes are skipped here because the required ones were already reported by
        // CheckFields.
        if (hasProblem(ref.column) || row.isEmpty(ref.column)) continue;
        const long long code = row.optionalInteger(ref.column).value_or(0);
        if (!RowExists(ref.common ? dbs.common : dbs.company, ref.table, {{"CODI", code}}))
            problems.push_back(
                {ref.column, ref.label,
                 "O código " + std::to_string(code) + " de \"" + ref.label + "\" não existe na tabela."});
    }
    if (!hasProblem("NACI") && !row.isEmpty("NACI")) {
        // Stored in capitals, as the single report's table of countries writes the codes.
        std::string code = Trim(row.text("NACI"));
        for (char& c : code)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // For example " pt" is stored as "PT".
        if (IsIsoCountryCode(code))
            row.set("NACI", code);
        else
            problems.push_back({"NACI", "Nacionalidade",
                                "O campo \"Nacionalidade\" deve ter o código ISO do país, com duas letras (PT, BR, "
                                "UA, ...)."});
    }
    // The duplicate check runs only for new records, because an update validates the employee's
    // own CODI.
    if (isNew && !hasProblem("CODI")) {
        const long long n = row.optionalInteger("CODI").value_or(0);
        if (RowExists(dbs.company, "func", {{"CODI", n}}))
            problems.push_back({"CODI", "Número", DuplicateEmployeeMessage(n)});
    }
    return problems;
}

// All problems are joined into one UserError, and nothing is inserted when any exists.
void SaveNewEmployee(CompanyDatabases dbs, store::Row row) {
    auto problems = ValidateEmployee(dbs, row, true);
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
    InsertNewRow(dbs.company, "func", row);
}

void UpdateEmployee(CompanyDatabases dbs, int number, store::Row changes, const std::optional<store::Row>& asRead) {
    auto current = LoadEmployee(dbs.company, number);
    // A record that is missing while asRead was given was removed by someone else after it was
    // read.
    if (!current && asRead) ThrowDeletedByOther();
    if (!current) throw UserError("O funcionário " + std::to_string(number) + " não existe.");
    // Check the whole record as it will be stored, not only the changed fields.
    store::Row merged = *current;
    for (const auto& [k, v] : changes.fields())
        merged.set(k, v);
    // CODI is forced back to number, so changes cannot renumber the employee and validation sees
    // the right number.
    merged.set("CODI", static_cast<long long>(number));
    auto problems = ValidateEmployee(dbs, merged, false);
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
    // CODI is taken out of the written values because it already identifies the row in the key.
    merged.remove("CODI");
    // Without asRead, the comparison uses the record loaded a moment ago, so only changes made
    // between that load and the write are detected.
    UpdateRowIfUnchanged(dbs.company, "func", {{"CODI", static_cast<long long>(number)}}, asRead.value_or(*current),
                         merged);
}

std::optional<store::Row> LoadEmployee(store::Database& company, int number) {
    return FindRow(company, "func", {{"CODI", static_cast<long long>(number)}});
}

// Employees are listed in CODI order. ACTIVO counts as active for any value but "N", including
// empty.
std::vector<EmployeeSummary> ListEmployees(store::Database& company) {
    std::vector<EmployeeSummary> list;
    for (const auto& r : SelectRows(company, "func", {}, {{"CODI"}})) {
        EmployeeSummary e;
        e.number = int(r.optionalInteger("CODI").value_or(0));
        e.name = r.text("NOME");
        e.active = r.text("ACTIVO") != "N";
        e.nif = r.text("NFiscal");
        e.salary = r.optionalNumber("VENC").value_or(0);
        list.push_back(std::move(e));
    }
    return list;
}

// Monthly salary times 12 over weekly hours times 52. A missing or zero value on either side gives
// nullopt, which avoids dividing by zero; 1040 and 40 give 6.
std::optional<double> HourlyWage(std::optional<double> salary, std::optional<double> weeklyHours) {
    if (!salary || !weeklyHours || *salary == 0 || *weeklyHours == 0) return std::nullopt;
    return RoundToDecimals(2, *salary * 12 / (*weeklyHours * 52));
}

// Checks run in this order: the employee when required, the item in the common abon table, then a
// duplicate item for that employee. The row is built from the abon record by AutomaticItemForSave.
void AddAutomaticItem(CompanyDatabases dbs, int employee, int item, double quantity, double unitValue,
                      bool employeeMustExist) {
    if (employeeMustExist && !RowExists(dbs.company, "func", {{"CODI", static_cast<long long>(employee)}}))
        throw UserError("O funcionário " + std::to_string(employee) + " não existe.");
    auto abon = FindRow(dbs.common, "abon", {{"CODI", static_cast<long long>(item)}});
    if (!abon) throw UserError("O abono " + std::to_string(item) + " não existe na tabela de abonos.");
    if (RowExists(dbs.company, "auto",
                  {{"C_FUNC", static_cast<long long>(employee)}, {"C_ABON", static_cast<long long>(item)}}))
        throw UserError("O funcionário " + std::to_string(employee) + " já tem o abono " + std::to_string(item) + ".");
    InsertNewRow(dbs.company, "auto", AutomaticItemForSave(*abon, employee, item, quantity, unitValue));
}

std::vector<HolidayPeriod> HolidayPeriods(store::Database& company, int employee) {
    std::vector<HolidayPeriod> r;
    // Periods are returned in DATI order.
    for (const auto& f : SelectRows(company, "feri", {{"C_FUNC", static_cast<long long>(employee)}}, {{"DATI"}}))
        r.push_back({f.text("DATI"), f.text("DATF")});
    return r;
}

void SaveHolidayPeriod(store::Database& company, int employee, const std::string& start, const std::string& end,
                       const std::optional<HolidayPeriod>& asRead) {
    store::Row row;
    row.set("DATI", start);
    row.set("DATF", end);
    std::vector<FieldRule> rules{{"DATI", FieldType::Date, "Data do inicio das férias", true},
                                 {"DATF", FieldType::Date, "Data do fim das férias", true}};
    auto problems = CheckFields(rules, row);
    // The dates are compared as text after CheckFields has accepted both of them.
    if (problems.empty() && row.text("DATF") < row.text("DATI"))
        problems.push_back({"DATF", "Data do fim das férias", "O fim das férias não pode ser anterior ao início."});
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
    const long long n = employee;
    // An edited period is found by the employee and its old start, compared on its old end, and
    // rewritten with the new start and end. Without asRead the period is inserted as new.
    if (asRead) {
        store::Row read;
        read.set("DATF", asRead->end);
        UpdateRowIfUnchanged(company, "feri", {{"C_FUNC", n}, {"DATI", asRead->start}}, read, row);
        return;
    }
    row.set("C_FUNC", n);
    InsertNewRow(company, "feri", row);
}

void DeleteHolidayPeriod(store::Database& company, int employee, const HolidayPeriod& asRead) {
    store::Row read;
    read.set("DATF", asRead.end);
    // The period is found by employee and start, and only DATF takes part in the unchanged
    // comparison.
    DeleteRowIfUnchanged(company, "feri", {{"C_FUNC", static_cast<long long>(employee)}, {"DATI", asRead.start}}, read);
}

void UpdateAutomaticItem(CompanyDatabases dbs, int employee, int oldItem, int newItem, double quantity,
                         double unitValue, const store::Row& asRead) {
    auto abon = FindRow(dbs.common, "abon", {{"CODI", static_cast<long long>(newItem)}});
    if (!abon) throw UserError("O abono " + std::to_string(newItem) + " não existe na tabela de abonos.");
    const long long e = employee;
    // A clash is checked only when the item changes. The row is keyed by oldItem, so the new item
    // replaces the old key.
    if (newItem != oldItem &&
        RowExists(dbs.company, "auto", {{"C_FUNC", e}, {"C_ABON", static_cast<long long>(newItem)}}))
        throw UserError("O funcionário " + std::to_string(employee) + " já tem o abono " + std::to_string(newItem) +
                        ".");
    store::Row row = AutomaticItemForSave(*abon, e, newItem, quantity, unitValue);
    UpdateRowIfUnchanged(dbs.company, "auto", {{"C_FUNC", e}, {"C_ABON", static_cast<long long>(oldItem)}}, asRead,
                         row);
}

void DeleteAutomaticItem(store::Database& company, int employee, int item, const store::Row& asRead) {
    DeleteRowIfUnchanged(company, "auto",
                         {{"C_FUNC", static_cast<long long>(employee)}, {"C_ABON", static_cast<long long>(item)}},
                         asRead);
}

void DeleteEmployee(store::Database& company, int number, const std::optional<store::Row>& asRead) {
    const long long n = number;
    // The record passed on is asRead when given, or else the one loaded now. An unknown employee
    // throws a UserError.
    const std::optional<store::Row> current = asRead ? asRead : LoadEmployee(company, number);
    if (!current) throw UserError("O funcionário " + std::to_string(number) + " não existe.");
    DeleteEmployeeRows(company, n, *current);
}

} // namespace tavernix::masterdata
