#pragma once
// The company window: the company record on two tabs, and its main establishment, kept in
// the company's own database, on a third.

#include <QDialog>
#include <optional>

#include "masterdata/Record.h"

class QPushButton;
class QTabWidget;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::ui {
class RecordNavigator;
}

namespace tavernix::masterdata::ui {

class FormBinder;
class IdentifierWatch;

class CompanyWindow : public QDialog {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    CompanyWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    int showCompany(const std::string& code);
    int showNew(const std::string& code);

    State state() const { return state_; }
    bool headOfficeEdited() const { return estaEdited_; }
    const std::string& code() const { return code_; }
    FormBinder& binder() const { return *binder_; }
    FormBinder& headOfficeBinder() const { return *estaBinder_; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* exitButton() const { return exit_; }
    QPushButton* cancelButton() const { return cancel_; }
    IdentifierWatch& identifierWatch() const { return *identifiers_; }

private:
    void build();
    void loadCompany(const std::string& code);
    void applyState();
    bool saveCompany();
    bool saveHeadOffice();
    void tabChanged(int index);
    void exitClick();
    void cancelClick();
    void navigate(int button);
    void reject() override;

    ProgramIdentity& id_;
    store::DataModule& dm_;
    FormBinder* binder_ = nullptr;
    FormBinder* estaBinder_ = nullptr;
    State state_ = State::Browse;
    bool estaEdited_ = false;
    bool estaLoaded_ = false;
    std::string code_;
    Record original_;
    Record estaOriginal_;
    QTabWidget* tabs_ = nullptr;
    QPushButton *exit_ = nullptr, *cancel_ = nullptr;
    tavernix::ui::RecordNavigator* navigator_ = nullptr;
    int lastTab_ = 0;
    IdentifierWatch* identifiers_ = nullptr;
};

} // namespace tavernix::masterdata::ui
