#pragma once
// The margins of printed maps, in millimetres; stored in the "Mapas" section and applied
// to every page the renderer lays out.

#include <QDialog>

class QSpinBox;
class QPushButton;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::reports::ui {

class MapMarginsWindow : public QDialog {
    Q_OBJECT
public:
    explicit MapMarginsWindow(ProgramIdentity& id, QWidget* parent = nullptr);

    void FormShow();
    void RzBitBtnGravarClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* Superior;
    QSpinBox* Esquerda;
    QSpinBox* Direita;
    QSpinBox* Inferior;
    QPushButton* RzBitBtnGravar;
    QPushButton* RzBitBtnSair;
    ProgramIdentity& id_;
};

} // namespace tavernix::reports::ui
