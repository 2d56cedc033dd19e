#include "payroll/ui/NormalProcessingWindow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/UserError.h"
#include "base/ui/DateField.h"
#include "payroll/ui/PayrollUi.h"
#include "store/DataModule.h"
#include "store/PayrollStore.h"
#include "store/schema/Schema.h"

namespace tavernix::payroll::ui {

NormalProcessingWindow::NormalProcessingWindow(ProgramIdentity& id, store::DataModule& dm,
                                               tavernix::ui::WindowRegistry* registry, QWidget* parent)
    : ProcessingWizard(id, dm, registry, parent) {
    setObjectName(QStringLiteral("TFormProcAuto"));
    build(QStringLiteral("Processamento Automatico"),
          {QStringLiteral("O processamento automatico vai processar de uma forma automatica todos os abonos que "
                          "estão definidos na ficha do funcionário."),
           QStringLiteral("Se já tiver sido efectuado um processamento com esta data, esse processamento será "
                          "automaticamente apagado e substituido pelo novo processamento."),
           QStringLiteral("Posteriormente deverá usar o processamento manual para as alterações mensais. Por exemplo, "
                          "Faltas, Subsidio de Ferias, Abonos extraordinarios, etc.")});
}

void NormalProcessingWindow::buildDataPage(QFormLayout* form) {
    runDate = new tavernix::ui::DateField(this);
    runDate->setObjectName(QStringLiteral("runDate"));
    runDate->setDate(ToQDate(initialDate()));
    salaryDays = new QLineEdit(this);
    salaryDays->setObjectName(QStringLiteral("salaryDays"));
    mealDays = new QLineEdit(this);
    mealDays->setObjectName(QStringLiteral("mealDays"));
    if (auto c = store::LoadCompanyPay(dm_.dbComum(), dm_.CurrentCompanyCode)) {
        salaryDays->setText(QString::fromStdString(FormatQuantity(c->DIA_VENC)));
        mealDays->setText(QString::fromStdString(FormatQuantity(c->DIA_ALIM)));
    }
    fromEmployee = new QSpinBox(this);
    fromEmployee->setObjectName(QStringLiteral("fromEmployee"));
    fromEmployee->setRange(1, 9999);
    fromEmployee->setValue(1);
    toEmployee = new QSpinBox(this);
    toEmployee->setObjectName(QStringLiteral("toEmployee"));
    toEmployee->setRange(1, 9999);
    toEmployee->setValue(9999);
    form->addRow(QStringLiteral("Data do Processamento :"), runDate);
    form->addRow(QStringLiteral("Dias de Vencimento :"), salaryDays);
    form->addRow(QStringLiteral("Dias de Alimentação :"), mealDays);
    form->addRow(QStringLiteral("Desde o Funcionário Nº :"), fromEmployee);
    form->addRow(QStringLiteral("Até ao Funcionário Nº :"), toEmployee);
}

void NormalProcessingWindow::focusDataPage() {
    runDate->setFocus();
}

bool NormalProcessingWindow::checkData() {
    // The run's own check, before the progress page: the message names the field.
    const std::pair<QLineEdit*, const char*> fields[] = {{salaryDays, "DIA_VENC"}, {mealDays, "DIA_ALIM"}};
    for (const auto& [edit, column] : fields) {
        const auto typed = TypedAmount(edit);
        try {
            store::schema::CheckValues("firm", {{column, typed ? store::schema::Value(*typed)
                                                               : store::schema::Value(edit->text().toStdString())}});
        } catch (const UserError& e) {
            ShowDialog(e.what(), DialogKind::Warning, Ok, std::string("Processamento Automatico"));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

NormalProcessingWindow::Run NormalProcessingWindow::prepareRun() {
    NormalRequest req;
    req.date = FromQDate(runDate->date());
    req.from = fromEmployee->value();
    req.to = toEmployee->value();
    req.salaryDays = *TypedAmount(salaryDays);
    req.mealDays = *TypedAmount(mealDays);
    return [req, settings = PaySettingsShowing(id_, dm_)](Databases db, const ProgressFn& progress, Progress& count) {
        return ProcessNormal(db, settings, req, progress, {}, count);
    };
}

NormalProcessingWindow::Scope NormalProcessingWindow::scope() const {
    return Scope{FromQDate(runDate->date()), fromEmployee->value(), toEmployee->value(), std::nullopt};
}

} // namespace tavernix::payroll::ui
