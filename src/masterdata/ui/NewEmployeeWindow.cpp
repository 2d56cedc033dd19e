#include "masterdata/ui/NewEmployeeWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "masterdata/FieldRules.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

NewEmployeeWindow::NewEmployeeWindow(CompanyDatabases dbs, QWidget* parent) : QDialog(parent), dbs_(dbs) {
    setObjectName(QStringLiteral("TFormNovoFunc"));
    setWindowTitle(QStringLiteral("Novo Funcionário"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(HeadingLabel(QStringLiteral("Ficheiro de Funcionários"), this, 1.3));

    auto* form = new QFormLayout;
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("CODI"));
    number_->setValidator(new QIntValidator(0, 9999, number_));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("NOME"));
    name_->setMaxLength(40);
    form->addRow(QStringLiteral("Número do &novo funcionário:"), number_);
    form->addRow(QStringLiteral("Nome:"), name_);
    lay->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral(" Abonos Automaticos "), this);
    auto* gform = new QFormLayout(group);
    salary_ = new QLineEdit(group);
    salary_->setObjectName(QStringLiteral("VENC"));
    meal_ = new QLineEdit(group);
    meal_->setObjectName(QStringLiteral("SUBA"));
    gform->addRow(QStringLiteral("Vencimento Mensal :"), salary_);
    gform->addRow(QStringLiteral("Subsidio de Alimentação Diário :"), meal_);
    lay->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto [ok, cancel] = AddActionButtons(this, buttons, QStringLiteral("&Inserir"), QStringLiteral("BtnInserir"));
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &NewEmployeeWindow::inserirClick);
    PrepareRecordWindow(this, nullptr);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewEmployeeWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    RunGuarded([&] { number_->setText(QString::number(ProposeEmployeeNumber(dbs_.company))); });
    name_->clear();
    salary_->setText(QStringLiteral("0,00"));
    meal_->setText(QStringLiteral("0,00"));
    number_->setFocus();
    number_->selectAll();
}

void NewEmployeeWindow::inserirClick() {
    auto reselect = [&] {
        number_->setFocus();
        number_->selectAll();
    };
    const long long number = number_->text().trimmed().toLongLong();
    const auto salary = ParseDecimal(salary_->text().toStdString());
    const auto meal = ParseDecimal(meal_->text().toStdString());
    if ((!salary && !salary_->text().trimmed().isEmpty()) || (!meal && !meal_->text().trimmed().isEmpty())) {
        ShowDialog("O valor indicado não é um número válido.", DialogKind::Error, Ok);
        (salary ? meal_ : salary_)->setFocus();
        return;
    }
    bool ok = RunGuarded([&] {
        switch (CheckNewEmployeeNumber(dbs_.company, number)) {
        case EmployeeNumberCheck::Zero:
        case EmployeeNumberCheck::OutOfRange:
            BeepWarning();
            reselect();
            return;
        case EmployeeNumberCheck::Exists:
            ShowDialog(DuplicateEmployeeMessage(number), DialogKind::Warning, Ok, " Erro de duplicação");
            reselect();
            return;
        case EmployeeNumberCheck::Ok:
            break;
        }
        result_ = NewEmployee{int(number), name_->text().toStdString(), salary.value_or(0), meal.value_or(0)};
        AddNewEmployeeAutomaticItems(dbs_.company, result_);
        accept();
    });
    if (!ok) reselect();
}

} // namespace tavernix::masterdata::ui
