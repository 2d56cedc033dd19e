#include "shell/ui/TavernixApplication.h"

#include <exception>

#include "base/Dialogs.h"
#include "base/UserError.h"

namespace tavernix::ui {

TavernixApplication::TavernixApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void ShowUncaughtError(const std::string& message) {
    ShowDialog("Ocorreu um erro que interrompeu a operação em curso:\r\n\r\n" + message +
                   "\r\n\r\nO programa continua a funcionar.",
               DialogKind::Error, Ok, " Erro do programa");
}

bool TavernixApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool DeliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        ShowUncaughtError(e.what());
    } catch (...) {
        ShowUncaughtError("Erro desconhecido.");
    }
    return false;
}

} // namespace tavernix::ui
