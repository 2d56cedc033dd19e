#pragma once
// How a subsystem's windows become reachable from the main window's commands without the
// subsystem knowing the main window: each subsystem registers an opener per window id,
// and the main window calls it with itself as the parent.

#include <functional>
#include <string>

#include "base/WindowId.h"

class QWidget;

namespace tavernix::ui {

// A window other parts of the program open from the main window: the request names it and
// carries the page and the key of the row selected there.
struct WindowRequest {
    WindowId id = WindowId::None;
    int page = 0;
    std::string key;
    bool insertMode = false;
};
using WindowOpener = std::function<void(QWidget& parent, const WindowRequest&)>;

class WindowRegistry {
public:
    virtual ~WindowRegistry() = default;
    virtual void registerWindow(WindowId id, WindowOpener opener) = 0;
    // A window of one page only (IsPageWindow: a table page's editor or deletion).
    virtual void registerPageWindow(WindowId id, int page, WindowOpener opener) = 0;
    // `page` counts for the page windows only.
    virtual bool hasWindow(WindowId id, int page = 0) const = 0;
    // Opens a registered window from another window (a payslip from manual processing); a
    // window nobody registered shows the "Opção não disponível" box.
    virtual void openRequest(QWidget& parent, const WindowRequest& request) = 0;
    // Called by a window that changed what the main window shows (the processing date, the
    // company's caption, the list of the page shown).
    virtual void refreshAfterChange() = 0;
};

} // namespace tavernix::ui
