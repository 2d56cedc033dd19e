// A Madeira installation whose settings file is lost, cut short or garbled: the withholding
// must come out the same, or the run be refused; never computed with the mainland's tables
// or another rounding while saying nothing.

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>
#include <map>
#include <random>
#include <tuple>

#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "payroll/tax/Withholding.h"
#include "store/Database.h"
#include "store/PaySettings.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::ReadFile;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// The common database a new installation gets, with the Madeira tables and the IRS to the
// cent, as the settings window leaves it.
struct MadeiraInstallation {
    TempDir dir;
    fs::path ini = dir.path() / "Tavernix.ini";
    std::unique_ptr<store::Database> common;

    MadeiraInstallation() {
        fs::copy_file(fs::path(TAVERNIX_BINARY_DIR) / "System" / "Data" / "Std_DbFirmas.abs",
                      dir.path() / "DbFirmas.abs");
        common = std::make_unique<store::Database>(dir.path() / "DbFirmas.abs");
        Settings s(ini);
        MainSettings m = MainSettings::Load(s);
        m.IrsZone = 2;
        m.IrsRounding = 2;
        store::SavePaySettings(*common, s, m);
    }

    int held(const char* key) {
        store::engine::Statement q(common->sql(), "SELECT VALOR FROM CONFIGURACAO WHERE CHAVE = ?");
        q.bind(1, key);
        return q.executeStep() ? q.getColumn(0).getInt() : -1;
    }
};

// The December 2026 withholding of a single earner of 6,000.00 €, as a run computes it
// from the settings it is given (one table load per distinct choice: the trials are many).
class Amounts {
public:
    explicit Amounts(store::Database& common) : common_(common) {}
    double of(const MainSettings& m) {
        const auto key = std::make_tuple(m.IrsZone, m.IrsRounding, m.IrsTableYear, m.Irs2023T2);
        auto it = loaded_.find(key);
        if (it == loaded_.end()) it = loaded_.emplace(key, Withholding::Load(common_, m)).first;
        const Withholding& w = it->second;
        IrsEmployee e;
        e.TITU = 1;
        return w.AmountFor(e, 6000.0, w.ZoneOf(e), Date(2026, 12, 31)).amount;
    }

private:
    store::Database& common_;
    std::map<std::tuple<int, int, int, int>, Withholding> loaded_;
};

} // namespace

TEST(PaySettings, ALostCutOrGarbledSettingsFileNeverChangesTheWithholding) {
    MadeiraInstallation inst;
    Amounts amounts(*inst.common);
    const std::string good = ReadFile(inst.ini);
    double reference = 0;
    {
        Settings s(inst.ini);
        reference = amounts.of(store::LoadPaySettings(*inst.common, s));
    }
    // The trial must be able to tell: the mainland's tables and truncation give another amount.
    MainSettings mainland;
    ASSERT_NE(amounts.of(mainland), reference);

    std::vector<std::pair<std::string, std::optional<std::string>>> trials = {{"apagado", std::nullopt},
                                                                              {"vazio", std::string()}};
    for (std::size_t cut = 1; cut < good.size(); cut += 3)
        trials.push_back({"cortado em " + std::to_string(cut), good.substr(0, cut)});
    std::mt19937 random(20261217);
    for (int i = 0; i < 300; ++i) {
        std::string bytes = good;
        const int changes = 1 + i % 8;
        for (int c = 0; c < changes; ++c)
            bytes[random() % bytes.size()] = char(random() % 256);
        trials.push_back({"alterado " + std::to_string(i), bytes});
    }
    // Values changed to other valid ones (a hand edit, a copy from another installation).
    for (const auto& [key, to] : {std::pair{keys::TabelaIrsZona, "0"}, std::pair{keys::ArredondamentoIRS, "0"},
                                  std::pair{keys::TabelaIrsAno, "2023"}}) {
        std::string bytes = good;
        const std::size_t at = bytes.find(std::string(key) + "=") + std::string(key).size() + 1;
        bytes.replace(at, bytes.find('\r', at) - at, to);
        trials.push_back({std::string("mudado ") + key, bytes});
    }
    ASSERT_GE(trials.size(), 300u);

    int same = 0, refused = 0;
    for (const auto& [name, bytes] : trials) {
        SCOPED_TRACE(name);
        fs::remove(inst.ini);
        if (bytes) WriteFile(inst.ini, *bytes);
        Settings s(inst.ini);
        Notices told;
        try {
            const MainSettings m = store::LoadPaySettings(*inst.common, s, &told);
            EXPECT_EQ(amounts.of(m), reference);
            ++same;
        } catch (const UserError& e) {
            ADD_FAILURE() << "the data holds every value, nothing to refuse: " << e.what();
            ++refused;
        }
        // The file gets the data's values back; the data is never overwritten by defaults.
        Settings again(inst.ini);
        EXPECT_EQ(again.readInt(keys::SecConfig, keys::TabelaIrsZona, -1), 2);
        EXPECT_EQ(again.readInt(keys::SecConfig, keys::ArredondamentoIRS, -1), 2);
        EXPECT_EQ(inst.held(keys::TabelaIrsZona), 2);
        EXPECT_EQ(inst.held(keys::ArredondamentoIRS), 2);
    }
    EXPECT_EQ(same + refused, int(trials.size()));

    // A deleted file is told once, naming what it lost, and is silent once mended.
    fs::remove(inst.ini);
    Settings lost(inst.ini);
    Notices told;
    store::LoadPaySettings(*inst.common, lost, &told);
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().text.find("Tabela de IRS: ZONA"), std::string::npos) << told.front().text;
    told.clear();
    Settings mended(inst.ini);
    store::LoadPaySettings(*inst.common, mended, &told);
    EXPECT_TRUE(told.empty());
}

