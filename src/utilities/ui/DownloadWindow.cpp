#include "utilities/ui/DownloadWindow.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MoneyText.h"

namespace tavernix::utilities::ui {
namespace {

QString clockText(qint64 ms) {
    const qint64 s = ms / 1000;
    return QString("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar('0'))
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

} // namespace

DownloadWindow::DownloadWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TDownloadWindow"));
    setWindowTitle(QStringLiteral("A descarregar"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    file_ = new QLabel(this);
    from_ = new QLabel(this);
    to_ = new QLabel(this);
    rate_ = new QLabel(this);
    remaining_ = new QLabel(this);
    elapsed_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    form->addRow(QStringLiteral("Ficheiro :"), file_);
    form->addRow(QStringLiteral("de"), from_);
    form->addRow(QStringLiteral("para"), to_);
    form->addRow(QStringLiteral("Progresso :"), bar_);
    form->addRow(QStringLiteral("Taxa de transferência :"), rate_);
    form->addRow(QStringLiteral("Tempo estimado :"), remaining_);
    form->addRow(QStringLiteral("Tempo decorrido:"), elapsed_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    setMinimumWidth(460);
}

void DownloadWindow::begin(const QString& file, const QString& from, const QString& to) {
    file_->setText(file);
    from_->setText(from);
    to_->setText(to);
    bar_->setValue(0);
    rate_->clear();
    remaining_->clear();
    elapsed_->setText(clockText(0));
    cancelled_ = false;
    clock_.start();
    show();
    QCoreApplication::processEvents();
}

DownloadObserver DownloadWindow::observer() {
    return [this](const std::string& file, std::uint64_t done, std::uint64_t total) { return step(file, done, total); };
}

bool DownloadWindow::step(const std::string& file, std::uint64_t done, std::uint64_t total) {
    if (file != current_) {
        current_ = file;
        file_->setText(QString::fromStdString(file));
        clock_.restart();
    }
    if (!isVisible()) show();
    const qint64 ms = std::max<qint64>(1, clock_.elapsed());
    const double perSecond = double(done) * 1000.0 / double(ms);
    bar_->setValue(total ? int(done * 100 / total) : 0);
    rate_->setText(QString::fromStdString(FormatAmount(perSecond / 1024.0, 1)) + QStringLiteral(" KB/s"));
    elapsed_->setText(clockText(ms));
    if (total && perSecond > 0)
        remaining_->setText(clockText(qint64(double(total - std::min(done, total)) * 1000.0 / perSecond)));
    QCoreApplication::processEvents();
    return !cancelled_;
}

} // namespace tavernix::utilities::ui
