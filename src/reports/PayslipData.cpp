#include "reports/PayslipData.h"

#include <cmath>

#include <fmt/format.h>

#include "base/Helpers.h"
#include "payroll/tax/Withholding.h"
#include "store/Database.h"
#include "store/PayslipQueries.h"
#include "store/ScriptRunner.h"
#include "store/StatutoryQueries.h"

namespace tavernix::reports {

namespace {

std::string PrintedText(const store::Value& v) {
    if (store::IsNull(v)) return {};
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        if (*d == std::floor(*d) && std::fabs(*d) < 1e15) return fmt::format("{:.0f}", *d);
        return FormatAmount(*d, 2);
    }
    std::string text = std::get<std::string>(v);
    // Stored dates are ISO; maps print them the Portuguese way.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (auto d = Date::fromIso(text)) return d->toDisplay();
    }
    return text;
}

Record RecordOf(const std::optional<store::Row>& row) {
    Record r;
    if (row)
        for (const auto& [name, value] : row->fields())
            r[name] = PrintedText(value);
    return r;
}

// A lookup by code in a reference table; a table the database does not have reads as empty.
Record Lookup(store::Database& db, const std::string& table, const std::string& codeText) {
    const store::ResultSet rs = store::RowByCode(db, table, codeText);
    Record r;
    if (!rs.rows.empty())
        for (std::size_t i = 0; i < rs.columns.size(); ++i)
            r[rs.columns[i]] = PrintedText(rs.rows.front()[i]);
    return r;
}

std::string Field(const Record& r, const std::string& name) {
    auto it = r.find(name);
    return it == r.end() ? std::string{} : it->second;
}

} // namespace

Record ReadCompanyRecord(store::Database& common, const std::string& code) {
    if (!common.tableExists("firm")) return {};
    return RecordOf(store::CompanyListRow(common, code));
}

PayslipBatch LoadPayslipBatch(store::Database& company, store::Database& common,
                              const std::filesystem::path& systemFolder, const PayslipRequest& request,
                              std::vector<ReportVariable> programVariables) {
    PayslipBatch batch;
    batch.request = request;
    batch.templateName = PayslipTemplateName(request.format, request.paper);
    batch.variables = std::move(programVariables);
    for (auto& v : PayslipVariables(request.processingDate))
        batch.variables.push_back(std::move(v));

    const Date date = request.processingDate;
    store::ScriptRunner::RunFile(company, systemFolder / "SQL" / "Recibos.SQL",
                                 {{"ParP_FUNC_I", std::int64_t(request.fromEmployee)},
                                  {"ParP_FUNC_F", std::int64_t(request.toEmployee)},
                                  {"ParP_DATA_I", Date(date.year(), 1, 1).toIso()},
                                  {"ParP_DATA_F", LastDayOfMonth(date).toIso()}});

    FoldInput in;
    in.processingDate = date;
    in.copies = request.copies;
    in.firstNumber = request.firstNumber;
    in.employees = store::SelectedPayslipEmployees(company);
    in.names = store::SelectedEmployeeNames(company);
    in.itemDescriptions = store::ItemDescriptions(common);
    in.lines = store::SelectedRunLines(company, date);

    FoldResult fold = FoldPayslips(in);
    batch.nextNumber = fold.nextNumber;
    OrderForPrinting(fold.rows);
    batch.memRecibos = std::move(fold.rows);

    // The first copy's blocks are the sheets; the other copies print the same sheets again.
    for (std::size_t i = 0; i < batch.memRecibos.size(); i += kPayslipSlots) {
        const auto& head = batch.memRecibos[i];
        if (head.RecCopia != 1) continue;
        PayslipSheet sheet;
        sheet.employee = head.recFunc;
        sheet.number = head.recRecN;
        sheet.sheet = head.recFolha;
        sheet.rows.assign(batch.memRecibos.begin() + long(i), batch.memRecibos.begin() + long(i + kPayslipSlots));
        batch.sheets.push_back(std::move(sheet));
    }
    for (auto& s : batch.sheets) {
        int count = 0;
        for (const auto& o : batch.sheets)
            count += o.employee == s.employee ? 1 : 0;
        s.sheets = count;
    }

    batch.firm = ReadCompanyRecord(common, request.companyCode);
    const bool hasObse = company.tableExists("obse");
    for (int employee : in.employees) {
        if (batch.lookups.count(employee)) continue;
        PayslipLookups l;
        l.func = Lookup(company, "func", std::to_string(employee));
        if (auto salary = store::BaseSalary(company, employee)) l.salary = *salary;
        l.cate = Lookup(company, "cate", Field(l.func, "C_CATE"));
        l.segu = Lookup(company, "segu", Field(l.func, "C_SEGU"));
        l.paga = Lookup(company, "paga", Field(l.func, "C_PAGA"));
        l.esta = Lookup(company, "esta", Field(l.func, "C_ESTA"));
        if (hasObse)
            if (auto observation = store::PayslipObservation(company, employee, date))
                l.observation = std::move(*observation);
        for (const auto& f : store::YearToDateFields(company, employee))
            l.acum[f.name] = std::holds_alternative<double>(f.value) || f.name.starts_with("ACU_")
                                 ? FormatAmount(f.number, 2)
                                 : PrintedText(f.value);
        batch.lookups.emplace(employee, std::move(l));
    }
    return batch;
}

std::string CopyCaption(int copy) {
    switch (copy) {
    case 1:
        return "Original";
    case 2:
        return "Duplicado";
    case 3:
        return "Triplicado";
    case 4:
        return "Quadruplicado";
    default:
        return std::to_string(copy) + "ª via";
    }
}

