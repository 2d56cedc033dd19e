#pragma once
// The keyboard of a clerk who types on the numeric keypad and must never start a run, a
// deletion, an export or a print by accident:
// - no push button of the program is a default button, so Enter never presses a button the
//   focus is not on;
// - Enter in an edit field moves to the next field (Shift+Enter to the previous one), and
//   skips the buttons on its way: a row of Enters cycles through the fields and never lands
//   on "Processar";
// - Enter on a button the clerk has put the focus on presses that button.
// Qt's own dialogs (message boxes, the file chooser, the print dialog) keep their usual keys:
// there Enter answers the question or accepts the file name.

#include <QStringList>

class QApplication;
class QMenu;
class QPushButton;
class QWidget;

namespace tavernix::ui {

// Once, at start-up, for every window present and future.
void InstallKeyboardRules(QApplication& app);

// A field whose window gives Enter its own meaning (the sign-in date goes to "Continuar").
void LeaveEnterAlone(QWidget* field);

// Whether the window keeps Qt's own keys (a message box, a file or print dialog).
bool KeepsQtKeys(const QWidget* window);

// A push button that would take Enter away from the fields: a default or auto-default one.
bool IsDefaultButton(const QPushButton* button);

// `text` with an Alt letter: its own when it has one, else the first free letter that starts
// a word, else any free letter; the letter is added to `used` (upper case). Text with no free
// letter is returned unchanged.
QString WithAltLetter(const QString& text, QString& used);

// Every item of `menu` and of its submenus gets an Alt letter, none twice in one menu.
void AssignAltLetters(QMenu* menu);

// What breaks these rules in the windows now shown: default buttons ("TFormProcAuto: botão
// por omissão «Processar»") and one Alt letter for two things in one window ("TFormX: Alt+A
// em «&Apagar» e «&Alterar»"), counting the visible buttons, labels of fields, tabs and the
// menu bar.
QStringList KeyboardFaults();

} // namespace tavernix::ui
