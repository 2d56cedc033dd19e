#pragma once
// The settings window "Configurar programa": the income-tax table year and zone with the
// minimum wage, and the rounding choices. "&Gravar" writes them and hands over to the
// income-tax table choice, which closes the window or keeps it open on the year.

#include <QDialog>

class QCheckBox;

#include "base/MainSettings.h"
#include "shell/ProgramConfig.h"

class QButtonGroup;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QGroupBox;
class QLineEdit;

namespace tavernix {
class ProgramIdentity;
namespace store {
class Database;
}
} // namespace tavernix

namespace tavernix::ui {

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(QWidget* owner, ProgramIdentity& id, MainSettings& main, shell::TaxTableChoice choice);

    // What the window shows when it opens (the steps of its show).
    void prepare();
    // Shows the yearly parameters of that database on their own page, and saves them with
    // "&Gravar"; the wage proposed for a year then comes from them.
    void setCommonDatabase(store::Database* db);
    QTableWidget* parametersTable() const { return params_; }
    // Madeira's November 2026 halving: its legal basis is disputed, so the user decides.
    QCheckBox* madeiraNovemberBox() const { return madeiraNovember_; }
    void setZone(int zone);
    void setYear(int year);
    void setSemester(int semester);
    int zone() const;
    int year() const;
    double minimumWage() const;
    void setMinimumWage(double wage);
    bool semesterVisible() const;

    QPushButton* saveButton() const { return save_; }
    QTabWidget* tabs() const { return tabs_; }
    QSpinBox* yearEdit() const { return year_; }
    QGroupBox* surtaxGroup() const { return surtaxGroup_; }
    QButtonGroup* irsRoundingGroup() const { return irsRounding_; }

    // Page "Servidor": where every station of the installation keeps the data (supervisor only).
    QButtonGroup* storeGroup() const { return store_; }
    QLineEdit* connectionEdit() const { return connection_; }
    QLineEdit* passwordEdit() const { return password_; }
    QPushButton* testButton() const { return testServer_; }
    QLabel* serverState() const { return serverState_; }
    int serverTab() const { return serverTab_; }

    void save(); // "&Gravar"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void proposeWage();
    void loadServerChoice();
    // True when nothing changed or the new choice was kept; false (with the message shown)
    // when the window must stay open.
    bool saveServerChoice();
    void testServer();
    void loadParameters();
    bool saveParameters();

    ProgramIdentity& id_;
    MainSettings& main_;
    shell::TaxTableChoice choice_;
    QTabWidget* tabs_;
    store::Database* common_ = nullptr;
    QTableWidget* params_ = nullptr;
    QCheckBox* madeiraNovember_ = nullptr;
    void syncMadeiraNovember();
    void setMadeiraNovember(bool halve);
    int paramsTab_ = -1;
    QButtonGroup* zone_;
    QSpinBox* year_;
    QLabel* yearLabel_;
    QGroupBox* semesterGroup_;
    QButtonGroup* semester_;
    QDoubleSpinBox* wage_;
    QButtonGroup* irsRounding_;
    QButtonGroup* surtaxRounding_;
    QGroupBox* surtaxGroup_;
    QButtonGroup* subsidy_;
    QPushButton* save_;
    int serverTab_ = -1;
    QButtonGroup* store_ = nullptr;
    QLineEdit* connection_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* testServer_ = nullptr;
    QLabel* serverState_ = nullptr;
    std::string loadedConnection_;
    int loadedStore_ = 0;
};

} // namespace tavernix::ui
