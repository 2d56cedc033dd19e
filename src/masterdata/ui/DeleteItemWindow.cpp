#include "masterdata/ui/DeleteItemWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

DeleteItemWindow::DeleteItemWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormApagarItem"));
    setWindowTitle(QStringLiteral("Apagar"));
    setMinimumWidth(400);
    auto* lay = new QVBoxLayout(this);
    question_ = new QLabel(this);
    question_->setObjectName(QStringLiteral("Pergunta"));
    QFont f = question_->font();
    f.setBold(true);
    question_->setFont(f);
    item_ = new QLabel(this);
    item_->setObjectName(QStringLiteral("Item"));
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("Descricao"));
    lay->addWidget(question_);
    lay->addWidget(item_);
    lay->addWidget(description_);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    auto* del = new QPushButton(QStringLiteral("&Apagar"), this);
    del->setObjectName(QStringLiteral("BtnApagar"));
    auto* quit = new QPushButton(QStringLiteral("&Sair"), this);
    quit->setObjectName(QStringLiteral("BtnSair"));
    bl->addWidget(del);
    bl->addWidget(quit);
    lay->addLayout(bl);
    connect(del, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

bool DeleteItemWindow::Ask(QWidget* owner, const QString& item, const QString& description, const QString& question) {
    // A fresh dialog each time: it always starts from its defaults.
    DeleteItemWindow dlg(owner);
    dlg.question_->setText(question);
    dlg.item_->setText(item);
    dlg.description_->setText(description);
    dlg.adjustSize();
    CenterOver(&dlg, owner);
    BeepError();
    dlg.findChild<QPushButton*>(QStringLiteral("BtnSair"))->setFocus();
    return dlg.exec() == QDialog::Accepted;
}

} // namespace tavernix::masterdata::ui
