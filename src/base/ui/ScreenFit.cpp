#include "base/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace tavernix::ui {

namespace {

// Room for the title bar and borders a window manager adds around a window not yet shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

class FitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && !(w->windowFlags() & (Qt::Popup | Qt::ToolTip)) &&
                (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                FitToScreen(w, false);
        }
        return false;
    }
};

} // namespace

FieldsScrollArea::FieldsScrollArea(QWidget* fields, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("FieldsScroll"));
    setWidget(fields);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize FieldsScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    const QSize inner = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return inner + QSize(2 * frameWidth() + bar, 2 * frameWidth());
}

QSize FieldsScrollArea::minimumSizeHint() const {
    // A few rows of fields; the rest scrolls.
    return QSize(200, 120);
}

FieldsScrollArea* Scrolling(QWidget* fields, QWidget* parent) {
    return new FieldsScrollArea(fields, parent);
}

QRect AvailableArea(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}

namespace {

QSize frameOf(const QWidget* window) {
    if (window->isVisible() && window->frameGeometry().size() != window->size())
        return window->frameGeometry().size() - window->size();
    return QSize(kFrameWidth, kFrameHeight);
}

} // namespace

QSize RoomOnScreen(const QWidget* window) {
    const QRect area = AvailableArea(window);
    const QSize frame = frameOf(window);
    return QSize(std::max(200, area.width() - frame.width()), std::max(150, area.height() - frame.height()));
}

void FitToScreen(QWidget* window, bool preferredSize) {
    if (!window) return;
    const QRect area = AvailableArea(window);
    const int frameW = frameOf(window).width();
    const int frameH = frameOf(window).height();
    const QSize room = RoomOnScreen(window);
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (auto* l = window->layout(); l && l->sizeConstraint() == QLayout::SetFixedSize) return;
    const bool sized = window->testAttribute(Qt::WA_Resized);
    QSize size = sized ? window->size() : window->sizeHint().expandedTo(window->minimumSize());
    const QSize fitted = size.boundedTo(room);
    if ((sized || preferredSize || fitted != size) && fitted != window->size()) window->resize(fitted);
    if (!sized && !preferredSize && fitted == size) return; // it sizes itself, within the screen
    QRect frame(window->pos(), fitted + QSize(frameW, frameH));
    if (!area.contains(frame)) {
        const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - frame.width() + 1));
        const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1));
        window->move(x, y);
    }
}

void FitEveryWindowToScreen(QApplication& app) {
    app.installEventFilter(new FitFilter(&app));
}

std::vector<QString> OversizedWindows(QSize screen) {
    std::vector<QString> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || (w->windowFlags() & (Qt::Popup | Qt::ToolTip))) continue;
        const QSize outer = w->frameGeometry().size();
        if (outer.width() > screen.width() || outer.height() > screen.height())
            out.push_back(QStringLiteral("%1 %2x%3")
                              .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                             : w->objectName())
                              .arg(outer.width())
                              .arg(outer.height()));
    }
    return out;
}

} // namespace tavernix::ui
