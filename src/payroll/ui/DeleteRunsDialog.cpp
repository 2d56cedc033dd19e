#include "payroll/ui/DeleteRunsDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/ui/DateField.h"
#include "payroll/ui/PayrollUi.h"

namespace tavernix::payroll::ui {

DeleteRunsDialog::DeleteRunsDialog(const Date& date, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormApagarProcessamento"));
    setWindowTitle(QStringLiteral("Apagar processamento"));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(QStringLiteral("Deseja apagar este processamento ?"), this);
    QFont f = question->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    question->setFont(f);
    layout->addWidget(question);
    auto* range = new QHBoxLayout;
    auto dateEdit = [this, &date] {
        auto* e = new tavernix::ui::DateField(ToQDate(date), this);
        return e;
    };
    fromDate = dateEdit();
    fromDate->setObjectName(QStringLiteral("fromDate"));
    toDate = dateEdit();
    toDate->setObjectName(QStringLiteral("toDate"));
    range->addWidget(new QLabel(QStringLiteral("Apagar todos processamentos"), this));
    range->addWidget(new QLabel(QStringLiteral("entre"), this));
    range->addWidget(fromDate);
    range->addWidget(new QLabel(QStringLiteral("e"), this));
    range->addWidget(toDate);
    range->addStretch();
    layout->addLayout(range);
    confirmBox = new QCheckBox(QStringLiteral("&Marque esta caixa para confirmar a operação"), this);
    confirmBox->setObjectName(QStringLiteral("confirmBox"));
    layout->addWidget(confirmBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    deleteButton = new QPushButton(QStringLiteral("&Apagar"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    buttons->addWidget(cancelButton);
    buttons->addWidget(deleteButton);
    layout->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(confirmBox, &QCheckBox::toggled, deleteButton, &QPushButton::setEnabled);
    deleteButton->setEnabled(false);
}

bool DeleteRunsDialog::confirmed() const {
    return confirmBox->isChecked();
}

Date DeleteRunsDialog::from() const {
    return FromQDate(fromDate->date());
}

Date DeleteRunsDialog::to() const {
    return FromQDate(toDate->date());
}

void DeleteRunsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    BeepError();
    confirmBox->setChecked(false);
    cancelButton->setFocus();
}

} // namespace tavernix::payroll::ui
