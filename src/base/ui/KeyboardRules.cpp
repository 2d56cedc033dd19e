#include "base/ui/KeyboardRules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <map>

namespace tavernix::ui {

namespace {

const char* const kLeaveAlone = "tavernixEnterLeftAlone";

bool isEditField(const QObject* o) {
    if (qobject_cast<const QComboBox*>(o)) return true;
    // A combo box's or spin box's own line edit reports to its owner.
    if (auto* line = qobject_cast<const QLineEdit*>(o))
        return !qobject_cast<QComboBox*>(line->parent()) && !qobject_cast<QAbstractSpinBox*>(line->parent());
    return qobject_cast<const QAbstractSpinBox*>(o) || qobject_cast<const QCheckBox*>(o) ||
           qobject_cast<const QRadioButton*>(o);
}

bool canTakeFocus(const QWidget* w, const QWidget* window) {
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
           !w->focusProxy() && isEditField(w);
}

// The next (or previous) field in the window's tab order, buttons and lists passed over.
QWidget* neighbourField(QWidget* from, bool back) {
    QWidget* window = from->window();
    QWidget* w = from;
    for (int guard = 0; guard < 1000; ++guard) {
        w = back ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from) return nullptr;
        if (canTakeFocus(w, window)) return w;
    }
    return nullptr;
}

void clearDefaults(QWidget* root) {
    auto sweep = [](QPushButton* b) {
        b->setAutoDefault(false);
        b->setDefault(false);
    };
    if (auto* b = qobject_cast<QPushButton*>(root)) sweep(b);
    for (auto* b : root->findChildren<QPushButton*>())
        sweep(b);
}

// Buttons written without an Alt letter get the first free one of their window, after the
// letters in sight (buttons, labels of fields, tabs, the menu bar) are counted: every button
// can be pressed from the keyboard, and no two in sight share a letter.
void giveButtonsAltLetters(QWidget* window) {
    QString used;
    auto count = [&](const QString& text) {
        if (!QKeySequence::mnemonic(text).isEmpty()) WithAltLetter(text, used);
    };
    QList<QPushButton*> bare;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A hidden page's letters do not answer: only what the clerk can see counts.
        if (w->window() != window || !w->isVisibleTo(window)) continue;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            if (QKeySequence::mnemonic(b->text()).isEmpty())
                bare << b;
            else
                count(b->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            count(b->text());
        } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
            count(l->text());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                count(tabs->tabText(i));
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions())
                count(a->text());
        }
    }
    for (QPushButton* b : bare)
        if (!b->text().isEmpty()) b->setText(WithAltLetter(b->text(), used));
}

class Rules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show: {
            // A button made default after it was built (a page of a wizard) is caught when its
            // window shows again; one that becomes default while shown, when it is polished.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && !KeepsQtKeys(w->window()) && (w->isWindow() || qobject_cast<QPushButton*>(w))) clearDefaults(w);
            // A button without a letter, shown with its window or later on a page: its window's
            // letters are counted again once, and every bare button of it gets one.
            if (auto* b = qobject_cast<QPushButton*>(w);
                b && event->type() == QEvent::Show && QKeySequence::mnemonic(b->text()).isEmpty() &&
                !KeepsQtKeys(b->window()) && b->window()->windowType() != Qt::Popup)
                giveButtonsAltLetters(b->window());
            return false;
        }
        case QEvent::KeyPress:
            return enter(watched, static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    static bool enter(QObject* watched, QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (mods != Qt::NoModifier) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->hasFocus() || w->property(kLeaveAlone).toBool() || KeepsQtKeys(w->window())) return false;
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The clerk moved onto this button on purpose.
            if (button->isEnabled()) button->click();
            return true;
        }
        if (!isEditField(w)) return false;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view() && combo->view()->isVisible())
            return false;
        QWidget* next = neighbourField(w, key->modifiers() & Qt::ShiftModifier);
        // With one field only, Enter is the field's own (a date is written out in full); the
        // window has no default button to press, so it never goes on to a button.
        if (!next) return false;
        next->setFocus(key->modifiers() & Qt::ShiftModifier ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
};

} // namespace

