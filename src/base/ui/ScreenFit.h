#pragma once
// Windows that fit the screen they open on, down to a 1366×768 laptop at 100 % or 125 %
// scaling: long records scroll inside their window while the action buttons stay visible
// below, and a window is never opened larger than the screen's free area.

#include <QScrollArea>
#include <QSize>
#include <QString>
#include <vector>

class QWidget;
class QApplication;

namespace tavernix::ui {

// A scroll area around a record's fields that asks for the fields' full size, so the window
// opens showing them all where the screen allows and scrolls where it does not.
class FieldsScrollArea : public QScrollArea {
public:
    explicit FieldsScrollArea(QWidget* fields, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Wraps `fields` in a FieldsScrollArea.
FieldsScrollArea* Scrolling(QWidget* fields, QWidget* parent = nullptr);

// The free area of the screen the window is on (or the primary screen), in device-
// independent pixels.
QRect AvailableArea(const QWidget* window);

// The largest window (inside its frame) that fits that area.
QSize RoomOnScreen(const QWidget* window);

// Shrinks the window (and its minimum size) to the free area of its screen and moves it
// inside it. A window not sized yet opens at its preferred size when `preferredSize`,
// otherwise it is left to size itself and only shrunk when that is too big.
void FitToScreen(QWidget* window, bool preferredSize = true);

// From then on every window of the application is fitted as it is shown.
void FitEveryWindowToScreen(QApplication& app);

// Windows now shown whose outer frame is larger than `screen`: "TFormFuncs 1400x820".
std::vector<QString> OversizedWindows(QSize screen);

} // namespace tavernix::ui
