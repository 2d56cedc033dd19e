#include "statutory/ui/AccumulationRangeWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "statutory/StatutoryExports.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

AccumulationRangeWindow::AccumulationRangeWindow(ProgramIdentity& id, store::DataModule& dm, Mode mode, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm), mode_(mode) {
    const bool recalc = mode == Mode::Recalculate;
    setObjectName(recalc ? QStringLiteral("TFormDecAnualCalcAcum") : QStringLiteral("TFormDecAnualLimparAcum"));
    setWindowTitle(recalc ? QStringLiteral("Calcular Acumulados Anuais") : QStringLiteral("Limpar Acumulados Anuais"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Ano = new QSpinBox(this);
    Ano->setObjectName(QStringLiteral("Ano"));
    Ano->setRange(1900, 2999);
    form->addRow(QStringLiteral("Ano de referência :"), Ano);
    FuncInicio = new QSpinBox(this);
    FuncInicio->setObjectName(QStringLiteral("FuncInicio"));
    FuncInicio->setRange(0, 9999);
    FuncFim = new QSpinBox(this);
    FuncFim->setObjectName(QStringLiteral("FuncFim"));
    FuncFim->setRange(0, 9999);
    form->addRow(QStringLiteral("Desde o funcionários Nº"), FuncInicio);
    form->addRow(QStringLiteral("até ao Nº"), FuncFim);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    BtnExecutar = new QPushButton(recalc ? QStringLiteral("&Recalcular") : QStringLiteral("&Limpar"), this);
    BtnExecutar->setObjectName(QStringLiteral("BtnExecutar"));
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    buttons->addStretch();
    buttons->addWidget(BtnExecutar);
    buttons->addWidget(BtnCancelar);
    layout->addLayout(buttons);
    connect(BtnExecutar, &QPushButton::clicked, this, &AccumulationRangeWindow::ExecutarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    Ano->setValue(proc.year());
    FuncInicio->setValue(0);
    FuncFim->setValue(9999);
    BtnCancelar->setFocus();
    // Clearing deletes without a further question: the window greets with a beep instead.
    if (!recalc) BeepInfo();
}

void AccumulationRangeWindow::ExecutarClick() {
    const int year = Ano->value();
    try {
        if (mode_ == Mode::Recalculate) {
            RecalculateAccumulations(ContextOf(id_), dm_.CurrentCompanyCode, year, FuncInicio->value(),
                                     FuncFim->value());
            ShowDialog("Os acumulados do ano " + std::to_string(year) + " foram recalculados.", DialogKind::Warning, Ok,
                       std::string("Informação"));
        } else {
            ClearAccumulations(ContextOf(id_), dm_.CurrentCompanyCode, year, FuncInicio->value(), FuncFim->value());
            ShowDialog("Os acumulados do ano " + std::to_string(year) + " foram anulados.", DialogKind::Warning, Ok,
                       std::string("Informação"));
        }
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string("Acumulados Anuais"));
        return;
    }
    accept();
}

} // namespace tavernix::statutory::ui