// An installation of an earlier build keeps its values in the settings file only: they are
// taken into the data once, when the file can be trusted, and a run is refused otherwise.
TEST(PaySettings, AnEarlierInstallationsValuesAreTakenOnceOrTheRunRefused) {
    MadeiraInstallation inst;
    const std::string good = ReadFile(inst.ini);
    auto asEarlierBuild = [&] { inst.common->exec("DELETE FROM CONFIGURACAO"); };

    // A readable file: its values move into the data, and the file no longer matters.
    asEarlierBuild();
    {
        Settings s(inst.ini);
        const MainSettings m = store::LoadPaySettings(*inst.common, s);
        EXPECT_EQ(m.IrsZone, 2);
        EXPECT_EQ(m.IrsRounding, 2);
    }
    EXPECT_EQ(inst.held(keys::TabelaIrsZona), 2);
    fs::remove(inst.ini);
    {
        Settings s(inst.ini);
        EXPECT_EQ(store::LoadPaySettings(*inst.common, s).IrsZone, 2);
    }

    auto replace = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    const std::string zoneLine = std::string(keys::TabelaIrsZona) + "=2";
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        const char* named; // what the refusal must name
    } cases[] = {
        {"no file", std::nullopt, "não existe"},
        {"zone lost", replace(zoneLine + "\r\n", ""), "Tabela de IRS: ZONA"},
        {"zone garbled", replace(zoneLine, zoneLine + "x"), "\"2x\""},
        {"zone cut", replace(zoneLine, std::string(keys::TabelaIrsZona) + "="), "Tabela de IRS: ZONA"},
        {"zone out of range", replace(zoneLine, std::string(keys::TabelaIrsZona) + "=7"), "\"7\""},
        {"wage garbled", replace(std::string(keys::SalarioMinimo) + "=76000", std::string(keys::SalarioMinimo) + "=7"),
         "Salario minimo Nacional"},
        {"year shortened", replace(std::string(keys::TabelaIrsAno) + "=0", std::string(keys::TabelaIrsAno) + "=20"),
         "\"20\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asEarlierBuild();
        fs::remove(inst.ini);
        if (c.bytes) WriteFile(inst.ini, *c.bytes);
        Settings s(inst.ini);
        try {
            store::LoadPaySettings(*inst.common, s);
            ADD_FAILURE() << "computed with values the file could not vouch for";
        } catch (const UserError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_NE(text.find("Nada foi calculado"), std::string::npos) << text;
        }
        // Nothing stored, and the file is not "mended" with defaults either.
        EXPECT_EQ(inst.held(keys::TabelaIrsZona), -1);
        if (c.bytes)
            EXPECT_EQ(ReadFile(inst.ini), *c.bytes);
        else
            EXPECT_FALSE(fs::exists(inst.ini));
    }

    // A damaged value in the data itself is refused too; saving the settings mends it.
    asEarlierBuild();
    WriteFile(inst.ini, good);
    {
        Settings s(inst.ini);
        store::LoadPaySettings(*inst.common, s);
    }
    inst.common->exec("UPDATE CONFIGURACAO SET VALOR = 9 WHERE CHAVE = '" + std::string(keys::TabelaIrsZona) + "'");
    Settings s(inst.ini);
    EXPECT_THROW(store::LoadPaySettings(*inst.common, s), UserError);
    MainSettings m;
    m.IrsZone = 2;
    store::SavePaySettings(*inst.common, s, m, {keys::TabelaIrsZona});
    EXPECT_EQ(store::LoadPaySettings(*inst.common, s).IrsZone, 2);
    EXPECT_EQ(store::StoredIrsZone(*inst.common), 2);
}

