#include "masterdata/ui/DeleteConfirmWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

DeleteConfirmWindow::DeleteConfirmWindow(const QString& objectName, const QString& question,
                                         const QString& numberCaption, const QString& number, const QString& name,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Apagar"));
    auto* lay = new QVBoxLayout(this);
    auto* q = new QLabel(question, this);
    QFont f = q->font();
    f.setBold(true);
    q->setFont(f);
    lay->addWidget(q);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(numberCaption, this), 0, 0);
    auto* n = new QLabel(number, this);
    n->setObjectName(QStringLiteral("Numero"));
    grid->addWidget(n, 0, 1);
    auto* nm = new QLabel(name, this);
    nm->setObjectName(QStringLiteral("Nome"));
    grid->addWidget(nm, 0, 2);
    lay->addLayout(grid);
    box_ = new QCheckBox(QStringLiteral("&Marque esta caixa para confirmar a operação"), this);
    box_->setObjectName(QStringLiteral("Confirmar"));
    lay->addWidget(box_);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    delete_ = new QPushButton(QStringLiteral("&Apagar"), this);
    delete_->setObjectName(QStringLiteral("BtnApagar"));
    delete_->setEnabled(false);
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("BtnCancelar"));
    bl->addWidget(delete_);
    bl->addWidget(cancel_);
    lay->addLayout(bl);
    connect(box_, &QCheckBox::toggled, delete_, &QPushButton::setEnabled);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

int DeleteConfirmWindow::exec() {
    box_->setChecked(false);
    delete_->setEnabled(false);
    CenterOver(this, parentWidget());
    BeepError();
    cancel_->setFocus();
    return QDialog::exec();
}

} // namespace tavernix::masterdata::ui
