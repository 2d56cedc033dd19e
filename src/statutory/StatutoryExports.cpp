#include "statutory/StatutoryExports.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>

#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/SchemaCheck.h"
#include "base/UserError.h"
#include "statutory/ContributoryModel.h"
#include "statutory/DarcFile.h"
#include "statutory/DmrFile.h"
#include "statutory/InsuranceFile.h"
#include "statutory/RecordCheck.h"
#include "statutory/SocialSecurityFile.h"
#include "statutory/StaffTables.h"
#include "store/CompanySession.h"
#include "store/Database.h"
#include "store/MemoryTables.h"
#include "store/StatutoryQueries.h"

namespace tavernix::statutory {

namespace fs = std::filesystem;

namespace {

// A stored row as text by lower-case column name: the exports read a handful of fields of a
// few tables, and the stored column names differ in case between tables (NFISCAL, NFiscal).
using Rec = std::unordered_map<std::string, std::string>;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines)
        t += (t.empty() ? "" : "\r\n") + l;
    return t;
}

Rec RecOf(const store::Row& row) {
    Rec r;
    for (const auto& [name, value] : row.fields()) {
        std::string v;
        if (const auto* d = std::get_if<double>(&value)) {
            v = *d == static_cast<double>(static_cast<long long>(*d)) ? std::to_string(static_cast<long long>(*d))
                                                                      : NumberText(*d);
        } else {
            v = store::ValueText(value);
        }
        r.emplace(Lower(name), std::move(v));
    }
    return r;
}

std::vector<Rec> Recs(const std::vector<store::Row>& rows) {
    std::vector<Rec> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(RecOf(row));
    return out;
}

std::optional<Rec> RecOf(const std::optional<store::Row>& row) {
    if (!row) return std::nullopt;
    return RecOf(*row);
}

std::string Txt(const Rec& r, const char* field) {
    auto it = r.find(Lower(field));
    return it == r.end() ? std::string() : it->second;
}

// A code field as the declarations write it: empty when not filled in (never "0"), and a
// whole number without the decimals a numeric column may come back with.
std::string CodeText(const Rec& r, const char* field) {
    const std::string t = Trim(Txt(r, field));
    if (t.empty()) return t;
    if (auto v = ParsePlain(t); v && *v == std::floor(*v)) return fmt::format("{}", static_cast<long long>(*v));
    return t;
}

double Num(const Rec& r, const char* field) {
    const std::string t = Trim(Txt(r, field));
    if (t.empty()) return 0;
    return ParsePlain(t).value_or(0);
}

Date DateOf(const Rec& r, const char* field) {
    auto d = Date::fromIso(Txt(r, field));
    return d ? *d : Date();
}

struct Company {
    std::string code;
    std::unique_ptr<store::CompanySession> session;
    store::Database* common = nullptr;
    store::Database* db = nullptr;
    Rec firm;
    Rec headOffice; // the establishment the declarations take the tax office from
};

// Through the company session, which upgrades a file an earlier build wrote before any
// declaration reads a column that build did not have.
Company OpenCompany(const StatutoryContext& ctx, const std::string& code) {
    Company c;
    c.session = std::make_unique<store::CompanySession>(ctx.userData, ctx.systemFolder, code);
    c.code = c.session->code();
    c.common = &c.session->common();
    c.db = &c.session->company();
    auto firm = RecOf(store::CompanyListRow(*c.common, c.code));
    if (!firm) throw UserError(fmt::format("A firma {} não existe.", c.code));
    c.firm = std::move(*firm);
    if (auto esta = RecOf(store::FirstEstablishment(*c.db))) c.headOffice = std::move(*esta);
    return c;
}

void CheckPeriod(const Date& from, const Date& to) {
    if (!from.isValid() || !to.isValid()) throw UserError("As datas do período não são válidas.");
    if (to < from) throw UserError("A data final do período é anterior à data inicial.");
}

// The declaration is monthly: a period over several months would declare the earlier months
// again under the last one.
void CheckOneMonth(const Date& from, const Date& to) {
    if (from.year() != to.year() || from.month() != to.month())
        throw UserError(fmt::format("A declaração à Segurança Social é mensal: o período de {} a {} abrange mais de um "
                                    "mês. Crie um ficheiro por mês.",
                                    from.toDisplay(), to.toDisplay()));
}

