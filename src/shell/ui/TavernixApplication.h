#pragma once
// The application object: an error that no window catches ends the event handler it was
// raised in, is shown in the error dialog with its message, and the program goes on.

#include <QApplication>
#include <functional>
#include <string>

namespace tavernix::ui {

class TavernixApplication : public QApplication {
public:
    TavernixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one event delivery; an exception escaping it is shown in the error dialog and the
// delivery counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver);

// The error dialog of an uncaught error.
void ShowUncaughtError(const std::string& message);

} // namespace tavernix::ui
