/*
 * Turns a TableCursor's filter, master link and key order into SQL, reads rows through one select
 * path and saves pending edits. Every read orders by the key columns and then rowid, so even rows
 * with duplicate keys have a fixed position that first, last and previous agree on. Updates and
 * deletes match the row on each column as it was read; when such a write touches no row,
 * conflictOf works out whether the row was changed or removed. Read failures become a UserError
 * naming the table and file, while write failures come back as a classified SaveError.
 */
#include "store/TableCursor.h"

#include <sstream>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/schema/Schema.h"

namespace tavernix::store {
namespace {

// Empty parts are dropped, so "C_FUNC;;C_ABON" gives {"C_FUNC","C_ABON"}, and an empty order gives
// no key columns, which leaves reads in plain rowid order.
std::vector<std::string> splitOrder(const std::string& order) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(order);
    while (std::getline(in, part, ';'))
        if (!part.empty()) out.push_back(part);
    return out;
}

// IsNull and NotNull carry no placeholder, so callers must not bind a value for them; every other
// operator ends in exactly one "?".
const char* opText(Condition::Op op) {
    switch (op) {
    case Condition::Op::Eq:
        return " = ?";
    case Condition::Op::Ne:
        return " <> ?";
    case Condition::Op::Lt:
        return " < ?";
    case Condition::Op::Le:
        return " <= ?";
    case Condition::Op::Gt:
        return " > ?";
    case Condition::Op::Ge:
        return " >= ?";
    case Condition::Op::Like:
        return " LIKE ?";
    case Condition::Op::IsNull:
        return " IS NULL";
    case Condition::Op::NotNull:
        return " IS NOT NULL";
    }
    return " = ?";
}

// Never returns, which lets count end inside a catch block without a return statement.
[[noreturn]] void readFailed(const Database& db, const std::string& table, const std::string& message) {
    throw UserError("Não foi possível ler a tabela " + table + " do ficheiro " + db.file().filename().string() +
                    ".\r\n\r\n" + message);
}

// Runs a write statement; fills the error when it fails.
bool runWrite(engine::Connection& c, const std::string& sql, const std::vector<Value>& binds, SaveError& error) {
    // Preparing, binding and running all happen inside the try, so a failure at any of these steps
    // keeps its engine code for ClassifyEngineError.
    try {
        engine::Statement st(c, sql);
        st.bindAll(binds);
        st.exec();
        return true;
    } catch (const engine::Error& e) {
        error = {ClassifyEngineError(e.code()), e.what(), e.code()};
        return false;
    }
}

} // namespace

namespace {

// "WHERE rowid = ? AND col IS ? ..." for every column of the row as read.
std::string unchangedClause(const Row& original, std::vector<Value>& binds) {
    // Binds are appended after any already in the vector, so an UPDATE's SET values keep their
    // placeholders ahead of these. IS rather than = lets a column read as NULL match a stored
    // NULL. A row with neither a rowid nor fields gives an empty string.
    std::string where;
    if (original.rowId != 0) {
        where = " WHERE rowid = ?";
        binds.push_back(IntValue(original.rowId));
    }
    for (const auto& [name, value] : original.fields()) {
        where += (where.empty() ? " WHERE " : " AND ") + QuoteIdentifier(name) + " IS ?";
        binds.push_back(value);
    }
    return where;
}

// After a write that changed nothing: is the row still there (changed) or gone? The row id
// finds it; a row read without one is found by its key columns.
SaveError conflictOf(Database& db, const std::string& table, const Row& original, const Row& key) {
    // Called only after a write changed zero rows. A row found by rowid alone, whatever its
    // columns hold, counts as changed rather than deleted. With no rowid and an empty key, or when
    // the lookup itself fails, present stays true and the answer is ModifiedByOther.
    std::string where;
    std::vector<Value> binds;
    if (original.rowId != 0) {
        where = " WHERE rowid = ?";
        binds.push_back(IntValue(original.rowId));
    } else {
        for (const auto& [name, value] : key.fields()) {
            where += (where.empty() ? " WHERE " : " AND ") + QuoteIdentifier(name) + " IS ?";
            binds.push_back(value);
        }
    }
    bool present = true;
    if (!where.empty()) {
        try {
            engine::Statement st(db.sql(), "SELECT 1 FROM " + QuoteIdentifier(table) + where + " LIMIT 1");
            st.bindAll(binds);
            present = st.executeStep();
        } catch (const engine::Error&) {
        }
    }
    // Code 0 marks an error that came from the check itself, not from the engine.
    return {present ? SaveErrorKind::ModifiedByOther : SaveErrorKind::DeletedByOther,
            "O registo foi alterado ou apagado por outro utilizador.", 0};
}

} // namespace

