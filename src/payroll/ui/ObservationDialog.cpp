#include "payroll/ui/ObservationDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/ui/UnsavedChanges.h"

namespace tavernix::payroll::ui {

ObservationDialog::ObservationDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormProcManualObs"));
    setWindowTitle(QStringLiteral("   Observações do Funcionário"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Observações:"), this));
    memo = new QPlainTextEdit(text, this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setTabChangesFocus(true);
    memo->document()->setModified(false);
    layout->addWidget(memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    saveButton = new QPushButton(QStringLiteral("&Gravar"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, [this] { QDialog::done(Rejected); });
    // Enter makes a new line in the memo; Ctrl+Enter saves from the keyboard.
    for (auto key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QDialog::accept);
    resize(460, 260);
    memo->setFocus();
}

void ObservationDialog::reject() {
    // Esc or the title bar with typed text: asked, never thrown away ("&Cancelar" discards).
    if (!modified()) {
        QDialog::reject();
        return;
    }
    switch (AskSaveChanges()) {
    case LeaveChoice::Save:
        accept();
        break;
    case LeaveChoice::Discard:
        QDialog::reject();
        break;
    case LeaveChoice::Stay:
        memo->setFocus();
        break;
    }
}

bool ObservationDialog::modified() const {
    return memo->document()->isModified();
}

QString ObservationDialog::text() const {
    return memo->toPlainText();
}

void ObservationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The field the user starts with, whatever the dialog focused by itself.
    memo->setFocus();
}

} // namespace tavernix::payroll::ui
