#include "base/Dialogs.h"

#include <cstdio>

namespace tavernix {
namespace {

ConsoleDialogService g_console;
DialogService* g_service = nullptr;

const char* kindName(DialogKind k) {
    switch (k) {
    case DialogKind::Error:
        return "Erro";
    case DialogKind::Warning:
        return "Aviso";
    case DialogKind::Confirmation:
        return "Confirmação";
    case DialogKind::Information:
        return "Informação";
    default:
        return "Mensagem";
    }
}

} // namespace

DialogService& CurrentDialogService() {
    return g_service ? *g_service : g_console;
}
void SetDialogService(DialogService* service) {
    g_service = service;
}

DialogButton FirstButton(DialogButtons buttons) {
    static constexpr DialogButton order[] = {Yes,   Ok,     YesToAll, No,     NoToAll, All,
                                             Retry, Ignore, Abort,    Cancel, Close,   Help};
    for (DialogButton b : order)
        if (buttons & b) return b;
    return Ok;
}

DialogButton ShowDialog(const std::string& text, DialogKind kind, DialogButtons buttons,
                        std::optional<std::string> title, DialogButton defaultButton) {
    auto& service = CurrentDialogService();
    switch (kind) {
    case DialogKind::Error:
        service.beep(BeepKind::Error);
        break;
    case DialogKind::Information:
        service.beep(BeepKind::Information);
        break;
    case DialogKind::Warning:
    case DialogKind::Confirmation:
        service.beep(BeepKind::Warning);
        break;
    case DialogKind::Custom:
        service.beep(BeepKind::Default);
        break;
    case DialogKind::Plain:
        break;
    }
    return service.show(DialogRequest{text, kind, buttons, std::move(title), defaultButton});
}

void ShowMessage(const std::string& text) {
    CurrentDialogService().show(DialogRequest{text, DialogKind::Plain, Ok, std::nullopt, Ok});
}

void BeepError() {
    CurrentDialogService().beep(BeepKind::Error);
}
void BeepInfo() {
    CurrentDialogService().beep(BeepKind::Information);
}
void BeepWarning() {
    CurrentDialogService().beep(BeepKind::Warning);
}

DialogButton ConsoleDialogService::show(const DialogRequest& r) {
    std::string text = r.text;
    for (auto& c : text)
        if (c == '\r') c = ' ';
    std::fprintf(stderr, "[%s]%s%s %s\n", kindName(r.kind), r.title ? " " : "", r.title ? r.title->c_str() : "",
                 text.c_str());
    return r.defaultButton != NoButton ? r.defaultButton : FirstButton(r.buttons);
}

ScriptedDialogService::ScriptedDialogService() : previous_(g_service) {
    SetDialogService(this);
}
ScriptedDialogService::~ScriptedDialogService() {
    SetDialogService(previous_);
}

DialogButton ScriptedDialogService::show(const DialogRequest& request) {
    shown.push_back(request);
    if (answers_.empty()) {
        ++unexpected;
        return request.defaultButton != NoButton ? request.defaultButton : FirstButton(request.buttons);
    }
    DialogButton b = answers_.front();
    answers_.pop_front();
    return b;
}

} // namespace tavernix
