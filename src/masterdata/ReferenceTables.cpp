/*
 * Describes the code tables edited by generic windows and carries out their code proposals,
 * checks, inserts, description updates and deletes. DatabaseOf chooses the common or the company
 * database from each table's entry. Writes are checked with CheckFields first, and updates and
 * deletes go through the IfUnchanged helpers, which compare against the row as the window read it.
 * The file also holds the defaults for new items in abon, the rules linking the social-security
 * boxes, the choice lists for item rules, and the building of an employee's fixed item from an
 * item's rules.
 */
#include "masterdata/ReferenceTables.h"

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "masterdata/FieldRules.h"
#include "masterdata/TableAccess.h"
#include "store/Database.h"

namespace tavernix::masterdata {

// The list is built on the first call and returned by reference, so pointers handed out by
// FindReferenceTable stay valid for the life of the program.
const std::vector<ReferenceTable>& ReferenceTables() {
    static const std::vector<ReferenceTable> tables = {
        {"prof", true, "Tabela de Profissões", "TFormTabProfissoes", "DESC", 30, 1, 99, 99},
        {"situ", true, "Tabela de Situações na Profissão", "TFormTab2FGenerica", "DESC", 10, 1, 99, 0, false, false,
         true},
        {"habi", true, "Tabela de Habilitações Literárias", "TFormTabHabilitacoes", "DESC", 20, 1, 99, 99},
        {"sind", true, "Tabela de Sindicatos", "TFormTab2FGenerica", "DESC", 20, 1, 99, 0, true, false, true},
        {"irt", true, "Tabela de Instrumentos de Regulamentação do Trabalho", "TFormTabIRT", "DESC", 60, 1, 99, 0},
        {"cate", false, "Tabela de Categorias", "TFormTabCategorias", "DESC", 30, 1, 99, 99},
        {"cust", false, "Tabela de Centros de Custo", "TFormTabCCusto", "DESC", 20, 1, 32767, 99},
        {"crss", false, "Tabela de Centros Regionais de Segurança Social", "TFormTabCrss", "DESC", 20, 1, 32767, 99},
        {"cont", false, "Tabela de Contratos", "TFormTab2FGenerica", "DESC", 20, 1, 99, 0, false, false, true},
        {"esta", false, "Tabela de Estabelecimentos", "TFormTabEstab", "NOME", 55, 1, 32767, 9999},
        {"paga", false, "Tabela de Meios de Pagamento", "TFormTabMeiosPag", "DESC", 20, 1, 99, 99, true, true},
        {"regi", false, "Tabela de Regimes", "TFormTabRegimes", "DESC", 20, 1, 999, 9999},
        {"segu", false, "Tabela de Seguros", "TFormTabSeguros", "DESC", 20, 1, 99, 9999, true, true},
    };
    return tables;
}

// Table names match exactly, letter case included, unlike column names; an unknown name gives
// nullptr.
const ReferenceTable* FindReferenceTable(const std::string& table) {
    for (const auto& t : ReferenceTables())
        if (t.table == table) return &t;
    return nullptr;
}

store::Database& DatabaseOf(CompanyDatabases dbs, const ReferenceTable& t) {
    return t.common ? dbs.common : dbs.company;
}

// Reads the two highest codes and skips the highest when it is at or above reservedTop. With
// reservedTop 99 and codes 1, 5 and 99 in use, this proposes 6. If 99 is the only code, it
// proposes 100, and an empty table gives 1.
long long ProposeNextCode(store::Database& db, const std::string& table, long long reservedTop) {
    const auto last = SelectRows(db, table, {}, {.columns = {"CODI"}, .descending = true, .limit = 2});
    long long c = 0;
    if (!last.empty()) {
        c = last[0].optionalInteger("CODI").value_or(0);
        if (c >= reservedTop && last.size() > 1) c = last[1].optionalInteger("CODI").value_or(0);
    }
    return c + 1;
}

// Returns one above the highest code, or 0 once that would pass maxCode. For example, with maxCode
// 99 and 99 in use the result is 0, which CheckNewCode then refuses as Zero.
long long ProposeGenericCode(store::Database& db, const ReferenceTable& t) {
    const long long next = MaxInteger(db, t.table, "CODI").value_or(0) + 1;
    return next > t.maxCode ? 0 : next;
}

// Zero is tested first, so 0 is reported as Zero rather than OutOfRange even though every table's
// minimum is 1.
CodeCheck CheckNewCode(store::Database& db, const ReferenceTable& t, long long code) {
    if (code == 0) return CodeCheck::Zero;
    if (code < t.minCode || code > t.maxCode) return CodeCheck::OutOfRange;
    if (RowExists(db, t.table, {{"CODI", code}})) return CodeCheck::Exists;
    return CodeCheck::Ok;
}

std::string OutOfRangeMessage(const ReferenceTable& t) {
    return "O código tem de ser entre " + std::to_string(t.minCode) + " e " + std::to_string(t.maxCode) + ".";
}

std::string ExistingCodeMessage(long long code) {
    return "Já existe um item com o código " + std::to_string(code);
}

// Only tables flagged hasLock can be protected; a missing row, or a LOCK that is null or 0, counts
// as unprotected.
bool IsProtected(store::Database& db, const ReferenceTable& t, long long code) {
    if (!t.hasLock) return false;
    auto row = FindRow(db, t.table, {{"CODI", code}});
    return row && row->optionalInteger("LOCK").value_or(0) != 0;
}

// The code checks raise UserError with the " Erro de limites" title before anything is written.
// CheckFields then limits the description to descSize characters, and an empty description is
// stored as null.
void AddGenericRow(CompanyDatabases dbs, const ReferenceTable& t, long long code, const std::string& description) {
    store::Database& db = DatabaseOf(dbs, t);
    switch (CheckNewCode(db, t, code)) {
    case CodeCheck::Zero:
        throw UserError("O código não pode ser 0.", " Erro de limites");
    case CodeCheck::OutOfRange:
        throw UserError(OutOfRangeMessage(t), " Erro de limites");
    case CodeCheck::Exists:
        throw UserError(ExistingCodeMessage(code), " Erro de limites");
    case CodeCheck::Ok:
        break;
    }
    store::Row r;
    r.set("CODI", code);
    r.set(t.descColumn, description);
    std::vector<FieldRule> rules{
        {"CODI", FieldType::Integer, "Código", true, double(t.minCode), double(t.maxCode)},
        {t.descColumn, FieldType::Text, "Descrição", false, std::nullopt, std::nullopt, t.descSize}};
    if (auto p = CheckFields(rules, r); !p.empty()) throw UserError(JoinProblems(p), " Erro de validação");
    InsertNewRow(db, t.table, r);
}

// Only the description column is written. Without asRead, an empty Row is passed as the state the
// window read.
void UpdateGenericDescription(CompanyDatabases dbs, const ReferenceTable& t, long long code,
                              const std::string& description, const std::optional<store::Row>& asRead) {
    store::Row r;
    r.set(t.descColumn, description);
    std::vector<FieldRule> rules{
        {t.descColumn, FieldType::Text, "Descrição", false, std::nullopt, std::nullopt, t.descSize}};
    if (auto p = CheckFields(rules, r); !p.empty()) throw UserError(JoinProblems(p), " Erro de validação");
    UpdateRowIfUnchanged(DatabaseOf(dbs, t), t.table, {{"CODI", code}}, asRead.value_or(store::Row{}), r);
}

// The rules are built from the schema once, on the first call. A new item is inserted with its
// CODI. For an existing item, CODI is removed from the values so that it serves only to find the
// row. A row without CODI uses code 0.
void SaveItem(store::Database& common, store::Row row, bool isNew, const std::optional<store::Row>& asRead) {
    static const std::vector<FieldRule> rules = RulesFromSchema("abon");
    auto problems = CheckFields(rules, row);
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
    const long long code = row.optionalInteger("CODI").value_or(0);
    if (isNew) {
        InsertNewRow(common, "abon", row);
        return;
    }
    row.remove("CODI");
    UpdateRowIfUnchanged(common, "abon", {{"CODI", code}}, asRead.value_or(store::Row{}), row);
}

// The lock is checked before anything else. When asRead is not given, the row as it stands now is
// used; a code with no row raises UserError naming the table's heading.
void DeleteReferenceRow(CompanyDatabases dbs, const ReferenceTable& t, long long code,
                        const std::optional<store::Row>& asRead) {
    store::Database& db = DatabaseOf(dbs, t);
    if (IsProtected(db, t, code)) throw UserError(kProtectedDeleteMessage, kProtectedTitle);
    const std::optional<store::Row> current = asRead ? asRead : FindRow(db, t.table, {{"CODI", code}});
    if (!current) throw UserError("O código " + std::to_string(code) + " não existe na " + t.heading + ".");
    DeleteRowIfUnchanged(db, t.table, {{"CODI", code}}, *current);
}

// Groups 20–29 give "B", 30–39 give "C" and 40–49 give "D"; every other group, including 1 and
// negative ones, gives "A".
std::string TypeFromGroup(long long group) {
    if (group >= 20 && group <= 29) return "B";
    if (group >= 30 && group <= 39) return "C";
    if (group >= 40 && group <= 49) return "D";
    return "A";
}

// An empty table gives 1 and a highest code of 98 gives 99; a highest code of 99 or more gives 0.
long long ProposeItemCode(store::Database& db, const std::string& table) {
    const auto highest = MaxInteger(db, table, "CODI");
    if (!highest) return 1;
    return *highest < 99 ? *highest + 1 : 0;
}

// Q_FORM and V_FORM start at 1, so AutomaticItemForSave keeps the quantity and value the user
// types. Group 1 and type "A" agree with TypeFromGroup(1).
store::Row NewItemRecord(long long code) {
    store::Row r;
    r.set("CODI", code);
    r.set("C_GRUP", 1LL);
    r.set("perc", 100.0);
    r.set("Q_FORM", 1LL);
    r.set("V_FORM", 1LL);
    r.set("I_FORM", 1LL);
    r.set("ISEN", 0.0);
    for (const char* f : {"SEGS", "SEGS_P50", "SEGS_P00", "IRS", "SIND", "SEGU", "SELO"})
        r.set(f, 0LL);
    r.set("COLU", 1LL);
    r.set("C_COMP", 0LL);
    r.set("C_TIPO", std::string("A"));
    r.set("C_NATU", 1LL);
    return r;
}

// P50 and P00 exclude each other, and either one turns Segs on; unchecking Segs clears both. For
// example, {segs, p50} with P00 checked becomes {segs, p00}. Unchecking P50 or P00 leaves Segs as
// it was.
SocialSecurityFlags ToggleSocialSecurity(SocialSecurityFlags f, SocialSecurityBox box, bool checked) {
    switch (box) {
    case SocialSecurityBox::Segs:
        f.segs = checked;
        if (!checked) f.p50 = f.p00 = false;
        break;
    case SocialSecurityBox::P50:
        f.p50 = checked;
        if (checked) f.segs = true, f.p00 = false;
        break;
    case SocialSecurityBox::P00:
        f.p00 = checked;
        if (checked) f.segs = true, f.p50 = false;
        break;
    }
    return f;
}

// Each value is the stored code, and the list is ordered by its letter, not by value; ChoiceText
// finds an entry by value.
const std::vector<Choice>& NatureChoices() {
    static const std::vector<Choice> c = {
        {7, "A - Ajudas de custo e transportes"},
        {8, "B - Prémios, bónus e outros mensais"},
        {2, "C - Comissões"},
        {3, "D - Compensação por cessação do contrato"},
        {5, "F - Subsídio de Férias"},
        {13, "H - Honorários de prestação de serviços"},
        {10, "M - Subsídios regulares mensais"},
        {4, "N - Subsídio de Natal"},
        {11, "O - Prémios, bónus e outros não mensais"},
        {1, "P - Remuneração base"},
        {14, "R - Subsídio de refeição"},
        {15, "S - Trabalho suplementar"},
        {16, "T - Trabalho nocturno"},
        {6, "X - Subsídios regulares não mensais"},
        {9, "2 - Férias pagas e não gozadas"},
        {12, "6 - Diferenças de vencimento"},
        {18, "I - Compensação do contrato intermitente"},
    };
    return c;
}

const std::vector<Choice>& QuantityRuleChoices() {
    static const std::vector<Choice> c = {
        {1, "Definido pelo Utilizador"}, {2, "1 Unidade"}, {3, "Dias de Vencimento"}, {4, "Dias de Alimentação"}};
    return c;
}

const std::vector<Choice>& UnitValueRuleChoices() {
    static const std::vector<Choice> c = {{1, "Definido pelo Utilizador"},
                                          {2, "1 Dia de Vencimento"},
                                          {3, "1 Dia de Alimentação"},
                                          {4, "1 Hora de Vencimento"},
                                          {5, "1 Diuturnidade"}};
    return c;
}

const std::vector<Choice>& ExemptionRuleChoices() {
    static const std::vector<Choice> c = {{1, "Definido pelo Utilizador"},
                                          {2, "6,00 € por dia"},
                                          {3, "5% do vencimento base"},
                                          {4, "50,20 € por dia"},
                                          {5, "9,60 € por dia (vales ou cartão)"},
                                          {6, "5,20 € por dia (anterior)"}};
    return c;
}

// An unknown value gives an empty string.
std::string ChoiceText(const std::vector<Choice>& choices, long long value) {
    for (const auto& c : choices)
        if (c.value == value) return c.text;
    return {};
}

// A rule above 1 means the value is worked out by the program, so 0 is stored; a missing rule
// counts as 1. For example, Q_FORM 3 with a typed quantity of 22 stores QUAN 0.
store::Row AutomaticItemForSave(const store::Row& item, long long employee, long long itemCode, double quantity,
                                double unitValue) {
    store::Row a;
    a.set("C_FUNC", employee);
    a.set("C_ABON", itemCode);
    a.set("QUAN", item.optionalInteger("Q_FORM").value_or(1) > 1 ? 0.0 : quantity);
    a.set("VALO", item.optionalInteger("V_FORM").value_or(1) > 1 ? 0.0 : unitValue);
    return a;
}

} // namespace tavernix::masterdata
