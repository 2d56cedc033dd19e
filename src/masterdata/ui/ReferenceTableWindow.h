#pragma once
// The per-table dialogs of the reference tables, the group window and the older
// income-tax table window: one dialog laid out from a list of fields, saving through the
// data module's cursor of the table (code proposal, duplicate and save-error messages).

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "masterdata/ui/FormBinder.h"
#include "store/Row.h"

class QLabel;

namespace tavernix::store {
class DataModule;
class TableCursor;
} // namespace tavernix::store

namespace tavernix::masterdata::ui {

struct TableField {
    std::string column;
    QString caption;
    FormBinder::Kind kind = FormBinder::Kind::Text;
    int maxLength = 0;
    std::vector<std::pair<QString, store::Value>> choices; // a list instead of an edit box
    QString group;                                         // group box title, if any
};

struct TableDialogLayout {
    // Every part but the first few has its usual value, so a layout names only what differs.
    TableDialogLayout(QString className = {}, QString title = {}, QString heading = {}, std::string table = {},
                      std::vector<TableField> fields = {}, long long reservedTop = 99, bool ownCodeProposal = false,
                      bool compositeKey = false, QString note = {})
        : className(std::move(className)), title(std::move(title)), heading(std::move(heading)),
          table(std::move(table)), fields(std::move(fields)), reservedTop(reservedTop),
          ownCodeProposal(ownCodeProposal), compositeKey(compositeKey), note(std::move(note)) {}

    QString className; // "TFormTabProfissoes"
    QString title;
    QString heading;
    std::string table;
    std::vector<TableField> fields; // the code first
    long long reservedTop = 99;
    // The agreement window proposes its code itself and refuses 0 on saving.
    bool ownCodeProposal = false;
    // The key has more than one column (irs: CODI;ATE): the whole key is typed for new rows.
    bool compositeKey = false;
    QString note;
};

// The dialog of a table: "prof", "habi", "irt", "cate", "cust", "crss", "esta", "paga",
// "regi", "segu", "grup", "irs". Nothing for the others.
std::optional<TableDialogLayout> DialogLayoutFor(const std::string& table);

class ReferenceTableWindow : public QDialog {
    Q_OBJECT
public:
    ReferenceTableWindow(store::DataModule& dm, TableDialogLayout layout, QWidget* parent = nullptr);

    // key: the row to edit; none for a new row.
    int open(const std::optional<std::vector<store::Value>>& key);

    FormBinder& binder() const { return *binder_; }
    void gravarClick();
    void cancelarClick();

private:
    void reject() override;
    bool fillBuffer();

    store::DataModule& dm_;
    TableDialogLayout layout_;
    store::TableCursor* cursor_ = nullptr;
    FormBinder* binder_ = nullptr;
    QLabel* newLabel_ = nullptr;
    bool isNew_ = false;
    bool dirty_ = false; // a field changed since the row was shown
};

} // namespace tavernix::masterdata::ui
