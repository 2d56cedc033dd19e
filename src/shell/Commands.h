#pragma once
// The command table of the main window, the pages of its page area, the side menu, the
// themes, the help topics and the web addresses: everything the dispatcher decides that
// does not need a widget, so tests reach it without a window.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavernix {

class Settings;

namespace shell {

// What a command number does.
enum class CommandAction {
    Page,            // clear the side-menu choices and show `page`
    Window,          // open a modal window (`window`), wrapped in Enter/LeaveModalOption with `title`
    Redirect,        // run command `target`
    Help,            // open the help topic of `target`
    Web,             // open the web address of setting `webKey`
    ToggleSideMenu,  // 541
    ToggleTitleTabs, // 542
    ToggleToolbars,  // 543
    ResetView,       // 549
    Update,          // 620
    About,           // 2191
    SideMenuOnce,    // 2194
    FullScreen,      // 2197
    ChangeUser,      // 2198
    ChangeWorkDate,  // 2199
    Calculator,      // 9001
    Exit,            // 9999
    SideGroup,       // 1111..1142: the item chosen in the group decides
};

struct CommandInfo {
    int number = 0;
    const char* caption = "";
    CommandAction action = CommandAction::Page;
    int page = -1;
    const char* window = ""; // identifier of the window opened by a Window action
    const char* title = " "; // title of the modal option (a blank unless given)
    int target = 0;          // Redirect / Help
    const char* webKey = ""; // Web
    int thenPage = -1;       // page shown after the window closes (380 goes to the processing page)
};

// Null for a number the table does not know ("Opção não disponível").
const CommandInfo* FindCommand(int number);
const std::vector<CommandInfo>& AllCommands();

// The text and title of the box for an unknown command.
std::string UnavailableText();
std::string UnavailableTitle(int number);

// Side menu: four sections, each with groups of items; an item runs a command.
struct SideItem {
    const char* caption;
    int command;                 // the command it runs (pages through their page command)
    const char* title = nullptr; // a modal title other than the command's own
};
struct SideGroup {
    int number; // the command number the group carries
    const char* caption;
    std::vector<SideItem> items;
};
struct SideSection {
    const char* caption;
    std::vector<SideGroup> groups;
};
const std::vector<SideSection>& SideMenu();
const SideGroup* FindSideGroup(int number);

// Pages of the page area.
struct PageInfo {
    int page = 0;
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
constexpr int kPageCount = 23;
const PageInfo& Page(int page);
// Title of page 9, which follows the income-tax table in use.
std::string IncomeTaxPageTitle(bool irs2023T2, int irsZone);
std::string IncomeTaxPageTable(bool irs2023T2, int irsZone);
// Footer text for a count ("###0 'Firmas'" style masks).
std::string FooterText(int page, long long count);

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

// Help topics by the number of the button or entry.
std::string HelpTopicFor(int number);
const std::vector<std::string>& HelpTopics();

// Web addresses opened by commands 635..651 and by the update and remote-support
// utilities: settings of the section below, written with their defaults when missing.
inline constexpr const char* SecEnderecos = "Endereços";
struct WebAddress {
    const char* key; // padded label
    const char* defaultUrl;
};
const std::vector<WebAddress>& WebAddresses();
std::string WebAddressFor(Settings& settings, const std::string& key);

} // namespace shell
} // namespace tavernix