// The Social Security file's name holds the month but not the year (its written form): a
// file of another period at that name is replaced only when the clerk says so.
std::optional<ExportOutcome> RefuseReplacingAnotherPeriod(const fs::path& folder, const std::string& fileName,
                                                          const Date& periodEnd) {
    std::error_code ec;
    const fs::path target = folder / fileName;
    if (!fs::is_regular_file(target, ec)) return std::nullopt;
    const std::string period = fmt::format("{:04}{:02}", periodEnd.year(), periodEnd.month());
    const std::string stored = SocialSecurityFilePeriod(target);
    if (stored == period) return std::nullopt;
    ExportOutcome o;
    o.title = "Mapa para o C.R.S.S.";
    o.message = stored.empty()
                    ? fmt::format("Já existe o ficheiro \"{}\" na pasta de destino, e não é uma declaração de "
                                  "remunerações que o programa reconheça.",
                                  fileName)
                    : fmt::format("Já existe o ficheiro \"{}\" na pasta de destino, com a declaração de {}-{}.",
                                  fileName, stored.substr(4, 2), stored.substr(0, 4));
    o.detail = "O ficheiro não foi criado.";
    o.replaceQuestion = o.message + fmt::format("\r\n\r\nSubstituí-lo pela declaração de {:02}-{:04}?",
                                                periodEnd.month(), periodEnd.year());
    return o;
}

void CheckRange(int from, int to) {
    if (from < 0 || to > 9999 || from > to)
        throw UserError(fmt::format("Intervalo de funcionários inválido: {} a {} (use 0 a 9999).", from, to));
}

void CheckYear(int year) {
    if (year < 1900 || year > 2100) throw UserError(fmt::format("Ano inválido: {} (use 1900 a 2100).", year));
}

// Lays the file out, checks it as written and only then gives it its name; any failure becomes
// the export's error outcome. A layout that reports problems (o.problems) writes nothing.
template <typename Build>
ExportOutcome WriteExport(const fs::path& folder, const std::string& fileName, const std::string& title, Build&& build,
                          const FileCheck& check = {}) {
    ExportOutcome o;
    o.title = title;
    try {
        o.file = OutputPath(folder, fileName);
        const std::string bytes = build(o);
        if (o.nothingToFile) return o;
        if (o.problems.empty()) {
            if (check)
                o.problems = WriteCheckedFile(o.file, bytes, check);
            else
                WriteWholeFile(o.file, bytes);
        }
        if (!o.problems.empty()) {
            o.ok = false;
            o.message = kMissingDataMessage;
            o.detail = Joined(o.problems);
        } else {
            o.ok = true;
            if (o.message.empty()) o.message = kExportDone;
        }
    } catch (const UserError& e) {
        o.ok = false;
        o.message = kExportFailed;
        o.detail = e.what();
    }
    return o;
}

RemunerationGroup GroupOf(const store::MemoryRow& r) {
    RemunerationGroup g;
    g.numCont1 = r.text("R_NUMCONT1");
    g.numCont2 = r.text("R_NUMCONT2");
    g.crss = static_cast<int>(r.integer("RC_CRSS"));
    g.regi = static_cast<int>(r.integer("RC_REGI"));
    g.razSoc = r.text("RRAZSOC");
    g.datRem = r.text("R_DATREM");
    g.totRem = r.real("RTOTREM");
    g.sinRem = r.text("RSINREM");
    g.totCon = r.real("RTOTCON");
    g.sinCon = r.text("RSINCON");
    g.taxa = r.real("RTAXA");
    return g;
}

RemunerationLine LineOf(const store::MemoryRow& r, bool withClass, bool withProfession) {
    RemunerationLine l;
    l.employee = static_cast<int>(r.integer("RC_FUNC"));
    if (withClass) l.covid = static_cast<int>(r.integer("RCovid"));
    l.crss = static_cast<int>(r.integer("RC_CRSS"));
    l.regi = static_cast<int>(r.integer("RC_REGI"));
    l.numCont2 = r.text("R_NUMCONT2");
    l.numBen = r.text("RNUMBEN");
    l.nomBen = r.text("RNOMBEN");
    l.datNasc = r.text("R_DATNASC");
    l.mRefRem = r.text("R_MREFREM");
    l.diasTrb = r.real("RDIASTRB");
    l.sinDia = r.text("RSINDIA");
    l.natRem = r.text("RNATREM");
    l.valRem = r.real("RVALREM");
    l.sinRem = r.text("RSINREM");
    if (withProfession) l.profissao = r.integer("Profissao");
    return l;
}

} // namespace

