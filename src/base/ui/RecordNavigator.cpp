#include "base/ui/RecordNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace tavernix::ui {

RecordNavigator::RecordNavigator(const QStringList& hints, QWidget* parent) : QWidget(parent) {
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

QToolButton* RecordNavigator::button(Button b) const {
    return buttons_[b];
}

std::size_t RecordNavigator::target(int button, std::size_t current, std::size_t count) {
    if (count == 0) return 0;
    const std::size_t last = count - 1;
    switch (button) {
    case First:
        return 0;
    case Prior:
        return current > 0 ? std::min(current - 1, last) : 0;
    case Next:
        return std::min(current + 1, last);
    case Last:
        return last;
    default:
        return std::min(current, last);
    }
}

} // namespace tavernix::ui
