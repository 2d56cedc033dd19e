#pragma once
// The sign-in page of the main window: the user's name, key and working date, and
// "&Continuar", which checks them; a supervisor still without a key is offered to set one.
// What the main window shows after a sign-in is the window's own business (onSignedIn).

#include <QWidget>
#include <functional>

namespace tavernix {
class ProgramIdentity;
namespace shell {
class ShellData;
}
} // namespace tavernix

class QLineEdit;
class QPushButton;

namespace tavernix::ui {

class DateField;

class SignInPage : public QWidget {
    Q_OBJECT
public:
    // `toolbar` makes the page's small menu bar row (its keys live on the page), shown above
    // the panel.
    SignInPage(ProgramIdentity& id, const std::function<QWidget*(QWidget* page)>& toolbar, QWidget* parent = nullptr);

    void setData(shell::ShellData* data) { data_ = data; }
    // "&Continuar": signs in with what was typed, or puts the cursor where the fault is.
    void continueClicked();
    // A supervisor who entered with the empty key is offered the users' editor to set one.
    void askForSupervisorKey();
    void focusName();
    // Ready for another user (empty fields, cursor on the name) or another working date.
    void startAgain(bool focusDate);

    std::function<void()> onSignedIn;
    std::function<void()> onExit;
    std::function<void()> onHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramIdentity& id_;
    shell::ShellData* data_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* userKey_ = nullptr;
    DateField* workDate_ = nullptr;
    QPushButton* continue_ = nullptr;
};

} // namespace tavernix::ui
