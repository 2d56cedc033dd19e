#include "masterdata/ui/WindowSupport.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "base/ui/RecordNavigator.h"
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

RecordBar AddRecordBar(QWidget* owner, QBoxLayout* layout, const QStringList& hints) {
    auto* bottom = new QHBoxLayout;
    RecordBar bar{new tavernix::ui::RecordNavigator(hints, owner), new QPushButton(QStringLiteral("&Cancelar"), owner),
                  new QPushButton(QStringLiteral("&Sair"), owner)};
    bar.cancel->setObjectName(QStringLiteral("BtnCancelar"));
    bar.exit->setObjectName(QStringLiteral("BtnSair"));
    bottom->addWidget(bar.navigator);
    bottom->addStretch();
    bottom->addWidget(bar.cancel);
    bottom->addWidget(bar.exit);
    layout->addLayout(bottom);
    return bar;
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
    tavernix::ui::FitToScreen(window);
    CenterOver(window, owner);
    tavernix::ui::FitToScreen(window);
}

QLabel* HeadingLabel(const QString& text, QWidget* parent, double scale) {
    auto* heading = new QLabel(text, parent);
    QFont f = heading->font();
    f.setBold(true);
    if (scale != 1.0) f.setPointSizeF(f.pointSizeF() * scale);
    heading->setFont(f);
    return heading;
}

QLabel* NewRecordLabel(QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("( novo registo )"), parent);
    l->setObjectName(QStringLiteral("LabelNovoRegisto"));
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    return l;
}

} // namespace tavernix::masterdata::ui
