#include "masterdata/ui/TwoFieldTableWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

TwoFieldTableWindow::TwoFieldTableWindow(CompanyDatabases dbs, const ReferenceTable& table, QWidget* parent)
    : QDialog(parent), dbs_(dbs), table_(table) {
    setObjectName(QStringLiteral("TFormTab2FGenerica"));
    setWindowTitle(QStringLiteral("Tabela Generica  - 2 Campos"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(HeadingLabel(QString::fromStdString(table.heading), this));
    newLabel_ = NewRecordLabel(this);
    lay->addWidget(newLabel_);
    auto* form = new QFormLayout;
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("CODI"));
    code_->setMaxLength(int(std::to_string(table.maxCode).size()));
    desc_ = new QLineEdit(this);
    desc_->setObjectName(QString::fromStdString(table.descColumn));
    desc_->setMaxLength(table.descSize);
    form->addRow(QStringLiteral("Código :"), code_);
    form->addRow(QStringLiteral("Descrição :"), desc_);
    lay->addLayout(form);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    auto [save, cancel] = AddActionButtons(this, bl, QStringLiteral("&Gravar"), QStringLiteral("BtnGravar"));
    lay->addLayout(bl);
    connect(save, &QPushButton::clicked, this, &TwoFieldTableWindow::gravarClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TwoFieldTableWindow::open(std::optional<long long> code) {
    editing_ = code;
    store::Database& db = DatabaseOf(dbs_, table_);
    bool ok = RunGuarded([&] {
        if (code) {
            auto row = FindRow(db, table_.table, {{"CODI", *code}});
            if (!row) throw UserError("O registo já não existe.");
            asRead_ = *row;
            code_->setText(QString::number(*code));
            desc_->setText(QString::fromStdString(row->text(table_.descColumn)));
        } else {
            code_->setText(QString::number(ProposeGenericCode(db, table_)));
            desc_->clear();
        }
    });
    if (!ok) return QDialog::Rejected;
    newLabel_->setVisible(!code);
    code_->setEnabled(!code);
    PrepareRecordWindow(this, parentWidget());
    if (code) {
        desc_->setFocus();
    } else {
        code_->setFocus();
        code_->selectAll();
    }
    return exec();
}

void TwoFieldTableWindow::gravarClick() {
    const std::string desc = desc_->text().toStdString();
    if (editing_) {
        // A row another station changed or deleted meanwhile is refused with its message;
        // the window closes and the list shows the row as stored now.
        bool changedByOther = false;
        if (RunGuarded([&] {
                try {
                    UpdateGenericDescription(dbs_, table_, *editing_, desc, asRead_);
                } catch (const ChangedByOtherError&) {
                    changedByOther = true;
                    throw;
                }
            }))
            accept();
        else if (changedByOther)
            reject();
        return;
    }
    auto reselect = [&] {
        code_->setFocus();
        code_->selectAll();
    };
    bool okNumber = false;
    const long long code = code_->text().trimmed().toLongLong(&okNumber);
    store::Database& db = DatabaseOf(dbs_, table_);
    CodeCheck check = CodeCheck::Ok;
    if (!okNumber)
        check = code_->text().trimmed().isEmpty() ? CodeCheck::Zero : CodeCheck::OutOfRange;
    else if (!RunGuarded([&] { check = CheckNewCode(db, table_, code); }))
        return reselect();
    switch (check) {
    case CodeCheck::Zero:
        BeepWarning();
        return reselect();
    case CodeCheck::OutOfRange:
        ShowDialog(OutOfRangeMessage(table_), DialogKind::Warning, Ok, " Erro de limites");
        return reselect();
    case CodeCheck::Exists:
        ShowDialog(ExistingCodeMessage(code), DialogKind::Warning, Ok, " Erro de limites");
        return reselect();
    case CodeCheck::Ok:
        break;
    }
    if (RunGuarded([&] { AddGenericRow(dbs_, table_, code, desc); })) accept();
}

} // namespace tavernix::masterdata::ui