std::string CheckedCompanyCode(const std::string& code) {
    return store::CompanyCodeOf(code);
}

ExportOutcome ExportSocialSecurity(const StatutoryContext& ctx, const SocialSecurityOptions& o) {
    CheckPeriod(o.from, o.to);
    CheckOneMonth(o.from, o.to);
    Company c = OpenCompany(ctx, o.company);
    // Under the new contributory model the portal takes no file from an employer with 10 or
    // more workers; from a smaller one it still wants the computed values confirmed.
    std::optional<OldFileCheck> model;
    for (Date m = FirstDayOfMonth(o.from); !(o.to < m) && !model; m = m.addMonths(1)) {
        OldFileCheck check = CheckOldFile(MonthModelOf(*c.db, m.year(), m.month()));
        if (check.verdict != OldFileVerdict::Allowed) model = std::move(check);
    }
    if (model && model->verdict == OldFileVerdict::Refused) {
        ExportOutcome refused;
        refused.title = "Mapa para o C.R.S.S.";
        refused.message = model->text;
        return refused;
    }
    if (!o.replace)
        if (auto refused =
                RefuseReplacingAnotherPeriod(o.folder, SocialSecurityFileName(Txt(c.firm, "NFISCAL"), o.to), o.to))
            return *refused;
    store::CopyToMemoryByCode(*c.common, "abon", "CS98");
    store::RunMapScript(*c.db, ctx.systemFolder, "MapaSegSocial",
                        {{"ParCOVID100", o.classes[0] ? 1LL : 0LL},
                         {"ParCOVID050", o.classes[1] ? 2LL : 0LL},
                         {"ParCOVID000", o.classes[2] ? 3LL : 0LL},
                         {"ParP_PROC_I", o.from},
                         {"ParP_PROC_F", o.to},
                         {"Par_RAZSOC", Txt(c.firm, "NOME") + "      "}});
    SocialSecurityInput in;
    in.companyNif = Txt(c.firm, "NFISCAL");
    in.classes = o.classes;
    const std::string nif = in.companyNif;
    auto outcome = WriteExport(
        o.folder, SocialSecurityFileName(nif, o.to), "Mapa para o C.R.S.S.",
        [&](ExportOutcome& out) {
            store::ReadMemoryTable(*c.db, "CS92",
                                   [&](const store::MemoryRow& r) { in.lines.push_back(LineOf(r, true, false)); });
            const char* tables[] = {"CS94", "CS95", "CS96"};
            for (std::size_t i = 0; i < 3; ++i)
                store::ReadMemoryTable(*c.db, tables[i],
                                       [&](const store::MemoryRow& r) { in.groups[i].push_back(GroupOf(r)); });
            out.problems = SocialSecurityMissingData(in);
            out.warnings = SocialSecurityNameWarnings(in);
            return out.problems.empty() ? ToAnsiFile(BuildSocialSecurityFile(in)) : std::string();
        },
        [](const std::string& bytes) { return CheckRemunerationRecords(bytes, false); });
    store::DropMemoryTables(*c.db, {"CS92", "CS94", "CS95", "CS96", "CS98"});
    if (model && outcome.ok) outcome.warnings.insert(outcome.warnings.begin(), model->text);
    return outcome;
}