void InstallKeyboardRules(QApplication& app) {
    static Rules* rules = nullptr;
    if (rules) return;
    rules = new Rules(&app);
    app.installEventFilter(rules);
}

void LeaveEnterAlone(QWidget* field) {
    field->setProperty(kLeaveAlone, true);
}

bool KeepsQtKeys(const QWidget* window) {
    return qobject_cast<const QMessageBox*>(window) || qobject_cast<const QFileDialog*>(window) ||
           qobject_cast<const QInputDialog*>(window) || (window && window->inherits("QAbstractPrintDialog")) ||
           (window && window->inherits("QPageSetupDialog"));
}

bool IsDefaultButton(const QPushButton* button) {
    return button->isDefault() || button->autoDefault();
}

QString WithAltLetter(const QString& text, QString& used) {
    if (const QKeySequence own = QKeySequence::mnemonic(text); !own.isEmpty()) {
        const int at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
        if (at >= 0) used += text.at(at + 1).toUpper();
        return text;
    }
    auto freeAt = [&](int i) {
        const QChar c = text.at(i);
        return c.isLetterOrNumber() && c.unicode() < 128 && !used.contains(c.toUpper());
    };
    int chosen = -1;
    for (int i = 0; i < text.size() && chosen < 0; ++i)
        if ((i == 0 || !text.at(i - 1).isLetterOrNumber()) && freeAt(i)) chosen = i;
    for (int i = 0; i < text.size() && chosen < 0; ++i)
        if (freeAt(i)) chosen = i;
    if (chosen < 0) return text;
    used += text.at(chosen).toUpper();
    QString out = text;
    out.insert(chosen, QLatin1Char('&'));
    return out;
}

void AssignAltLetters(QMenu* menu) {
    QString used;
    const auto actions = menu->actions();
    // Letters written by hand keep their place; the others are given what is left.
    for (QAction* a : actions)
        if (!a->isSeparator()) WithAltLetter(QKeySequence::mnemonic(a->text()).isEmpty() ? QString() : a->text(), used);
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (QKeySequence::mnemonic(a->text()).isEmpty()) a->setText(WithAltLetter(a->text(), used));
        if (a->menu()) AssignAltLetters(a->menu());
    }
}

QStringList KeyboardFaults() {
    QStringList faults;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip || KeepsQtKeys(top))
            continue;
        const QString name =
            top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName();
        std::map<QString, QStringList> letters;
        auto note = [&](const QString& text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (!key.isEmpty()) letters[key.toString(QKeySequence::NativeText)] << text;
        };
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->window() != top || !w->isVisible()) continue;
            if (auto* b = qobject_cast<QPushButton*>(w); b && IsDefaultButton(b))
                faults << QStringLiteral("%1: botão por omissão «%2»").arg(name, b->text());
            if (auto* b = qobject_cast<QPushButton*>(w);
                b && b->isEnabled() && QKeySequence::mnemonic(b->text()).isEmpty() &&
                b->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                faults << QStringLiteral("%1: botão sem letra Alt «%2»").arg(name, b->text());
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isEnabled())
                note(b->text());
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                note(l->text());
            else if (auto* tabs = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    note(tabs->tabText(i));
            else if (auto* bar = qobject_cast<QMenuBar*>(w))
                for (QAction* a : bar->actions())
                    if (a->isVisible()) note(a->text());
        }
        for (const auto& [key, texts] : letters)
            if (texts.size() > 1)
                faults << QStringLiteral("%1: %2 em «%3»").arg(name, key, texts.join(QStringLiteral("» e «")));
    }
    return faults;
}

} // namespace tavernix::ui
