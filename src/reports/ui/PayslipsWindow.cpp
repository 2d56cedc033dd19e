/*
 * Dialog that prints the payslips of one processing date for a range of employees. The constructor
 * builds the widgets and calls FormShow, which runs again on every show; it loads format, paper
 * and copies from the settings and proposes the date, the next payslip number and the employee
 * range. RzBitBtnImprimirClick loads the payslip batch and prepares the map, then shows either the
 * developer grid or the rendered preview, and saves the three settings only when the user changed
 * them. The loading_ and settingsChanged_ flags connect FormShow, the change handlers and
 * SaveSelectionSettings. done releases the rows and the map data when the window closes.
 */
#include "reports/ui/PayslipsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/ui/BusyWindow.h"
#include "base/ui/DateField.h"
#include "base/ui/ProgressWindow.h"
#include "reports/render/ReportRenderer.h"
#include "reports/ui/MapWindow.h"
#include "reports/ui/ReportStyleMenu.h"
#include "store/DataModule.h"
#include "store/ScriptRunner.h"

namespace tavernix::reports::ui {

using namespace keys;

namespace {
// A null date becomes today, so the field never starts empty.
QDate ToQDate(const Date& d) {
    return d.isNull() ? QDate::currentDate() : QDate(d.year(), d.month(), d.day());
}
Date FromQDate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}
} // namespace

