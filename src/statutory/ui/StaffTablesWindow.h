#pragma once
// "Quadros de Pessoal": the October staff tables of the single annual report, as XML.

#include "statutory/ui/ExportWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace tavernix::statutory::ui {

class StaffTablesWindow : public ExportWindow {
    Q_OBJECT
public:
    StaffTablesWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    void FormShow();
    void GravarClick();
    void showFileName();

private:
    QSpinBox* Ano;
    QComboBox* ComboMes;
    QComboBox* ComboEstab;
    QCheckBox* CheckTexto; // the old text twin, off unless asked for
    QLabel* NotaTexto;
    QPushButton* BtnInformacao;
};

} // namespace tavernix::statutory::ui
