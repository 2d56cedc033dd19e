#pragma once
// The code-and-description dialog of the tables that have no dialog of their own
// (situations, unions, contracts).

#include <QDialog>
#include <optional>

#include "masterdata/ReferenceTables.h"

class QLineEdit;
class QLabel;

namespace tavernix::masterdata::ui {

class TwoFieldTableWindow : public QDialog {
    Q_OBJECT
public:
    TwoFieldTableWindow(CompanyDatabases dbs, const ReferenceTable& table, QWidget* parent = nullptr);
    int open(std::optional<long long> code);
    QLineEdit* codeEdit() const { return code_; }
    QLineEdit* descriptionEdit() const { return desc_; }
    void gravarClick();

private:
    CompanyDatabases dbs_;
    const ReferenceTable& table_;
    std::optional<long long> editing_;
    store::Row asRead_; // the row being edited, as read
    QLineEdit *code_, *desc_;
    QLabel* newLabel_;
};

} // namespace tavernix::masterdata::ui
