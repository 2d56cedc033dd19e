#include "payroll/ui/RunsWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "base/ui/WindowRegistry.h"
#include "payroll/Runs.h"
#include "payroll/ui/DeleteRunsDialog.h"
#include "store/DataModule.h"

namespace tavernix::payroll::ui {

RunsWindow::RunsWindow(store::DataModule& dm, tavernix::ui::WindowRegistry* registry, QWidget* parent)
    : QDialog(parent), dm_(dm), registry_(registry) {
    setObjectName(QStringLiteral("TFormProcEfectuados"));
    setWindowTitle(QStringLiteral("Processamentos Efectuados"));
    auto* layout = new QHBoxLayout(this);
    grid = new QTableWidget(0, 1, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Data do Processamento")});
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->installEventFilter(this);
    layout->addWidget(grid, 1);
    auto* side = new QVBoxLayout;
    selectButton = new QPushButton(QStringLiteral("&Seleccionar"), this);
    selectButton->setObjectName(QStringLiteral("selectButton"));
    deleteButton = new QPushButton(QStringLiteral("Apagar"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    closeButton = new QPushButton(QStringLiteral("Sair"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    for (auto* b : {selectButton, deleteButton, closeButton}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->insertStretch(2);
    layout->addLayout(side);
    connect(selectButton, &QPushButton::clicked, this, &RunsWindow::selectClicked);
    connect(deleteButton, &QPushButton::clicked, this, &RunsWindow::deleteClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { selectClicked(); });
    resize(340, 400);
    runs_ = ListRuns(dm_.dbFirma());
    reload(InitialRunSelection(runs_, dm_.ProcessingDate));
}

void RunsWindow::reload(std::optional<std::size_t> select) {
    runs_ = ListRuns(dm_.dbFirma());
    grid->setRowCount(int(runs_.size()));
    for (int r = 0; r < int(runs_.size()); ++r) {
        auto* item = new QTableWidgetItem(QString::fromStdString(runs_[std::size_t(r)].toDisplay()));
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(r, 0, item);
    }
    const bool any = !runs_.empty();
    selectButton->setEnabled(any);
    deleteButton->setEnabled(any);
    grid->setEnabled(any);
    if (any) {
        grid->selectRow(int(select.value_or(runs_.size() - 1)));
        grid->setFocus();
    } else {
        closeButton->setFocus();
    }
}

void RunsWindow::selectClicked() {
    const int r = grid->currentRow();
    if (r < 0 || r >= int(runs_.size())) return;
    try {
        ChooseRun(dm_, runs_[std::size_t(r)]);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Warning, Ok);
        return;
    }
    if (registry_) registry_->refreshAfterChange();
    accept();
}

void RunsWindow::deleteClicked() {
    const int r = grid->currentRow();
    if (r < 0 || r >= int(runs_.size())) return;
    DeleteRunsDialog confirm(runs_[std::size_t(r)], this);
    const int answer = onConfirmation ? onConfirmation(confirm) : confirm.exec();
    if (answer != QDialog::Accepted || !confirm.confirmed()) return;
    const Date from = confirm.from(), to = confirm.to();
    Notices notices;
    DeleteRuns(dm_.dbFirma(), from, to, notices);
    ShowNotices(notices); // once the transaction is over
    runs_ = ListRuns(dm_.dbFirma());
    reload(SelectionAfterDeletion(runs_, to));
    if (registry_) registry_->refreshAfterChange();
}

bool RunsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            selectClicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RunsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The field the user starts with, whatever the dialog focused by itself.
    (grid->isEnabled() ? static_cast<QWidget*>(grid) : closeButton)->setFocus();
}

} // namespace tavernix::payroll::ui
