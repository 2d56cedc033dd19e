#pragma once
// The busy window shown around long operations: "A Calcular", "... aguarde por favor ..."
// and a turning indicator; while shown it keeps processing pending events.

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tavernix::ui {

class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    void step() {
        angle_ = (angle_ + 30) % 360;
        update();
    }
    int angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int angle_ = 0;
};

class BusyWindow : public QWidget {
    Q_OBJECT
public:
    explicit BusyWindow(QWidget* parent = nullptr);
    void setText(const QString& text); // the first text
    QString text() const;
    const BusyIndicator* indicator() const { return indicator_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QLabel* first_;
    BusyIndicator* indicator_;
    QTimer turn_;
    QTimer pump_;
};

// The one busy window of the program.
BusyWindow& Busy();

} // namespace tavernix::ui
