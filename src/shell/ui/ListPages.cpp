/*
 * Builds and keeps, for each page, a grid, the row of buttons above it, a count label and a totals
 * label, stored in pages_ by page. Every accessor returns null for a page that hasn't been built.
 * Buttons, Enter and double clicks are not handled here: they call onAction and onRowChosen, which
 * the owner sets. refresh reloads a page's rows from ShellData and restores the chosen row.
 * gridContent turns the model into a GridContent that the totals, the clipboard copy and the file
 * export all share, while print builds HTML straight from the model's data.
 */
#include "shell/ui/ListPages.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "base/ui/KeyboardRules.h"
#include "base/ui/ProgressWindow.h"
#include "base/ui/QtText.h"
#include "shell/GridExport.h"
#include "shell/ui/RowTableModel.h"

namespace tavernix::ui {

// Raw pointers only: Qt's parent chain owns these widgets, and the grid owns the model, so
// destroying this struct deletes none of them.
struct ListPages::Page {
    QWidget* widget = nullptr;
    QTableView* grid = nullptr;
    RowTableModel* model = nullptr;
    QLabel* footer = nullptr;
    QLabel* totals = nullptr; // sums of the amount columns, beside the count
    std::map<shell::PageAction, QPushButton*> buttons;
};

namespace {

// Each column's kind is the first of amount, date and numeric that is set, otherwise text. With
// selectionOnly, a model row is kept only if some selected index lies on it: three rows with rows
// 0 and 2 selected give two rows. A grid with no selection model counts nothing as selected.
shell::GridContent gridContent(const RowTableModel& model, const QTableView& grid, bool selectionOnly) {
    shell::GridContent g;
    for (const auto& c : model.data().columns) {
        g.headers.push_back(c.label);
        g.kinds.push_back(c.amount    ? shell::GridCellKind::Amount
                          : c.date    ? shell::GridCellKind::Date
                          : c.numeric ? shell::GridCellKind::Number
                                      : shell::GridCellKind::Text);
    }
    const auto selected = grid.selectionModel() ? grid.selectionModel()->selectedRows() : QModelIndexList();
    for (int r = 0; r < model.rowCount(); ++r) {
        if (selectionOnly) {
            bool in = false;
            for (const auto& i : selected)
                in = in || i.row() == r;
            if (!in) continue;
        }
        g.rows.push_back(model.row(r)->cells);
    }
    return g;
}

} // namespace

// The window is this object's Qt parent, so it is deleted along with the window.
ListPages::ListPages(QWidget& window, ProgramIdentity& id) : QObject(&window), window_(window), id_(id) {}

ListPages::~ListPages() = default;

QWidget* ListPages::build(shell::Page page) {
    auto lp = std::make_unique<Page>();
    const int number = shell::PageNumber(page);
    lp->widget = new QWidget;
    auto* layout = new QVBoxLayout(lp->widget);
    lp->grid = new QTableView(lp->widget);
    lp->grid->setObjectName(QString("Grid%1").arg(number));
    // The grid parents the model, so the model is deleted with the grid.
    lp->model = new RowTableModel(lp->grid);
    lp->grid->setModel(lp->model);
    lp->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    lp->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lp->grid->setAlternatingRowColors(true);
    lp->grid->verticalHeader()->hide();
    lp->grid->verticalHeader()->setDefaultSectionSize(22);
    lp->grid->horizontalHeader()->setStretchLastSection(true);
    lp->grid->horizontalHeader()->setDefaultSectionSize(140);
    lp->grid->horizontalHeader()->setSectionsClickable(true);
    // Any column sorts, with the arrow showing which and which way; until a title is
    // clicked the page keeps the order its data comes in.
    lp->grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    lp->grid->horizontalHeader()->setSortIndicatorShown(true);
    lp->grid->setSortingEnabled(true);
    lp->grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter turn Enter on this grid into a row choice.
    lp->grid->installEventFilter(this);
    // Each new sort order rebuilds the totals label.
    connect(lp->grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this, page] { updateTotals(page); });
    connect(lp->grid, &QTableView::doubleClicked, this, [this, page] {
        if (onRowChosen) onRowChosen(page);
    });
    connect(lp->grid, &QWidget::customContextMenuRequested, this,
            [this, page](const QPoint& pos) { showGridMenu(page, pos); });
    lp->footer = new QLabel(lp->widget);
    lp->footer->setObjectName(QString("Footer%1").arg(number));
    lp->footer->setTextFormat(Qt::PlainText);
    lp->totals = new QLabel(lp->widget);
    lp->totals->setObjectName(QString("Totals%1").arg(number));
    lp->totals->setTextFormat(Qt::PlainText);
    lp->totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* buttonRow = new QHBoxLayout;
    // The menu bar's letters (Ficheiros, Tabelas, Processamento, Mapas, Utilitários, Ajuda)
    // stay the menus'; the buttons take the letters left.
    QString used = QStringLiteral("FTPMUA");
    for (const auto& [action, caption] : shell::PageButtons(page)) {
        auto* b = new QPushButton(WithAltLetter(QString::fromUtf8(caption), used), lp->widget);
        b->setObjectName(QString("Button%1_%2").arg(number).arg(static_cast<int>(action)));
        connect(b, &QPushButton::clicked, this, [this, page, action = action] {
            if (onAction) onAction(page, action);
        });
        // Buttons are kept by action so button() can find them later; if a page lists the same
        // action twice, the map keeps only the last button.
        lp->buttons[action] = b;
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addWidget(lp->grid, 1);
    auto* footerRow = new QHBoxLayout;
    footerRow->addWidget(lp->footer);
    footerRow->addStretch();
    footerRow->addWidget(lp->totals);
    layout->addLayout(footerRow);
    QWidget* w = lp->widget;
    // Building a page that already exists replaces its entry in pages_.
    pages_[page] = std::move(lp);
    return w;
}

QWidget* ListPages::widget(shell::Page page) const {
    return has(page) ? pages_.at(page)->widget : nullptr;
}
QTableView* ListPages::grid(shell::Page page) const {
    return has(page) ? pages_.at(page)->grid : nullptr;
}
RowTableModel* ListPages::model(shell::Page page) const {
    return has(page) ? pages_.at(page)->model : nullptr;
}
QLabel* ListPages::footer(shell::Page page) const {
    return has(page) ? pages_.at(page)->footer : nullptr;
}
QLabel* ListPages::totals(shell::Page page) const {
    return has(page) ? pages_.at(page)->totals : nullptr;
}
QPushButton* ListPages::button(shell::Page page, shell::PageAction action) const {
    if (!has(page)) return nullptr;
    const auto& b = pages_.at(page)->buttons;
    auto it = b.find(action);
    return it == b.end() ? nullptr : it->second;
}

// Uses the grid's current index, so the result follows the cursor, not the selection.
const shell::ListRow* ListPages::currentRow(shell::Page page) const {
    if (!has(page)) return nullptr;
    const auto& lp = *pages_.at(page);
    return lp.model->row(lp.grid->currentIndex().row());
}

bool ListPages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on any built grid is consumed (returns true) even when onRowChosen is unset. Keys
        // on other objects, and other keys, go on to QObject.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            for (auto& [page, lp] : pages_)
                if (watched == lp->grid) {
                    if (onRowChosen) onRowChosen(page);
                    return true;
                }
    }
    return QObject::eventFilter(watched, event);
}