ExportOutcome ExportDmr(const StatutoryContext& ctx, const DmrOptions& o) {
    CheckYear(o.year);
    if (o.month < 1 || o.month > 12) throw UserError(fmt::format("Mês inválido: {} (use 1 a 12).", o.month));
    CheckRange(o.fromEmployee, o.toEmployee);
    const std::string region = DmrRegionCode(o.region);
    if (region.empty())
        throw UserError(fmt::format("Local de obtenção do rendimento inválido: \"{}\" (use C, RA ou RM).", o.region));
    Company c = OpenCompany(ctx, o.company);
    const Date first(o.year, o.month, 1);
    store::CopyToMemoryByCode(*c.common, "abon", "CS98");
    store::RunMapScript(*c.db, ctx.systemFolder, "MapaDMR",
                        {{"ParP_FUNC_I", static_cast<long long>(o.fromEmployee)},
                         {"ParP_FUNC_F", static_cast<long long>(o.toEmployee)},
                         {"ParP_ESTA", 0LL},
                         {"ParP_CUST", 0LL},
                         {"ParP_PROC_I", first},
                         {"ParP_PROC_F", LastDayOfMonth(first)}});
    DmrInput in;
    in.declarationDate = o.declarationDate.isNull() ? Date::today() : o.declarationDate;
    in.companyNif = Txt(c.firm, "NFISCAL");
    in.year = o.year;
    in.month = o.month;
    in.taxOffice = Txt(c.headOffice, "F_CODI");
    in.nifToc = Txt(c.firm, "NIF_TOC");
    in.nifRep = Txt(c.firm, "NIF_Rep");
    in.region = region;
    in.replacement = o.replacement;
    in.changeDate = o.changeDate;
    in.impediment = o.impediment;
    in.impedimentFrom = o.impedimentFrom;
    in.impedimentTo = o.impedimentTo;
    auto outcome = WriteExport(
        o.folder, DmrFileName(c.code, in.companyNif, o.year, o.month), kDmrTitle,
        [&](ExportOutcome& out) {
            std::unordered_map<long long, std::pair<std::string, std::string>> people;
            for (auto& f : Recs(store::EmployeeTaxIdentities(*c.db)))
                people.emplace(std::stoll(Txt(f, "CODI").empty() ? "0" : Txt(f, "CODI")),
                               std::make_pair(Txt(f, "NOME"), Txt(f, "NFiscal")));
            store::ReadMemoryTable(*c.db, "CS99", [&](const store::MemoryRow& r) {
                DmrRow d;
                d.employee = static_cast<int>(r.integer("Número"));
                auto it = people.find(d.employee);
                if (it != people.end()) {
                    d.name = it->second.first;
                    d.nif = it->second.second;
                }
                d.tipoRend = r.text("TipoRend");
                d.vencimento = r.real("Vencimento");
                d.alimentacaoSuj = r.real("Alimentação SUJ");
                d.ajudaCustoSuj = r.real("AjudaCusto SUJ");
                d.outrosAboRegSuj = r.real("OutrosAboReg SUJ");
                d.outros = r.real("Outros");
                d.subsidioFerias = r.real("Subsídio Férias");
                d.subsidioNatal = r.real("Subsídio Natal");
                d.irsJovem = r.real("IRS Jovem");
                d.alimentacaoIse = r.real("Alimentação ISE");
                d.ajudaCustoIse = r.real("AjudaCusto ISE");
                d.outrosAboRegIse = r.real("OutrosAboReg ISE");
                d.irs = r.real("I.R.S.");
                d.segSocial = r.real("Seg. Social");
                d.sindicato = r.real("Sindicato");
                d.sobretaxa = r.real("Sobretaxa");
                d.irsFerias = r.real("IRS Férias");
                d.irsNatal = r.real("IRS Natal");
                d.segSocialFerias = r.real("SS Férias");
                d.segSocialNatal = r.real("SS Natal");
                d.location = IncomeLocation(static_cast<int>(r.integer("Zona")), r.integer("Estrangeiro") != 0, region);
                d.contributionEntity = r.text("Entidade");
                in.rows.push_back(std::move(d));
            });
            DmrOutput built = BuildDmrFile(in);
            out.warnings = built.warnings;
            out.problems = built.problems;
            if (built.problems.empty()) {
                out.message = DmrDoneMessage();
                out.title = std::string(" ") + kDmrTitle;
            }
            return ToAnsiFile(built.text);
        },
        CheckDmrRecords);
    store::DropMemoryTables(*c.db, {"CS99", "CS98"});
    return outcome;
}

