#include "shell/ui/Screenshots.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>

#include "base/UserError.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SettingsWindow.h"

namespace tavernix::ui {

QString ScreenshotFileName(int page, const QString& title) {
    QString clean = title.isEmpty() ? QStringLiteral("Pagina") : title;
    for (QChar c : QStringLiteral("/\\:*?\"<>|")) clean.replace(c, '_');
    return QString("%1 - %2.png").arg(page, 2, 10, QChar('0')).arg(clean.simplified());
}

namespace {

bool save(QWidget& w, const QDir& dir, const QString& name) {
    PaintAndWait(50);
    return w.grab().save(dir.filePath(name), "PNG");
}

} // namespace

int TakeScreenshots(MainWindow& form, const QString& outFolder) {
    QDir dir(outFolder);
    if (!dir.exists() && !QDir().mkpath(outFolder))
        throw UserError("Não foi possível criar a pasta " + outFolder.toStdString() + ".");
    int written = 0;
    form.show();
    form.ShowPage(22);
    form.userNameEdit()->setText("NORMAL");
    form.userKeyEdit()->clear();
    written += save(form, dir, ScreenshotFileName(22, form.pageTitle()));

    form.BtnLoginClick();
    if (form.currentPage() != 1) return written;
    written += save(form, dir, ScreenshotFileName(1, form.pageTitle()));

    const int before = MainWindow::CompanyOpenWaitMs;
    MainWindow::CompanyOpenWaitMs = 0;
    // The company selected last, or the default company database when the list is empty.
    if (form.model(1)->rowCount() > 0) form.SelectCompany();
    else form.OpenCompany(form.data()->currentCompanyCode());
    MainWindow::CompanyOpenWaitMs = before;
    for (int page = 2; page <= 21; ++page) {
        form.ShowPage(page);
        written += save(form, dir, ScreenshotFileName(page, form.pageTitle()));
    }
    form.ShowPage(20);

    bool shot = false;
    form.onSettingsWindow = [&](QDialog& window) {
        shot = save(window, dir, ScreenshotFileName(530, "Configurar programa"));
        if (auto* config = qobject_cast<SettingsWindow*>(&window)) {
            config->tabs()->setCurrentIndex(1);
            shot = save(window, dir, ScreenshotFileName(531, "Configurar programa - Cálculo de IRS")) && shot;
            if (config->tabs()->count() > 2 && config->tabs()->isTabVisible(2)) {
                config->tabs()->setCurrentIndex(2);
                save(window, dir, ScreenshotFileName(532, "Configurar programa - Parâmetros anuais"));
            }
        }
        window.close();
    };
    form.ExecuteOption(530);
    form.onSettingsWindow = nullptr;
    written += shot ? 2 : 0;
    return written;
}

} // namespace tavernix::ui