void ListPages::refresh(shell::Page page, shell::ShellData& data, const shell::ListQuery& query,
                        const std::string& preferred) {
    if (!has(page)) return;
    auto& lp = *pages_[page];
    // The key is read before setData, because replacing the model's rows loses the current index.
    const std::string keep = currentRow(page) ? currentRow(page)->key : std::string();
    try {
        lp.model->setData(data.list(page, query));
    } catch (const std::exception& e) {
        lp.model->setData({});
        ShowDialog(e.what(), DialogKind::Error, Ok);
    }
    lp.footer->setText(q(shell::FooterText(page, lp.model->rowCount())));
    updateTotals(page);
    // With rows, the columns fit their content; an empty grid resets its header sections to
    // interactive. Stretching of the last column is set again either way.
    if (lp.model->rowCount() > 0)
        lp.grid->resizeColumnsToContents();
    else
        lp.grid->horizontalHeader()->resizeSections(QHeaderView::Interactive);
    lp.grid->horizontalHeader()->setStretchLastSection(true);
    // Row 0 is the fallback when no key matches.
    int select = 0;
    const std::string want = keep.empty() ? preferred : keep;
    for (int r = 0; r < lp.model->rowCount(); ++r)
        if (lp.model->row(r)->key == want) select = r;
    // Keys compare as strings, scanned from the bottom so the lowest qualifying row wins. With
    // keys "001", "005" and "010" and preferred "004", row 1 ("005") is chosen. If no key reaches
    // the preferred one, the earlier choice stays.
    if (page == shell::Page::Companies && keep.empty()) {
        // On the first code not below the current company.
        for (int r = lp.model->rowCount() - 1; r >= 0; --r)
            if (lp.model->row(r)->key >= want) select = r;
    }
    if (lp.model->rowCount() > 0) lp.grid->setCurrentIndex(lp.model->index(select, 0));
}

void ListPages::clearSort(shell::Page page) {
    if (!has(page)) return;
    auto& lp = *pages_[page];
    lp.model->clearSort();
    // Column -1 removes the arrow, matching the model's unsorted order.
    lp.grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void ListPages::updateTotals(shell::Page page) {
    if (!has(page)) return;
    auto& lp = *pages_[page];
    // Totals always cover every row, never just the selection.
    lp.totals->setText(q(shell::GridTotalsText(gridContent(*lp.model, *lp.grid, false))));
}

void ListPages::exportGrid(shell::Page page, bool selectionOnly, const QString& fileName, int typeIndex) {
    if (!has(page)) return;
    // The filter index picks the file type, and the file name is given that type's extension.
    const auto type = shell::GridTypeFromFilterIndex(typeIndex);
    const std::string name = shell::WithGridExtension(fileName.toStdString(), type);
    ProgressWindow progress(&window_);
    // A cancelled save ends quietly, and a UserError is shown with its own title. Any other
    // exception leaves this method.
    try {
        const auto content = gridContent(*pages_[page]->model, *pages_[page]->grid, selectionOnly);
        shell::SaveGrid(content, type, name, progress);
        progress.end();
        ShowDialog("Lista gravada em:\r\n" + QDir::toNativeSeparators(q(name)).toStdString(), DialogKind::Information,
                   Ok, std::string(" Gravar lista"));
    } catch (const WorkCancelled&) {
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title());
    }
}

