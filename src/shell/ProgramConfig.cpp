#include "shell/ProgramConfig.h"

#include <cmath>

#include "shell/Settings.h"
#include "shell/SettingsKeys.h"

namespace tavernix::shell {

std::optional<double> ProposedMinimumWage(int year, int zone) {
    struct Row {
        int from, to;
        double mainland, azores;
    };
    static constexpr Row table[] = {
        {2010, 2010, 475.00, 498.75}, {2011, 2013, 485.00, 509.25}, {2014, 2015, 505.00, 530.25},
        {2016, 2016, 530.00, 556.50}, {2017, 2017, 557.00, 584.85}, {2018, 2018, 580.00, 609.00},
        {2019, 2019, 600.00, 630.00}, {2020, 2020, 635.00, 666.75}, {2021, 2021, 665.00, 698.25},
        {2022, 2022, 705.00, 740.25}, {2023, 2023, 760.00, 798.00},
    };
    for (const Row& r : table)
        if (year >= r.from && year <= r.to) return zone == 1 ? r.azores : r.mainland;
    return std::nullopt;
}

int MinimumWageCents(double wage) {
    // In ten-thousandths first: 584.85 * 100 is 58484.999... as a double.
    const long long tenThousandths = std::llround(wage * 10000.0);
    return static_cast<int>(tenThousandths / 100);
}

int Irs2023T2For(int year, int semester) { return (year == 2023 && semester == 2) || year >= 2024 ? 1 : 0; }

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
    v.year = s.keyExists(keys::SecConfig, keys::TabelaIrsAno) ? s.readInt(keys::SecConfig, keys::TabelaIrsAno, 2023)
                                                             : 2023;
    v.semester = 2;
    if (auto w = ProposedMinimumWage(v.year, v.zone)) v.minimumWage = *w;
    return v;
}

void SaveConfigValues(Settings& s, MainSettings& main, const ConfigValues& v) {
    main.MinimumWage = v.minimumWage;
    main.IrsRounding = v.irsRounding;
    main.SurtaxRounding = v.surtaxRounding;
    main.SubsidyCalcMode = v.subsidyCalcMode;
    main.IrsZone = v.zone;
    main.Irs2023T2 = Irs2023T2For(v.year, v.semester);
    s.writeInt(keys::SecConfig, keys::ArredondamentoIRS, v.irsRounding);
    s.writeInt(keys::SecConfig, keys::ArredondamentoSobretaxa, v.surtaxRounding);
    s.writeInt(keys::SecConfig, keys::CalculoFeriasNatal, v.subsidyCalcMode);
    s.writeInt(keys::SecConfig, keys::SalarioMinimo, MinimumWageCents(v.minimumWage));
}

} // namespace tavernix::shell
