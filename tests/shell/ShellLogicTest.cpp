#include <gtest/gtest.h>

#include "FakeShellData.h"
#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "payroll/tax/IrsTables.h"
#include "shell/Commands.h"
#include "shell/ProgramConfig.h"
#include "shell/SignIn.h"
#include "store/Database.h"
#include "store/PaySettings.h"
#include "store/schema/Schema.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::shell;

TEST(CommandTable, EveryMenuCommandIsKnownAndSideItemsResolve) {
    for (int n : {101,  102,  103,  104,  105,  106,  107,  108,  109,  110,  111,  112,  113,  114,  115,  116,
                  117,  118,  120,  121,  301,  302,  303,  304,  305,  306,  308,  309,  310,  311,  312,  313,
                  350,  360,  370,  380,  385,  390,  510,  520,  530,  541,  542,  543,  549,  560,  570,  610,
                  620,  630,  635,  636,  641,  642,  643,  651,  660,  1111, 1112, 1113, 1121, 1122, 1123, 1131,
                  1132, 1133, 1134, 1141, 1142, 2191, 2194, 2197, 2198, 2199, 9001, 9999})
        EXPECT_NE(FindCommand(static_cast<Command>(n)), nullptr) << n;
    for (int n : {0, 100, 119, 307, 544, 9998})
        EXPECT_EQ(FindCommand(static_cast<Command>(n)), nullptr) << n;
    EXPECT_EQ(UnavailableTitle(static_cast<Command>(307)), "Opcao: 307");

    // Every side-menu item runs a command of the table, and the groups carry their numbers.
    for (const auto& section : SideMenu())
        for (const auto& group : section.groups) {
            EXPECT_EQ(FindCommand(group.command)->action, CommandAction::SideGroup);
            for (const auto& item : group.items)
                EXPECT_NE(FindCommand(item.command), nullptr) << item.caption;
        }
    const struct {
        Command command;
        Page page;
    } pages[] = {{Command::Companies, Page::Companies},      {Command::TaxTable, Page::TaxTable},
                 {Command::Insurers, Page::Insurers},        {Command::ItemGroups, Page::ItemGroups},
                 {Command::ProcessNormal, Page::Processing}, {Command::AnnualIncome, Page::AnnualIncome},
                 {Command::AccessKeys, Page::Users}};
    for (auto p : pages)
        EXPECT_EQ(FindCommand(p.command)->page, p.page) << CommandNumber(p.command);
    EXPECT_STREQ(FindCommand(Command::Settings)->title, "Configuração");
    EXPECT_STREQ(FindCommand(Command::Backups)->title, "Seguranças");
    EXPECT_EQ(FindCommand(Command::ProcessSpecial)->thenPage, Page::Processing);
    EXPECT_EQ(FindCommand(Command::ChangeUserFromMenu)->target, Command::ChangeUser);
}

TEST(CommandTable, PagesThemesSizesAndHelp) {
    EXPECT_STREQ(PageInfoOf(Page::LabourAgreements).printHeading, "Tabela de Inst. Regulamentação do Trabalho");
    EXPECT_EQ(PageInfoOf(Page::Users).marginLeft, 7);
    EXPECT_EQ(FooterText(Page::Companies, 3), "3 Firmas");
    EXPECT_EQ(FooterText(Page::Processing, 12), "12  Funcionários Activos ");
    // Each page's entry describes that page.
    for (int n = 0; n < kPageCount; ++n)
        EXPECT_EQ(PageInfoOf(PageAt(n)).page, PageAt(n)) << n;
    EXPECT_EQ(IncomeTaxPageTitle(false, 1), "Tabela de IRS");
    EXPECT_EQ(IncomeTaxPageTitle(true, 1), "Tabela de IRS dos Açores (2º trimestre de 2023)");
    EXPECT_EQ(IncomeTaxPageTable(true, 0), "IRS_2023-V2");

    EXPECT_EQ(NormalizeTheme(150), 13);
    EXPECT_EQ(NormalizeTheme(99), 99);
    EXPECT_EQ(NormalizeTheme(5), 5);
    EXPECT_EQ(MinimumWindowSize(true, true), std::make_pair(990, 700));
    EXPECT_EQ(MinimumWindowSize(false, false), std::make_pair(796, 655));

    EXPECT_EQ(HelpTopicFor(HelpEntry::ProcessingPage), "Processamento_Normal");
    EXPECT_EQ(HelpTopicFor(HelpEntry::StaffTablesWindow), "Quadros_de_Pessoal");
    EXPECT_EQ(HelpTopicFor(HelpEntry::Instructions), "Apresentacao");
}

