#include "shell/ProgramConfig.h"

#include <cmath>

#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "payroll/tax/IrsTables.h"
#include "store/PaySettings.h"

namespace tavernix::shell {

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

ConfigValues LoadConfigValues(const MainSettings& main) {
    ConfigValues v;
    v.minimumWage = main.MinimumWage;
    v.irsRounding = main.IrsRounding;
    v.surtaxRounding = main.SurtaxRounding;
    v.subsidyCalcMode = main.SubsidyCalcMode;
    v.zone = main.IrsZone;
    v.year = main.IrsTableYear;
    v.semester = 2;
    if (auto w = payroll::ProposedMinimumWage(v.year, v.zone)) v.minimumWage = *w;
    return v;
}

void SaveConfigValues(Settings& s, store::Database* common, MainSettings& main, const ConfigValues& v) {
    MainSettings chosen = main;
    chosen.MinimumWage = v.minimumWage;
    chosen.IrsRounding = v.irsRounding;
    chosen.SurtaxRounding = v.surtaxRounding;
    chosen.SubsidyCalcMode = v.subsidyCalcMode;
    const std::vector<const char*> saved = {keys::ArredondamentoIRS, keys::ArredondamentoSobretaxa,
                                            keys::CalculoFeriasNatal, keys::SalarioMinimo};
    if (common)
        store::SavePaySettings(*common, s, chosen, saved);
    else
        for (const char* key : saved)
            s.writeInt(keys::SecConfig, key, PaySettingValue(chosen, key));
    main = chosen;
    // Zone, year and switch are kept by the table choice that follows.
    main.IrsZone = v.zone;
    main.IrsTableYear = v.year;
    main.Irs2023T2 = Irs2023T2For(v.year, v.semester);
}

} // namespace tavernix::shell
