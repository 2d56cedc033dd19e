#pragma once
// Every message box of the program goes through one dialog service: the desktop program
// installs one that shows Qt message boxes, the command line one that prints and answers
// with the default button, and tests a scripted one that checks what was asked.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavernix {

enum class DialogKind { Plain, Error, Information, Warning, Confirmation, Custom };

enum DialogButton : unsigned {
    NoButton = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
    Close = 1u << 11,
};
using DialogButtons = unsigned;

enum class BeepKind { Default, Error, Information, Warning };

struct DialogRequest {
    std::string text;
    DialogKind kind = DialogKind::Information;
    DialogButtons buttons = Ok;
    std::optional<std::string> title;
    DialogButton defaultButton = NoButton; // NoButton: the first of the buttons
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual DialogButton show(const DialogRequest& request) = 0;
    virtual void beep(BeepKind kind) = 0;
};

// The service in use. Each program installs its own (the desktop's message boxes, the command
// line's standard error, a test's script); until then a dialog is answered with its default
// button and shown nowhere, since the ground layer writes to no terminal.
DialogService& CurrentDialogService();
// Installs a service (not owned); nullptr restores the one that shows nothing.
void SetDialogService(DialogService* service);

// Sounds the beep of the kind, then shows the dialog and returns the button pressed.
DialogButton ShowDialog(const std::string& text, DialogKind kind, DialogButtons buttons,
                        std::optional<std::string> title = std::nullopt, DialogButton defaultButton = NoButton);
// A plain message box with an OK button and no beep.
void ShowMessage(const std::string& text);

void BeepError();
void BeepInfo();
void BeepWarning();

// The first button of a set in the order a message box lays them out.
DialogButton FirstButton(DialogButtons buttons);

// For tests: answers from a queue and records every dialog and beep. A dialog with no
// answer left is recorded as unexpected and answered with its default button.
class ScriptedDialogService : public DialogService {
public:
    ScriptedDialogService();
    ~ScriptedDialogService() override;
    ScriptedDialogService(const ScriptedDialogService&) = delete;
    ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

    void answer(DialogButton button) { answers_.push_back(button); }
    DialogButton show(const DialogRequest& request) override;
    void beep(BeepKind kind) override { beeps.push_back(kind); }

    std::vector<DialogRequest> shown;
    std::vector<BeepKind> beeps;
    int unexpected = 0;

private:
    std::deque<DialogButton> answers_;
    DialogService* previous_;
};

} // namespace tavernix
