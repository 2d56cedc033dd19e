#pragma once
// The margins of printed maps, in millimetres; stored in the "Mapas" section and applied
// to every page the renderer lays out.

#include <QDialog>

class QSpinBox;
class QPushButton;

namespace tavernix {
class TID;
}

namespace tavernix::reports::ui {

class TFormMapasMargensLIB : public QDialog {
    Q_OBJECT
public:
    explicit TFormMapasMargensLIB(TID& id, QWidget* parent = nullptr);

    QSpinBox* Superior;
    QSpinBox* Esquerda;
    QSpinBox* Direita;
    QSpinBox* Inferior;
    QPushButton* RzBitBtnGravar;
    QPushButton* RzBitBtnSair;

    void FormShow();
    void RzBitBtnGravarClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TID& id_;
};

} // namespace tavernix::reports::ui