void ListPages::showGridMenu(shell::Page page, const QPoint& pos) {
    auto& lp = *pages_[page];
    QMenu menu(&window_);
    // The grids are read-only: cutting, pasting and deleting are not offered.
    for (const char* hidden : {"Cor&tar selecção", "C&olar selecção", "&Apagar selecção", "&Prévisualizar"})
        menu.addAction(hidden)->setVisible(false);
    QAction* copy = menu.addAction("&Copiar selecção");
    QAction* all = menu.addAction("Seleccionar &Tudo");
    menu.addSeparator();
    QAction* saveSel = menu.addAction("&Gravar selecção como ...");
    QAction* saveAll = menu.addAction("Gravar t&udo como ...");
    // Copying and saving the selection need rows, while select-all and save-all stay enabled on an
    // empty grid.
    const bool hasRows = lp.model->rowCount() > 0;
    copy->setEnabled(hasRows);
    saveSel->setEnabled(hasRows);
    QAction* chosen = menu.exec(lp.grid->viewport()->mapToGlobal(pos));
    if (chosen == copy) {
        const auto g = gridContent(*lp.model, *lp.grid, true);
        QString text;
        // The selected rows become lines of tab-separated cells, each line ending in a newline.
        for (const auto& r : g.rows) {
            QStringList cells;
            for (const auto& c : r)
                cells << q(c);
            text += cells.join('\t') + '\n';
        }
        QGuiApplication::clipboard()->setText(text);
    } else if (chosen == all) {
        lp.grid->selectAll();
    } else if (chosen == saveSel || chosen == saveAll) {
        // The filter text alternates description and pattern, separated by '|'. Only the entries
        // at even positions are kept as Qt filters, so "A|x|B|y" gives "A" and "B". The chosen
        // filter's position becomes the type index.
        QStringList filters = q(shell::GridExportFilter()).split('|');
        QStringList qtFilters;
        for (int i = 0; i + 1 < filters.size(); i += 2)
            qtFilters << filters[i];
        QString selected = qtFilters.first();
        // The dialog opens in the documents folder with a suggested file name.
        const QString start = QDir(q(id_.DocumentsFolder.string())).filePath("Ficheiro1");
        const QString file =
            QFileDialog::getSaveFileName(&window_, chosen->text(), start, qtFilters.join(";;"), &selected);
        // Runs after the dialog returns, whether or not a file was chosen.
        id_.RestoreCurrentFolder();
        // An empty name means the dialog was cancelled, so nothing is written.
        if (!file.isEmpty()) exportGrid(page, chosen == saveSel, file, static_cast<int>(qtFilters.indexOf(selected)));
    }
}

void ListPages::print(shell::Page page, const QString& title, int marginLeft, int marginRight, QPrinter* target) {
    if (!has(page)) return;
    auto& lp = *pages_[page];
    QPrinter own(QPrinter::HighResolution);
    QPrinter* printer = target ? target : &own;
    // Side margins are counted in steps of 2.5 mm, so 4 becomes 10 mm; top and bottom stay at 10
    // mm.
    printer->setPageMargins(QMarginsF(marginLeft * 2.5, 10, marginRight * 2.5, 10), QPageLayout::Millimeter);
    // Without a target printer the user picks one. Cancelling the dialog prints nothing and gives
    // focus back to the grid.
    if (!target) {
        QPrintDialog dialog(printer, &window_);
        if (dialog.exec() != QDialog::Accepted) {
            lp.grid->setFocus();
            return;
        }
    }
    // The grid is printed as an HTML table built from the model's data, with every text escaped,
    // under the title and above the footer's count.
    QString html = "<html><body><h3 align=\"center\">" + title.toHtmlEscaped() +
                   "</h3><p>&nbsp;</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>";
    for (const auto& c : lp.model->data().columns)
        html += "<th>" + q(c.label).toHtmlEscaped() + "</th>";
    html += "</tr>";
    for (const auto& r : lp.model->data().rows) {
        // Inactive rows print grey and in italics.
        html += r.inactive ? "<tr style=\"color:#a0a0a0; font-style:italic\">" : "<tr>";
        for (const auto& c : r.cells)
            html += "<td>" + q(c).toHtmlEscaped() + "</td>";
        html += "</tr>";
    }
    html += "</table><p>" + lp.footer->text().toHtmlEscaped() + "</p></body></html>";
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(printer);
    lp.grid->setFocus();
}

} // namespace tavernix::ui
