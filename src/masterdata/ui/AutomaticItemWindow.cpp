/*
 * A dialog to add or edit one automatic item of an employee, stored as the company "auto" row
 * keyed by C_FUNC and C_ABON. The constructor fills the item combo from the common "abon" table
 * sorted by description. When editing, it also selects the original item, loads that row's
 * quantity and unit value, and keeps the row as asRead_. applyEnabling disables each field whose
 * item rule is 2 or more. gravarClick checks the inputs, passes them to UpdateAutomaticItem or
 * AddAutomaticItem, and closes the dialog only when that succeeds.
 */
#include "masterdata/ui/AutomaticItemWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/UserError.h"
#include "masterdata/FieldRules.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

AutomaticItemWindow::AutomaticItemWindow(CompanyDatabases dbs, int employee, std::optional<int> item, QWidget* parent)
    : QDialog(parent), dbs_(dbs), employee_(employee), original_(item) {
    setObjectName(QStringLiteral("TFormAbonoAuto"));
    setWindowTitle(QStringLiteral("Abonos Automáticos"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Abonos Automáticos"), this));
    auto* label = NewRecordLabel(this);
    // The new-record label shows only when no item code was given.
    label->setVisible(!item);
    lay->addWidget(label);
    auto* form = new QFormLayout;
    item_ = new QComboBox(this);
    item_->setObjectName(QStringLiteral("C_ABON"));
    quantity_ = new QLineEdit(this);
    quantity_->setObjectName(QStringLiteral("QUAN"));
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("VALO"));
    form->addRow(QStringLiteral("Tipo de Abono :"), item_);
    form->addRow(QStringLiteral("Quantidade :"), quantity_);
    form->addRow(QStringLiteral("Valor Unitário :"), value_);
    lay->addLayout(form);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    auto [save, cancel] = AddActionButtons(this, bl, QStringLiteral("&Gravar"), QStringLiteral("BtnGravar"));
    lay->addLayout(bl);

    RunGuarded([&] {
        // The item is chosen by its description.
        items_ = SelectRows(dbs_.common, "abon", {}, {.columns = {"DESC"}, .ignoreCase = true});
        for (const auto& r : items_)
            item_->addItem(QString::fromStdString(r.text("DESC")));
        // Nothing is selected at first, so a new row needs an item picked before it can be saved;
        // with no selection, applyEnabling leaves both fields enabled.
        item_->setCurrentIndex(-1);
        if (item) {
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].optionalInteger("CODI") == *item) item_->setCurrentIndex(int(i));
            // If no row is found, asRead_ stays empty and the fields stay blank; saving then
            // passes an empty Row.
            asRead_ =
                FindRow(dbs_.company, "auto",
                        {{"C_FUNC", static_cast<long long>(employee)}, {"C_ABON", static_cast<long long>(*item)}});
            if (const auto& row = asRead_) {
                quantity_->setText(
                    FormBinder::formatValue(row->optionalNumber("QUAN").value_or(0), FormBinder::Kind::Decimal2));
                value_->setText(
                    FormBinder::formatValue(row->optionalNumber("VALO").value_or(0), FormBinder::Kind::Money));
            }
        }
    });
    // Called once before the connection, so the fields start in the state the preselected item
    // requires.
    applyEnabling();
    connect(item_, &QComboBox::currentIndexChanged, this, &AutomaticItemWindow::applyEnabling);
    connect(save, &QPushButton::clicked, this, &AutomaticItemWindow::gravarClick);
    PrepareRecordWindow(this, nullptr);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AutomaticItemWindow::applyEnabling() {
    const int i = item_->currentIndex();
    const store::Row* r = i >= 0 ? &items_[std::size_t(i)] : nullptr;
    // A missing rule counts as 1 and keeps the field enabled; a rule of 2 or more disables it.
    quantity_->setEnabled(!r || r->optionalInteger("Q_FORM").value_or(1) < 2);
    value_->setEnabled(!r || r->optionalInteger("V_FORM").value_or(1) < 2);
}

void AutomaticItemWindow::gravarClick() {
    const bool ok = RunGuarded([&] {
        const int i = item_->currentIndex();
        if (i < 0) throw UserError("O campo \"Tipo de Abono\" é de preenchimento obrigatório.");
        // A missing CODI on the chosen item gives code 0.
        const int code = int(items_[std::size_t(i)].optionalInteger("CODI").value_or(0));
        auto number = [](QLineEdit* e, const char* label) {
            // A blank field counts as 0. A disabled field's text is still read and parsed.
            if (e->text().trimmed().isEmpty()) return 0.0;
            auto v = ParseDecimal(e->text().toStdString());
            if (!v) throw UserError(std::string("O campo \"") + label + "\" tem um valor inválido.");
            return *v;
        };
        const double q = number(quantity_, "Quantidade"), v = number(value_, "Valor Unitário");
        // Both the original and the chosen item code are passed, so an edit can move the row to
        // another item.
        if (original_)
            UpdateAutomaticItem(dbs_, employee_, *original_, code, q, v, asRead_.value_or(store::Row{}));
        else
            AddAutomaticItem(dbs_, employee_, code, q, v, false);
    });
    // When the guarded block fails, the dialog stays open with the user's input.
    if (ok) accept();
}

} // namespace tavernix::masterdata::ui
