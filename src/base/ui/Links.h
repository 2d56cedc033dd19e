#pragma once
// Opens a web address or a local page in the system's browser; when the system has none to
// open it with, the clerk is told the address to type, rather than nothing happening.

class QUrl;

namespace tavernix::ui {

// True when the system took the address.
bool OpenLink(const QUrl& url);

} // namespace tavernix::ui