namespace {

// The demonstration company moved to Madeira, driven by the command line.
struct MadeiraDemo {
    TempDir home;
    MadeiraDemo() {
        EXPECT_EQ(cli({"demo"}).exitCode, 0);
        EXPECT_EQ(cli({"tax-table", "--year", "0", "--zone", "2"}).exitCode, 0);
    }
    test::CommandResult cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", home.path().string()});
        return test::RunCli(args);
    }
};

} // namespace

// The same through the command line, on the demonstration company moved to Madeira.
TEST(PaySettings, CommandLineRunsOnADamagedSettingsFileGiveTheSameLines) {
    MadeiraDemo demo;
    const TempDir& home = demo.home;
    auto cli = [&](const std::vector<std::string>& args) { return demo.cli(args); };
    const auto shown = cli({"settings", "--irs-rounding", "2"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("Zona da tabela de IRS: Madeira\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Arredondamento do IRS: ao cêntimo\n"), std::string::npos) << shown.out;

    const fs::path ini = home.path() / "Tavernix.ini";
    auto runAndShow = [&] {
        const auto run = cli({"process", "normal", "--company", "001", "--date", "2026-11-30"});
        if (run.exitCode != 0) return "recusado: " + run.err;
        const auto lines = cli({"lines", "--company", "001", "--employee", "1", "--date", "2026-11-30"});
        EXPECT_EQ(lines.exitCode, 0) << lines.err;
        return lines.out;
    };
    const std::string reference = runAndShow();
    ASSERT_NE(reference.find("Madeira"), std::string::npos) << reference;
    const std::string good = ReadFile(ini);
    std::string garbled = good;
    for (std::size_t i = 7; i < garbled.size(); i += 11)
        garbled[i] = char(0x80 + i % 100);
    const std::vector<std::pair<const char*, std::optional<std::string>>> damage = {
        {"apagado", std::nullopt},
        {"cortado a meio", good.substr(0, good.size() / 2)},
        {"cortado no início", good.substr(0, 10)},
        {"alterado", garbled}};
    for (const auto& [name, bytes] : damage) {
        SCOPED_TRACE(name);
        fs::remove(ini);
        if (bytes) WriteFile(ini, *bytes);
        EXPECT_EQ(runAndShow(), reference);
    }
}

// An installation of an earlier build, opened by a command of this one: the upgrade gives
// its common database the table, and the first run takes the settings file's values into
// it; without a trustworthy file the run is refused and nothing is processed.
TEST(PaySettings, TheFirstRunAfterAnUpgradeTakesTheSettingsFilesValuesOnce) {
    MadeiraDemo demo;
    const TempDir& home = demo.home;
    auto cli = [&](const std::vector<std::string>& args) { return demo.cli(args); };
    ASSERT_EQ(cli({"settings", "--irs-rounding", "2"}).exitCode, 0);
    const fs::path ini = home.path() / "Tavernix.ini";
    const std::string madeira = ReadFile(ini);
    auto asEarlierBuild = [&] {
        store::Database common(home.path() / "UserZurel" / "DbFirmas.abs");
        common.exec("DROP TABLE CONFIGURACAO; UPDATE CONTROL SET Build = 20261217");
    };
    auto run = [&] { return cli({"process", "normal", "--company", "001", "--date", "2026-11-30"}); };
    auto irsLine = [&] {
        const auto r = cli({"lines", "--company", "001", "--employee", "1", "--date", "2026-11-30"});
        const auto at = r.out.find("Tabela de IRS: ");
        return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
    };
    ASSERT_EQ(run().exitCode, 0);
    const std::string reference = irsLine();
    ASSERT_NE(reference.find("Madeira"), std::string::npos) << reference;

    // Without its settings file the upgraded installation cannot know its zone: refused.
    asEarlierBuild();
    fs::remove(ini);
    ASSERT_EQ(cli({"runs", "delete", "--company", "001", "--from", "2026-11-30", "--to", "2026-11-30"}).exitCode, 0);
    auto r = run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Nada foi calculado"), std::string::npos) << r.err;
    EXPECT_EQ(irsLine(), "");

    // With it, the values move into the data, and the file no longer matters.
    WriteFile(ini, madeira);
    r = run();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(irsLine(), reference);
    fs::remove(ini);
    ASSERT_EQ(run().exitCode, 0);
    EXPECT_EQ(irsLine(), reference);
}
