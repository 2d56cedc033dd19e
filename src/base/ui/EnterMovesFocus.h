#pragma once
// Enter in a record's edit fields moves to the next field, as Portuguese clerks type on the
// numeric keypad; Shift+Enter goes back. Enter on a button presses that button and Enter on
// a list is left to the list. Without this a dialog gives Enter to its first button, which
// opened windows nobody asked for. Pair it with buttons that are not auto-default, so no
// button ever takes Enter from elsewhere.

class QWidget;

namespace tavernix::ui {

// Turns it on for every edit field inside `window`, present and future.
void EnterMovesFocus(QWidget* window);

} // namespace tavernix::ui
