#include "payroll/ui/IrsOverrideDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "payroll/ui/PayrollUi.h"

namespace tavernix::payroll::ui {

IrsOverrideDialog::IrsOverrideDialog(double current, QWidget* parent) : QDialog(parent), current_(current) {
    setObjectName(QStringLiteral("TFormProcManualAlteraIRS"));
    setWindowTitle(QStringLiteral("   Alteração Manual do Valor de IRS"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("A alteração manual do IRS deve ser a última operação a fazer. Se "
                                           "posteriormente alterar ou inserir abonos ou descontos, o IRS será de novo "
                                           "recalculado."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#a00000"));
    layout->addWidget(note);
    auto* form = new QFormLayout;
    currentValue = new QLineEdit(Amount(current), this);
    currentValue->setObjectName(QStringLiteral("currentValue"));
    currentValue->setReadOnly(true);
    currentValue->setFocusPolicy(Qt::NoFocus);
    newValue = new QLineEdit(Amount(current), this);
    newValue->setObjectName(QStringLiteral("newValue"));
    for (auto* e : {currentValue, newValue})
        e->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Valor actual"), currentValue);
    form->addRow(QStringLiteral("Novo valor"), newValue);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    changeButton = new QPushButton(QStringLiteral("&Alterar"), this);
    changeButton->setObjectName(QStringLiteral("changeButton"));
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(changeButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(changeButton, &QPushButton::clicked, this, &IrsOverrideDialog::changeClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    newValue->setFocus();
    newValue->selectAll();
}

void IrsOverrideDialog::changeClicked() {
    const auto v = TypedAmount(newValue);
    if (!v) {
        ShowDialog("O valor \"" + newValue->text().toStdString() + "\" não é um número válido.", DialogKind::Warning,
                   Ok, std::string("Campo inválido"));
        newValue->setFocus();
        newValue->selectAll();
        return;
    }
    typed_ = *v;
    accept();
}

void IrsOverrideDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The field the user starts with, whatever the dialog focused by itself.
    newValue->setFocus();
    newValue->selectAll();
}

} // namespace tavernix::payroll::ui
