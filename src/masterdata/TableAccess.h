#pragma once
// The few generic statements the master-data operations need, kept in one place so that a
// second database engine is one more implementation of this file. Table and column names
// are the program's own (or checked against the table's real columns first); every value
// is bound as a parameter.

#include <optional>
#include <string>
#include <vector>

#include "base/UserError.h"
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

struct KeyValue {
    std::string column;
    store::Value value;
};

std::vector<std::string> TableColumns(store::Database& db, const std::string& table);

std::vector<store::Row> SelectRows(store::Database& db, const std::string& table,
                                   const std::vector<KeyValue>& where = {}, const std::string& orderBy = {});
std::optional<store::Row> FindRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key);
bool RowExists(store::Database& db, const std::string& table, const std::vector<KeyValue>& key);
long long CountRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where = {});

// A new row; refused (DuplicateKeyError) when a row with its key exists, which is all another
// station can have done to a row nobody read.
void InsertNewRow(store::Database& db, const std::string& table, const store::Row& row);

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
// Deletes a row as read together with the rows of other tables that belong to it (those whose
// linkColumn holds the row's key value), all or nothing: a row changed or deleted meanwhile
// is refused and nothing is deleted.
void DeleteRowWithDetails(store::Database& db, const std::string& table, const KeyValue& key, const store::Row& asRead,
                          const std::vector<std::string>& detailTables, const std::string& linkColumn);
// The refusal of an edit whose row another station deleted (found before writing).
[[noreturn]] void ThrowDeletedByOther();

// Highest value of an integer column (optionally only values below a limit).
std::optional<long long> MaxInteger(store::Database& db, const std::string& table, const std::string& column,
                                    std::optional<long long> below = std::nullopt);
std::optional<std::string> MaxText(store::Database& db, const std::string& table, const std::string& column);

// Quotes a name for use as an identifier.
std::string QuoteName(const std::string& name);

} // namespace tavernix::masterdata
