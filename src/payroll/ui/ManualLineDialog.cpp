/*
 * Edits one earning or deduction line held by a ManualProcessing. The code spin box and the item
 * list are kept in step, and whenever the chosen item changes, validate asks figures for the
 * quantity, the unit value, the total and which of the first two the user may type. Typing in
 * quantity or unit value only recomputes the total through ManualProcessing::LineTotal.
 * saveClicked passes the parsed numbers to changeLine or insertLine, closing on success and
 * staying open on a LineError. A LayoffWindow can be opened beside the dialog and is closed with
 * it.
 */
#include "payroll/ui/ManualLineDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "payroll/ManualProcessing.h"
#include "payroll/ui/LayoffWindow.h"
#include "payroll/ui/PayrollUi.h"

namespace tavernix::payroll::ui {

ManualLineDialog::ManualLineDialog(ManualProcessing& manual, std::optional<std::size_t> index, QWidget* parent)
    : QDialog(parent), manual_(manual), index_(index) {
    setObjectName(QStringLiteral("TFormProcManualEdit"));
    setWindowTitle(QStringLiteral("   Processamento Manual - Abonos e Descontos"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    employeeLabel = new QLabel(QString::number(manual_.employeeNumber()) + QStringLiteral("  -  ") +
                                   QString::fromStdString(manual_.employee().NOME),
                               this);
    employeeLabel->setObjectName(QStringLiteral("employeeLabel"));
    QFont bold = employeeLabel->font();
    bold.setBold(true);
    employeeLabel->setFont(bold);
    form->addRow(QStringLiteral("Funcionário :"), employeeLabel);

    auto* itemRow = new QHBoxLayout;
    code = new QSpinBox(this);
    code->setObjectName(QStringLiteral("code"));
    // Zero is the empty code of a new line; when no item has code 0, codeTyped lets it pass
    // without a warning.
    code->setRange(0, 9999);
    itemList = new QComboBox(this);
    itemList->setObjectName(QStringLiteral("itemList"));
    itemList->setMinimumWidth(300);
    // Each entry carries its code as item data, and findData on that data maps a typed code back
    // to its entry.
    for (const auto& [c, item] : manual_.items())
        itemList->addItem(QString::number(c) + QStringLiteral(" - ") + QString::fromStdString(item.DESC), c);
    itemRow->addWidget(code);
    itemRow->addWidget(new QLabel(QStringLiteral("Descrição"), this));
    itemRow->addWidget(itemList, 1);
    form->addRow(QStringLiteral("Cód."), itemRow);
    quantity = new QLineEdit(this);
    quantity->setObjectName(QStringLiteral("quantity"));
    unitValue = new QLineEdit(this);
    unitValue->setObjectName(QStringLiteral("unitValue"));
    total = new QLineEdit(this);
    total->setObjectName(QStringLiteral("total"));
    // The total is only ever filled by the code, from the item's figures or from LineTotal, so it
    // is read-only and skipped by focus.
    total->setReadOnly(true);
    total->setFocusPolicy(Qt::NoFocus);
    for (auto* e : {quantity, unitValue, total})
        e->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Quantidade"), quantity);
    form->addRow(QStringLiteral("Valor Unitário"), unitValue);
    form->addRow(QStringLiteral("Valor Total"), total);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    layoffButton = new QPushButton(QStringLiteral("Calcular Layoff"), this);
    layoffButton->setObjectName(QStringLiteral("layoffButton"));
    // Layoff and cancel are not auto-default, so Enter in the fields does not press them.
    layoffButton->setAutoDefault(false);
    saveButton = new QPushButton(QStringLiteral("&Gravar"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(layoffButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, &ManualLineDialog::saveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(layoffButton, &QPushButton::clicked, this, &ManualLineDialog::openLayoff);
    // Choosing an item writes its code into the spin box and loads that item's figures; index -1,
    // set when a typed code is not in the table, leaves the fields alone.
    connect(itemList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        const QSignalBlocker block(code);
        code->setValue(itemList->itemData(i).toInt());
        validate();
    });
    connect(code, &QSpinBox::editingFinished, this, &ManualLineDialog::codeTyped);
    // Each keystroke recomputes only the total; the quantity and unit value stay exactly as typed.
    for (auto* e : {quantity, unitValue})
        connect(e, &QLineEdit::textEdited, this, &ManualLineDialog::updateTotal);
    for (auto* e : {quantity, unitValue})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // On leaving a field, a readable number is rewritten in the display format; unreadable
            // text stays as typed, counts as 0 in the total, and is refused by saveClicked.
            if (auto v = TypedAmount(e))
                e->setText(e == quantity ? QString::fromStdString(FormatQuantity(*v)) : Amount(*v));
            updateTotal();
        });

    // Blocks the list's signals until the constructor ends, so setting the first entry does not
    // run validate through the index handler; the edit case calls it once by hand.
    const QSignalBlocker block(itemList);
    if (index_ && *index_ < manual_.memory().size()) {
        const RunLine& l = manual_.memory()[*index_];
        code->setValue(l.abon);
        // Marking the stored item as already shown makes validate start from the line's own
        // quantity and value instead of zeros.
        shownFor_ = l.abon;
        itemList->setCurrentIndex(itemList->findData(l.abon));
        quantity->setText(QString::fromStdString(FormatQuantity(l.quan)));
        unitValue->setText(Amount(l.valo));
        total->setText(Amount(l.tota));
        validate();
    } else {
        code->setValue(0);
        // A new line starts with no item; quantity and value stay disabled until an item is chosen
        // and its rules enable them.
        itemList->setCurrentIndex(-1);
        quantity->setText(Amount(0));
        unitValue->setText(Amount(0));
        total->setText(Amount(0));
        quantity->setEnabled(false);
        unitValue->setEnabled(false);
    }
    itemList->setFocus();
}

ManualLineDialog::~ManualLineDialog() = default;

void ManualLineDialog::validate() {
    const int c = code->value();
    // What the fields show belongs to the item they were shown for: another item starts from
    // its own quantity and value, never from the ones of an item passed on the way.
    const bool sameItem = c == shownFor_;
    // E.g. with item 10 shown and quantity 3 typed, choosing item 20 asks figures(20, 0, 0), while
    // validating item 10 again passes 3.
    const auto f = manual_.figures(c, sameItem ? TypedAmount(quantity).value_or(0) : 0,
                                   sameItem ? TypedAmount(unitValue).value_or(0) : 0);
    // An unknown code leaves shownFor_ and every field as they were.
    if (!f) {
        ShowDialog("O código " + std::to_string(c) +
                       " não existe na tabela de abonos.\r\n\r\nEscreva outro código ou escolha o abono na lista.",
                   DialogKind::Warning, Ok, std::string("Tabela de Abonos"));
        code->setFocus();
        code->selectAll();
        return;
    }
    shownFor_ = c;
    quantity->setEnabled(f->quantityEditable);
    unitValue->setEnabled(f->unitValueEditable);
    // Kept so that updateTotal can use the item's own unit value while the field is disabled,
    // instead of reading back the text Amount made of it.
    computedUnitValue_ = f->unitValue;
    quantity->setText(QString::fromStdString(FormatQuantity(f->quantity)));
    unitValue->setText(Amount(f->unitValue));
    total->setText(Amount(f->total));
}

void ManualLineDialog::codeTyped() {
    const int i = itemList->findData(code->value());
    // The typed code is already the selected item, so the figures are not asked for again.
    if (i == itemList->currentIndex() && i >= 0) return;
    if (i < 0) {
        if (code->value() == 0) return;
        const QSignalBlocker block(itemList);
        itemList->setCurrentIndex(-1);
        validate(); // tells the user the code is not in the table
        return;
    }
    itemList->setCurrentIndex(i); // validates
}

void ManualLineDialog::updateTotal() {
    const double q = TypedAmount(quantity).value_or(0);
    const double v = unitValue->isEnabled() ? TypedAmount(unitValue).value_or(0) : computedUnitValue_;
    total->setText(Amount(ManualProcessing::LineTotal(q, v)));
}

void ManualLineDialog::saveClicked() {
    const auto q = TypedAmount(quantity);
    const auto v = TypedAmount(unitValue);
    // Quantity is checked first, so when both fields are unreadable the warning names the
    // quantity.
    if (!q || !v) {
        QLineEdit* bad = !q ? quantity : unitValue;
        ShowDialog("O valor \"" + bad->text().toStdString() + "\" não é um número válido.", DialogKind::Warning, Ok,
                   std::string("Campo inválido"));
        bad->setFocus();
        bad->selectAll();
        return;
    }
    try {
        // With an index the memory line is replaced, otherwise a new one is inserted; either may
        // throw a LineError whose field decides where the focus goes.
        if (index_)
            manual_.changeLine(*index_, code->value(), *q, *v);
        else
            manual_.insertLine(code->value(), *q, *v);
    } catch (const LineError& e) {
        ShowDialog(e.what(), DialogKind::Warning, Ok, e.title());
        if (e.field() == LineError::Field::Quantity) {
            quantity->setFocus();
            quantity->selectAll();
        } else {
            itemList->setFocus();
        }
        return;
    }
    accept();
}

void ManualLineDialog::openLayoff() {
    // Built once and reused; WA_DeleteOnClose deletes it on close and the QPointer then reads
    // null, so the next click builds a new one. When the layoff values cannot be read, no window
    // is made and the next click tries again.
    if (!layoff_) {
        LayoffValues values;
        try {
            values = manual_.layoffValues();
        } catch (const UserError& e) {
            ShowDialog(e.what(), DialogKind::Warning, Ok, e.title());
            return;
        }
        layoff_ = new LayoffWindow(std::move(values), this);
        layoff_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The employee's pay is handed in again on every click, not only when the window is built.
    layoff_->setPay(manual_.employee().VENC);
    layoff_->show();
    // Placed 8 pixels right of the dialog's frame, only when the dialog has a parent or is
    // visible.
    if (parentWidget() || isVisible()) layoff_->move(frameGeometry().topRight() + QPoint(8, 0));
    itemList->setFocus();
}

void ManualLineDialog::done(int result) {
    // done runs for save, cancel and Esc alike, so the layoff window closes, and with
    // WA_DeleteOnClose is deleted, whenever this dialog ends.
    if (layoff_) layoff_->close();
    QDialog::done(result);
}

void ManualLineDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The field the user starts with, whatever the dialog focused by itself.
    itemList->setFocus();
}

} // namespace tavernix::payroll::ui
