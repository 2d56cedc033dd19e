#include "base/MainSettings.h"

#include "base/Helpers.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"

namespace tavernix {

MainSettings MainSettings::Load(Settings& s) {
    using namespace keys;
    if (!s.keyExists(SecInterface, UltimaFirma)) s.writeString(SecInterface, UltimaFirma, "999");
    if (!s.keyExists(SecConfig, ArredondamentoIRS)) s.writeInt(SecConfig, ArredondamentoIRS, 0);
    if (!s.keyExists(SecConfig, DesactivarSobretaxa)) s.writeInt(SecConfig, DesactivarSobretaxa, 1);
    if (!s.keyExists(SecConfig, keys::Irs2023T2)) s.writeInt(SecConfig, keys::Irs2023T2, 0);
    if (!s.keyExists(SecConfig, TabelaIrsZona)) s.writeInt(SecConfig, TabelaIrsZona, 0);

    MainSettings m;
    m.CurrentCompanyCode = s.readString(SecInterface, UltimaFirma, "999");
    m.IrsRounding = s.readInt(SecConfig, ArredondamentoIRS, 0);
    m.SurtaxRounding = s.readInt(SecConfig, ArredondamentoSobretaxa, 1);
    m.SubsidyCalcMode = s.readInt(SecConfig, CalculoFeriasNatal, 0);
    m.MinimumWage = RoundToDecimals(2, s.readInt(SecConfig, SalarioMinimo, 76000) / 100.0);
    m.SurtaxDisabled = s.readInt(SecConfig, DesactivarSobretaxa, 1);
    m.Irs2023T2 = s.readInt(SecConfig, keys::Irs2023T2, 0);
    m.IrsZone = s.readInt(SecConfig, TabelaIrsZona, 0);
    // No year stored: a new installation withholds by the processing date.
    m.IrsTableYear = s.readInt(SecConfig, TabelaIrsAno, 0);
    return m;
}

} // namespace tavernix
