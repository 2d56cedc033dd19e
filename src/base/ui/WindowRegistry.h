#pragma once
// How a subsystem's windows become reachable from the main window's commands without the
// subsystem knowing the main window: each subsystem registers an opener per window name,
// and the main window calls it with itself as the parent.

#include <functional>
#include <string>

class QWidget;

namespace tavernix::ui {

// A window other parts of the program open from the main window: the request names it and
// carries the page and the key of the row selected there.
struct WindowRequest {
    std::string id;
    int page = 0;
    std::string key;
    bool insertMode = false;
};
using WindowOpener = std::function<void(QWidget& parent, const WindowRequest&)>;

class WindowRegistry {
public:
    virtual ~WindowRegistry() = default;
    virtual void registerWindow(const std::string& id, WindowOpener opener) = 0;
    virtual bool hasWindow(const std::string& id) const = 0;
    // Opens a registered window from another window (a payslip from manual processing); an
    // id nobody registered shows the "Opção não disponível" box.
    virtual void openRequest(QWidget& parent, const WindowRequest& request) = 0;
    // Called by a window that changed what the main window shows (the processing date, the
    // company's caption, the list of the page shown).
    virtual void refreshAfterChange() = 0;
};

} // namespace tavernix::ui