SaveError UpdateIfUnchanged(Database& db, const std::string& table, const Row& original, const Row& changes,
                            const Row& key) {
    // The SET binds go in first and unchangedClause then appends the match binds, which is the
    // same order as their placeholders in the final statement.
    std::string set;
    std::vector<Value> binds;
    for (const auto& [name, value] : changes.fields()) {
        set += (set.empty() ? "" : ", ") + QuoteIdentifier(name) + " = ?";
        binds.push_back(value);
    }
    // With nothing to change, the database is left untouched and this counts as success.
    if (set.empty()) return {};
    const std::string where = unchangedClause(original, binds);
    SaveError e;
    if (!runWrite(db.sql(), "UPDATE " + QuoteIdentifier(table) + " SET " + set + where, binds, e)) return e;
    // changes() counts the rows touched by this UPDATE; zero means no row still held the values
    // that were read.
    if (db.sql().changes() > 0) return {};
    return conflictOf(db, table, original, key);
}

SaveError DeleteIfUnchanged(Database& db, const std::string& table, const Row& original, const Row& key) {
    std::vector<Value> binds;
    const std::string where = unchangedClause(original, binds);
    // An empty clause would delete the whole table, so it is refused here before any SQL is run.
    if (where.empty()) return {SaveErrorKind::Other, "Não há registo a apagar.", 0};
    SaveError e;
    if (!runWrite(db.sql(), "DELETE FROM " + QuoteIdentifier(table) + where, binds, e)) return e;
    if (db.sql().changes() > 0) return {};
    return conflictOf(db, table, original, key);
}

TableCursor::TableCursor(Database& db, std::string table, std::string order)
    : db_(&db), table_(std::move(table)), order_(splitOrder(order)) {}

// Placeholders and binds are both added in the same order: filter_, then extra, then the link.
// at() throws when masterColumns is shorter than detailColumns.
std::string TableCursor::whereClause(const std::vector<Condition>& extra, std::vector<Value>& binds) const {
    std::string where;
    auto add = [&](const std::string& column, Condition::Op op, const Value& v) {
        where += where.empty() ? " WHERE " : " AND ";
        where += QuoteIdentifier(column) + opText(op);
        if (op != Condition::Op::IsNull && op != Condition::Op::NotNull) binds.push_back(v);
    };
    for (const auto& c : filter_)
        add(c.column, c.op, c.value);
    for (const auto& c : extra)
        add(c.column, c.op, c.value);
    if (link_.active())
        for (std::size_t i = 0; i < link_.detailColumns.size(); ++i)
            add(link_.detailColumns[i], Condition::Op::Eq, link_.masterRow.get(link_.masterColumns.at(i)));
    return where;
}

// Descending flips every column, rowid included, so last and previous walk the same sequence
// backwards. With no key columns the result is " ORDER BY rowid".
std::string TableCursor::orderClause(bool descending) const {
    std::string out = " ORDER BY ";
    for (const auto& c : order_)
        out += QuoteIdentifier(c) + (descending ? " DESC, " : ", ");
    return out + (descending ? "rowid DESC" : "rowid");
}

std::vector<Row> TableCursor::select(const std::string& where, const std::vector<Value>& binds,
                                     const std::string& order, int limit) const {
    // rowid is aliased as column 0 and copied into Row::rowId; the field loop starts at 1 so it
    // does not also appear as a field.
    std::string sql = "SELECT rowid AS \"__rowid\", * FROM " + QuoteIdentifier(table_) + where + order;
    // A limit of 0 or less means every matching row is returned.
    if (limit > 0) sql += " LIMIT " + std::to_string(limit);
    std::vector<Row> out;
    try {
        engine::Statement st(db_->sql(), sql);
        st.bindAll(binds);
        const int n = st.getColumnCount();
        while (st.executeStep()) {
            Row r;
            r.rowId = st.getColumn(0).getInt64();
            for (int i = 1; i < n; ++i) {
                std::string name = st.getColumnName(i);
                // The server's tables show their row id as a column of its own.
                if (name == "rowid") continue;
                r.set(std::move(name), st.getColumn(i).value());
            }
            out.push_back(std::move(r));
        }
    } catch (const engine::Error& e) {
        readFailed(*db_, table_, e.what());
    }
    return out;
}

