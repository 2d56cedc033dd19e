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

// A new row; refused (DuplicateKeyError) when a row with its key exists, which is all another
// station can have done to a row nobody read.
void InsertNewRow(store::Database& db, const std::string& table, const store::Row& row);
// The employee as read and every row of theirs in the other tables, all or none: an employee
// another station changed or deleted meanwhile is refused (ChangedByOtherError) and nothing goes.
void DeleteEmployeeRows(store::Database& company, long long number, const store::Row& asRead);

// Every change or deletion of a stored row goes through the store's one optimistic write, so
// a row changed or deleted meanwhile by another station is refused (ChangedByOtherError, with
// the save handlers' words) instead of overwritten. asRead is the row as it was read (by the
// window that shows it, or by the operation that changes it); key finds it when it is no
// longer as read. There is no write by key alone.
void UpdateRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead, const store::Row& changes);
void DeleteRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead);
// For an operation that sets values on a row no window shows (the demonstration's set-up):
// the row is read and changed through the same optimistic write; UserError when there is
// no such row.
void UpdateFoundRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                    const store::Row& changes);
// The refusal of an edit whose row another station deleted (found before writing).
[[noreturn]] void ThrowDeletedByOther();

// Highest value of an integer column (optionally only values below a limit).
std::optional<long long> MaxInteger(store::Database& db, const std::string& table, const std::string& column,
                                    std::optional<long long> below = std::nullopt);
std::optional<std::string> MaxText(store::Database& db, const std::string& table, const std::string& column);

} // namespace tavernix::masterdata
