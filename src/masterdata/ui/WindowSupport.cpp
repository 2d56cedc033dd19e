#include "masterdata/ui/WindowSupport.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "base/ui/EnterMovesFocus.h"
#include "base/ui/ScreenFit.h"

namespace tavernix::masterdata::ui {

bool RunGuarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::optional<std::string>{} : e.title());
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok);
    }
    return false;
}

void CenterOver(QWidget* window, QWidget* owner) {
    if (!owner) return;
    const QPoint c = owner->mapToGlobal(owner->rect().center());
    window->move(c.x() - window->width() / 2, c.y() - window->height() / 2);
}

std::pair<QPushButton*, QPushButton*> AddActionButtons(QWidget* owner, QBoxLayout* row, const QString& caption,
                                                       const QString& objectName, const QString& cancelCaption) {
    auto* action = new QPushButton(caption, owner);
    action->setObjectName(objectName);
    auto* cancel = new QPushButton(cancelCaption, owner);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    row->addWidget(action);
    row->addWidget(cancel);
    return {action, cancel};
}

QString CleanCaption(const QString& caption) {
    QString t = caption;
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    t = t.trimmed();
    while (t.endsWith(QLatin1Char(':')))
        t = t.chopped(1).trimmed();
    return t;
}

void PrepareRecordWindow(QDialog* window, QWidget* owner) {
    tavernix::ui::EnterMovesFocus(window);
    for (auto* b : window->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    tavernix::ui::FitToScreen(window);
    CenterOver(window, owner);
    tavernix::ui::FitToScreen(window);
}

QLabel* NewRecordLabel(QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("( novo registo )"), parent);
    l->setObjectName(QStringLiteral("LabelNovoRegisto"));
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    return l;
}

Navigator::Navigator(const QStringList& hints, QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    const QString glyphs[] = {QStringLiteral("|◀"), QStringLiteral("◀"), QStringLiteral("▶"), QStringLiteral("▶|"),
                              QStringLiteral("↻")};
    const char* names[] = {"NavFirst", "NavPrior", "NavNext", "NavLast", "NavRefresh"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(this);
        b->setText(glyphs[i]);
        b->setObjectName(QString::fromLatin1(names[i]));
        if (i < hints.size()) b->setToolTip(hints[i]);
        b->setVisible(i < hints.size());
        lay->addWidget(b);
        buttons_[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { emit moved(i); });
    }
}

QToolButton* Navigator::button(Button b) const {
    return buttons_[b];
}

} // namespace tavernix::masterdata::ui