TEST(CommandTable, WebAddressesAreSettingsWithDefaults) {
    test::TempDir dir;
    Settings s(dir.path() / "t.ini");
    EXPECT_EQ(WebAddressFor(s, "Portal das Finanças"), "https://www.portaldasfinancas.gov.pt/");
    EXPECT_TRUE(s.keyExists(SecEnderecos, Settings::PadKey("Portal das Finanças")));
    s.writeString(SecEnderecos, Settings::PadKey("Segurança Social"), "https://exemplo.pt/");
    EXPECT_EQ(WebAddressFor(s, "Segurança Social"), "https://exemplo.pt/");
    for (const auto& c : AllCommands())
        if (c.action == CommandAction::Web) {
            EXPECT_FALSE(WebAddressFor(s, c.webKey).empty()) << CommandNumber(c.command);
        }
}

TEST(ProgramConfig, MinimumWageTableAndCents) {
    const struct {
        int year, zone;
        std::optional<double> wage;
    } cases[] = {{2017, 1, 584.85}, {2012, 0, 485.00},       {2013, 1, 509.25},      {2010, 0, 475.00},
                 {2023, 1, 798.00}, {2009, 0, std::nullopt}, {2024, 0, std::nullopt}};
    for (auto c : cases)
        EXPECT_EQ(payroll::ProposedMinimumWage(c.year, c.zone), c.wage) << c.year;
    EXPECT_EQ(MinimumWageCents(584.85), 58485);
    EXPECT_EQ(MinimumWageCents(760.0), 76000);
    EXPECT_EQ(MinimumWageCents(1234.56), 123456);
    EXPECT_EQ(Irs2023T2For(2023, 2), 1);
    EXPECT_EQ(Irs2023T2For(2023, 1), 0);
    EXPECT_EQ(Irs2023T2For(2025, 1), 1);
    EXPECT_EQ(Irs2023T2For(2022, 2), 0);
}

TEST(ProgramConfig, OpeningRemovesObsoleteKeysAndSavingWritesWhatIsShown) {
    test::TempDir dir;
    Settings s(dir.path() / "t.ini");
    s.writeString(keys::SecConfig, keys::ObsoletoTabelaActual, "2015");
    s.writeString(keys::SecConfig, keys::ObsoletoVersaoTabela, "1");
    s.writeInt(keys::SecConfig, keys::TabelaIrsZona, 1);
    s.writeInt(keys::SecConfig, keys::TabelaIrsAno, 2017);
    EXPECT_TRUE(RemoveObsoleteTaxKeys(s));
    EXPECT_FALSE(s.keyExists(keys::SecConfig, keys::ObsoletoTabelaActual));
    EXPECT_FALSE(RemoveObsoleteTaxKeys(s));

    MainSettings main = MainSettings::Load(s);
    ConfigValues v = LoadConfigValues(main);
    EXPECT_EQ(v.zone, 1);
    EXPECT_EQ(v.year, 2017);
    EXPECT_DOUBLE_EQ(v.minimumWage, 584.85);
    v.irsRounding = 2;
    // Kept with the data, which a lost settings file cannot change; the file has the copy.
    store::Database common(dir.path() / "DbFirmas.abs", store::Database::Mode::CreateIfMissing);
    store::schema::CreateCommonSchema(common);
    store::StoreDefaultPaySettings(common);
    SaveConfigValues(s, &common, main, v);
    std::filesystem::remove(dir.path() / "t.ini");
    Settings again(dir.path() / "t.ini");
    const MainSettings held = store::LoadPaySettings(common, again);
    EXPECT_EQ(PaySettingValue(held, keys::SalarioMinimo), 58485);
    EXPECT_EQ(held.IrsRounding, 2);
    EXPECT_EQ(again.readInt(keys::SecConfig, keys::ArredondamentoIRS, 0), 2);
    EXPECT_EQ(main.Irs2023T2, 0);
    EXPECT_EQ(main.IrsZone, 1);
}

