#pragma once
// The item window ("Tabela de Abonos e Faltas"): an allowance, deduction or absence item
// with its group, rules, exemption and the bases it enters.

#include <QDialog>
#include <optional>

#include "masterdata/Record.h"

class QLabel;
class QLineEdit;

namespace tavernix::store {
class Database;
}

namespace tavernix::ui {
class RecordNavigator;
}

namespace tavernix::masterdata::ui {

class FormBinder;

class ItemWindow : public QDialog {
    Q_OBJECT
public:
    explicit ItemWindow(store::Database& common, QWidget* parent = nullptr);
    int open(std::optional<long long> code);

    FormBinder& binder() const { return *binder_; }
    void groupLeft();
    void gravarClick();
    void applyExemptVisibility();

private:
    void load(long long code);
    void ssToggled(const QString& column);
    void navigate(int button);
    void reject() override;

    store::Database& common_;
    FormBinder* binder_;
    tavernix::ui::RecordNavigator* navigator_;
    QLabel* newLabel_;
    bool isNew_ = false;
    bool dirty_ = false; // a field changed since the item was shown
    long long code_ = 0;
    Record original_;
};

} // namespace tavernix::masterdata::ui
