#include "payroll/tax/TaxTableImport.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/TaxScripts.h"

namespace tavernix::payroll {
namespace {

constexpr const char* kHeader = "CODI,ATE,Taxa_marginal,Abate_valor,Abate_fator1,Abate_fator2,Abate_dependentes";
constexpr const char* kTitle = "Tabelas de retenção na fonte";

[[noreturn]] void refuse(const std::string& name, int line, const std::string& why) {
    throw UserError("O ficheiro \"" + name + "\" não foi carregado (linha " + std::to_string(line) + "): " + why +
                        ". Nenhuma linha foi gravada.",
                    kTitle);
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',')
            out.emplace_back();
        else if (c != '\r')
            out.back() += c;
    }
    for (auto& f : out)
        f = Trim(f);
    return out;
}

// A plain decimal number with a point: the published files never use another form.
bool number(const std::string& text, double& out) {
    if (text.empty() || text.size() > 20) return false;
    bool digit = false, point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return false;
    }
    if (!digit) return false;
    out = std::stod(text);
    return std::isfinite(out);
}

// The effective rate at a bracket's limit, with no dependants, in percent.
double effectiveRate(const FormulaBracket& b) {
    const double r = b.Taxa_marginal / 100.0;
    const double deduction = b.Abate_valor > 0.0 ? b.Abate_valor : r * b.Abate_fator1 * (b.Abate_fator2 - b.ATE);
    const double amount = b.ATE * r - deduction;
    return amount > 0.0 ? amount / b.ATE * 100.0 : 0.0;
}

} // namespace

TaxTableFile ParseTaxTableCsv(const std::string& text, const std::string& name) {
    TaxTableFile f;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    if (!std::getline(in, line)) refuse(name, 1, "o ficheiro está vazio");
    ++n;
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const std::vector<std::string> header = split(line);
    const std::vector<std::string> expected = split(kHeader);
    const bool printed = header.size() == expected.size() + 1 && header.back() == "Taxa_efetiva";
    if (!printed && header != expected)
        refuse(name, 1, std::string("o cabeçalho deve ser \"") + kHeader + "\" (e, se quiser, \",Taxa_efetiva\")");
    if (printed && !std::equal(expected.begin(), expected.end(), header.begin()))
        refuse(name, 1, std::string("o cabeçalho deve ser \"") + kHeader + ",Taxa_efetiva\"");

    std::set<int> done; // codes whose brackets have ended
    int code = 0;
    int codeLine = 0;
    double lastTop = 0.0;
    auto closeCode = [&](int at) {
        if (code == 0) return;
        if (lastTop != kOpenTopBracket)
            refuse(name, at,
                   "o código " + std::to_string(code) + " não chega ao último escalão (" +
                       FormatAmount(kOpenTopBracket) + "): há rendimentos sem escalão");
        done.insert(code);
    };
    while (std::getline(in, line)) {
        ++n;
        if (Trim(line).empty()) continue;
        const std::vector<std::string> fields = split(line);
        if (fields.size() != header.size())
            refuse(name, n,
                   "tem " + std::to_string(fields.size()) + " campos em vez de " + std::to_string(header.size()));
        double v[8] = {};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i == 7 && fields[i].empty()) {
                v[i] = -1.0; // no printed rate on this line
                continue;
            }
            if (!number(fields[i], v[i]) || v[i] < 0.0)
                refuse(name, n, "o campo " + header[i] + " (\"" + fields[i] + "\") não é um número válido");
        }
        FormulaBracket b;
        b.CODI = static_cast<int>(v[0]);
        b.ATE = v[1];
        b.Taxa_marginal = v[2];
        b.Abate_valor = v[3];
        b.Abate_fator1 = v[4];
        b.Abate_fator2 = v[5];
        b.Abate_dependentes = v[6];
        if (v[0] != b.CODI || b.CODI < 1 || b.CODI > 10)
            refuse(name, n, "o código \"" + fields[0] + "\" não é uma situação de 1 a 10");
        if (b.Taxa_marginal > 100.0) refuse(name, n, "a taxa marginal é superior a 100 %");
        if (b.ATE <= 0.0) refuse(name, n, "o limite do escalão tem de ser positivo");
        if (b.CODI != code) {
            if (done.count(b.CODI))
                refuse(name, n, "o código " + std::to_string(b.CODI) + " reaparece depois de outros códigos");
            if (b.CODI < code)
                refuse(name, n, "o código " + std::to_string(b.CODI) + " vem depois do código " + std::to_string(code));
            closeCode(n);
            code = b.CODI;
            codeLine = n;
            lastTop = 0.0;
        } else if (b.ATE <= lastTop) {
            refuse(name, n,
                   "o escalão até " + FormatAmount(b.ATE) + " do código " + std::to_string(code) +
                       " não é superior ao anterior (" + FormatAmount(lastTop) +
                       "): os escalões têm de ser "
                       "crescentes");
        } else if (lastTop == kOpenTopBracket) {
            refuse(name, n, "o código " + std::to_string(code) + " tem escalões depois do último");
        }
        if (b.ATE > kOpenTopBracket)
            refuse(name, n, "o limite do escalão é superior a " + FormatAmount(kOpenTopBracket));
        lastTop = b.ATE;
        if (printed && v[7] >= 0.0 && b.ATE != kOpenTopBracket) {
            const double computed = effectiveRate(b);
            if (std::fabs(std::round(computed * 10.0) / 10.0 - v[7]) > 0.05 + 1e-9)
                refuse(name, n,
                       "a taxa efetiva impressa (" + FormatPercent(v[7]) + ") não é a que as colunas dão (" +
                           FormatPercent(computed) + ")");
            ++f.printedRates;
        }
        f.rows.push_back(b);
    }
    (void)codeLine;
    closeCode(n + 1);
    for (int c = 1; c <= 10; ++c)
        if (!done.count(c))
            refuse(name, n + 1, "falta o código " + std::to_string(c) + " (todas as situações de 1 a 10)");
    return f;
}

