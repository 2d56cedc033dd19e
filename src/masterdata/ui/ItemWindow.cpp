#include "masterdata/ui/ItemWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "base/ui/RecordNavigator.h"
#include "base/ui/UnsavedChanges.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/WindowSupport.h"

namespace tavernix::masterdata::ui {

using K = FormBinder::Kind;

namespace {

std::vector<std::pair<QString, store::Value>> choices(const std::vector<Choice>& list) {
    std::vector<std::pair<QString, store::Value>> r;
    for (const auto& c : list)
        r.emplace_back(QString::fromUtf8(c.text), store::Value{static_cast<long long>(c.value)});
    return r;
}

} // namespace

ItemWindow::ItemWindow(store::Database& common, QWidget* parent) : QDialog(parent), common_(common) {
    setObjectName(QStringLiteral("TFormTabAbonos"));
    setWindowTitle(QStringLiteral("Tabela de Abonos e Faltas"));
    binder_ = new FormBinder(this);
    auto* b = binder_;
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(HeadingLabel(QStringLiteral("Tabela de Abonos e Faltas"), this));
    newLabel_ = NewRecordLabel(this);
    lay->addWidget(newLabel_);

    auto* form = new QFormLayout;
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(b->line("CODI", K::Integer, 2, this));
    codeRow->addWidget(b->line("DESC", K::Text, 25, this), 1);
    form->addRow(QStringLiteral("Código :"), codeRow);
    std::vector<std::pair<QString, store::Value>> groups;
    RunGuarded([&] {
        for (const auto& g : SelectRows(common_, "grup", {}, {.columns = {"DESC"}, .ignoreCase = true}))
            groups.emplace_back(QString::fromStdString(g.text("DESC")),
                                store::Value{g.optionalInteger("CODI").value_or(0)});
    });
    form->addRow(QStringLiteral("Grupo :"), b->combo("C_GRUP", groups, this));
    form->addRow(QStringLiteral("Percentagem :"), b->line("perc", K::Decimal2, 0, this));
    form->addRow(QStringLiteral("Quantidade :"), b->combo("Q_FORM", choices(QuantityRuleChoices()), this));
    form->addRow(QStringLiteral("Valor Unitário :"), b->combo("V_FORM", choices(UnitValueRuleChoices()), this));
    auto* exemptRow = new QHBoxLayout;
    exemptRow->addWidget(b->combo("I_FORM", choices(ExemptionRuleChoices()), this), 1);
    exemptRow->addWidget(b->line("ISEN", K::Money, 0, this));
    form->addRow(QStringLiteral("Isento até :"), exemptRow);
    form->addRow(QStringLiteral("Natureza :"), b->combo("C_NATU", choices(NatureChoices()), this));
    lay->addLayout(form);

    auto* bases = new QGroupBox(this);
    auto* bl = new QGridLayout(bases);
    bl->addWidget(b->check("SEGS", QStringLiteral("Segurança Social"), bases), 0, 0);
    bl->addWidget(b->check("SEGS_P50", QStringLiteral("S. S. Empresa 50%"), bases), 0, 1);
    bl->addWidget(b->check("SEGS_P00", QStringLiteral("S. S. Empresa 0%"), bases), 0, 2);
    bl->addWidget(b->check("IRS", QStringLiteral("I. R. S."), bases), 1, 0);
    bl->addWidget(b->check("SIND", QStringLiteral("Sindicato"), bases), 1, 1);
    bl->addWidget(b->check("SEGU", QStringLiteral("Seguro"), bases), 1, 2);
    lay->addWidget(bases);

    auto* accounts = new QGroupBox(QStringLiteral(" Contas do SNC "), this);
    auto* al = new QGridLayout(accounts);
    al->addWidget(new QLabel(QStringLiteral("GERENTES"), accounts), 0, 1);
    al->addWidget(new QLabel(QStringLiteral("PESSOAL"), accounts), 0, 2);
    al->addWidget(new QLabel(QStringLiteral("A Débito :"), accounts), 1, 0);
    al->addWidget(new QLabel(QStringLiteral("A Crédito :"), accounts), 2, 0);
    al->addWidget(b->line("DPOCG", K::Text, 8, accounts), 1, 1);
    al->addWidget(b->line("CPOCG", K::Text, 8, accounts), 2, 1);
    al->addWidget(b->line("DPOCP", K::Text, 8, accounts), 1, 2);
    al->addWidget(b->line("CPOCP", K::Text, 8, accounts), 2, 2);
    lay->addWidget(accounts);

    auto* bottom = new QHBoxLayout;
    navigator_ =
        new tavernix::ui::RecordNavigator({QStringLiteral("Primeiro registo"), QStringLiteral("Registo anterior"),
                                           QStringLiteral("Registo seguinte"), QStringLiteral("Ultimo registo")},
                                          this);
    bottom->addWidget(navigator_);
    bottom->addStretch();
    auto [save, cancel] = AddActionButtons(this, bottom, QStringLiteral("&Gravar"), QStringLiteral("BtnGravar"));
    lay->addLayout(bottom);

    connect(save, &QPushButton::clicked, this, &ItemWindow::gravarClick);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Leaving the group list with Esc must not lose the item.
        if (binder_->widget("C_GRUP")->hasFocus()) return;
        QDialog::reject();
    });
    connect(navigator_, &tavernix::ui::RecordNavigator::moved, this, &ItemWindow::navigate);
    connect(binder_, &FormBinder::changed, this, [this](const QString& c) {
        dirty_ = true;
        if (c == QStringLiteral("I_FORM")) applyExemptVisibility();
        if (c.startsWith(QStringLiteral("SEGS"))) ssToggled(c);
        if (c == QStringLiteral("C_GRUP")) groupLeft();
    });
    connect(binder_, &FormBinder::left, this, [this](const QString& c) {
        if (c == QStringLiteral("C_GRUP")) groupLeft();
    });
}

