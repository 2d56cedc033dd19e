#pragma once
// The application object: an error that no window catches ends the event handler it was
// raised in, is shown in the error dialog with its message, and the program goes on.

#include <QApplication>

namespace tavernix::ui {

class TavernixApplication : public QApplication {
public:
    TavernixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The error dialog of an uncaught error.
void ShowUncaughtError(const std::string& message);

} // namespace tavernix::ui