std::vector<Row> TableCursor::rows(const std::vector<Condition>& extra) const {
    std::vector<Value> binds;
    const std::string where = whereClause(extra, binds);
    // Extra conditions narrow this one read only; they are not kept on the cursor.
    return select(where, binds, orderClause(), 0);
}

std::optional<Row> TableCursor::first() const {
    std::vector<Value> binds;
    const std::string where = whereClause({}, binds);
    auto r = select(where, binds, orderClause(), 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<Row> TableCursor::last() const {
    std::vector<Value> binds;
    const std::string where = whereClause({}, binds);
    // The same clause as first, but read in descending order with limit 1, which gives the final
    // row of the sequence.
    auto r = select(where, binds, orderClause(true), 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<Row> TableCursor::previous(const Row& row) const {
    // Rows strictly before the given one in (key..., rowid) order.
    std::vector<Value> binds;
    std::string where = whereClause({}, binds);
    // This is a row-value comparison, which is lexicographic. With order C_FUNC;C_ABON and a row
    // (5, 2, rowid 40), it matches C_FUNC<5, or C_FUNC=5 with C_ABON<2, or both equal with
    // rowid<40; reading in descending order with limit 1 then gives the nearest of these.
    std::string lhs = "(", rhs = "(";
    for (const auto& c : order_) {
        lhs += QuoteIdentifier(c) + ", ";
        rhs += "?, ";
        binds.push_back(row.get(c));
    }
    lhs += "rowid)";
    rhs += "?)";
    binds.push_back(IntValue(row.rowId));
    where += (where.empty() ? " WHERE " : " AND ") + lhs + " < " + rhs;
    auto r = select(where, binds, orderClause(true), 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::int64_t TableCursor::count() const {
    std::vector<Value> binds;
    const std::string sql = "SELECT count(*) FROM " + QuoteIdentifier(table_) + whereClause({}, binds);
    try {
        engine::Statement st(db_->sql(), sql);
        st.bindAll(binds);
        // A count query always returns one row, so having none is treated as a read failure.
        if (!st.executeStep()) readFailed(*db_, table_, "sem resposta");
        return st.getColumn(0).getInt64();
    } catch (const engine::Error& e) {
        readFailed(*db_, table_, e.what());
    }
}

std::optional<Row> TableCursor::findKey(const std::vector<Value>& keyValues) const {
    std::vector<Condition> extra;
    // Values pair with the leading key columns. Fewer values than key columns match on a prefix
    // and return the first such row in key order; values beyond the key are ignored.
    for (std::size_t i = 0; i < keyValues.size() && i < order_.size(); ++i)
        extra.push_back({order_[i], Condition::Op::Eq, keyValues[i]});
    std::vector<Value> binds;
    const std::string where = whereClause(extra, binds);
    auto r = select(where, binds, orderClause(), 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<Row> TableCursor::locate(const std::string& column, const Value& value) const {
    std::vector<Value> binds;
    const std::string where = whereClause({{column, Condition::Op::Eq, value}}, binds);
    auto r = select(where, binds, orderClause(), 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<Row> TableCursor::reread(const Row& row) const {
    // Goes by rowid only, so filter and link are ignored: a stored row that has moved outside the
    // filter is still found.
    auto r = select(" WHERE rowid = ?", {IntValue(row.rowId)}, "", 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

Row& TableCursor::append(Row initial) {
    state_ = CursorState::Insert;
    original_ = Row{};
    buffer_ = std::move(initial);
    // The rowid is cleared because this row does not exist yet; insert sets it once the row is
    // written.
    buffer_.rowId = 0;
    // Link columns are filled only when the caller has not already given them, so values passed in
    // initial take precedence.
    if (link_.active())
        for (std::size_t i = 0; i < link_.detailColumns.size(); ++i)
            if (!buffer_.has(link_.detailColumns[i]))
                buffer_.set(link_.detailColumns[i], link_.masterRow.get(link_.masterColumns.at(i)));
    return buffer_;
}

Row& TableCursor::edit(const Row& row) {
    state_ = CursorState::Edit;
    // original_ keeps the values as read for the optimistic check, while buffer_ is the copy the
    // caller changes.
    original_ = row;
    buffer_ = row;
    return buffer_;
}

void TableCursor::cancel() {
    state_ = CursorState::Browse;
    buffer_ = Row{};
    original_ = Row{};
}

SaveError TableCursor::validate(const Row& row) const {
    // Tables that are not in the schema dictionary are saved without any check.
    const schema::Table* def = schema::FindTable(table_);
    if (!def) return {};
    schema::RowValues values;
    for (const auto& [name, value] : row.fields())
        values[name] = value;
    const auto messages = schema::ValidateRow(*def, values);
    if (messages.empty()) return {};
    std::string text;
    for (const auto& m : messages)
        text += (text.empty() ? "" : "\r\n") + m;
    return {SaveErrorKind::Other, text, 0};
}

WriteResult TableCursor::insert(Row& row, const SaveErrorAnswer& answer) {
    WriteResult res;
    // A validation failure is reported to answer, but its reply is ignored: invalid data is never
    // retried.
    if (auto v = validate(row); v.kind != SaveErrorKind::None) {
        res.error = v;
        if (answer) answer(SaveOperation::Post, v);
        return res;
    }
    std::string cols, marks;
    std::vector<Value> binds;
    for (const auto& [name, value] : row.fields()) {
        cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(name);
        marks += marks.empty() ? "?" : ", ?";
        binds.push_back(value);
    }
    // A row with no fields is inserted with the table's defaults.
    const std::string sql = cols.empty()
                                ? "INSERT INTO " + QuoteIdentifier(table_) + " DEFAULT VALUES"
                                : "INSERT INTO " + QuoteIdentifier(table_) + " (" + cols + ") VALUES (" + marks + ")";
    // Each Retry reply runs the same statement with the same binds again; any other reply, or no
    // handler at all, returns the failure.
    for (;;) {
        SaveError e;
        if (runWrite(db_->sql(), sql, binds, e)) {
            row.rowId = db_->sql().lastInsertId();
            res.ok = true;
            return res;
        }
        res.error = e;
        if (!answer || answer(SaveOperation::Post, e) != ErrorAction::Retry) return res;
    }
}

WriteResult TableCursor::update(const Row& original, Row& edited, const SaveErrorAnswer& answer) {
    WriteResult res;
    // The row as it will be stored: what is there now with the edited columns over it.
    Row whole = original.rowId != 0 ? reread(original).value_or(original) : original;
    for (const auto& [name, value] : edited.fields())
        whole.set(name, value);
    if (auto v = validate(whole); v.kind != SaveErrorKind::None) {
        res.error = v;
        if (answer) answer(SaveOperation::Post, v);
        return res;
    }
    if (edited.fields().empty()) {
        res.ok = true;
        return res;
    }
    for (;;) {
        const SaveError e = UpdateIfUnchanged(*db_, table_, original, edited);
        if (e.kind == SaveErrorKind::None) {
            edited.rowId = original.rowId;
            res.ok = true;
            return res;
        }
        res.error = e;
        // Conflicts are never retried here. The handler is told with SaveOperation::Edit, and
        // fresh holds the row as stored now, or nothing when it was deleted or was read without a
        // rowid.
        if (e.kind == SaveErrorKind::ModifiedByOther || e.kind == SaveErrorKind::DeletedByOther) {
            res.fresh = original.rowId != 0 ? reread(original) : std::nullopt;
            if (answer) answer(SaveOperation::Edit, res.error);
            return res;
        }
        if (!answer || answer(SaveOperation::Post, e) != ErrorAction::Retry) return res;
    }
}

WriteResult TableCursor::post(const SaveErrorAnswer& answer) {
    if (state_ == CursorState::Browse) return {true, {}, std::nullopt};
    // On failure the edit stays pending, so the caller can post again or call cancel.
    WriteResult r = state_ == CursorState::Insert ? insert(buffer_, answer) : update(original_, buffer_, answer);
    if (r.ok) {
        state_ = CursorState::Browse;
        original_ = Row{};
    } else if (r.fresh) {
        // Refreshed: the edit starts again from the row as stored now.
        original_ = *r.fresh;
        buffer_ = *r.fresh;
    }
    return r;
}

WriteResult TableCursor::remove(const Row& row, const SaveErrorAnswer& answer) {
    WriteResult res;
    // Returns without writing anything, with ok false and an error of the default kind.
    if (row.rowId == 0 && row.fields().empty()) return res;
    for (;;) {
        const SaveError e = DeleteIfUnchanged(*db_, table_, row);
        if (e.kind == SaveErrorKind::None) {
            res.ok = true;
            return res;
        }
        res.error = e;
        // Unlike update, a conflict here still goes to answer, and a Retry reply repeats the
        // delete.
        if (e.kind == SaveErrorKind::ModifiedByOther || e.kind == SaveErrorKind::DeletedByOther)
            res.fresh = row.rowId != 0 ? reread(row) : std::nullopt;
        if (!answer || answer(SaveOperation::Delete, e) != ErrorAction::Retry) return res;
    }
}

} // namespace tavernix::store
