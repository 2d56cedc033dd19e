#pragma once
// A desktop program over a fresh installation in a temporary program folder: identity,
// default databases from the templates, data module, main window, scripted dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/ui/DateField.h"
#include "shell/StoreShellData.h"
#include "shell/ui/DesktopWiring.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/RowTableModel.h"
#include "store/DataModule.h"
#include "store/ui/SaveErrorQuestions.h"
#include "support/TestSupport.h"

namespace tavernix::test {

class Desktop {
public:
    Desktop() {
        id = std::make_unique<ProgramIdentity>(dir.path());
        main = MainSettings::Load(id->settings());
        form = std::make_unique<ui::MainWindow>(*id, main);
        store::EnsureDefaultDatabaseFiles(id->ProgramFolder, id->SystemFolder);
        dm = std::make_unique<store::DataModule>(*id);
        dm->Start(main.CurrentCompanyCode);
        data = std::make_unique<shell::StoreShellData>(*dm, store::ui::AskAfterSaveError);
        form->setData(data.get());
        ui::ConnectDesktop(*form, *id, main, *dm);
        form->openUrl = [this](const QUrl& url) { opened.push_back(url); };
        ui::MainWindow::CompanyOpenWaitMs = 0;
        form->show();
        QApplication::setActiveWindow(form.get());
    }

    // The main window's widgets, by their names.
    template <class W> W* find(const char* name) const {
        auto* w = form->findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* userName() const { return find<QLineEdit>("EditUserName"); }
    QLineEdit* userKey() const { return find<QLineEdit>("EditUserPass"); }
    ui::DateField* workDate() const { return find<ui::DateField>("EditWorkDate"); }
    QLabel* footer(shell::Page page) const {
        return find<QLabel>(QString("Footer%1").arg(shell::PageNumber(page)).toUtf8().constData());
    }

    // Types into the sign-in page and presses "&Continuar".
    void signIn(const QString& name, const QString& key = {}) {
        userName()->setText(name);
        userKey()->setText(key);
        Press(find<QPushButton>("BtnLogin"));
    }

    // Presses a button by the keyboard, as a clerk does.
    static void Press(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }

    // Adds a company row and its database file, as the new-company dialog leaves them.
    void addCompany(const std::string& code, const std::string& name, bool active = true) {
        auto& firm = dm->table("firm");
        store::Row& row = firm.append();
        row.setText("CODI", code);
        row.setText("NOME", name);
        row.setBool("FirmaAtiva", active);
        ASSERT_TRUE(firm.post().ok);
        ASSERT_TRUE(dm->CreateCompanyDatabase(code));
    }

    TempDir dir;
    ScriptedDialogService dialogs;
    std::unique_ptr<ProgramIdentity> id;
    MainSettings main;
    std::unique_ptr<ui::MainWindow> form;
    std::unique_ptr<store::DataModule> dm;
    std::unique_ptr<shell::StoreShellData> data;
    std::vector<QUrl> opened;
};

// Runs `act` on the next modal window once it is open (a real exec() stays in control), and
// fails the test when none appeared.
inline void OnNextModal(std::function<void(QWidget*)> act, bool* seen) {
    *seen = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    int tries = 0;
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, tries]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            act(modal);
        } else if (++tries > 300) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace tavernix::test
