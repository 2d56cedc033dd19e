#include "shell/ui/QtDialogService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavernix::ui {
namespace {

struct ButtonMap {
    DialogButton ours;
    QMessageBox::StandardButton qt;
};
constexpr ButtonMap kButtons[] = {
    {Yes, QMessageBox::Yes},           {No, QMessageBox::No},        {Ok, QMessageBox::Ok},
    {Cancel, QMessageBox::Cancel},     {Abort, QMessageBox::Abort},  {Retry, QMessageBox::Retry},
    {Ignore, QMessageBox::Ignore},     {All, QMessageBox::YesToAll}, {NoToAll, QMessageBox::NoToAll},
    {YesToAll, QMessageBox::YesToAll}, {Help, QMessageBox::Help},    {Close, QMessageBox::Close},
};

QMessageBox::Icon iconOf(DialogKind kind) {
    switch (kind) {
    case DialogKind::Error:
        return QMessageBox::Critical;
    case DialogKind::Information:
        return QMessageBox::Information;
    case DialogKind::Warning:
        return QMessageBox::Warning;
    case DialogKind::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

const char* DefaultDialogTitle(DialogKind kind) {
    switch (kind) {
    case DialogKind::Error:
        return "Erro";
    case DialogKind::Information:
        return "Informação";
    case DialogKind::Warning:
        return "Aviso";
    case DialogKind::Confirmation:
        return "Confirmação";
    default:
        return "Tavernix";
    }
}

DialogButton QtDialogService::show(const DialogRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(iconOf(request.kind));
    box.setWindowTitle(QString::fromStdString(request.title ? *request.title : DefaultDialogTitle(request.kind)));
    // Texts carry "\r\n" line breaks as the message boxes of the system always had.
    box.setText(QString::fromStdString(request.text).replace("\r\n", "\n").replace('\r', '\n'));
    DialogButtons buttons = request.buttons ? request.buttons : Ok;
    for (const auto& b : kButtons)
        if (buttons & b.ours) box.addButton(b.qt);
    const DialogButton def = request.defaultButton != NoButton ? request.defaultButton : FirstButton(buttons);
    for (const auto& b : kButtons)
        if (b.ours == def) box.setDefaultButton(b.qt);
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& b : kButtons)
        if (b.qt == pressed && (buttons & b.ours)) return b.ours;
    // Closed with Esc or the title bar: the escape answer of the box.
    if (buttons & Cancel) return Cancel;
    if (buttons & No) return No;
    return def;
}

void QtDialogService::beep(BeepKind) {
    QApplication::beep();
}

} // namespace tavernix::ui
