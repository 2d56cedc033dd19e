#pragma once
// The selection window every printed map shares: the period or processing date, the
// employee range, establishment and cost centre, regimes, the kind of map, the bank or
// union; which of these a map shows is its setup. "&Imprimir" follows the standard map path.
// The bank transfer window also writes the salary transfer file for the bank chosen.

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "base/WindowId.h"
#include "reports/Maps.h"

namespace tavernix::ui {
class DateField;
}

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::reports::ui {

struct MapWindowSetup {
    WindowId window = WindowId::None; // the command's window it is
    std::string objectName;           // "TFormMapaFolhaVenc"
    std::string title;
    enum class Dates { Period, Single, None } dates = Dates::Period;
    enum class Proposal { Month, ProcessingDay, Year } proposal = Proposal::Month;
    std::string fromCaption = "Valores processados entre", toCaption = "e";
    std::string singleCaption = "Processamento :";
    bool employees = false, establishment = false, costCentre = false, regimes = false, summary = false;
    std::vector<std::pair<std::string, std::string>> layouts; // caption, map name (first is the default)
    enum class Codes { None, Bank, Union } codes = Codes::None;
    bool busy = false; // busy window and "&Imprimir" disabled while it prints
};

const MapWindowSetup* FindMapWindowSetup(WindowId window);
const std::vector<MapWindowSetup>& MapWindowSetups();

class MapSelectionWindow : public QDialog {
    Q_OBJECT
public:
    MapSelectionWindow(ProgramIdentity& id, store::DataModule& dm, const MapWindowSetup& setup,
                       QWidget* parent = nullptr);

    std::vector<QRadioButton*> Tipos;

    void FormShow();
    void ImprimirClick();
    void SepaClick();
    // What the last print asked for, and of which map.
    const MapSelection& lastSelection() const { return last_; }
    const std::string& lastMap() const { return lastMap_; }

protected:
    void done(int result) override;

private:
    tavernix::ui::DateField* DataInicio = nullptr;
    tavernix::ui::DateField* DataFim = nullptr;
    tavernix::ui::DateField* DataProc = nullptr;
    QSpinBox* FuncInicio = nullptr;
    QSpinBox* FuncFim = nullptr;
    QComboBox* ComboEstab = nullptr;
    QComboBox* ComboCusto = nullptr;
    QSpinBox* RegiInicio = nullptr;
    QSpinBox* RegiFim = nullptr;
    QCheckBox* CheckResumo = nullptr;
    QComboBox* ComboCodigo = nullptr;
    QSpinBox* DiaPraca = nullptr;
    QSpinBox* DiaOutraPraca = nullptr;
    tavernix::ui::DateField* DataExecucao = nullptr;
    QLineEdit* PastaSepa = nullptr;
    QLabel* NomeFicheiroSepa = nullptr;
    QPushButton* BtnSepa = nullptr;
    QPushButton* BtnImprimir = nullptr;
    QPushButton* BtnSair = nullptr;
    MapSelection selection() const;
    std::string chosenMap() const;
    bool codeChosen();

    ProgramIdentity& id_;
    store::DataModule& dm_;
    MapWindowSetup setup_;
    MapSelection last_;
    std::string lastMap_;
};

} // namespace tavernix::reports::ui
