#include "statutory/ui/DmrWindow.h"

#include <QComboBox>
#include <QDateEdit>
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
#include "reports/ReportFramework.h"
#include "statutory/DmrFile.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {
Date FromQDate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}
} // namespace

DmrWindow::DmrWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent) : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormMapaDMR"));
    setWindowTitle(QStringLiteral("Declaração Mensal de Remunerações"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* monthRow = new QHBoxLayout;
    ComboMes = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        ComboMes->addItem(QString::fromStdString(reports::MonthName(m)), QString::asprintf("%02d", m));
    Ano = new QSpinBox(this);
    Ano->setRange(1900, 2100);
    monthRow->addWidget(ComboMes);
    monthRow->addWidget(Ano);
    monthRow->addStretch();
    form->addRow(QStringLiteral("Mês da declaração :"), monthRow);
    DataDeclaracao = new QDateEdit(this);
    DataDeclaracao->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    DataDeclaracao->setCalendarPopup(true);
    form->addRow(QStringLiteral("Data da declaração :"), DataDeclaracao);
    auto* range = new QHBoxLayout;
    FuncInicio = new QSpinBox(this);
    FuncInicio->setRange(0, 9999);
    FuncFim = new QSpinBox(this);
    FuncFim->setRange(0, 9999);
    range->addWidget(FuncInicio);
    range->addWidget(new QLabel(QStringLiteral("até ao"), this));
    range->addWidget(FuncFim);
    range->addStretch();
    form->addRow(QStringLiteral("Desde o Funcionário"), range);
    layout->addLayout(form);
    auto* region = new QGroupBox(QStringLiteral(" Local de obtenção do rendimento "), this);
    auto* r = new QHBoxLayout(region);
    RadioContinente = new QRadioButton(QStringLiteral("Continente"), region);
    RadioAcores = new QRadioButton(QStringLiteral("Açores"), region);
    RadioMadeira = new QRadioButton(QStringLiteral("Madeira"), region);
    r->addWidget(RadioContinente);
    r->addWidget(RadioAcores);
    r->addWidget(RadioMadeira);
    layout->addWidget(region);
    auto* page = new QGroupBox(QStringLiteral("Exportar para ficheiro"), this);
    auto* p = new QVBoxLayout(page);
    Destino = new ExportFolderBox(id_, keys::SecDMR, false, QStringLiteral(" Nome do ficheiro a exportar "), page);
    p->addWidget(Destino);
    layout->addWidget(page);
    auto* buttons = new QHBoxLayout;
    BtnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnSair);
    layout->addLayout(buttons);
    connect(ComboMes, &QComboBox::currentIndexChanged, this, &DmrWindow::showFileName);
    connect(Ano, &QSpinBox::valueChanged, this, &DmrWindow::showFileName);
    connect(BtnGravar, &QPushButton::clicked, this, &DmrWindow::GravarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void DmrWindow::FormShow() {
    Destino->remember();
    const Date work = id_.WorkDate.isNull() ? Date::today() : id_.WorkDate;
    DataDeclaracao->setDate(QDate(work.year(), work.month(), work.day()));
    FuncInicio->setValue(0);
    FuncFim->setValue(9999);
    // The declaration is made for the month before the working date.
    const int month = work.month() == 1 ? 12 : work.month() - 1;
    const int year = work.month() == 1 ? work.year() - 1 : work.year();
    ComboMes->setCurrentIndex(month - 1);
    Ano->setValue(year);
    const int zone = id_.settings().readInt(keys::SecConfig, keys::TabelaIrsZona, 0);
    (zone == 1 ? RadioAcores : RadioContinente)->setChecked(true);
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
    o.region = RadioAcores->isChecked() ? "RA" : RadioMadeira->isChecked() ? "RM" : "C";
    o.fromEmployee = FuncInicio->value();
    o.toEmployee = FuncFim->value();
    o.folder = Destino->folder();
    showFileName();
    try {
        ShowExportOutcome(ExportDmr(ContextOf(id_), o));
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string(kDmrTitle));
    }
}

void DmrWindow::done(int result) {
    Destino->storeIfChanged();
    QDialog::done(result);
}

} // namespace tavernix::statutory::ui
