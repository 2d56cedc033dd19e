#pragma once
// A table cursor: one table of one database with its key order, an optional filter (which
// may be a master-detail link), and at most one pending edit (a new row being appended or
// a read row being edited). Windows read rows through it and save through it; every save
// is validated against the schema dictionary and goes through the save-error handlers.
//
// Updates and deletes use an optimistic check: the row is written only while it still
// holds the values it had when it was read, so a change made meanwhile by another copy of
// the program is reported instead of being overwritten.

#include <optional>
#include <string>
#include <vector>

#include "store/Row.h"
#include "store/SaveErrors.h"
#include "store/engine/Engine.h"

namespace tavernix::store {

class Database;

struct Condition {
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Like, IsNull, NotNull };
    std::string column;
    Op op = Op::Eq;
    Value value;
};

// What a detail cursor follows: detailColumns[i] = masterRow[masterColumns[i]].
struct MasterLink {
    std::vector<std::string> detailColumns;
    std::vector<std::string> masterColumns;
    Row masterRow;
    bool active() const { return !detailColumns.empty(); }
};

enum class CursorState { Browse, Insert, Edit };

// The outcome of one write once the handlers have had their say.
struct WriteResult {
    bool ok = false;
    SaveError error;          // kind None when ok
    std::optional<Row> fresh; // the row as now stored, after a "refreshed" conflict
};

class TableCursor {
public:
    // order: key columns separated by ";" (e.g. "C_FUNC;C_ABON"); empty: row id order.
    TableCursor(Database& db, std::string table, std::string order = {});

    const std::string& table() const { return table_; }
    Database& database() const { return *db_; }
    const std::vector<std::string>& orderColumns() const { return order_; }

    // Filter and master link; both narrow every read below.
    void setFilter(std::vector<Condition> conditions) { filter_ = std::move(conditions); }
    const std::vector<Condition>& filter() const { return filter_; }
    void setMasterLink(MasterLink link) { link_ = std::move(link); }
    void clearMasterLink() { link_ = {}; }
    const MasterLink& masterLink() const { return link_; }

    // Reads (all in key order, within filter and link).
    std::vector<Row> rows(const std::vector<Condition>& extra = {}) const;
    std::optional<Row> first() const;
    std::optional<Row> last() const;
    // The last row before the given one in key order.
    std::optional<Row> previous(const Row& row) const;
    std::int64_t count() const;
    bool isEmpty() const { return count() == 0; }
    // The row whose key columns equal the values given (in order of the key).
    std::optional<Row> findKey(const std::vector<Value>& keyValues) const;
    // The first row in key order whose column has the value.
    std::optional<Row> locate(const std::string& column, const Value& value) const;
    // The row as stored now (by row id); nothing when it was deleted.
    std::optional<Row> reread(const Row& row) const;

    // Pending edit.
    CursorState state() const { return state_; }
    // Starts a new row; columns of the link are filled from the master row.
    Row& append(Row initial = {});
    // Starts editing a row read from this cursor.
    Row& edit(const Row& row);
    Row& buffer() { return buffer_; }
    const Row& original() const { return original_; }
    void cancel();
    // Saves the pending edit (nothing to do in Browse); the edit stays pending unless saved.
    // Validation failures and engine errors come back in the result; each is also told to
    // `answer` (when given), which may ask for the write to be tried again.
    WriteResult post(const SaveErrorAnswer& answer = {});
    // Deletes a row read from this cursor (optimistic check).
    WriteResult remove(const Row& row, const SaveErrorAnswer& answer = {});

    // Plain writes without a pending edit (used by data steps and operations).
    WriteResult insert(Row& row, const SaveErrorAnswer& answer = {}); // sets row.rowId
    WriteResult update(const Row& original, Row& edited,
                       const SaveErrorAnswer& answer = {}); // optimistic check on original

private:
    std::string whereClause(const std::vector<Condition>& extra, std::vector<Value>& binds) const;
    std::string orderClause(bool descending = false) const;
    std::vector<Row> select(const std::string& where, const std::vector<Value>& binds, const std::string& order,
                            int limit) const;
    SaveError validate(const Row& row) const;

    Database* db_;
    std::string table_;
    std::vector<std::string> order_;
    std::vector<Condition> filter_;
    MasterLink link_;
    CursorState state_ = CursorState::Browse;
    Row buffer_;
    Row original_;
};

// The optimistic write every save of a read row goes through, whichever window or operation
// asks for it. original is the row as it was read: its row id when it has one, and its
// columns, each of which must still hold the value read; otherwise nothing is written and the
// error says whether the row was changed (ModifiedByOther) or deleted (DeletedByOther) by
// another station (a row read without its row id is looked for by key). Engine failures come back classified
// (TableLocked, DuplicateKey ...). Nothing is shown here: the caller chooses the question
// (store/ui/SaveErrorQuestions.h) or the message (SaveErrorText).
SaveError UpdateIfUnchanged(Database& db, const std::string& table, const Row& original, const Row& changes,
                            const Row& key = {});
SaveError DeleteIfUnchanged(Database& db, const std::string& table, const Row& original, const Row& key = {});

using engine::QuoteIdentifier;

} // namespace tavernix::store
