/*
 * Builds the sign-in panel below the toolbar row and passes its three fields to
 * shell::AttemptSignIn. Enter moves the cursor from name to key to date and then onto
 * "&Continuar"; the date field does this through an event filter rather than a returnPressed
 * connection. continueClicked needs setData called first. A failed attempt puts the cursor back on
 * the field the result names, and a successful one calls onSignedIn before any offer to set the
 * supervisor key. startAgain and focusName let the owning window reset the page for another user
 * or another working date.
 */
#include "shell/ui/SignInPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/ui/DateField.h"
#include "base/ui/KeyboardRules.h"
#include "shell/SignIn.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {

SignInPage::SignInPage(ProgramIdentity& id, const std::function<QWidget*(QWidget*)>& toolbar, QWidget* parent)
    : QWidget(parent), id_(id) {
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(toolbar(this));
    outer->addStretch();
    auto* panel = new QGroupBox("Inicio de Sessão", this);
    panel->setObjectName("PainelLogin");
    panel->setMaximumWidth(420);
    auto* form = new QVBoxLayout(panel);
    // Each label becomes the buddy of its field, so the ampersand in the caption gives a shortcut
    // that moves focus to that field; the label is placed directly above the field.
    auto addField = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, panel);
        label->setBuddy(field);
        form->addWidget(label);
        form->addWidget(field);
    };
    userName_ = new QLineEdit(panel);
    userName_->setObjectName("EditUserName");
    userName_->setMaxLength(20);
    addField("&Nome do Utilizador", userName_);
    userKey_ = new QLineEdit(panel);
    userKey_->setObjectName("EditUserPass");
    userKey_->setMaxLength(20);
    userKey_->setEchoMode(QLineEdit::Password);
    MakeUpperCaseField(userKey_);
    addField("&Palavra Chave", userKey_);
    workDate_ = new DateField(panel);
    workDate_->setObjectName("EditWorkDate");
    // An empty date keeps the working date in use ("Limpar" in the calendar empties it).
    workDate_->setAllowEmpty(true);
    // A null working date in the identity leaves the field empty; otherwise the field opens on
    // that date, copied year, month and day from the program's Date into a QDate.
    if (!id_.WorkDate.isNull())
        workDate_->setDate(QDate(id_.WorkDate.year(), id_.WorkDate.month(), id_.WorkDate.day()));
    LeaveEnterAlone(workDate_);
    // With this filter, Enter on the date field is handled in eventFilter below and not by the
    // field itself.
    workDate_->installEventFilter(this);
    addField("&Data de Trabalho", workDate_);
    auto* hint = new QLabel(QString::fromStdString(shell::SignInHint()), panel);
    hint->setObjectName("LabelComoEntrar");
    hint->setWordWrap(true);
    form->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    continue_ = new QPushButton("&Continuar", panel);
    continue_->setObjectName("BtnLogin");
    auto* exitButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), panel);
    exitButton->setToolTip("Sair do programa");
    auto* helpButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString(), panel);
    helpButton->setToolTip("Instruções");
    buttons->addWidget(continue_);
    buttons->addStretch();
    buttons->addWidget(helpButton);
    buttons->addWidget(exitButton);
    form->addLayout(buttons);
    connect(continue_, &QPushButton::clicked, this, &SignInPage::continueClicked);
    // The exit and help buttons only forward to the callbacks the owner sets, so a click does
    // nothing while the callback is unset.
    connect(exitButton, &QPushButton::clicked, this, [this] {
        if (onExit) onExit();
    });
    connect(helpButton, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });
    // Enter moves from field to field.
    connect(userName_, &QLineEdit::returnPressed, this, [this] { userKey_->setFocus(); });
    connect(userKey_, &QLineEdit::returnPressed, this, [this] { workDate_->setFocus(); });
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(panel);
    centre->addStretch();
    outer->addLayout(centre);
    // With a stretch factor of 2 below and 1 above, the free height is split one third above and
    // two thirds below, which puts the panel above the middle.
    outer->addStretch(2);
}

// Return or Enter on the date field moves focus to "&Continuar" and is consumed (true), so the
// field never receives it. Every other event, and events on other watched objects, go to the base
// filter.
bool SignInPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == workDate_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            continue_->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SignInPage::continueClicked() {
    // The button does nothing until setData has supplied the data.
    if (!data_) return;
    // When RefuseUntypedDates reports a refusal, the attempt stops here, before the date is read.
    if (RefuseUntypedDates(window(), " Inicio de Sessão")) return;
    const QDate d = workDate_->date();
    // An invalid QDate from the field becomes a default Date, and AttemptSignIn receives that as
    // the chosen date.
    const Date chosen = d.isValid() ? Date(d.year(), d.month(), d.day()) : Date();
    const auto r =
        shell::AttemptSignIn(*data_, id_, userName_->text().toStdString(), userKey_->text().toStdString(), chosen);
    if (!r.ok) {
        // The result names the field to correct: the key when focus is SignInFocus::Key, and the
        // name in every other case. Its text is selected so that typing replaces it.
        QLineEdit* focus = r.focus == shell::SignInFocus::Key ? userKey_ : userName_;
        focus->setFocus();
        focus->selectAll();
        return;
    }
    // onSignedIn runs before the supervisor question, so whatever the owner does on sign-in has
    // already happened when the question appears.
    if (onSignedIn) onSignedIn();
    if (r.supervisorWithoutKey) askForSupervisorKey();
}

void SignInPage::askForSupervisorKey() {
    // Only an explicit Yes opens the editor, and Yes is also the default button. Any other answer
    // leaves the supervisor without a key.
    if (ShowDialog("O supervisor ainda não tem chave de acesso: quem souber o nome entra com todos os "
                   "direitos.\r\n\r\nDeseja definir agora a chave de acesso do supervisor?",
                   DialogKind::Confirmation, Yes | No, std::string(" Chave de Acesso"), Yes) != Yes)
        return;
    // The modal editor opens on the first user whose name equals the signed-in name, with the
    // cursor on its key field. If no name matches, nothing opens.
    for (const auto& u : data_->users())
        if (u.name == id_.SignedUserName) {
            UsersWindow editor(window(), *data_, false, u, QStringLiteral("Chave de Acesso do Supervisor"));
            editor.keyEdit()->setFocus();
            editor.exec();
            return;
        }
}

void SignInPage::focusName() {
    userName_->setFocus();
}

// When focusDate is true, the name and key stay as typed and only the cursor moves to the date.
// Otherwise both fields are emptied for a new user.
void SignInPage::startAgain(bool focusDate) {
    if (focusDate) {
        workDate_->setFocus();
    } else {
        userName_->clear();
        userKey_->clear();
        userName_->setFocus();
    }
}

} // namespace tavernix::ui
