#include "shell/ProgramConfig.h"

#include <cmath>

#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "payroll/tax/IrsTables.h"

namespace tavernix::shell {

int MinimumWageCents(double wage) {
    // In ten-thousandths first: 584.85 * 100 is 58484.999... as a double.
    const long long tenThousandths = std::llround(wage * 10000.0);
    return static_cast<int>(tenThousandths / 100);
}

int Irs2023T2For(int year, int semester) {
    return year == 0 || (year == 2023 && semester == 2) || year >= 2024 ? 1 : 0;
}

bool RemoveObsoleteTaxKeys(Settings& s) {
    bool any = false;
    for (const char* key : {keys::ObsoletoTabelaCorrente, keys::ObsoletoTabelaActual, keys::ObsoletoVersaoTabela})
        if (s.keyExists(keys::SecConfig, key)) {
            s.deleteKey(keys::SecConfig, key);
            any = true;
        }
    return any;
}

ConfigValues LoadConfigValues(Settings& s, const MainSettings& main) {
    ConfigValues v;
    v.minimumWage = main.MinimumWage;
    v.irsRounding = main.IrsRounding;
    v.surtaxRounding = main.SurtaxRounding;
    v.subsidyCalcMode = main.SubsidyCalcMode;
    v.zone = s.keyExists(keys::SecConfig, keys::TabelaIrsZona) ? s.readInt(keys::SecConfig, keys::TabelaIrsZona, 0) : 0;
    v.year = s.keyExists(keys::SecConfig, keys::TabelaIrsAno) ? s.readInt(keys::SecConfig, keys::TabelaIrsAno, 0) : 0;
    v.semester = 2;
    if (auto w = payroll::ProposedMinimumWage(v.year, v.zone)) v.minimumWage = *w;
    return v;
}

void SaveConfigValues(Settings& s, MainSettings& main, const ConfigValues& v) {
    main.MinimumWage = v.minimumWage;
    main.IrsRounding = v.irsRounding;
    main.SurtaxRounding = v.surtaxRounding;
    main.SubsidyCalcMode = v.subsidyCalcMode;
    main.IrsZone = v.zone;
    main.IrsTableYear = v.year;
    main.Irs2023T2 = Irs2023T2For(v.year, v.semester);
    s.writeInt(keys::SecConfig, keys::ArredondamentoIRS, v.irsRounding);
    s.writeInt(keys::SecConfig, keys::ArredondamentoSobretaxa, v.surtaxRounding);
    s.writeInt(keys::SecConfig, keys::CalculoFeriasNatal, v.subsidyCalcMode);
    s.writeInt(keys::SecConfig, keys::SalarioMinimo, MinimumWageCents(v.minimumWage));
}

} // namespace tavernix::shell
