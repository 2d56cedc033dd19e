#pragma once
// The report style menu of every map window's title-bar button and of the main window's
// "Configurar mapas": the four styles, the margins dialog and, in developer mode, the two
// developer options.

#include <QMenu>

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::reports::ui {

class ReportStyleMenu : public QMenu {
    Q_OBJECT
public:
    ReportStyleMenu(ProgramIdentity& id, QWidget* parent = nullptr);

    QAction* actionForTag(int tag) const;
    // What choosing the item with a tag does (1..4 styles, 21 margins, 11 and 12 developer).
    void ChooseTag(int tag);
    // Brings the checks up to date and shows the developer items in developer mode.
    void PrepareToShow();

private:
    ProgramIdentity& id_;
    QActionGroup* styles_;
    QAction* devSeparator1_;
    QAction* devSeparator2_;
};

} // namespace tavernix::reports::ui
