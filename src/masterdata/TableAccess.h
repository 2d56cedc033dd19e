#pragma once
// The generic reads and writes of the master-data operations, with the store's refusals
// turned into the messages the windows show (a repeated code, a locked file, a row another
// station changed). The statements themselves are the store's (store/ReferenceTableStore.h).

#include <optional>
#include <string>
#include <vector>

#include "base/UserError.h"
#include "store/ReferenceTableStore.h"
#include "store/Row.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::masterdata {

// A save refused by a unique index; carries the data layer's message.
class DuplicateKeyError : public UserError {
public:
    DuplicateKeyError();
};

// A save refused because another station changed or deleted the row since it was read; the
// window shows the message and reads the row again.
class ChangedByOtherError : public UserError {
public:
    ChangedByOtherError(const std::string& message, bool deleted) : UserError(message), deleted_(deleted) {}
    bool deleted() const { return deleted_; }

private:
    bool deleted_;
};

using KeyValue = store::FieldValue;

std::vector<std::string> TableColumns(store::Database& db, const std::string& table);

std::vector<store::Row> SelectRows(store::Database& db, const std::string& table,
                                   const std::vector<KeyValue>& where = {}, const store::RowOrder& order = {});
std::optional<store::Row> FindRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key);
bool RowExists(store::Database& db, const std::string& table, const std::vector<KeyValue>& key);
long long CountRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where = {});

void InsertRow(store::Database& db, const std::string& table, const store::Row& row);
// Returns the number of rows changed.
int UpdateRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key, const store::Row& row);
int DeleteRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where);
// The employee and every row of theirs in the other tables, all or none.
void DeleteEmployeeRows(store::Database& company, long long number);

// The saves of a row a window read and shows: through the store's one optimistic write, so a
// row changed or deleted meanwhile by another station is refused (ChangedByOtherError, with
// the save handlers' words) instead of overwritten. asRead is the row as it was read; key
// finds it when it is no longer as read.
void UpdateRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead, const store::Row& changes);
void DeleteRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead);
// The refusal of an edit whose row another station deleted (found before writing).
[[noreturn]] void ThrowDeletedByOther();

// Highest value of an integer column (optionally only values below a limit).
std::optional<long long> MaxInteger(store::Database& db, const std::string& table, const std::string& column,
                                    std::optional<long long> below = std::nullopt);
std::optional<std::string> MaxText(store::Database& db, const std::string& table, const std::string& column);

} // namespace tavernix::masterdata
