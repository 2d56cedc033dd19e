#include "shell/ConsoleDialogs.h"

#include <cstdio>

namespace tavernix {
namespace {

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

DialogButton ConsoleDialogService::show(const DialogRequest& r) {
    std::string text = r.text;
    for (auto& c : text)
        if (c == '\r') c = ' ';
    std::fprintf(stderr, "[%s]%s%s %s\n", kindName(r.kind), r.title ? " " : "", r.title ? r.title->c_str() : "",
                 text.c_str());
    return r.defaultButton != NoButton ? r.defaultButton : FirstButton(r.buttons);
}

} // namespace tavernix