int ItemWindow::open(std::optional<long long> code) {
    isNew_ = !code;
    if (isNew_) {
        long long proposed = 0;
        if (!RunGuarded([&] { proposed = ProposeItemCode(common_, "abon"); })) return QDialog::Rejected;
        original_ = NewItemRecord(proposed);
        code_ = proposed;
        binder_->load(original_);
        dirty_ = false;
    } else {
        load(*code);
    }
    newLabel_->setVisible(isNew_);
    navigator_->setVisible(!isNew_);
    binder_->widget("CODI")->setEnabled(isNew_);
    binder_->lineEdit("CODI")->setReadOnly(!isNew_);
    applyExemptVisibility();
    PrepareRecordWindow(this, parentWidget());
    if (isNew_) {
        binder_->widget("CODI")->setFocus();
        binder_->lineEdit("CODI")->selectAll();
    }
    return exec();
}

void ItemWindow::load(long long code) {
    RunGuarded([&] {
        auto row = FindRow(common_, "abon", {{"CODI", code}});
        if (!row) throw UserError("O abono " + std::to_string(code) + " não existe.");
        if (row->isEmpty("ISEN")) row->set("ISEN", 0.0);
        original_ = *row;
        code_ = code;
        binder_->load(*row);
    });
    dirty_ = false;
    applyExemptVisibility();
}

void ItemWindow::reject() {
    // Esc or closing the window; Esc in the group list only closes the list.
    if (binder_->widget("C_GRUP")->hasFocus()) return;
    LeaveAskingToSave(
        dirty_, [this] { QDialog::reject(); }, [this] { gravarClick(); }, [this] { QDialog::reject(); });
}

void ItemWindow::applyExemptVisibility() {
    store::Row r;
    r.set("v", binder_->value("I_FORM"));
    binder_->widget("ISEN")->setVisible(r.optionalInteger("v").value_or(1) == 1);
}

void ItemWindow::groupLeft() {
    store::Row r;
    r.set("v", binder_->value("C_GRUP"));
    original_.set("C_TIPO", TypeFromGroup(r.optionalInteger("v").value_or(0)));
}

void ItemWindow::ssToggled(const QString& column) {
    SocialSecurityFlags f{binder_->checkBox("SEGS")->isChecked(), binder_->checkBox("SEGS_P50")->isChecked(),
                          binder_->checkBox("SEGS_P00")->isChecked()};
    const SocialSecurityBox box = column == QStringLiteral("SEGS")       ? SocialSecurityBox::Segs
                                  : column == QStringLiteral("SEGS_P50") ? SocialSecurityBox::P50
                                                                         : SocialSecurityBox::P00;
    f = ToggleSocialSecurity(f, box, binder_->checkBox(column.toStdString())->isChecked());
    binder_->setValue("SEGS", static_cast<long long>(f.segs));
    binder_->setValue("SEGS_P50", static_cast<long long>(f.p50));
    binder_->setValue("SEGS_P00", static_cast<long long>(f.p00));
}

void ItemWindow::gravarClick() {
    store::Row row = original_;
    const store::Row typed = binder_->collect();
    for (const auto& [c, v] : typed.fields())
        row.set(c, v);
    if (isNew_) {
        store::Row probe;
        probe.set("CODI", binder_->value("CODI"));
        if (probe.isEmpty("CODI") || ParseDecimal(probe.text("CODI")).value_or(0) == 0) {
            BeepWarning();
            binder_->widget("CODI")->setFocus();
            binder_->lineEdit("CODI")->selectAll();
            return;
        }
    } else {
        row.set("CODI", code_);
    }
    if (RunGuarded([&] { SaveItem(common_, row, isNew_); })) accept();
}

void ItemWindow::navigate(int button) {
    RunGuarded([&] {
        const auto rows = SelectRows(common_, "abon", {}, {{"CODI"}});
        const auto pos = tavernix::ui::RecordNavigator::step(
            rows, button, [&](const auto& r) { return r.optionalInteger("CODI") == code_; });
        if (!pos) return;
        load(rows[*pos].optionalInteger("CODI").value_or(0));
    });
}

} // namespace tavernix::masterdata::ui