ExportOutcome ExportAnnualDeclaration(const StatutoryContext& ctx, const AnnualOptions& o) {
    CheckYear(o.year);
    CheckRange(o.fromEmployee, o.toEmployee);
    Company c = OpenCompany(ctx, o.company);
    store::RunMapScript(*c.db, ctx.systemFolder, "MapaDecAnualColectiva",
                        {{"ParP_FUNC_I", static_cast<long long>(o.fromEmployee)},
                         {"ParP_FUNC_F", static_cast<long long>(o.toEmployee)},
                         {"ParP_ANO", static_cast<long long>(o.year)}});
    DarcInput in;
    in.declarationDate = o.declarationDate.isNull() ? Date::today() : o.declarationDate;
    in.companyNif = Txt(c.firm, "NFISCAL");
    in.year = o.year;
    in.taxOffice = Txt(c.headOffice, "F_CODI");
    in.nifRep = Txt(c.firm, "NIF_Rep");
    in.nifToc = Txt(c.firm, "NIF_TOC");
    in.cae = Cut(Trim(Txt(c.firm, "PRIN")), 5);
    in.filesDmr = Trim(Txt(c.firm, "EntregaDMR")) != "0";
    auto outcome = WriteExport(
        o.folder, DarcFileName(c.code, o.year), kDarcTitle,
        [&](ExportOutcome& out) {
            std::unordered_map<long long, std::string> nifs;
            for (auto& f : Recs(store::EmployeeTaxIdentities(*c.db)))
                nifs.emplace(std::stoll(Txt(f, "CODI").empty() ? "0" : Txt(f, "CODI")), Txt(f, "NFiscal"));
            store::ReadMemoryTable(*c.db, "CS99", [&](const store::MemoryRow& r) {
                DarcRow d;
                d.employee = static_cast<int>(r.integer("C_FUNC"));
                if (auto it = nifs.find(d.employee); it != nifs.end()) d.nif = it->second;
                d.cRend = static_cast<int>(r.integer("C_REND"));
                d.alte = static_cast<int>(r.integer("ALTE"));
                d.vsuj = r.real("VSUJ");
                d.vret = r.real("VRET");
                d.descontos = r.real("Descontos");
                d.sindicato = r.real("Sindicato");
                d.taxaRet2011 = r.real("TaxaRet2011");
                d.taxasLiber = r.real("TaxasLiber");
                d.compensaIrs = r.real("CompensaIRS");
                d.tipoRend = r.text("TipoRend");
                d.name = r.text("NOME");
                d.location = IncomeLocation(static_cast<int>(r.integer("ZONA")), r.integer("ESTR") != 0, "C ");
                in.rows.push_back(std::move(d));
            });
            if (auto none = DarcNothingToDeclare(in); !none.empty()) {
                out.nothingToFile = true;
                out.message = std::move(none);
                return std::string();
            }
            out.problems = DarcMissingData(in);
            return out.problems.empty() ? ToAnsiFile(BuildDarcFile(in)) : std::string();
        },
        CheckDarcRecords);
    store::DropMemoryTables(*c.db, {"CS99"});
    return outcome;
}

