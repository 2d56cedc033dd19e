#pragma once
// The confirmation before runs are deleted: a date range the user may widen, and a box to
// tick before "&Apagar" can be pressed.

#include <QDialog>

#include "base/Date.h"

namespace tavernix::ui {
class DateField;
}

class QCheckBox;
class QPushButton;

namespace tavernix::payroll::ui {

class DeleteRunsDialog : public QDialog {
    Q_OBJECT
public:
    DeleteRunsDialog(const Date& date, QWidget* parent = nullptr);

    Date from() const;
    Date to() const;
    // The box "&Marque esta caixa para confirmar a operação" is ticked.
    bool confirmed() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    tavernix::ui::DateField* fromDate = nullptr;
    tavernix::ui::DateField* toDate = nullptr;
    QCheckBox* confirmBox = nullptr; // "&Marque esta caixa para confirmar a operação"
    QPushButton* cancelButton = nullptr;
    QPushButton* deleteButton = nullptr;
};

} // namespace tavernix::payroll::ui
