#include "base/ui/EnterMovesFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tavernix::ui {

namespace {

const char* const kProperty = "tavernixEnterMovesFocus";

bool isEditField(QObject* o) {
    // An open combo list has the keyboard itself; these are closed ones.
    if (qobject_cast<QComboBox*>(o)) return true;
    // A combo box's own line edit reports to the combo box.
    if (auto* line = qobject_cast<QLineEdit*>(o))
        return !qobject_cast<QComboBox*>(line->parent()) && !qobject_cast<QAbstractSpinBox*>(line->parent());
    return qobject_cast<QAbstractSpinBox*>(o) || qobject_cast<QCheckBox*>(o) || qobject_cast<QRadioButton*>(o);
}

// One filter for the whole application, so that fields added later are covered too.
class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (mods != Qt::NoModifier) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        QWidget* window = w->window();
        if (!window || !window->property(kProperty).toBool()) return false;
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // No button of these windows is a default button; the one with the focus is pressed.
            if (!button->isEnabled()) return false;
            button->click();
            return true;
        }
        if (!isEditField(w)) return false;
        const bool back = key->modifiers() & Qt::ShiftModifier;
        QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                      back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};

} // namespace

void EnterMovesFocus(QWidget* window) {
    static Filter* filter = nullptr;
    if (!filter && qApp) {
        filter = new Filter(qApp);
        qApp->installEventFilter(filter);
    }
    window->setProperty(kProperty, true);
}

} // namespace tavernix::ui