ExportOutcome ExportStaffTables(const StatutoryContext& ctx, const StaffTablesOptions& o) {
    CheckYear(o.year);
    Company c = OpenCompany(ctx, o.company);
    store::CopyToMemoryByCode(*c.common, "irt", "CS98");
    store::CopyToMemoryByCode(*c.common, "abon", "CS97");
    store::RunMapScript(
        *c.db, ctx.systemFolder, "MapaQuadrosPessoal",
        {{"ParP_PROC_I", Date(o.year, 10, 1)}, {"ParP_PROC_F", Date(o.year, 10, 31)}, {"ParESTA", 0LL}});

    QpInput in;
    in.year = o.year;
    in.versionText = ctx.versionText;
    const Rec& f = c.firm;
    auto& q = in.company;
    q.name = Txt(f, "NOME");
    q.prin = Txt(f, "PRIN");
    q.juri = Txt(f, "JURI");
    q.nfiscal = Txt(f, "NFISCAL");
    q.contacto = Txt(f, "Contacto");
    q.telf = Txt(f, "TELF");
    q.email = Txt(f, "EMail");
    q.mora = Txt(f, "MORA");
    q.loca = Txt(f, "LOCA");
    q.codp = Txt(f, "CODP");
    q.codDisConFre = Txt(f, "CodDisConFre");
    q.npes = Num(f, "NPES");
    q.anoc = static_cast<int>(Num(f, "ANOC"));
    q.capi = Num(f, "CAPI");
    q.capiN = Num(f, "CAPI_N");
    q.capiE = Num(f, "CAPI_E");
    q.capiP = Num(f, "CAPI_P");
    q.vend = Num(f, "VEND");

    const std::string xmlName = StaffTablesFileName(c.code, q.nfiscal, o.year);
    ExportOutcome outcome;
    outcome.title = kQpTitle;
    try {
        for (auto& e : Recs(store::ReferenceRows(*c.db, "esta"))) {
            QpEstablishment x;
            x.code = static_cast<int>(Num(e, "CODI"));
            x.nome = Txt(e, "NOME");
            x.mora = Txt(e, "MORA");
            x.loca = Txt(e, "LOCA");
            x.codp = Txt(e, "CODP");
            x.telf = Txt(e, "TELF");
            x.codDisConFre = Txt(e, "CodDisConFre");
            x.ncontrib = Txt(e, "NCONTRIB");
            x.prin = Txt(e, "PRIN");
            x.npes = Num(e, "NPES");
            in.establishments.emplace(x.code, std::move(x));
        }
        auto codes = [](store::Database& db, const char* table, const char* field) {
            std::unordered_map<long long, std::string> m;
            for (auto& r : Recs(store::ReferenceRows(db, table)))
                m.emplace(static_cast<long long>(Num(r, "CODI")), Txt(r, field));
            return m;
        };
        const auto cate = codes(*c.db, "cate", "CodigoQP");
        const auto level = codes(*c.db, "cate", "NivelQual");
        const auto regime = codes(*c.db, "regi", "CodigoRU");
        const auto prof = codes(*c.common, "prof", "CodigoQP");
        const auto habi = codes(*c.common, "habi", "CodigoQP");
        // The situation written is that of the linked situ row: a code with no row there is no situation.
        std::unordered_map<std::string, std::string> situ;
        for (auto& r : Recs(store::SituationCodes(*c.common)))
            if (auto code = CodeText(r, "CODI"); !code.empty()) situ.emplace(code, code);
        std::unordered_map<long long, Rec> people;
        for (auto& r : Recs(store::StaffTableEmployees(*c.db)))
            people.emplace(static_cast<long long>(Num(r, "CODI")), std::move(r));
        auto lookup = [](const std::unordered_map<long long, std::string>& m, long long k) {
            auto it = m.find(k);
            return it == m.end() ? std::string() : it->second;
        };
        store::ReadMemoryTable(*c.db, "CS99", [&](const store::MemoryRow& r) {
            QpWorker w;
            w.employee = static_cast<int>(r.integer("R_FUNC"));
            w.establishment = static_cast<int>(r.integer("R_ESTA"));
            w.irct = r.text("R_IRT");
            w.vBase = r.real("V_BASE");
            w.vDiut = r.real("V_DIUT");
            w.vRegu = r.real("V_REGU");
            w.vIrre = r.real("V_IRRE");
            w.vExtr = r.real("V_EXTR");
            w.vMeal = r.real("V_REFE");
            w.hNorm = r.real("H_NORM");
            w.hExtr = r.real("H_EXTR");
            w.hFalt = r.real("H_FALT");
            auto it = people.find(w.employee);
            if (it != people.end()) {
                const Rec& p = it->second;
                w.name = Txt(p, "NOME");
                w.niss = Txt(p, "NSEGSOC");
                w.sexo = Txt(p, "SEXO");
                w.nasc = DateOf(p, "NASC");
                w.coni = DateOf(p, "CONI");
                w.ultp = DateOf(p, "ULTP");
                w.contract = CodeText(p, "C_CONT");
                w.hors = Num(p, "HORS");
                if (auto s = situ.find(CodeText(p, "C_SITU")); s != situ.end()) w.situCode = s->second;
                w.cateCode = lookup(cate, static_cast<long long>(Num(p, "C_CATE")));
                w.profCode = lookup(prof, static_cast<long long>(Num(p, "C_PROF")));
                w.habiCode = lookup(habi, static_cast<long long>(Num(p, "C_HABI")));
                w.qualificationLevel = lookup(level, static_cast<long long>(Num(p, "C_CATE")));
                w.pensionRegime = lookup(regime, static_cast<long long>(Num(p, "C_REGI")));
                w.nationality = Txt(p, "NACI");
            }
            in.workers.push_back(std::move(w));
        });
    } catch (const UserError& e) {
        store::DropMemoryTables(*c.db, {"CS99", "CS98", "CS97"});
        outcome.message = kExportFailed;
        outcome.detail = e.what();
        return outcome;
    }
    store::DropMemoryTables(*c.db, {"CS99", "CS98", "CS97"});
    if (in.workers.empty()) {
        // A year whose October was never processed has nobody to declare: an empty file with the
        // establishments' own head counts would contradict itself, and nothing is wrong to correct.
        outcome.nothingToFile = true;
        outcome.message = fmt::format("Não há funcionários nos processamentos de Outubro de {}: os quadros de "
                                      "pessoal declaram quem estava ao serviço em Outubro.\r\nEscolha um ano com "
                                      "Outubro processado. Nada a entregar: nenhum ficheiro foi criado.",
                                      o.year);
        return outcome;
    }

    // The XML is handed over only once the published schema accepts it. The text twin has had no
    // recipient since 2010: written only when asked for, after the XML, and whatever stops it
    // is a warning, never a reason to withhold the document that is delivered.
    try {
        // A destination folder that is gone is the usual reason the XML cannot be created: it
        // gets the same outcome as a folder that cannot be written.
        try {
            outcome.file = OutputPath(o.folder, xmlName);
        } catch (const UserError& e) {
            outcome.title = "OPERAÇÃO ABORTADA";
            outcome.message = "Não foi possível criar o ficheiro";
            outcome.detail = e.what();
            return outcome;
        }
        outcome.problems = StaffTablesMissingData(in);
        if (!outcome.problems.empty()) {
            outcome.message = kMissingDataMessage;
            outcome.detail = Joined(outcome.problems);
            return outcome;
        }
        outcome.warnings = StaffTablesControlCharacterWarnings(in);
        const std::string xml = BuildStaffTablesXml(in);
        const fs::path schema = ctx.systemFolder / kStaffTablesSchema;
        try {
            outcome.problems = WriteCheckedFile(outcome.file, xml, [&](const std::string& bytes) {
                auto faults = ValidateAgainstSchema(bytes, schema);
                for (auto& f : faults)
                    f = "Esquema do Relatório Único: " + f;
                return faults;
            });
        } catch (const UserError& e) {
            outcome.title = "OPERAÇÃO ABORTADA";
            outcome.message = "Não foi possível criar o ficheiro";
            outcome.detail = e.what();
            return outcome;
        }
        if (!outcome.problems.empty()) {
            outcome.message = kMissingDataMessage;
            outcome.detail = Joined(outcome.problems);
            return outcome;
        }
        if (o.textTwin) {
            fs::path textFile = outcome.file;
            textFile += "_txt";
            try {
                WriteWholeFile(textFile, ToAnsiFile(BuildStaffTablesText(in)));
                outcome.otherFiles.push_back(textFile);
            } catch (const UserError& e) {
                outcome.warnings.push_back(std::string("O ficheiro de texto (_txt) não foi criado; o XML foi. ") +
                                           e.what());
            }
        }
        outcome.ok = true;
        outcome.message = kExportDone;
    } catch (const UserError& e) {
        outcome.message = kExportFailed;
        outcome.detail = e.what();
    }
    return outcome;
}

