/*
 * Prepares and exports the monthly remuneration declaration. The constructor builds the month and
 * year, the declaration date, an optional substitution with its change date, an employee range,
 * the fallback tax region and the destination box, and then calls FormShow. FormShow fills the
 * defaults. showFileName keeps the destination's file name in step with the company, the year and
 * the month, and runs whenever the month or the year changes. GravarClick turns the fields into
 * DmrOptions and runs the export.
 */
#include "statutory/ui/DmrWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/ui/DateField.h"
#include "reports/ReportFramework.h"
#include "statutory/DmrFile.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"
#include "store/PaySettings.h"

namespace tavernix::statutory::ui {

DmrWindow::DmrWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : ExportWindow(id, dm, false, parent) {
    setObjectName(QStringLiteral("TFormMapaDMR"));
    setWindowTitle(QStringLiteral("Declaração Mensal de Remunerações"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* monthRow = new QHBoxLayout;
    ComboMes = new QComboBox(this);
    ComboMes->setObjectName(QStringLiteral("ComboMes"));
    for (int m = 1; m <= 12; ++m)
        ComboMes->addItem(QString::fromStdString(reports::MonthName(m)), QString::asprintf("%02d", m));
    Ano = new QSpinBox(this);
    Ano->setObjectName(QStringLiteral("Ano"));
    Ano->setRange(1900, 2100);
    monthRow->addWidget(ComboMes);
    monthRow->addWidget(Ano);
    monthRow->addStretch();
    form->addRow(QStringLiteral("Mês da declaração :"), monthRow);
    DataDeclaracao = NewDateEdit(this);
    DataDeclaracao->setObjectName(QStringLiteral("DataDeclaracao"));
    form->addRow(QStringLiteral("Data da declaração :"), DataDeclaracao);
    // A substitution declares its change date (the declaration date unless another is typed).
    auto* substitutionRow = new QHBoxLayout;
    CheckSubstituicao = new QCheckBox(QStringLiteral("Declaração de substituição"), this);
    CheckSubstituicao->setObjectName(QStringLiteral("CheckSubstituicao"));
    DataAlteracao = NewDateEdit(this);
    DataAlteracao->setObjectName(QStringLiteral("DataAlteracao"));
    // The change date starts disabled, and the toggle connection enables it only while the
    // substitution box is ticked.
    DataAlteracao->setEnabled(false);
    substitutionRow->addWidget(CheckSubstituicao);
    substitutionRow->addWidget(new QLabel(QStringLiteral("Data de alteração :"), this));
    substitutionRow->addWidget(DataAlteracao);
    substitutionRow->addStretch();
    form->addRow(QString(), substitutionRow);
    connect(CheckSubstituicao, &QCheckBox::toggled, DataAlteracao, &QWidget::setEnabled);
    AddEmployeeRange(form, this, FuncInicio, FuncFim);
    layout->addLayout(form);
    auto* region = new QGroupBox(QStringLiteral(" Local de obtenção do rendimento "), this);
    auto* r = new QHBoxLayout(region);
    RadioContinente = new QRadioButton(QStringLiteral("Continente"), region);
    RadioContinente->setObjectName(QStringLiteral("RadioContinente"));
    RadioAcores = new QRadioButton(QStringLiteral("Açores"), region);
    RadioAcores->setObjectName(QStringLiteral("RadioAcores"));
    RadioMadeira = new QRadioButton(QStringLiteral("Madeira"), region);
    RadioMadeira->setObjectName(QStringLiteral("RadioMadeira"));
    region->setToolTip(QStringLiteral("Para os funcionários sem zona fiscal própria; os outros declaram-se na zona da "
                                      "sua ficha, ou no estrangeiro."));
    r->addWidget(RadioContinente);
    r->addWidget(RadioAcores);
    r->addWidget(RadioMadeira);
    layout->addWidget(region);
    auto* page = new QGroupBox(QStringLiteral("Exportar para ficheiro"), this);
    auto* p = new QVBoxLayout(page);
    addDestination(p, page, keys::SecDMR, false, QStringLiteral(" Nome do ficheiro a exportar "));
    layout->addWidget(page);
    // Creates BtnGravar and BtnSair, which the connections below and FormShow use.
    addButtons(layout);
    connect(ComboMes, &QComboBox::currentIndexChanged, this, &DmrWindow::showFileName);
    connect(Ano, &QSpinBox::valueChanged, this, &DmrWindow::showFileName);
    connect(BtnGravar, &QPushButton::clicked, this, &DmrWindow::GravarClick);
    // Called last, so that every widget and connection exists. Its changes to the month and year
    // also reach showFileName through the connections.
    FormShow();
}

void DmrWindow::FormShow() {
    // The destination box must exist before FormShow runs.
    Destino->remember();
    const Date work = id_.WorkDate.isNull() ? Date::today() : id_.WorkDate;
    DataDeclaracao->setDate(QDate(work.year(), work.month(), work.day()));
    CheckSubstituicao->setChecked(false);
    DataAlteracao->setDate(QDate(work.year(), work.month(), work.day()));
    // The range 0 to 9999 starts out covering all employees.
    FuncInicio->setValue(0);
    FuncFim->setValue(9999);
    // The declaration is made for the month before the working date.
    const int month = work.month() == 1 ? 12 : work.month() - 1;
    const int year = work.month() == 1 ? work.year() - 1 : work.year();
    ComboMes->setCurrentIndex(month - 1);
    Ano->setValue(year);
    // The installation's zone as the data holds it: a damaged settings file must not move
    // the declaration to another region.
    const int zone = dm_.commonOpen() ? store::StoredIrsZone(dm_.dbComum()).value_or(0) : 0;
    (zone == 1 ? RadioAcores : zone == 2 ? RadioMadeira : RadioContinente)->setChecked(true);
    // Called directly, because the connections fire only when the month or the year actually
    // changes.
    showFileName();
    BtnSair->setFocus();
}

void DmrWindow::showFileName() {
    Destino->setFileName(
        DmrFileName(dm_.CurrentCompanyCode, dm_.CurrentCompanyNif, Ano->value(), ComboMes->currentIndex() + 1));
}

void DmrWindow::GravarClick() {
    DmrOptions o;
    o.company = dm_.CurrentCompanyCode;
    o.year = Ano->value();
    o.month = ComboMes->currentIndex() + 1;
    o.declarationDate = FromQDate(DataDeclaracao->date());
    o.replacement = CheckSubstituicao->isChecked();
    // The change date is sent only for a substitution. Otherwise changeDate keeps its default.
    if (o.replacement) o.changeDate = FromQDate(DataAlteracao->date());
    // The codes are "RA" for Açores, "RM" for Madeira and "C" for Continente. This applies only to
    // employees with no fiscal zone of their own, as the tooltip says.
    o.region = RadioAcores->isChecked() ? "RA" : RadioMadeira->isChecked() ? "RM" : "C";
    o.fromEmployee = FuncInicio->value();
    o.toEmployee = FuncFim->value();
    o.folder = Destino->folder();
    // Refreshes the destination file name before the export runs.
    showFileName();
    runExport([&] { return ExportDmr(ContextOf(id_), o); }, kDmrTitle, false);
}

} // namespace tavernix::statutory::ui
