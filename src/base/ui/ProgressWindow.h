#pragma once
// The desktop program's progress: a modal window with a bar and a "Cancelar" button that
// appears only when the work lasts more than a second, and keeps the program responsive
// while the engine's loop runs.

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include "base/Progress.h"

class QWidget;

namespace tavernix::ui {

class ProgressWindow : public Progress {
public:
    explicit ProgressWindow(QWidget* parent);
    ~ProgressWindow() override;

    void begin(std::string_view title, long long total) override;
    bool advance(long long done, std::string_view note = {}) override;
    void end() override;

    // The window while the work runs (nullptr before begin and after end), for tests.
    QProgressDialog* dialog() const { return dialog_; }
    bool cancelled() const { return cancelled_; }
    // Time before the window appears (one second; tests set zero).
    int delayMs = 1000;

private:
    QWidget* parent_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer pump_;
    long long total_ = 0;
    bool cancelled_ = false;
};

} // namespace tavernix::ui