ExportOutcome ExportInsurance(const StatutoryContext& ctx, const InsuranceOptions& o) {
    // Insurer 0 is the list's prompt, i.e. nothing chosen. Left through, the file would be
    // written for the employees who have no insurer at all, under a policy of zeros.
    if (o.insurance <= 0) throw UserError("Seleccione o seguro.");
    CheckPeriod(o.from, o.to);
    Company c = OpenCompany(ctx, o.company);
    InsuranceInput in;
    in.companyNif = Txt(c.firm, "NFISCAL");
    in.periodEnd = o.to;
    in.policy = "00000000000000000000";
    in.insurerCode = 0;
    if (auto segu = RecOf(store::InsurerRow(*c.db, std::to_string(o.insurance)))) {
        in.policy = Trim(Txt(*segu, "APOL"));
        in.insurerCode = static_cast<int>(Num(*segu, "CodSeg"));
    }
    // The policy and the insurer code make the file name: check them before anything runs.
    const std::string fileName = InsuranceFileName(in.policy, in.insurerCode, o.to);
    store::CopyToMemoryByCode(*c.common, "abon", "CS98");
    store::CopyToMemoryByCode(*c.common, "prof", "CS97");
    store::RunMapScript(*c.db, ctx.systemFolder, "MapaSeguroFicheiro",
                        {{"ParP_PROC_I", o.from},
                         {"ParP_PROC_F", o.to},
                         {"ParP_SEGU", static_cast<long long>(o.insurance)},
                         {"Par_RAZSOC", Txt(c.firm, "NOME") + "      "}});
    auto outcome = WriteExport(
        o.folder, fileName, "Mapa para o seguro",
        [&](ExportOutcome& out) {
            store::ReadMemoryTable(*c.db, "CS92",
                                   [&](const store::MemoryRow& r) { in.lines.push_back(LineOf(r, false, true)); });
            store::ReadMemoryTable(*c.db, "CS94", [&](const store::MemoryRow& r) { in.groups.push_back(GroupOf(r)); });
            out.problems = InsuranceMissingData(in);
            out.warnings = InsuranceNameWarnings(in);
            return out.problems.empty() ? ToAnsiFile(BuildInsuranceFile(in)) : std::string();
        },
        [](const std::string& bytes) { return CheckRemunerationRecords(bytes, true); });
    store::DropMemoryTables(*c.db, {"CS92", "CS94", "CS98", "CS97"});
    return outcome;
}