namespace {

namespace mu = kainjow::mustache;

mu::data RecordData(const Record& r) {
    mu::data d{mu::data::type::object};
    for (const auto& [k, v] : r)
        d.set(k, v);
    return d;
}

std::string HtmlLines(const std::string& text) {
    // Observations are typed free text; keep their line breaks.
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        out += c;
    }
    return out;
}

} // namespace

kainjow::mustache::data PayslipContext(const PayslipBatch& batch, const PayslipSheet& sheet) {
    mu::data ctx{mu::data::type::object};
    ctx.set("frxFirm", RecordData(batch.firm));
    auto found = batch.lookups.find(sheet.employee);
    static const PayslipLookups none;
    const PayslipLookups& l = found == batch.lookups.end() ? none : found->second;
    ctx.set("frxFunc", RecordData(l.func));
    ctx.set("frxCate", RecordData(l.cate));
    ctx.set("frxSegu", RecordData(l.segu));
    ctx.set("frxPaga", RecordData(l.paga));
    ctx.set("frxEsta", RecordData(l.esta));
    ctx.set("frxMemAcum", RecordData(l.acum));
    mu::data obse{mu::data::type::object};
    obse.set("OBSS", HtmlLines(l.observation));
    ctx.set("frxObse", obse);
    ctx.set("TemObservacao", !l.observation.empty());

    mu::data rows{mu::data::type::list};
    for (const auto& r : sheet.rows) {
        mu::data row{mu::data::type::object};
        row.set("rec_CODI", r.filler ? std::string{} : fmt::format("{:02}", r.rec_CODI));
        row.set("rec_DESI", r.rec_DESI);
        row.set("rec_QUAN", r.filler ? std::string{} : FormatQuantity(r.rec_QUAN));
        row.set("rec_HORA", r.filler ? std::string{} : (r.rec_HORA == 0 ? std::string{} : FormatQuantity(r.rec_HORA)));
        row.set("rec_DIAS", r.filler ? std::string{} : (r.rec_DIAS == 0 ? std::string{} : FormatQuantity(r.rec_DIAS)));
        row.set("rec_VALO", r.filler ? std::string{} : FormatAmountOrBlank(r.rec_VALO, 2));
        row.set("rec_ABON", FormatAmountOrBlank(r.rec_ABON, 2));
        row.set("rec_DESC", FormatAmountOrBlank(r.rec_DESC, 2));
        row.set("rec_TOTA", FormatAmountOrBlank(r.rec_TOTA, 2));
        row.set("filler", r.filler);
        rows.push_back(row);
    }
    ctx.set("frxMemRecibos", rows);

    // Totals come from the first item row (filler rows carry zeros).
    const MemReciboRow* head = &sheet.rows.front();
    for (const auto& r : sheet.rows)
        if (!r.filler) {
            head = &r;
            break;
        }
    mu::data rec{mu::data::type::object};
    rec.set("recRecN", std::to_string(sheet.number));
    const Date& date = batch.request.processingDate;
    rec.set("Periodo", MonthName(date.month()) + " de " + std::to_string(date.year()));
    rec.set("VencimentoBase", FormatAmount(l.salary));
    rec.set("recFunc", std::to_string(sheet.employee));
    rec.set("recNome", head->recNome);
    rec.set("recPROC", head->recPROC.toDisplay());
    rec.set("recTaxa", FormatQuantity(head->recTaxa));
    // The tax authority asks for the effective rate of each kind of income, not one blend.
    const payroll::KindRatesText rates = payroll::DescribeKindRates(head->recTaxasIRS, date.year());
    rec.set("TaxasIRS", rates.rates);
    rec.set("TemTaxasIRS", !rates.rates.empty());
    rec.set("NotaTabelas", rates.tablesNote);
    rec.set("TemNotaTabelas", !rates.tablesNote.empty());
    rec.set("recSegs", FormatAmount(head->recSegs));
    rec.set("recIRS", FormatAmount(head->recIRS));
    rec.set("recIRS2", FormatAmount(head->recIRS2));
    rec.set("recSelo", FormatAmount(head->recSelo));
    rec.set("recSind", FormatAmount(head->recSind));
    rec.set("recSegu", FormatAmount(head->recSegu));
    rec.set("recT_Abon", FormatAmount(head->recT_Abon));
    rec.set("recT_Desc", FormatAmount(head->recT_Desc));
    const double deductions =
        head->recT_Desc + head->recSegs + head->recIRS + head->recIRS2 + head->recSelo + head->recSind + head->recSegu;
    rec.set("TotalDescontos", FormatAmount(deductions));
    rec.set("recLIQ", FormatAmount(head->recLIQ));
    rec.set("TemIRS2", head->recIRS2 != 0);
    rec.set("TemSelo", head->recSelo != 0);
    rec.set("TemSind", head->recSind != 0);
    rec.set("TemSegu", head->recSegu != 0);
    rec.set("Folha", std::to_string(sheet.sheet));
    rec.set("Folhas", std::to_string(sheet.sheets));
    rec.set("VariasFolhas", sheet.sheets > 1);
    rec.set("Continua", sheet.sheet < sheet.sheets);
    rec.set("UltimaFolha", sheet.sheet == sheet.sheets);
    ctx.set("Recibo", rec);

    mu::data vars{mu::data::type::object};
    for (const auto& v : batch.variables)
        if (!v.isCategory()) vars.set(v.name, v.value);
    ctx.set("Var", vars);
    return ctx;
}

} // namespace tavernix::reports
