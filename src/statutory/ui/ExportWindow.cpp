/*
 * Supplies the pieces a declaration window puts together in its constructor: the file-or-paper
 * group, the destination box and the button row. It also supplies the two paths a save click
 * takes, runExport for the file and printMap for paper. Both paths first call RefuseUntypedDates
 * and stop when it refuses, and both turn an exception into an error box under the caller's title.
 * done() runs when the dialog closes: it stores a changed folder and, for windows built with
 * releaseMapData, gives back the map scratch tables. Free helpers build date fields, preset the
 * processing month and add the employee range.
 */
#include "statutory/ui/ExportWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "base/Dialogs.h"
#include "base/ui/DateField.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

ExportWindow::ExportWindow(ProgramIdentity& id, store::DataModule& dm, bool releaseMapData, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm), releaseMapData_(releaseMapData) {}

void ExportWindow::addFileOrPaper(QBoxLayout* layout) {
    auto* target = new QGroupBox(QStringLiteral(" Destino do Mapa "), this);
    auto* t = new QHBoxLayout(target);
    RadioFicheiro = new QRadioButton(QStringLiteral("Ficheiro"), target);
    RadioFicheiro->setObjectName(QStringLiteral("RadioFicheiro"));
    RadioPapel = new QRadioButton(QStringLiteral("Listagem (Papel)"), target);
    RadioPapel->setObjectName(QStringLiteral("RadioPapel"));
    t->addWidget(RadioFicheiro);
    t->addWidget(RadioPapel);
    layout->addWidget(target);
    // Only the file radio's toggle is connected; choosing paper unchecks it, so a switch in either
    // direction reaches applyDestination.
    connect(RadioFicheiro, &QRadioButton::toggled, this, [this] { applyDestination(); });
}

void ExportWindow::addDestination(QBoxLayout* layout, QWidget* holder, std::string section, bool clearGivesStored,
                                  const QString& fileGroupCaption) {
    // The box is parented to holder but added to this layout. Destino must exist before
    // applyDestination or rememberDestination run, since both use it directly.
    Destino = new ExportFolderBox(id_, std::move(section), clearGivesStored, fileGroupCaption, holder);
    Destino->setObjectName(QStringLiteral("Destino"));
    layout->addWidget(Destino);
}

void ExportWindow::addButtons(QBoxLayout* layout, QPushButton* leading) {
    auto* buttons = new QHBoxLayout;
    BtnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // A window's own button sits to the left of the stretch and the two shared buttons to its
    // right.
    if (leading) buttons->addWidget(leading);
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnSair);
    layout->addLayout(buttons);
    // Only Sair is connected here; each window connects BtnGravar to its own handler.
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void ExportWindow::applyDestination() {
    // A window without the file-or-paper group counts as being in file mode.
    const bool file = !RadioFicheiro || RadioFicheiro->isChecked();
    if (BtnGravar) BtnGravar->setText(file ? QStringLiteral("&Gravar") : QStringLiteral("&Imprimir"));
    Destino->setFileMode(file);
}

void ExportWindow::rememberDestination() {
    Destino->remember();
    // The name is cleared so that a name from an earlier run is not shown until a new export
    // writes one.
    Destino->setFileName({});
}

void ExportWindow::runExport(const std::function<ExportOutcome()>& write, const std::string& errorTitle,
                             bool showWrittenName) {
    if (tavernix::ui::RefuseUntypedDates(this, errorTitle)) return;
    try {
        const ExportOutcome outcome = write();
        // Only the file's own name is shown, without its folder; an outcome with an empty path
        // shows an empty name.
        if (showWrittenName) Destino->setFileName(outcome.file.filename().string());
        ShowExportOutcome(outcome);
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, errorTitle);
    }
}

void ExportWindow::printMap(const std::string& map, reports::MapSelection selection, const std::string& errorTitle) {
    if (tavernix::ui::RefuseUntypedDates(this, errorTitle)) return;
    try {
        PrintOnPaper(id_, dm_, map, std::move(selection), this);
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, errorTitle);
    }
}

void ExportWindow::done(int result) {
    if (Destino) Destino->storeIfChanged();
    // The tables are released only while a company is open, since the call needs the company's
    // database.
    if (releaseMapData_ && dm_.companyOpen()) reports::ReleaseMapData(dm_.dbFirma());
    QDialog::done(result);
}

Date FromQDate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}

tavernix::ui::DateField* NewDateEdit(QWidget* parent) {
    auto* e = new tavernix::ui::DateField(parent);
    return e;
}

void ShowProcessingMonth(const store::DataModule& dm, tavernix::ui::DateField* from, tavernix::ui::DateField* to) {
    // With no processing date today's month is used; a processing date in February of a leap year
    // gives 1 to 29 February.
    const Date proc = dm.ProcessingDate.isNull() ? Date::today() : dm.ProcessingDate;
    from->setDate(QDate(proc.year(), proc.month(), 1));
    to->setDate(QDate(proc.year(), proc.month(), Date::daysInMonth(proc.year(), proc.month())));
}

void AddEmployeeRange(QFormLayout* form, QWidget* parent, QSpinBox*& from, QSpinBox*& to) {
    auto* range = new QHBoxLayout;
    from = new QSpinBox(parent);
    from->setObjectName(QStringLiteral("FuncInicio"));
    from->setRange(0, 9999);
    to = new QSpinBox(parent);
    to->setObjectName(QStringLiteral("FuncFim"));
    to->setRange(0, 9999);
    range->addWidget(from);
    range->addWidget(new QLabel(QStringLiteral("até ao"), parent));
    range->addWidget(to);
    range->addStretch();
    form->addRow(QStringLiteral("Desde o Funcionário"), range);
    // The values are set after the ranges, so 9999 is accepted and the range starts out covering
    // every employee.
    from->setValue(0);
    to->setValue(9999);
}

} // namespace tavernix::statutory::ui
