#pragma once
// What an engine operation has to tell the user besides its result. The engine never opens a
// message box while it works (it may hold the company file's write lock); it returns its
// notices, and the caller shows them once the work is over: the command line prints them,
// a window passes them to the dialog service.

#include <string>
#include <vector>

#include "base/Dialogs.h"

namespace tavernix {

struct Notice {
    std::string text;
    std::string title; // empty: the dialog's default title
    DialogKind kind = DialogKind::Information;
};

using Notices = std::vector<Notice>;

// Shows each notice through the dialog service, in order, with an OK button.
inline void ShowNotices(const Notices& notices) {
    for (const auto& n : notices)
        ShowDialog(n.text, n.kind, Ok, n.title.empty() ? std::nullopt : std::optional<std::string>(n.title));
}

} // namespace tavernix