TEST(SignIn, EmptyNameWrongKeyUnknownUserAndStatusTexts) {
    test::TempDir dir;
    ProgramIdentity id(dir.path());
    test::FakeShellData data;
    ScriptedDialogService dialogs;

    auto r = AttemptSignIn(data, id, "", "", Date(2024, 3, 15));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(id.SignedUserName, "NORMAL");
    EXPECT_EQ(id.SignedUserRecNo, 1);
    EXPECT_EQ(id.WorkDate, Date(2024, 3, 15));
    EXPECT_EQ(UserStatusText(id), "U:1 P:1");
    EXPECT_EQ(UserStatusHint(id), "Utilizador = NORMAL\rPosto # 1 = " + id.ComputerName);

    r = AttemptSignIn(data, id, "supervisor", "errada", Date(2024, 4, 1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.focus, SignInFocus::Key);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "A Chave de Acesso está errada.");
    EXPECT_EQ(dialogs.shown[0].title, " Inicio de Sessão");
    EXPECT_EQ(id.WorkDate, Date(2024, 3, 15)) << "a failed sign-in changes nothing";

    r = AttemptSignIn(data, id, "ninguem", "", Date());
    EXPECT_EQ(r.focus, SignInFocus::UserName);
    EXPECT_TRUE(dialogs.shown.back().text.starts_with("Esse Utilizador não existe.\r\n\r\n"));
    EXPECT_NE(dialogs.shown.back().text.find("deixe o nome vazio"), std::string::npos);

    // A key typed in lower case matches the upper-case key.
    ASSERT_TRUE(AttemptSignIn(data, id, "supervisor", "mestre", Date(2024, 4, 1)).ok);
    EXPECT_EQ(UserStatusText(id), "U:2 P:1 *");
}

TEST(SignIn, UserEditorAndDeletionRules) {
    test::FakeShellData data;
    ScriptedDialogService dialogs;
    EXPECT_FALSE(InsertUserChecked(data, "  ", "X", false));
    EXPECT_EQ(dialogs.beeps.size(), 1u);
    dialogs.answer(Ok);
    EXPECT_FALSE(InsertUserChecked(data, "normal", "X", false));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Já existe um utilizador com o nome NORMAL");
    EXPECT_EQ(dialogs.shown[0].title, " Erro de introdução");
    EXPECT_TRUE(InsertUserChecked(data, "maria", "abc", false));
    EXPECT_EQ(data.users_.back().key, "ABC");

    auto users = data.users();
    const auto normal = *std::find_if(users.begin(), users.end(), [](auto& u) { return u.name == "NORMAL"; });
    dialogs.answer(Ok);
    EXPECT_FALSE(DeleteUserConfirmed(data, normal));
    EXPECT_EQ(dialogs.shown.back().text, ProtectedUserText());
    EXPECT_EQ(dialogs.shown.back().title, " Registo protegido");

    const auto maria = *std::find_if(users.begin(), users.end(), [](auto& u) { return u.name == "MARIA"; });
    dialogs.answer(No);
    EXPECT_FALSE(DeleteUserConfirmed(data, maria));
    dialogs.answer(Yes);
    EXPECT_TRUE(DeleteUserConfirmed(data, maria));
    EXPECT_FALSE(data.userNameExists("maria", ""));
    EXPECT_EQ(dialogs.unexpected, 0);
}