PayslipsWindow::PayslipsWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormRecibos"));
    setWindowTitle(QStringLiteral("Emissão de Recibos"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch();
    EstiloButton = new QToolButton(this);
    EstiloButton->setObjectName(QStringLiteral("EstiloButton"));
    EstiloButton->setText(QStringLiteral("🎨"));
    EstiloButton->setToolTip(QStringLiteral("Estilo do Mapa (cores)"));
    styleMenu_ = new ReportStyleMenu(id_, this);
    // The style menu pops up at the mouse position.
    connect(EstiloButton, &QToolButton::clicked, this, [this] { styleMenu_->exec(QCursor::pos()); });
    top->addWidget(EstiloButton);
    layout->addLayout(top);

    auto* form = new QFormLayout;
    DataProcessamento = new tavernix::ui::DateField(this);
    DataProcessamento->setObjectName(QStringLiteral("DataProcessamento"));
    form->addRow(QStringLiteral("Processamento de"), DataProcessamento);

    auto* formatRow = new QHBoxLayout;
    ComboFormato = new QComboBox(this);
    ComboFormato->setObjectName(QStringLiteral("ComboFormato"));
    ComboFormato->addItems({QStringLiteral("Normal"), QStringLiteral("Verde"), QStringLiteral("Pré-impresso")});
    ComboPapel = new QComboBox(this);
    ComboPapel->setObjectName(QStringLiteral("ComboPapel"));
    ComboPapel->addItems({QStringLiteral("A4"), QStringLiteral("A5")});
    formatRow->addWidget(ComboFormato);
    formatRow->addWidget(ComboPapel);
    form->addRow(QStringLiteral("Formato do Recibo :"), formatRow);

    auto* rangeRow = new QHBoxLayout;
    FuncInicio = new QSpinBox(this);
    FuncInicio->setObjectName(QStringLiteral("FuncInicio"));
    // 1..9999 is also the default range FormShow sets, so the whole range covers every employee
    // number the field can hold.
    FuncInicio->setRange(1, 9999);
    FuncFim = new QSpinBox(this);
    FuncFim->setObjectName(QStringLiteral("FuncFim"));
    FuncFim->setRange(1, 9999);
    rangeRow->addWidget(FuncInicio);
    rangeRow->addWidget(new QLabel(QStringLiteral("até ao"), this));
    rangeRow->addWidget(FuncFim);
    form->addRow(QStringLiteral("Desde o Funcionário"), rangeRow);

    NumeroVias = new QSpinBox(this);
    NumeroVias->setObjectName(QStringLiteral("NumeroVias"));
    // A saved copy count outside 1..9 is clamped by the spin box, so 12 shows as 9.
    NumeroVias->setRange(1, 9);
    form->addRow(QStringLiteral("Número de vias :"), NumeroVias);
    ProximoRecibo = new QSpinBox(this);
    ProximoRecibo->setObjectName(QStringLiteral("ProximoRecibo"));
    ProximoRecibo->setRange(1, 99999999);
    form->addRow(QStringLiteral("Próximo Recibo :"), ProximoRecibo);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    RzBitBtnImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    RzBitBtnImprimir->setObjectName(QStringLiteral("RzBitBtnImprimir"));
    RzBitBtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    RzBitBtnSair->setObjectName(QStringLiteral("RzBitBtnSair"));
    buttons->addStretch();
    buttons->addWidget(RzBitBtnImprimir);
    buttons->addWidget(RzBitBtnSair);
    layout->addLayout(buttons);

    // FormShow raises loading_ around its own setValue calls, so only the user's changes mark the
    // settings as changed.
    auto mark = [this] {
        if (!loading_) settingsChanged_ = true;
    };
    connect(ComboFormato, &QComboBox::currentIndexChanged, this, mark);
    connect(ComboPapel, &QComboBox::currentIndexChanged, this, mark);
    connect(NumeroVias, &QSpinBox::valueChanged, this, mark);
    connect(RzBitBtnImprimir, &QPushButton::clicked, this, &PayslipsWindow::RzBitBtnImprimirClick);
    connect(RzBitBtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Here manualEmployee_ is still empty, so the range is 1..9999; the showEvent call after
    // setManualEmployee narrows it.
    FormShow();
}

PayslipsWindow::~PayslipsWindow() = default;

void PayslipsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs FormShow again on every show, which picks up a manual employee set after construction
    // and resets the choices to the saved ones.
    FormShow();
    // Centres the dialog on its parent's geometry.
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
}

void PayslipsWindow::FormShow() {
    loading_ = true;
    settingsChanged_ = false;
    Settings& s = id_.settings();
    const int format = s.readInt(SecRecibos, TipoImpresso, 0);
    // A saved format outside 0..2 falls back to 0 ("Normal"); for paper only 1 means A5, any other
    // value A4.
    ComboFormato->setCurrentIndex(format >= 0 && format <= 2 ? format : 0);
    ComboPapel->setCurrentIndex(s.readInt(SecRecibos, TipoPapel, 0) == 1 ? 1 : 0);
    // Two copies when nothing is saved.
    NumeroVias->setValue(s.readInt(SecRecibos, NumeroCopias, 2));
    DataProcessamento->setDate(ToQDate(dm_.ProcessingDate));
    ProximoRecibo->setValue(ProposedFirstPayslipNumber(dm_.ProcessingDate));
    // A manual employee sets both ends: 42 gives 42..42; otherwise the range is 1..9999.
    FuncInicio->setValue(manualEmployee_ ? *manualEmployee_ : 1);
    FuncFim->setValue(manualEmployee_ ? *manualEmployee_ : 9999);
    RzBitBtnImprimir->setEnabled(true);
    RzBitBtnImprimir->setFocus();
    loading_ = false;
}

void PayslipsWindow::SaveSelectionSettings() {
    // Nothing is written unless the user changed format, paper or copies since the last FormShow
    // or save.
    if (!settingsChanged_) return;
    Settings& s = id_.settings();
    s.writeInt(SecRecibos, TipoImpresso, ComboFormato->currentIndex());
    s.writeInt(SecRecibos, TipoPapel, ComboPapel->currentIndex());
    s.writeInt(SecRecibos, NumeroCopias, NumeroVias->value());
    settingsChanged_ = false;
}

void PayslipsWindow::RzBitBtnImprimirClick() {
    if (tavernix::ui::RefuseUntypedDates(this, windowTitle().toStdString())) return;
    const Date date = FromQDate(DataProcessamento->date());
    PayslipRequest request;
    request.companyCode = dm_.CurrentCompanyCode;
    request.processingDate = date;
    request.fromEmployee = FuncInicio->value();
    request.toEmployee = FuncFim->value();
    request.copies = NumeroVias->value();
    request.firstNumber = ProximoRecibo->value();
    // Format and paper go to the request as combo indices (0..2 and 0..1).
    request.format = ComboFormato->currentIndex();
    request.paper = ComboPapel->currentIndex();

    // Disabled while printing so a second click cannot start a second run; it is enabled again at
    // the end on every path.
    RzBitBtnImprimir->setEnabled(false);
    tavernix::ui::BusyWindow& busyWindow = tavernix::ui::Busy();
    busyWindow.show();
    // Lets the busy window paint before the batch load blocks the event loop.
    QCoreApplication::processEvents();
    // Hides only a visible window, so it can run several times on one path.
    auto endBusy = [&] {
        if (busyWindow.isVisible()) busyWindow.hide();
    };
    try {
        // Cleared first so a failed load leaves no rows from an earlier print.
        memRecibos_.clear();
        CompanyIdentity company{dm_.CurrentCompanyName, dm_.CurrentCompanyCode, dm_.CurrentCompanyNif};
        PayslipBatch batch = LoadPayslipBatch(dm_.dbFirma(), dm_.dbComum(), id_.SystemFolder, request,
                                              ProgramVariables(id_, company, dm_.ProcessingDate));
        memRecibos_ = batch.memRecibos;
        const Dataset rows = MemRecibosDataset(batch.memRecibos);
        PreparedMap map;
        switch (PrepareMap(id_.SystemFolder, batch.templateName, false, id_.ReportStyle, batch.variables, map)) {
        case PrepareOutcome::ShowResults:
            endBusy();
            // The developer grid is opened non-modal, with the text of the Recibos.SQL script from
            // the system folder.
            ShowMapResults("cs99 - " + batch.templateName, rows,
                           store::ReadScriptFile(id_.SystemFolder / "SQL" / "Recibos.SQL"), false, this);
            break;
        case PrepareOutcome::Nothing:
            break;
        case PrepareOutcome::Ready: {
            std::unique_ptr<render::RenderedReport> report;
            endBusy();
            // Hundreds of payslips take seconds: a bar with "Cancelar" instead of the busy window.
            tavernix::ui::ProgressWindow progress(this);
            // With empty template text the report stays null, and ShowMap then opens no preview
            // unless a presenter or the editor option takes the map.
            if (!map.templateText.empty())
                report = render::RenderPayslips(batch, id_.SystemFolder, id_.ReportStyle, id_.ReportMargins, progress);
            // The progress bar closes before the preview opens.
            progress.end();
            map.title = "Recibos de Vencimento";
            ShowMap(id_, map, report.get(), rows, this);
            break;
        }
        }
    } catch (const WorkCancelled&) {
        // A cancel ends quietly; any other std::exception shows only the fixed payslip error text,
        // not the exception's message.
        endBusy();
    } catch (const std::exception&) {
        endBusy();
        ShowDialog(kPayslipErrorText, DialogKind::Error, Ok, std::string(kPayslipErrorTitle));
    }
    // Runs on every path, including after the catches, so the busy window is gone before the
    // button returns.
    endBusy();
    RzBitBtnImprimir->setEnabled(true);
    // Saved after each attempt, whether it printed, was cancelled or failed.
    SaveSelectionSettings();
}

void PayslipsWindow::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
}

void PayslipsWindow::done(int result) {
    memRecibos_.clear();
    // ReleaseMapData gets the company database only while a company is open.
    if (dm_.companyOpen()) ReleaseMapData(dm_.dbFirma());
    QDialog::done(result);
}

} // namespace tavernix::reports::ui
