/*
 * Shows a frameless, keep-on-top splash window with the program name over a status line, and
 * closes it by a single-shot timer or a mouse click. PaintAndWait lets the event loop run for a
 * while so the splash is painted before blocking work starts.
 */
#include "shell/ui/SplashWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace tavernix::ui {

// The splash-screen, frameless and stay-on-top flags are set at construction; dropStayOnTop can
// remove the last one later.
SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FormSplash");
    setWindowTitle("Programa a carregar ...");
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setObjectName("SplashFrame");
    frame->setStyleSheet("#SplashFrame { background: #f4f7fb; border: 2px solid #2d5f8a; }");
    name_ = new QLabel(frame);
    name_->setObjectName("SplashName");
    name_->setAlignment(Qt::AlignCenter);
    QFont f = name_->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    name_->setFont(f);
    name_->setStyleSheet("color: #1f4e79;");
    status_ = new QLabel("Programa a carregar ...", frame);
    status_->setObjectName("SplashStatus");
    status_->setAlignment(Qt::AlignCenter);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(16, 24, 16, 18);
    inner->addWidget(name_);
    inner->addSpacing(12);
    inner->addWidget(status_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Single-shot, so each start() arms one close; calling start() again restarts the countdown
    // instead of adding a second one.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { close(); });
}

// Arms a 10000 ms close, then forces painting and one event pass so the window appears before the
// caller's next blocking work.
void SplashWindow::showWith(int width, const QString& programName, const QString& status) {
    setFixedWidth(width);
    setMinimumHeight(130);
    name_->setText(programName);
    status_->setText(status);
    timer_.start(10000);
    show();
    raise();
    repaint();
    QApplication::processEvents();
}

void SplashWindow::setStatus(const QString& text) {
    status_->setText(text);
    // Repaints the label at once, because the caller may keep the event loop busy after this.
    status_->repaint();
}

QString SplashWindow::status() const {
    return status_->text();
}

// Restarts the single-shot countdown; an earlier pending close is replaced.
void SplashWindow::setCloseTimer(int ms) {
    timer_.start(ms);
}

// Changing a window flag hides the widget in Qt, so it is shown again only if it was visible
// before.
void SplashWindow::dropStayOnTop() {
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) show();
}

void SplashWindow::mousePressEvent(QMouseEvent*) {
    timer_.stop();
    dropStayOnTop();
    close();
}

// Loops until ms have elapsed, handling events for up to 20 ms and then sleeping 10 ms each turn;
// for example, 100 ms gives about four to seven turns.
void PaintAndWait(int ms) {
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace tavernix::ui
