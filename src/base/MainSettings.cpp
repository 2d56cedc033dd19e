#include "base/MainSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/Helpers.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"

namespace tavernix {
namespace {

struct PayKey {
    const char* key;
    bool alwaysWritten;
    bool (*valid)(long long);
};

bool zeroToTwo(long long v) {
    return v >= 0 && v <= 2;
}
bool zeroOrOne(long long v) {
    return v == 0 || v == 1;
}
// The settings window offers 400.00 to 9999.00 euros.
bool wageCents(long long v) {
    return v >= 40000 && v <= 999900;
}
// 0 withholds by the processing date; otherwise a year the table choice accepts.
bool tableYear(long long v) {
    return v == 0 || (v >= 2010 && v <= 2030);
}

const PayKey kPayKeys[] = {
    {keys::TabelaIrsZona, true, zeroToTwo},
    {keys::ArredondamentoIRS, true, zeroToTwo},
    {keys::Irs2023T2, true, zeroOrOne},
    {keys::TabelaIrsAno, false, tableYear},
    {keys::ArredondamentoSobretaxa, false, zeroToTwo},
    {keys::CalculoFeriasNatal, false, zeroOrOne},
    {keys::SalarioMinimo, false, wageCents},
};

const PayKey* find(std::string_view key) {
    for (const auto& k : kPayKeys)
        if (key == k.key) return &k;
    return nullptr;
}

std::optional<long long> strictInteger(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0') return std::nullopt;
    return v;
}

std::string label(const char* key) {
    std::string l = key;
    while (!l.empty() && l.back() == '.')
        l.pop_back();
    return l;
}

} // namespace

const std::vector<const char*>& PaySettingKeys() {
    static const std::vector<const char*> all = [] {
        std::vector<const char*> v;
        for (const auto& k : kPayKeys)
            v.push_back(k.key);
        return v;
    }();
    return all;
}

bool PaySettingAlwaysWritten(std::string_view key) {
    const PayKey* k = find(key);
    return k && k->alwaysWritten;
}

bool PaySettingValid(std::string_view key, long long value) {
    const PayKey* k = find(key);
    return k && k->valid(value);
}

int MinimumWageCents(double wage) {
    // In ten-thousandths first: 584.85 * 100 is 58484.999... as a double.
    const long long tenThousandths = std::llround(wage * 10000.0);
    return static_cast<int>(tenThousandths / 100);
}

int PaySettingValue(const MainSettings& m, std::string_view key) {
    using namespace keys;
    if (key == TabelaIrsZona) return m.IrsZone;
    if (key == ArredondamentoIRS) return m.IrsRounding;
    if (key == keys::Irs2023T2) return m.Irs2023T2;
    if (key == TabelaIrsAno) return m.IrsTableYear;
    if (key == ArredondamentoSobretaxa) return m.SurtaxRounding;
    if (key == CalculoFeriasNatal) return m.SubsidyCalcMode;
    if (key == SalarioMinimo) return MinimumWageCents(m.MinimumWage);
    return 0;
}

void SetPaySetting(MainSettings& m, std::string_view key, int value) {
    using namespace keys;
    if (key == TabelaIrsZona) m.IrsZone = value;
    if (key == ArredondamentoIRS) m.IrsRounding = value;
    if (key == keys::Irs2023T2) m.Irs2023T2 = value;
    if (key == TabelaIrsAno) m.IrsTableYear = value;
    if (key == ArredondamentoSobretaxa) m.SurtaxRounding = value;
    if (key == CalculoFeriasNatal) m.SubsidyCalcMode = value;
    if (key == SalarioMinimo) m.MinimumWage = RoundToDecimals(2, value / 100.0);
}

std::vector<std::string> ReadPayValues(Settings& s, MainSettings& into) {
    std::vector<std::string> problems;
    for (const auto& k : kPayKeys) {
        if (!s.keyExists(keys::SecConfig, k.key)) {
            if (k.alwaysWritten) problems.push_back("falta \"" + label(k.key) + "\"");
            continue;
        }
        const std::string text = s.readString(keys::SecConfig, k.key);
        const auto v = strictInteger(text);
        if (!v || !k.valid(*v)) {
            problems.push_back("\"" + label(k.key) + "\" tem o valor inválido \"" + Trim(text) + "\"");
            continue;
        }
        SetPaySetting(into, k.key, int(*v));
    }
    return problems;
}

MainSettings MainSettings::Load(Settings& s) {
    using namespace keys;
    if (!s.keyExists(SecInterface, UltimaFirma)) s.writeString(SecInterface, UltimaFirma, "999");
    if (!s.keyExists(SecConfig, DesactivarSobretaxa)) s.writeInt(SecConfig, DesactivarSobretaxa, 1);
    return Read(s);
}

MainSettings MainSettings::Read(Settings& s) {
    using namespace keys;
    MainSettings m;
    m.CurrentCompanyCode = s.readString(SecInterface, UltimaFirma, "999");
    m.SurtaxDisabled = s.readInt(SecConfig, DesactivarSobretaxa, 1);
    ReadPayValues(s, m);
    return m;
}

} // namespace tavernix
