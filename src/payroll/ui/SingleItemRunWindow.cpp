/*
 * Builds, checks and packages the data page of the special processing wizard: a run date, a days
 * quantity, an employee number range and one item chosen either by its code or by its description.
 * The constructor hands the base ProcessingWizard its title and three notice paragraphs, and the
 * overrides supply the page. buildDataPage creates the fields, and checkData validates the item
 * code and the quantity. prepareRun copies the field values into a SpecialRequest, and scope
 * reports the same date, range and code. prepareRun dereferences the parsed quantity without
 * testing it, so it relies on checkData having accepted that quantity first.
 */
#include "payroll/ui/SingleItemRunWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/ui/DateField.h"
#include "payroll/ui/PayrollUi.h"
#include "store/DataModule.h"
#include "store/PayrollStore.h"

namespace tavernix::payroll::ui {

SingleItemRunWindow::SingleItemRunWindow(ProgramIdentity& id, store::DataModule& dm,
                                         tavernix::ui::WindowRegistry* registry, QWidget* parent)
    : ProcessingWizard(id, dm, registry, parent) {
    setObjectName(QStringLiteral("TFormProcEspecial"));
    build(QStringLiteral("Processamento Especial"),
          {QStringLiteral("O processamento especial vai processar apenas o abono especificado e ignora todos os "
                          "abonos que estão definidos na ficha do funcionário."),
           QStringLiteral("Se já tiver sido efectuado um processamento com esta data, esse processamento será "
                          "automaticamente apagado e substituido pelo novo processamento."),
           QStringLiteral("Posteriormente deverá usar o processamento manual para as alterações. Por exemplo, alterar "
                          "o número de dias de processamento para um determinado funcionário.")});
}

void SingleItemRunWindow::buildDataPage(QFormLayout* form) {
    runDate = new tavernix::ui::DateField(this);
    runDate->setObjectName(QStringLiteral("runDate"));
    // The date starts at the base wizard's initialDate(), so the user only needs to change it for
    // a different run.
    runDate->setDate(ToQDate(initialDate()));
    // The quantity is kept as free text and only parsed by TypedAmount, in checkData and again in
    // prepareRun.
    quantity = new QLineEdit(QStringLiteral("30"), this);
    quantity->setObjectName(QStringLiteral("quantity"));
    fromEmployee = new QSpinBox(this);
    fromEmployee->setObjectName(QStringLiteral("fromEmployee"));
    // Both ends of the range accept 1 to 9999, and the upper end starts at 9999, so by default the
    // range covers every employee number.
    fromEmployee->setRange(1, 9999);
    toEmployee = new QSpinBox(this);
    toEmployee->setObjectName(QStringLiteral("toEmployee"));
    toEmployee->setRange(1, 9999);
    toEmployee->setValue(9999);
    form->addRow(QStringLiteral("Data do Processamento :"), runDate);
    form->addRow(QStringLiteral("Dias de Vencimento :"), quantity);
    form->addRow(QStringLiteral("Desde o Funcionário Nº :"), fromEmployee);
    form->addRow(QStringLiteral("Até ao Funcionário Nº :"), toEmployee);

    auto* box = new QGroupBox(QStringLiteral("Abono a processar"), this);
    auto* row = new QHBoxLayout(box);
    itemCode = new QSpinBox(box);
    itemCode->setObjectName(QStringLiteral("itemCode"));
    // The range starts at 0, and 0 stands for "no item chosen"; checkData rejects it.
    itemCode->setRange(0, 9999);
    itemList = new QComboBox(box);
    itemList->setObjectName(QStringLiteral("itemList"));
    itemList->setMinimumWidth(260);
    // Only items whose C_TIPO, in upper case, is "A" are offered. Each entry carries its code as
    // item data, which both synchronising handlers below rely on.
    for (const auto& [code, item] : store::LoadItems(dm_.dbComum()))
        if (ToUpperAscii(item.C_TIPO) == "A") itemList->addItem(QString::fromStdString(item.DESC), code);
    // The list starts with nothing selected, which agrees with the code box's starting value of 0.
    itemList->setCurrentIndex(-1);
    row->addWidget(new QLabel(QStringLiteral("Cód."), box));
    row->addWidget(itemCode);
    row->addWidget(new QLabel(QStringLiteral("Descrição"), box));
    row->addWidget(itemList, 1);
    form->addRow(box);

    // Choosing a description writes its code into the code box. The blocker stops the code box's
    // own handler from searching the list again and looping. Clearing the list (index -1) leaves
    // the code unchanged.
    connect(itemList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            const QSignalBlocker block(itemCode);
            itemCode->setValue(itemList->itemData(index).toInt());
        }
    });
    // Typing a code selects the entry carrying that code. If no listed item has that code, for
    // example an item not of type "A", findData returns -1 and the list is cleared.
    connect(itemCode, &QSpinBox::valueChanged, this, [this](int code) {
        const QSignalBlocker block(itemList);
        itemList->setCurrentIndex(itemList->findData(code));
    });
}

void SingleItemRunWindow::focusDataPage() {
    runDate->setFocus();
}

bool SingleItemRunWindow::checkData() {
    // A code of 0 means no item was picked, either in the list or in the box.
    if (itemCode->value() <= 0) {
        ShowDialog("Indique o abono a processar.", DialogKind::Warning, Ok, std::string("Processamento Especial"));
        itemCode->setFocus();
        itemCode->selectAll();
        return false;
    }
    // An unparsable text or a negative value is refused; 0 is accepted.
    const auto q = TypedAmount(quantity);
    if (!q || *q < 0) {
        ShowDialog("A quantidade (Dias de Vencimento) não é um número válido.", DialogKind::Warning, Ok,
                   std::string("Processamento Especial"));
        quantity->setFocus();
        quantity->selectAll();
        return false;
    }
    return true;
}

// The request holds copies of the field values. The returned callable therefore does not read the
// widgets again once it has been built.
SingleItemRunWindow::Run SingleItemRunWindow::prepareRun() {
    SpecialRequest req;
    req.date = FromQDate(runDate->date());
    req.from = fromEmployee->value();
    req.to = toEmployee->value();
    req.itemCode = itemCode->value();
    req.quantity = *TypedAmount(quantity);
    // The settings are fetched once, here, and captured by value together with the request. Every
    // later call of the callable processes with the same values.
    return [req, settings = PaySettingsShowing(id_, dm_)](Databases db, const ProgressFn& progress, Progress& count) {
        return ProcessSpecial(db, settings, req, progress, {}, count);
    };
}

// The scope uses the same date, range and item code as prepareRun, but leaves out the quantity.
SingleItemRunWindow::Scope SingleItemRunWindow::scope() const {
    return Scope{FromQDate(runDate->date()), fromEmployee->value(), toEmployee->value(), itemCode->value()};
}

} // namespace tavernix::payroll::ui