// ------------------------------------------------------------------ annual accumulations

int RecalculateAccumulations(const StatutoryContext& ctx, const std::string& company, int year, int fromEmployee,
                             int toEmployee) {
    CheckYear(year);
    CheckRange(fromEmployee, toEmployee);
    Company c = OpenCompany(ctx, company);
    store::CopyToMemoryByCode(*c.common, "abon", "CS98");
    store::RunMapScript(*c.db, ctx.systemFolder, "DecAnualCalcAcum",
                        {{"ParAno", static_cast<long long>(year)},
                         {"ParFUNC_I", static_cast<long long>(fromEmployee)},
                         {"ParFUNC_F", static_cast<long long>(toEmployee)}});
    std::vector<store::AnnualIncomeTotal> rows;
    store::ReadMemoryTable(*c.db, "CS99", [&](const store::MemoryRow& r) {
        rows.push_back({r.integer("RC_FUNC"), r.integer("RC_REND"), r.real("RVSUJ"), r.real("RVRET"),
                        r.real("Descontos"), r.real("Sindicato"), r.real("TaxaRet2011")});
    });
    store::DropMemoryTables(*c.db, {"CS99", "CS98"});
    // One transaction: a failure half-way leaves the year as it was, not half recalculated.
    store::SaveAnnualIncomeTotals(*c.db, year, rows);
    return static_cast<int>(rows.size());
}

int ClearAccumulations(const StatutoryContext& ctx, const std::string& company, int year, int fromEmployee,
                       int toEmployee) {
    CheckYear(year);
    CheckRange(fromEmployee, toEmployee);
    Company c = OpenCompany(ctx, company);
    return store::DeleteAnnualIncome(*c.db, year, fromEmployee, toEmployee);
}

std::vector<AccumulationRow> ListAccumulations(const StatutoryContext& ctx, const std::string& company,
                                               std::optional<int> employee) {
    Company c = OpenCompany(ctx, company);
    std::vector<AccumulationRow> out;
    for (auto& r : Recs(store::AnnualIncomeRows(*c.db, employee))) {
        AccumulationRow a;
        a.employee = static_cast<int>(Num(r, "C_FUNC"));
        a.year = static_cast<int>(Num(r, "ANO"));
        a.repo = static_cast<int>(Num(r, "REPO"));
        a.type = static_cast<int>(Num(r, "C_REND"));
        a.alte = static_cast<int>(Num(r, "ALTE"));
        a.vret = Num(r, "VRET");
        a.vsuj = Num(r, "VSUJ");
        a.descontos = Num(r, "Descontos");
        a.sindicato = Num(r, "Sindicato");
        a.taxaRet2011 = Num(r, "TaxaRet2011");
        a.taxasLiber = Num(r, "TaxasLiber");
        a.compensaIrs = Num(r, "CompensaIRS");
        out.push_back(a);
    }
    return out;
}

} // namespace tavernix::statutory
