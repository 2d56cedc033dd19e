#include "base/Dialogs.h"

namespace tavernix {
namespace {

class UnshownDialogs : public DialogService {
public:
    DialogButton show(const DialogRequest& r) override {
        return r.defaultButton != NoButton ? r.defaultButton : FirstButton(r.buttons);
    }
    void beep(BeepKind) override {}
};

UnshownDialogs g_unshown;
DialogService* g_service = nullptr;

} // namespace

DialogService& CurrentDialogService() {
    return g_service ? *g_service : g_unshown;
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
