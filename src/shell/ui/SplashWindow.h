#pragma once
// The splash window: shown while the program starts, and again while databases are opened
// or upgraded and while a company is being opened. Closes by its timer or a click.

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tavernix::ui {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // Shows the window with the width and texts, paints it at once.
    void showWith(int width, const QString& programName,
                  const QString& status = QStringLiteral("Programa a carregar ..."));
    void setStatus(const QString& text);
    void setCloseTimer(int ms);
    // Drops the keep-on-top state so message boxes stay visible above it.
    void dropStayOnTop();
    QString status() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* name_;
    QLabel* status_;
    QTimer timer_;
};

// Shows pending paints and waits, keeping the program responsive meanwhile.
void PaintAndWait(int ms);

} // namespace tavernix::ui
