#include "base/ui/ProgressWindow.h"

#include <QApplication>
#include <QProgressDialog>
#include <algorithm>

namespace tavernix::ui {

ProgressWindow::ProgressWindow(QWidget* parent) : parent_(parent) {}

ProgressWindow::~ProgressWindow() {
    end();
}

void ProgressWindow::begin(std::string_view title, long long total) {
    end();
    cancelled_ = false;
    total_ = total;
    dialog_ = new QProgressDialog(QString::fromUtf8(title.data(), qsizetype(title.size())), QStringLiteral("Cancelar"),
                                  0, int(std::clamp<long long>(total, 0, 1 << 30)), parent_);
    dialog_->setObjectName(QStringLiteral("ProgressWindow"));
    dialog_->setWindowTitle(QString::fromUtf8(title.data(), qsizetype(title.size())));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(delayMs);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
    pump_.start();
}

bool ProgressWindow::advance(long long done, std::string_view note) {
    if (!dialog_) return !cancelled_;
    dialog_->setValue(int(std::clamp<long long>(done, 0, total_ > 0 ? total_ : done)));
    if (!note.empty()) {
        QString text = dialog_->windowTitle();
        text += QStringLiteral("\n") + QString::fromUtf8(note.data(), qsizetype(note.size()));
        dialog_->setLabelText(text);
    }
    // A modal progress window keeps processing events itself; in between, pump a little so
    // the cancel button answers even while the window is not yet shown.
    if (pump_.elapsed() > 50) {
        QApplication::processEvents();
        pump_.restart();
    }
    if (dialog_->wasCanceled()) cancelled_ = true;
    return !cancelled_;
}

void ProgressWindow::end() {
    if (!dialog_) return;
    dialog_->hide();
    delete dialog_.data();
    dialog_ = nullptr;
}

} // namespace tavernix::ui
