#include "masterdata/ui/NewCompanyWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "masterdata/Companies.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

NewCompanyWindow::NewCompanyWindow(store::Database& common, QWidget* parent) : QDialog(parent), common_(common) {
    setObjectName(QStringLiteral("TFormNovaFirma"));
    setWindowTitle(QStringLiteral(" Nova Firma"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(HeadingLabel(QStringLiteral("Gestão de Firmas"), this, 1.3));
    auto* form = new QFormLayout;
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("CODI"));
    number_->setInputMask(QStringLiteral("999"));
    number_->setMaximumWidth(60);
    form->addRow(QStringLiteral("Número da &nova Firma :"), number_);
    lay->addLayout(form);
    auto* note = new QLabel(
        QStringLiteral("O número da firma deverá ter sempre três dígitos, na forma 000. Por exemplo, 001."), this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    auto [ok, cancel] = AddActionButtons(this, bl, QStringLiteral("Confirmar"), QStringLiteral("BtnConfirmar"),
                                         QStringLiteral("Cancelar"));
    lay->addLayout(bl);
    connect(ok, &QPushButton::clicked, this, &NewCompanyWindow::confirmarClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewCompanyWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    RunGuarded([&] { number_->setText(QString::fromStdString(ProposeCompanyCode(common_))); });
    number_->setFocus();
    number_->selectAll();
}

void NewCompanyWindow::confirmarClick() {
    auto reselect = [&] {
        number_->setFocus();
        number_->selectAll();
    };
    std::string code;
    if (!RunGuarded([&] { code = NormaliseCompanyCode(number_->text().toStdString()); })) return reselect();
    number_->setText(QString::fromStdString(code));
    CompanyCodeCheck check = CompanyCodeCheck::Ok;
    if (!RunGuarded([&] { check = CheckNewCompanyCode(common_, code); })) return reselect();
    switch (check) {
    case CompanyCodeCheck::Zero:
        BeepWarning();
        return reselect();
    case CompanyCodeCheck::Exists:
        ShowDialog("Já existe uma firma com esse número", DialogKind::Error, Ok);
        return reselect();
    case CompanyCodeCheck::Ok:
        break;
    }
    code_ = code;
    accept();
}

} // namespace tavernix::masterdata::ui
