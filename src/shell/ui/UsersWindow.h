#pragma once
// The user editor "Tabela de Utilizadores": a new user or an existing one; the protected
// users keep their name and rights, only their key can change.

#include <QDialog>

#include "shell/ShellData.h"

class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;

namespace tavernix::ui {

class UsersWindow : public QDialog {
    Q_OBJECT
public:
    // user is ignored in insert mode.
    UsersWindow(QWidget* owner, shell::ShellData& data, bool insertMode, const shell::UserRecord& user,
                const QString& heading);

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* keyEdit() const { return key_; }
    QCheckBox* supervisorBox() const { return supervisor_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* newLabel() const { return newLabel_; }

    // Esc asks before what was typed is lost.
    void reject() override;

private:
    bool changed() const;
    void save();

    shell::ShellData& data_;
    bool insertMode_;
    shell::UserRecord user_;
    QLineEdit* name_;
    QLineEdit* key_;
    QCheckBox* supervisor_;
    QLabel* newLabel_;
    QPushButton* save_;
};

// Upper-cases what is typed, as the key and name fields always did.
void MakeUpperCaseField(QLineEdit* edit);
// Centres a window over its owner.
void CenterOverOwner(QWidget* window, QWidget* owner);

} // namespace tavernix::ui
