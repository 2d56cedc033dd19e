#pragma once
// The frame every declaration window that writes a file stands in: the program and data
// module it works for, the destination folder box (stored when the window closes), the
// choice between the file and the paper map where the declaration has both, the "&Gravar"
// and "&Sair" buttons, and the one way an export's outcome reaches the user. A window adds
// only its own fields and options.

#include <QDialog>
#include <functional>
#include <string>

#include "base/Date.h"
#include "reports/Maps.h"
#include "statutory/StatutoryExports.h"

namespace tavernix::ui {
class DateField;
}

class QBoxLayout;
class QDate;
class QFormLayout;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

class ExportFolderBox;

class ExportWindow : public QDialog {
    Q_OBJECT
public:
protected:
    // `releaseMapData`: the window prints through the map path, whose scratch tables it
    // gives back when it closes.
    ExportWindow(ProgramIdentity& id, store::DataModule& dm, bool releaseMapData, QWidget* parent);

    // The " Destino do Mapa " group, "Ficheiro" or "Listagem (Papel)".
    void addFileOrPaper(QBoxLayout* layout);
    // The destination box in `holder` (the window itself or one of its pages), added to `layout`.
    void addDestination(QBoxLayout* layout, QWidget* holder, std::string section, bool clearGivesStored,
                        const QString& fileGroupCaption);
    // "&Gravar" and "&Sair" at the right of a row; `leading` (a window's own button) at its left.
    void addButtons(QBoxLayout* layout, QPushButton* leading = nullptr);
    // The file or the paper chosen: the save button reads "&Gravar" or "&Imprimir", and the
    // folder is for the file only.
    virtual void applyDestination();
    // On show: the folder as it was, no file name yet.
    void rememberDestination();
    // Writes the declaration and shows its outcome; with `showWrittenName` the name of the file
    // written (none when nothing was) replaces the one shown. An error that stopped the export
    // is shown under `errorTitle`.
    void runExport(const std::function<ExportOutcome()>& write, const std::string& errorTitle, bool showWrittenName);
    // Prints the paper version through the map path; an error is shown under `errorTitle`.
    void printMap(const std::string& map, reports::MapSelection selection, const std::string& errorTitle);
    void done(int result) override;

    ProgramIdentity& id_;
    store::DataModule& dm_;

protected:
    // The derived windows lay out and drive the same buttons.
    ExportFolderBox* Destino = nullptr;
    QRadioButton* RadioFicheiro = nullptr; // only where the declaration has a paper map too
    QRadioButton* RadioPapel = nullptr;
    QPushButton* BtnGravar = nullptr;
    QPushButton* BtnSair = nullptr;

private:
    bool releaseMapData_;
};

Date FromQDate(const QDate& d);
// A "dd-mm-aaaa" date field with its calendar.
tavernix::ui::DateField* NewDateEdit(QWidget* parent);
// The month of the current processing date (today's when there is none).
void ShowProcessingMonth(const store::DataModule& dm, tavernix::ui::DateField* from, tavernix::ui::DateField* to);
// "Desde o Funcionário" N "até ao" M, the whole range (0 to 9999) to start with.
void AddEmployeeRange(QFormLayout* form, QWidget* parent, QSpinBox*& from, QSpinBox*& to);

} // namespace tavernix::statutory::ui
