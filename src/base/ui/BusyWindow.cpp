#include "base/ui/BusyWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavernix::ui {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(40, 40);
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = palette().color(QPalette::Highlight);
        c.setAlpha(40 + (((i * 30 - angle_) % 360 + 360) % 360 == 0 ? 215 : 215 * i / 12));
        p.save();
        p.rotate(angle_ + i * 30);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(9, -2, 9, 4), 2, 2);
        p.restore();
    }
}

BusyWindow::BusyWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FormAguarde");
    setFixedWidth(220);
    setStyleSheet("#FormAguarde { border: 1px solid #607d9b; background: #f7f9fc; }");
    first_ = new QLabel("A Calcular", this);
    first_->setObjectName("BusyText");
    QFont f = first_->font();
    f.setBold(true);
    first_->setFont(f);
    auto* second = new QLabel("... aguarde por favor ...", this);
    indicator_ = new BusyIndicator(this);
    auto* texts = new QVBoxLayout;
    texts->addWidget(first_);
    texts->addWidget(second);
    auto* row = new QHBoxLayout(this);
    row->addWidget(indicator_);
    row->addLayout(texts);
    turn_.setInterval(100);
    connect(&turn_, &QTimer::timeout, this, [this] { indicator_->step(); });
    pump_.setInterval(500);
    connect(&pump_, &QTimer::timeout, this, [] { QApplication::processEvents(); });
}

void BusyWindow::setText(const QString& text) {
    first_->setText(text);
}
QString BusyWindow::text() const {
    return first_->text();
}

void BusyWindow::showEvent(QShowEvent*) {
    turn_.start();
    pump_.start();
}

void BusyWindow::hideEvent(QHideEvent*) {
    turn_.stop();
    pump_.stop();
    first_->setText("A Calcular");
    setFixedWidth(220);
}

BusyWindow& Busy() {
    static BusyWindow* window = new BusyWindow;
    return *window;
}

} // namespace tavernix::ui
