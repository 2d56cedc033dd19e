#pragma once
// The command table of the main window, the pages of its page area, the side menu, the
// themes, the help topics and the web addresses: everything the dispatcher decides that
// does not need a widget, so tests reach it without a window.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/WindowId.h"

namespace tavernix {

class Settings;

namespace shell {

// The pages of the main window's page area. The value is the page's place in the page
// stack, and the number the written window ids of the table pages carry ("Editor3").
enum class Page : int {
    Blank = 0, // shown while a modal option runs
    Companies = 1,
    Employees = 2,
    AllowancesAndAbsences = 3,
    Professions = 4,
    JobSituations = 5,
    Qualifications = 6,
    Unions = 7,
    LabourAgreements = 8,
    TaxTable = 9,
    Categories = 10,
    CostCentres = 11,
    SocialSecurityCentres = 12,
    Contracts = 13,
    Establishments = 14,
    PaymentMethods = 15,
    Regimes = 16,
    Insurers = 17,
    ItemGroups = 18,
    Users = 19,
    Processing = 20,
    AnnualIncome = 21,
    SignIn = 22,
};
constexpr int kPageCount = 23;
constexpr int PageNumber(Page page) {
    return static_cast<int>(page);
}
// Out of range gives the blank page.
constexpr Page PageAt(int number) {
    return number >= 0 && number < kPageCount ? static_cast<Page>(number) : Page::Blank;
}
// The reference-table pages, edited through the table editors (Users included).
constexpr bool IsTablePage(Page page) {
    return page >= Page::AllowancesAndAbsences && page <= Page::Users;
}

// The commands of the main window. The value is the written command number: it is shown in
// the title of the "Opção não disponível" box and names the help entries.
enum class Command : int {
    Companies = 101,
    Employees = 102,
    AllowancesAndAbsences = 103,
    Professions = 104,
    JobSituations = 105,
    Qualifications = 106,
    Unions = 107,
    LabourAgreements = 108,
    TaxTable = 109,
    Categories = 110,
    CostCentres = 111,
    SocialSecurityCentres = 112,
    Contracts = 113,
    Establishments = 114,
    PaymentMethods = 115,
    Regimes = 116,
    Insurers = 117,
    ItemGroups = 118,
    ProcessNormal = 120,
    AnnualIncome = 121,
    PayrollSheet = 301,
    AccountingMap = 302,
    SocialSecurityMap = 303,
    TaxSettlementMap = 304,
    BankTransfers = 305,
    UnionMap = 306,
    MonthlyChangesMap = 308,
    StaffTables = 309,
    MonthlyTotals = 310,
    InsuranceMap = 311,
    HolidayMap = 312,
    AllowancesAndAbsencesMap = 313,
    Payslips = 350,
    EmployeeSheets = 360,
    Surcharge2013 = 370,
    ProcessSpecial = 380,
    BatchProcessing = 385,
    Dmr = 390,
    SocialSecurityDeclaration = 391,
    Backups = 510,
    Maintenance = 520,
    Settings = 530,
    ToggleSideMenu = 541,
    ToggleTitleTabs = 542,
    ToggleToolbars = 543,
    ResetView = 549,
    ChangeUserFromMenu = 560,
    AccessKeys = 570,
    Instructions = 610,
    CheckForUpdate = 620,
    RemoteSupport = 630,
    InstructionsOnline = 635,
    InstructionsPdf = 636,
    ProgramWebPage = 641,
    TaxPortal = 642,
    SocialSecurityPortal = 643,
    SupportAndErrors = 651,
    AboutFromMenu = 660,
    // Side-menu groups: the item chosen in the group decides.
    SideGeneral = 1111,
    SideMostUsedTables = 1112,
    SideCopiesAndMaintenance = 1113,
    SideCommonTables = 1121,
    SideCompanyTables = 1122,
    SideSpecialTables = 1123,
    SideMainMaps = 1131,
    SideTotalsAndChanges = 1132,
    SideYearly = 1133,
    SideOtherMaps = 1134,
    SideUtilitiesCopies = 1141,
    SideAccessControl = 1142,
    // Status-bar items.
    About = 2191,
    SideMenuOnce = 2194,
    FullScreen = 2197,
    ChangeUser = 2198,
    ChangeWorkDate = 2199,
    Calculator = 9001,
    Exit = 9999,
};
constexpr int CommandNumber(Command command) {
    return static_cast<int>(command);
}

// The help entries: buttons and commands that open a help topic.
enum class HelpEntry : int {
    Instructions = 610,
    ProcessingPage = 420,
    AnnualIncomePage = 421,
    SignInPage = 422,
    StaffTablesWindow = 423,
};

// What a command does.
enum class CommandAction {
    Page,            // clear the side-menu choices and show `page`
    Window,          // open a modal window (`window`), wrapped in Enter/LeaveModalOption with `title`
    Redirect,        // run command `target`
    Help,            // open the help topic of `help`
    Web,             // open the web address of setting `webKey`
    ToggleSideMenu,  // Command::ToggleSideMenu
    ToggleTitleTabs, // Command::ToggleTitleTabs
    ToggleToolbars,  // Command::ToggleToolbars
    ResetView,       // Command::ResetView
    Update,          // Command::CheckForUpdate
    About,           // Command::About
    SideMenuOnce,    // Command::SideMenuOnce
    FullScreen,      // Command::FullScreen
    ChangeUser,      // Command::ChangeUser
    ChangeWorkDate,  // Command::ChangeWorkDate
    Calculator,      // Command::Calculator
    Exit,            // Command::Exit
    SideGroup,       // the side-menu groups: the item chosen in the group decides
};

struct CommandInfo {
    Command command = Command::Exit;
    const char* caption = "";
    CommandAction action = CommandAction::Page;
    Page page = Page::Blank;
    WindowId window = WindowId::None;         // the window a Window action opens
    const char* title = " ";                  // title of the modal option (a blank unless given)
    Command target = Command::Exit;           // Redirect
    HelpEntry help = HelpEntry::Instructions; // Help
    const char* webKey = "";                  // Web
    std::optional<Page> thenPage;             // page shown after the window closes
};

// Null for a number the table does not know ("Opção não disponível").
const CommandInfo* FindCommand(Command command);
const std::vector<CommandInfo>& AllCommands();

// The text and title of the box for an unknown command.
std::string UnavailableText();
std::string UnavailableTitle(Command command);

// Side menu: four sections, each with groups of items; an item runs a command.
struct SideItem {
    const char* caption;
    Command command;             // the command it runs (pages through their page command)
    const char* title = nullptr; // a modal title other than the command's own
};
struct SideGroup {
    Command command; // the command the group carries
    const char* caption;
    std::vector<SideItem> items;
};
struct SideSection {
    const char* caption;
    std::vector<SideGroup> groups;
};
const std::vector<SideSection>& SideMenu();
const SideGroup* FindSideGroup(Command group);

// The buttons above a page's list. A button does what its action says, whatever its caption:
// the captions are the system's texts and may change without changing what a button does.
enum class PageAction {
    SelectCompany,
    EditCompany,
    NewCompany,
    DeleteCompany,
    EditEmployee,
    NewEmployee,
    DeleteEmployee,
    EmployeeSheets,
    AutomaticProcessing,
    ManualProcessing,
    Runs,
    EmployeeRecord,
    ProcessingHelp,
    ViewAnnualIncome,
    ClearAnnualIncome,
    RecalculateAnnualIncome,
    IndividualDeclaration,
    CollectiveDeclaration,
    AnnualIncomeHelp,
    InsertRow,
    EditRow,
    DeleteRow,
    PrintList,
};
struct PageButton {
    PageAction action;
    const char* caption;
};
// The buttons of a list page, left to right; none for the blank and sign-in pages.
const std::vector<PageButton>& PageButtons(Page page);
// What Enter or a double click on a row of the page does (none: the page's editor, if any).
std::optional<PageAction> RowAction(Page page);

// What each page of the page area shows.
struct PageInfo {
    Page page = Page::Blank;
    const char* title = "";
    const char* table = "";
    const char* codeField = "";
    const char* descField = "";
    const char* lockField = "";
    const char* printHeading = ""; // empty: the title
    int marginLeft = 6;
    int marginRight = 6;
    const char* footer = ""; // count footer, "%1" is the count
};
const PageInfo& PageInfoOf(Page page);
// Title of the tax-table page, which follows the income-tax table in use.
std::string IncomeTaxPageTitle(bool irs2023T2, int irsZone);
std::string IncomeTaxPageTable(bool irs2023T2, int irsZone);
// Footer text for a count ("###0 'Firmas'" style masks).
std::string FooterText(Page page, long long count);

// Themes of "&Temas do ecrã".
struct ThemeInfo {
    int number;
    const char* caption;
    bool hidden;
};
const std::vector<ThemeInfo>& Themes();
int NormalizeTheme(int number); // above 99 becomes 13
constexpr int kNoTheme = 99;
constexpr int kDefaultTheme = 13;

// Minimum size of the main window for the view options.
std::pair<int, int> MinimumWindowSize(bool showSideMenu, bool showToolbars);

// Help topics by the button or entry.
std::string HelpTopicFor(HelpEntry entry);
const std::vector<std::string>& HelpTopics();

// Web addresses opened by the web commands (InstructionsOnline .. SupportAndErrors) and by the update and
// remote-support utilities: settings of the section below, written with their defaults when missing.
inline constexpr const char* SecEnderecos = "Endereços";
struct WebAddress {
    const char* key; // padded label
    const char* defaultUrl;
};
const std::vector<WebAddress>& WebAddresses();
std::string WebAddressFor(Settings& settings, const std::string& key);

} // namespace shell
} // namespace tavernix
