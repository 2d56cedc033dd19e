/*
 * Shows one employee's earning and deduction lines of the current run, held in a ManualSession, as
 * a table beside a totals panel, and changes them through ManualLineDialog, IrsOverrideDialog and
 * ObservationDialog. After each change, rebuild reads the lines and totals back from the session,
 * so the table keeps no figures of its own. employees_ and position_ drive the record navigator.
 * Before moving to another employee, asking for the payslip or closing, saveIfChanged writes the
 * session, and a failed save keeps the user where they are. start must be called after
 * construction to load the first employee.
 */
#include "payroll/ui/ManualProcessingWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/ui/RecordNavigator.h"
#include "base/ui/UnsavedChanges.h"
#include "base/ui/WindowRegistry.h"
#include "payroll/ui/IrsOverrideDialog.h"
#include "payroll/ui/ManualLineDialog.h"
#include "payroll/ui/ObservationDialog.h"
#include "payroll/ui/PayrollUi.h"
#include "store/DataModule.h"
#include "store/PayrollStore.h"

namespace tavernix::payroll::ui {

namespace {
// Side buttons are not auto-default, so Enter does not press one of them; on the grid, Enter is
// turned into editing by eventFilter.
QPushButton* Button(QWidget* parent, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}
} // namespace

ManualProcessingWindow::ManualProcessingWindow(ProgramIdentity& id, store::DataModule& dm,
                                               tavernix::ui::WindowRegistry* registry, int employee, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm), registry_(registry), session_(dm, PaySettingsShowing(id, dm)) {
    setObjectName(QStringLiteral("TFormProcManual"));
    setWindowTitle(QStringLiteral("Processamento Manual"));
    employees_ = ActiveEmployeeNumbers(dm_.dbFirma());
    // Finds where the requested employee sits among the active ones; position_ stays 0 when it is
    // absent.
    for (std::size_t i = 0; i < employees_.size(); ++i)
        if (employees_[i] == employee) position_ = i;
    // E.g. with active employees [3, 5, 9] and employee 7, the search fails, position_ is 0 and
    // the list becomes [7, 3, 5, 9]; with no active employees it becomes [7]. The list therefore
    // always holds at least one employee.
    if (employees_.empty() || employees_[position_] != employee) {
        // An inactive employee chosen elsewhere is still worked on, outside the navigator's list.
        employees_.insert(employees_.begin() + static_cast<std::ptrdiff_t>(position_), employee);
    }

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    employeeLabel = new QLabel(this);
    employeeLabel->setObjectName(QStringLiteral("employeeLabel"));
    QFont big = employeeLabel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    employeeLabel->setFont(big);
    dateLabel = new QLabel(this);
    dateLabel->setObjectName(QStringLiteral("dateLabel"));
    heading->addWidget(employeeLabel);
    heading->addWidget(dateLabel);
    top->addLayout(heading, 1);
    // Each navigator button and its shortcut call navigate with the same RecordNavigator value;
    // the tooltip shows the shortcut in the platform's notation, and the hint doubles as the
    // object name.
    auto nav = [this, top](const QString& text, const QString& hint, int where, const QKeySequence& key) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
        b->setObjectName(hint);
        b->setMinimumWidth(34);
        top->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, where] { navigate(where); });
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this, where] { navigate(where); });
        return b;
    };
    firstButton = nav(QStringLiteral("|◀"), QStringLiteral("Primeiro"), tavernix::ui::RecordNavigator::First,
                      QKeySequence(Qt::CTRL | Qt::Key_Home));
    priorButton = nav(QStringLiteral("◀"), QStringLiteral("Anterior"), tavernix::ui::RecordNavigator::Prior,
                      QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    nextButton = nav(QStringLiteral("▶"), QStringLiteral("Seguinte"), tavernix::ui::RecordNavigator::Next,
                     QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    lastButton = nav(QStringLiteral("▶|"), QStringLiteral("Último"), tavernix::ui::RecordNavigator::Last,
                     QKeySequence(Qt::CTRL | Qt::Key_End));
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    grid = new QTableWidget(0, 6, this);
    grid->setObjectName(QStringLiteral("Grelha"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Cód."), QStringLiteral("Descrição"), QStringLiteral("Quant."),
                                     QStringLiteral("Valor Unit."), QStringLiteral("Total"),
                                     QStringLiteral("Mês Ref.")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only: lines change only through the dialogs, reached from the side buttons,
    // a double-click or the keys that eventFilter takes.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setColumnWidth(0, 50);
    grid->setColumnWidth(2, 70);
    grid->setColumnWidth(3, 90);
    grid->setColumnWidth(4, 90);
    grid->setColumnWidth(5, 86);
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { editClicked(); });
    body->addWidget(grid, 1);

    auto* side = new QVBoxLayout;
    auto* panel = new QGroupBox(this);
    auto* pg = new QGridLayout(panel);
    int row = 0;
    // Called with empty totals only to learn the panel's lines, captions and which of them are
    // sums. One value label per line goes into totals_, and rebuild fills those labels from the
    // real totals.
    for (const auto& l : ManualTotalsPanel({})) {
        auto* name = new QLabel(QString::fromUtf8(l.caption), panel);
        auto* value = new QLabel(panel);
        value->setObjectName(QString("Total%1").arg(static_cast<int>(l.line)));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(90);
        if (l.total) {
            QFont f = value->font();
            f.setBold(true);
            value->setFont(f);
            name->setFont(f);
        }
        pg->addWidget(name, row, 0);
        pg->addWidget(value, row++, 1);
        totals_[l.line] = value;
        // A rule under each group's sum; the net closes the panel.
        if (l.total && l.line != TotalsLine::Net) {
            auto* line = new QFrame(panel);
            line->setFrameShape(QFrame::HLine);
            pg->addWidget(line, row++, 0, 1, 2);
        }
    }
    side->addWidget(panel);
    editButton = Button(this, QStringLiteral("&Emendar"), QStringLiteral("Emendar o Abono/Desconto seleccionado"));
    editButton->setObjectName(QStringLiteral("editButton"));
    insertButton = Button(this, QStringLiteral("&Inserir"), QStringLiteral("Inserir um novo Abono ou Desconto"));
    insertButton->setObjectName(QStringLiteral("insertButton"));
    deleteButton = Button(this, QStringLiteral("&Apagar"), QStringLiteral("Apagar o Abono/Desconto seleccionado"));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    irsButton =
        Button(this, QStringLiteral("Alterar &Valor de  IRS"), QStringLiteral("Introduzir o valor de IRS manualmente"));
    irsButton->setObjectName(QStringLiteral("irsButton"));
    payslipButton =
        Button(this, QStringLiteral("Imprimir &Recibo"), QStringLiteral("Imprimir o recibo do funcionário"));
    payslipButton->setObjectName(QStringLiteral("payslipButton"));
    observationButton = Button(this, QStringLiteral("Editar &Observações"),
                               QStringLiteral("Editar as observações do funcionário, que aparecem no recibo"));
    observationButton->setObjectName(QStringLiteral("observationButton"));
    closeButton = Button(this, QStringLiteral("&Sair"), QStringLiteral("Gravar as alterações e sair"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    for (auto* b : {editButton, insertButton, deleteButton, irsButton, payslipButton, observationButton})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(closeButton);
    body->addLayout(side);
    layout->addLayout(body, 1);

    connect(editButton, &QPushButton::clicked, this, &ManualProcessingWindow::editClicked);
    connect(insertButton, &QPushButton::clicked, this, &ManualProcessingWindow::insertClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ManualProcessingWindow::deleteClicked);
    connect(irsButton, &QPushButton::clicked, this, &ManualProcessingWindow::irsClicked);
    connect(payslipButton, &QPushButton::clicked, this, &ManualProcessingWindow::payslipClicked);
    connect(observationButton, &QPushButton::clicked, this, &ManualProcessingWindow::observationClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 520);
}

ManualProcessingWindow::~ManualProcessingWindow() = default;

bool ManualProcessingWindow::start() {
    // The constructor leaves employees_ non-empty, so position_ always names an employee here.
    return loadEmployee(employees_[position_]);
}

bool ManualProcessingWindow::loadEmployee(int number) {
    try {
        // When the session refuses the employee, the user is told, with the error's title or none
        // if it is empty, and the labels, table and navigator are left untouched.
        session_->load(number, dm_.ProcessingDate);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Warning, Ok, e.title().empty() ? std::optional<std::string>() : e.title());
        return false;
    }
    employeeLabel->setText(QString::number(number) + QStringLiteral("  -  ") +
                           QString::fromStdString(session_->employee().NOME));
    dateLabel->setText(QStringLiteral("Processamento de ") + QString::fromStdString(session_->date().toDisplay()));
    rebuild();
    updateNavigator();
    grid->setFocus();
    return true;
}

void ManualProcessingWindow::rebuild(std::optional<std::size_t> selectIndex) {
    // shown_ mirrors the table row for row, and each entry's index is what selectIndex and the
    // insert case compare against.
    shown_ = session_->listLines();
    grid->setRowCount(int(shown_.size()));
    // The first row is selected unless selectIndex matches a listed line; an empty list selects
    // nothing.
    int selectRow = shown_.empty() ? -1 : 0;
    for (int r = 0; r < int(shown_.size()); ++r) {
        const auto& s = shown_[std::size_t(r)];
        const QString cells[] = {QString::number(s.line.abon),
                                 QString::fromStdString(s.description),
                                 QString::fromStdString(FormatQuantity(s.line.quan)),
                                 Amount(s.line.valo),
                                 Amount(s.line.tota),
                                 QString::fromStdString(s.line.mref.toDisplay())};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0 || (c >= 2 && c <= 4)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (s.line.tipo == 'B') item->setForeground(QColor(0xb0, 0, 0));
            grid->setItem(r, c, item);
        }
        if (selectIndex && s.index == *selectIndex) selectRow = r;
    }
    if (selectRow >= 0) grid->selectRow(selectRow);
    // Uses the same ManualTotalsPanel layout as the constructor, so each line it yields is
    // expected to have its label in totals_.
    for (const auto& l : ManualTotalsPanel(session_->totals()))
        totals_[l.line]->setText(Amount(l.amount));
}

std::optional<std::size_t> ManualProcessingWindow::selectedLine() {
    const int r = grid->currentRow();
    // No current row, or a row past the listed lines, only beeps.
    if (r < 0 || r >= int(shown_.size())) {
        BeepWarning();
        return std::nullopt;
    }
    // The displayed line is looked up again in the session rather than taken from its row; a line
    // the session no longer finds is reported and gives no index.
    auto found = session_->findLine(shown_[std::size_t(r)].line);
    if (!found)
        ShowDialog(ManualProcessing::kLineNotFoundText, DialogKind::Error, Ok,
                   std::string(ManualProcessing::kLineNotFoundTitle));
    return found;
}

void ManualProcessingWindow::insertClicked() {
    ManualLineDialog dialog(*session_, std::nullopt, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The new line is the last earning or deduction line.
        rebuild(shown_.empty() ? std::nullopt : std::optional(session_->listLines().back().index));
    }
    grid->setFocus();
}

void ManualProcessingWindow::editClicked() {
    const auto index = selectedLine();
    if (!index) return;
    ManualLineDialog dialog(*session_, index, this);
    // Passing the index keeps the edited line selected; a cancelled dialog leaves the table as it
    // was.
    if (dialog.exec() == QDialog::Accepted) rebuild(index);
    grid->setFocus();
}

void ManualProcessingWindow::deleteClicked() {
    const auto index = selectedLine();
    if (!index) return;
    // No is the default answer, so pressing Enter on the question deletes nothing.
    if (ShowDialog("Deseja apagar este Abono / Desconto ?", DialogKind::Confirmation, Yes | No,
                   std::string("Apagar registo"), No) == Yes) {
        session_->deleteLine(*index);
        // After a delete, the selection returns to the first row.
        rebuild();
    }
    grid->setFocus();
}

void ManualProcessingWindow::irsClicked() {
    IrsOverrideDialog dialog(session_->currentIrs(), this);
    // An amount the run refuses is told and typed again, the dialog still open.
    while (dialog.exec() == QDialog::Accepted) {
        try {
            // The table is rebuilt only once the session takes the amount; cancelling the dialog
            // ends the loop with nothing changed.
            session_->overrideIrs(dialog.typed());
            rebuild();
            break;
        } catch (const UserError& e) {
            ShowDialog(e.what(), DialogKind::Warning, Ok, std::string("Campo inválido"));
        }
    }
    grid->setFocus();
}

void ManualProcessingWindow::observationClicked() {
    ObservationDialog dialog(QString::fromStdString(session_->observation()), this);
    // Nothing is written when the dialog is cancelled or its text was not modified; any exception
    // from writing is shown with its message.
    if (dialog.exec() == QDialog::Accepted && dialog.modified()) {
        try {
            session_->setObservation(dialog.text().toStdString());
        } catch (const std::exception& e) {
            ShowDialog(std::string("As observações não foram gravadas.\r\n\r\n") + e.what(), DialogKind::Error, Ok,
                       std::string("Processamento Manual"));
        }
    }
    grid->setFocus();
}

void ManualProcessingWindow::payslipClicked() {
    // Unsaved changes are written before the payslip window is requested; if that save fails,
    // nothing is opened.
    if (!saveIfChanged()) return;
    if (registry_) {
        tavernix::ui::WindowRequest request;
        request.id = WindowId::EmployeePayslip;
        request.page = 20;
        request.key = std::to_string(session_->employeeNumber());
        // The request names the payslip window and carries the employee number as its key.
        registry_->openRequest(*this, request);
    } else {
        ShowDialog("Opção não disponível", DialogKind::Warning, Ok, std::string("Informação"));
    }
    grid->setFocus();
}

bool ManualProcessingWindow::saveIfChanged() {
    try {
        // LinesChangedElsewhere is caught before the general std::exception handler, so a conflict
        // reloads the stored lines while any other failure keeps the changes on screen; both
        // return false.
        session_->saveIfChanged();
        return true;
    } catch (const store::LinesChangedElsewhere& e) {
        // Another station's lines win: they are stored and others may have seen them. What
        // was changed here is shown gone, so that it can be done again over the new lines.
        ShowDialog(std::string(e.what()) +
                       "\r\n\r\nOs movimentos actuais foram lidos de novo; repita a alteração se ainda for precisa.",
                   DialogKind::Warning, Ok, std::string(" Processamento Manual"));
        // Reloading the same employee replaces this station's unsaved lines with the stored ones.
        loadEmployee(employees_[position_]);
        return false;
    } catch (const std::exception& e) {
        ShowDialog(std::string("Ocorreu um erro ao gravar o processamento do funcionário. As alterações continuam "
                               "no ecrã.\r\n\r\n") +
                       e.what(),
                   DialogKind::Error, Ok, std::string(" Erro de acesso à Base de Dados"));
        return false;
    }
}

void ManualProcessingWindow::navigate(int where) {
    if (employees_.empty()) return;
    // A button that would not move, as target judges it, only beeps, and nothing is saved.
    const std::size_t target = tavernix::ui::RecordNavigator::target(where, position_, employees_.size());
    if (target == position_) {
        BeepWarning();
        return;
    }
    // The employee being left is saved first; a failed save keeps the window on them.
    if (!saveIfChanged()) return;
    const std::size_t before = position_;
    position_ = target;
    // If the new employee cannot be loaded, position_ goes back and the previous employee is
    // loaded again, so the session, labels and navigator match position_ once more.
    if (!loadEmployee(employees_[position_])) {
        position_ = before;
        loadEmployee(employees_[position_]);
    }
}

void ManualProcessingWindow::updateNavigator() {
    // E.g. with 4 employees at position 3, First and Prior are enabled while Next and Last are
    // disabled; at position 0 it is the other way round.
    firstButton->setEnabled(position_ > 0);
    priorButton->setEnabled(position_ > 0);
    nextButton->setEnabled(position_ + 1 < employees_.size());
    lastButton->setEnabled(position_ + 1 < employees_.size());
}

void ManualProcessingWindow::done(int result) {
    // "&Sair" keeps what was typed; Esc or the title bar ask first, as the record windows do.
    if (result == QDialog::Rejected && session_->changed()) {
        switch (AskSaveChanges()) {
        // Returning without QDialog::done keeps the window open with its changes.
        case LeaveChoice::Stay:
            return;
        case LeaveChoice::Discard:
            // Discard drops the session's changes without writing them, then closes as the save
            // path does.
            session_->clear();
            if (registry_) registry_->refreshAfterChange();
            QDialog::done(result);
            return;
        case LeaveChoice::Save:
            // Save falls through to the same path Sair takes.
            break;
        }
    }
    // A failed save keeps the window open; the session is cleared and the registry refreshed only
    // after a successful save.
    if (!saveIfChanged()) return;
    session_->clear();
    if (registry_) registry_->refreshAfterChange();
    QDialog::done(result);
}

bool ManualProcessingWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the grid are taken; returning true keeps the grid from also handling
    // Enter, Insert and Delete, and every other key or widget goes on to QDialog.
    if (watched == grid && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            editClicked();
            return true;
        case Qt::Key_Insert:
            insertClicked();
            return true;
        case Qt::Key_Delete:
            deleteClicked();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ManualProcessingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The field the user starts with, whatever the dialog focused by itself.
    grid->setFocus();
}

} // namespace tavernix::payroll::ui
