/*
 * Edits the four map margins kept in the program identity, in millimetres and in the order top,
 * left, right, bottom that PageSetup::margins uses. FormShow reloads the spin boxes from the
 * identity at construction and again on every show, so values edited and then left with Sair are
 * gone the next time the dialog opens. Gravar copies the boxes back, saves the settings only when
 * some value differs, and then closes the dialog as accepted.
 */
#include "reports/ui/MapMarginsWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Identity.h"

namespace tavernix::reports::ui {

namespace {
// Each box takes whole millimetres from 0 up to max; QSpinBox clamps a stored margin above max
// when FormShow loads it.
QSpinBox* Spin(int max, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(0, max);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}
} // namespace

MapMarginsWindow::MapMarginsWindow(ProgramIdentity& id, QWidget* parent) : QDialog(parent), id_(id) {
    setWindowTitle(QStringLiteral(" Mapas"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Configuração das margens nos mapas"), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* form = new QFormLayout;
    // Top and bottom may reach 50 mm, while left and right stop at 20 mm.
    Superior = Spin(50, this);
    Superior->setObjectName(QStringLiteral("Superior"));
    Esquerda = Spin(20, this);
    Esquerda->setObjectName(QStringLiteral("Esquerda"));
    Direita = Spin(20, this);
    Direita->setObjectName(QStringLiteral("Direita"));
    Inferior = Spin(50, this);
    Inferior->setObjectName(QStringLiteral("Inferior"));
    form->addRow(QStringLiteral("&Superior"), Superior);
    form->addRow(QStringLiteral("&Esquerda"), Esquerda);
    form->addRow(QStringLiteral("&Direita"), Direita);
    form->addRow(QStringLiteral("&Inferior"), Inferior);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    RzBitBtnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    RzBitBtnGravar->setObjectName(QStringLiteral("RzBitBtnGravar"));
    RzBitBtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    RzBitBtnSair->setObjectName(QStringLiteral("RzBitBtnSair"));
    buttons->addStretch();
    buttons->addWidget(RzBitBtnGravar);
    buttons->addWidget(RzBitBtnSair);
    layout->addLayout(buttons);
    connect(RzBitBtnGravar, &QPushButton::clicked, this, &MapMarginsWindow::RzBitBtnGravarClick);
    connect(RzBitBtnSair, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void MapMarginsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The stored margins are read again on each show, because the same window can be reopened
    // after Sair left edited values in the boxes.
    FormShow();
    RzBitBtnSair->setFocus();
}

void MapMarginsWindow::FormShow() {
    Superior->setValue(id_.ReportMargins[0]);
    Esquerda->setValue(id_.ReportMargins[1]);
    Direita->setValue(id_.ReportMargins[2]);
    Inferior->setValue(id_.ReportMargins[3]);
}

void MapMarginsWindow::RzBitBtnGravarClick() {
    // The array is built in the identity's order so that it compares element by element with
    // ReportMargins. When the arrays are equal the save is skipped, and the dialog still closes as
    // accepted.
    const std::array<int, 4> values{Superior->value(), Esquerda->value(), Direita->value(), Inferior->value()};
    if (values != id_.ReportMargins) {
        id_.ReportMargins = values;
        id_.SaveSettings(30);
    }
    accept();
}

} // namespace tavernix::reports::ui
