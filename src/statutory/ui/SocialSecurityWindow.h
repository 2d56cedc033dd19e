#pragma once
// "Mapa para a Segurança Social": the month's remuneration declaration as the text file for
// the Social Security portal or as a printed map, by contribution class.

#include "statutory/ui/ExportWindow.h"

namespace tavernix::ui {
class DateField;
}

class QCheckBox;
class QLabel;

namespace tavernix::statutory::ui {

class SocialSecurityWindow : public ExportWindow {
    Q_OBJECT
public:
    SocialSecurityWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    void FormShow();
    void GravarClick();

private:
    tavernix::ui::DateField* DataInicio;
    tavernix::ui::DateField* DataFim;
    QCheckBox* CheckNormal;
    QCheckBox* CheckPat50;
    QCheckBox* CheckPat00;
    QLabel* NotaPrazo;
};

} // namespace tavernix::statutory::ui
