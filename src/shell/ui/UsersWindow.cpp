#include "shell/ui/UsersWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/ui/UnsavedChanges.h"
#include "shell/SignIn.h"

namespace tavernix::ui {

void MakeUpperCaseField(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

void CenterOverOwner(QWidget* window, QWidget* owner) {
    if (!owner) return;
    const QPoint centre = owner->mapToGlobal(owner->rect().center());
    window->adjustSize();
    window->move(centre - QPoint(window->width() / 2, window->height() / 2));
}

UsersWindow::UsersWindow(QWidget* owner, shell::ShellData& data, bool insertMode, const shell::UserRecord& user,
                         const QString& heading)
    : QDialog(owner), data_(data), insertMode_(insertMode), user_(user) {
    setObjectName("FormTabUsers");
    setWindowTitle(heading);
    auto* title = new QLabel("Tabela de Utilizadores", this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    newLabel_ = new QLabel("( novo registo )", this);
    name_ = new QLineEdit(this);
    name_->setObjectName("UserName");
    name_->setMaxLength(20);
    MakeUpperCaseField(name_);
    key_ = new QLineEdit(this);
    key_->setObjectName("UserPass");
    key_->setMaxLength(20);
    key_->setEchoMode(QLineEdit::Password);
    MakeUpperCaseField(key_);
    supervisor_ = new QCheckBox("Direitos de Supervisor", this);
    save_ = new QPushButton("&Gravar", this);
    auto* cancel = new QPushButton("&Cancelar", this);

    auto* form = new QFormLayout;
    form->addRow("Utilizador :", name_);
    form->addRow("Chave de Acesso :", key_);
    form->addRow(QString(), supervisor_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newLabel_);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &UsersWindow::save);
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::done(Rejected); });
    // Enter moves to the next field, as everywhere in the program.
    connect(name_, &QLineEdit::returnPressed, key_, [this] { key_->setFocus(); });
    connect(key_, &QLineEdit::returnPressed, supervisor_, [this] { supervisor_->setFocus(); });

    if (insertMode_) {
        newLabel_->show();
        name_->setEnabled(true);
        supervisor_->setEnabled(true);
        name_->setFocus();
    } else {
        newLabel_->hide();
        name_->setText(QString::fromStdString(user_.name));
        supervisor_->setChecked(user_.supervisor);
        name_->setEnabled(!user_.locked);
        supervisor_->setEnabled(!user_.locked);
        if (user_.locked)
            key_->setFocus();
        else
            name_->setFocus();
    }
    CenterOverOwner(this, owner);
}

bool UsersWindow::changed() const {
    if (insertMode_) return !name_->text().isEmpty() || !key_->text().isEmpty() || supervisor_->isChecked();
    return name_->text().toStdString() != user_.name || !key_->text().isEmpty() ||
           supervisor_->isChecked() != user_.supervisor;
}

void UsersWindow::reject() {
    // Esc or the title bar with something typed: asked, as the record windows do.
    if (!changed()) {
        QDialog::reject();
        return;
    }
    switch (AskSaveChanges()) {
    case LeaveChoice::Save:
        save();
        break;
    case LeaveChoice::Discard:
        QDialog::reject();
        break;
    case LeaveChoice::Stay:
        break;
    }
}

void UsersWindow::save() {
    const std::string name = name_->text().toStdString();
    const std::string key = key_->text().toUpper().toStdString();
    if (insertMode_) {
        if (!shell::InsertUserChecked(data_, name, key, supervisor_->isChecked())) {
            name_->selectAll();
            name_->setFocus();
            return;
        }
        accept();
        return;
    }
    if (Trim(name).empty()) {
        BeepWarning();
        name_->setFocus();
        return;
    }
    if (!data_.updateUser(user_.id, name, key, supervisor_->isChecked())) {
        name_->selectAll();
        name_->setFocus();
        return;
    }
    accept();
}

} // namespace tavernix::ui
