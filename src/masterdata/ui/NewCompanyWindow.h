#pragma once
// The new-company dialog: proposes the next company number and refuses "000" and numbers
// in use.

#include <QDialog>

class QLineEdit;

namespace tavernix::store {
class Database;
}

namespace tavernix::masterdata::ui {

class NewCompanyWindow : public QDialog {
    Q_OBJECT
public:
    explicit NewCompanyWindow(store::Database& common, QWidget* parent = nullptr);
    const std::string& code() const { return code_; }
    QLineEdit* numberEdit() const { return number_; }
    void confirmarClick();

private:
    void showEvent(QShowEvent* e) override;

    store::Database& common_;
    QLineEdit* number_;
    std::string code_;
};

} // namespace tavernix::masterdata::ui
