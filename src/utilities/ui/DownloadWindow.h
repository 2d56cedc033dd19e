#pragma once
// The progress window of a download: file, origin and destination, progress, transfer rate,
// estimated and elapsed time, and "Cancelar", which stops the transfer.

#include <QDialog>
#include <QElapsedTimer>

#include "utilities/Download.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavernix::utilities::ui {

class DownloadWindow : public QDialog {
    Q_OBJECT
public:
    explicit DownloadWindow(QWidget* parent = nullptr);
    // Shows the window for a file from an address into a folder.
    void begin(const QString& file, const QString& from, const QString& to);
    // The observer the download calls: updates the window and says whether to go on.
    DownloadObserver observer();
    bool cancelled() const { return cancelled_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* bar() const { return bar_; }

private:
    bool step(const std::string& file, std::uint64_t done, std::uint64_t total);

    QLabel* file_;
    QLabel* from_;
    QLabel* to_;
    QLabel* rate_;
    QLabel* remaining_;
    QLabel* elapsed_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QElapsedTimer clock_;
    bool cancelled_ = false;
    std::string current_;
};

} // namespace tavernix::utilities::ui