TaxTableImportResult ImportTaxTableText(store::Database& common, const std::string& text, const std::string& name,
                                        const TaxTableImport& what) {
    if (what.zone < kZoneMainland || what.zone > kZoneMadeira)
        throw UserError("A zona deve ser Continente, Açores ou Madeira.", kTitle);
    if (what.from.isNull() || !what.from.isValid() || what.from < Date(2023, 7, 1))
        throw UserError("A data de início das tabelas tem de ser válida e de julho de 2023 em diante.", kTitle);
    const TaxTableFile f = ParseTaxTableCsv(text, name);
    std::vector<store::DatedTaxRow> rows;
    rows.reserve(f.rows.size());
    for (const auto& b : f.rows)
        rows.push_back(store::DatedTaxRow{what.zone, what.from.toIso(), b.CODI, b.ATE, b.Taxa_marginal, b.Abate_valor,
                                          b.Abate_fator1, b.Abate_fator2, b.Abate_dependentes});
    std::string basis = what.basis.empty() ? "Carregadas de " + name : what.basis;
    store::ReplaceDatedTaxPeriod(common, what.zone, what.from.toIso(), basis, name, rows);
    TaxTableImportResult r;
    r.rows = static_cast<int>(rows.size());
    r.printedRates = f.printedRates;
    r.period = ZoneName(what.zone) + ", " + what.from.toIso() + " em diante";
    return r;
}

TaxTableImportResult ImportTaxTable(store::Database& common, const std::filesystem::path& file,
                                    const TaxTableImport& what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UserError("Não foi possível abrir o ficheiro \"" + file.string() + "\".", kTitle);
    std::ostringstream text;
    text << in.rdbuf();
    // A year's tables are a few hundred lines: anything far larger is not such a file.
    if (text.str().size() > 1024 * 1024)
        throw UserError("O ficheiro \"" + file.string() + "\" é demasiado grande para uma tabela de retenção.", kTitle);
    return ImportTaxTableText(common, text.str(), file.filename().string(), what);
}

} // namespace tavernix::payroll
