/*
 * Menu whose items carry integer tags in their data: 1..4 are the checkable styles in an action
 * group, 21 opens the margins dialog, and 11 and 12 are checkable developer options hidden until
 * developer mode. Every triggered item goes to ChooseTag by its tag. PrepareToShow runs at
 * construction, before each showing and after each choice, bringing the checks up to date.
 */
#include "reports/ui/ReportStyleMenu.h"

#include <QActionGroup>

#include "base/Identity.h"
#include "reports/ReportFramework.h"
#include "reports/ui/MapMarginsWindow.h"
#include "reports/ui/MapWindow.h"

namespace tavernix::reports::ui {

ReportStyleMenu::ReportStyleMenu(ProgramIdentity& id, QWidget* parent)
    : QMenu(parent), id_(id), styles_(new QActionGroup(this)) {
    setToolTip(QStringLiteral("Estilo do Mapa (cores)"));
    // A QActionGroup is exclusive by default, so checking one style unchecks the others.
    for (int tag = 1; tag <= 4; ++tag) {
        QAction* a = addAction(QString::fromStdString(StyleCaption(tag)));
        a->setData(tag);
        a->setCheckable(true);
        styles_->addAction(a);
    }
    addSeparator();
    addAction(QStringLiteral("Configurar margens"))->setData(21);
    devSeparator1_ = addSeparator();
    QAction* edit = addAction(QStringLiteral("Editar Mapa"));
    edit->setData(11);
    edit->setCheckable(true);
    QAction* results = addAction(QStringLiteral("Mostar Resultados"));
    results->setData(12);
    results->setCheckable(true);
    devSeparator2_ = addSeparator();
    for (QAction* a : {devSeparator1_, edit, results, devSeparator2_})
        a->setVisible(false);
    connect(this, &QMenu::triggered, this, [this](QAction* a) { ChooseTag(a->data().toInt()); });
    connect(this, &QMenu::aboutToShow, this, &ReportStyleMenu::PrepareToShow);
    PrepareToShow();
}

// The first non-separator action with the tag; null when none has it.
QAction* ReportStyleMenu::actionForTag(int tag) const {
    for (QAction* a : actions())
        if (!a->isSeparator() && a->data().toInt() == tag) return a;
    return nullptr;
}

void ReportStyleMenu::PrepareToShow() {
    // The null test covers a style tag outside 1..4; tags 11 and 12 are always present from the
    // constructor.
    if (QAction* a = actionForTag(CheckedStyleTag(id_.ReportStyle))) a->setChecked(true);
    actionForTag(11)->setChecked(DeveloperOptions().editMap);
    actionForTag(12)->setChecked(DeveloperOptions().showResults);
    // Items are only ever made visible, never hidden again, so once developer mode is on they stay
    // for the menu's life.
    if (DeveloperMode() && !actionForTag(11)->isVisible())
        for (QAction* a : {devSeparator1_, actionForTag(11), actionForTag(12), devSeparator2_})
            a->setVisible(true);
}

void ReportStyleMenu::ChooseTag(int tag) {
    if (tag >= 1 && tag <= 4) {
        id_.ReportStyle = tag;
        id_.SaveSettings(30);
    } else if (tag == 21) {
        MapMarginsWindow dialog(id_, parentWidget());
        dialog.exec();
    } else if (tag == 11 && DeveloperMode()) {
        DeveloperOptions().toggleEditMap();
    } else if (tag == 12 && DeveloperMode()) {
        DeveloperOptions().toggleShowResults();
    }
    PrepareToShow();
}

} // namespace tavernix::reports::ui
