/*
 * Wraps the store's reads and writes and turns its two kinds of refusal into the UserError types
 * the windows show. A StatementRefused thrown by a plain statement goes through rethrow; a
 * SaveError returned by an optimistic write goes through refused. Updates and deletions hand the
 * store two rows: the row as read, narrowed to the key by asReadRow, and a key-only row built by
 * storeKey. FindRow, RowExists and UpdateFoundRow are built on SelectRows and CountRows, so they
 * share the same refusal mapping.
 */
#include "masterdata/TableAccess.h"

#include "store/ReferenceTableStore.h"
#include "store/TableCursor.h"

namespace tavernix::masterdata {

DuplicateKeyError::DuplicateKeyError()
    : UserError("Já existe um registo com esse código. Por favor \r\nintroduza um código válido e tente novamente.",
                " Erro: Código repetido") {}

namespace {

// A duplicate key becomes DuplicateKeyError, a lock becomes the retry question under the
// locked-file title, and anything else carries the store's own text. Because it is [[noreturn]],
// SelectRows and CountRows can end inside their catch blocks without a return.
[[noreturn]] void rethrow(const store::StatementRefused& e) {
    switch (e.why()) {
    case store::StatementRefused::Why::DuplicateKey:
        throw DuplicateKeyError();
    case store::StatementRefused::Why::Locked:
        throw UserError("O ficheiro encontra-se bloqueado. \r\n\r\nDeseja tentar a operação novamente ?",
                        " Erro: Ficheiro bloqueado");
    default:
        throw UserError(e.what());
    }
}

} // namespace

std::vector<std::string> TableColumns(store::Database& db, const std::string& table) {
    return store::ColumnNames(db, table);
}

std::vector<store::Row> SelectRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where,
                                   const store::RowOrder& order) {
    try {
        return store::RowsWhere(db, table, where, order);
    } catch (const store::StatementRefused& e) {
        rethrow(e);
    }
}

std::optional<store::Row> FindRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key) {
    // Uses the store's default order, so when several rows match the key, the row returned is the
    // first one the store gives.
    auto rows = SelectRows(db, table, key);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool RowExists(store::Database& db, const std::string& table, const std::vector<KeyValue>& key) {
    // Counts rather than fetching, so no row data is read just to test for existence.
    return CountRows(db, table, key) > 0;
}

long long CountRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where) {
    try {
        return store::CountWhere(db, table, where);
    } catch (const store::StatementRefused& e) {
        rethrow(e);
    }
}

void InsertNewRow(store::Database& db, const std::string& table, const store::Row& row) {
    try {
        store::InsertFields(db, table, row);
    } catch (const store::StatementRefused& e) {
        rethrow(e);
    }
}

namespace {

// A row with only the key columns set; the store uses it to find the row once it no longer matches
// the row as read.
store::Row storeKey(const std::vector<KeyValue>& key) {
    store::Row row;
    for (const auto& k : key)
        row.set(k.column, k.value);
    return row;
}

// The row as read, narrowed to the key when it was read whole but is written by key only.
store::Row asReadRow(const std::vector<KeyValue>& key, const store::Row& asRead) {
    store::Row row = asRead;
    row.rowId = 0; // found by its key, as the windows read it
    // The key values overwrite the values that were read, so a row read with CODI 5 and passed
    // with key CODI 7 is compared as CODI 7.
    for (const auto& k : key)
        row.set(k.column, k.value);
    return row;
}

// Both conflict kinds become ChangedByOtherError, and deleted() is true only for DeletedByOther,
// so a window can tell a vanished row from a changed one. Both lock kinds use the Post wording
// whatever op was.
[[noreturn]] void refused(store::SaveOperation op, const store::SaveError& e) {
    using store::SaveErrorKind;
    switch (e.kind) {
    case SaveErrorKind::ModifiedByOther:
    case SaveErrorKind::DeletedByOther:
        throw ChangedByOtherError(store::SaveErrorText(op, e), e.kind == SaveErrorKind::DeletedByOther);
    case SaveErrorKind::DuplicateKey:
        throw DuplicateKeyError();
    case SaveErrorKind::TableLocked:
    case SaveErrorKind::RecordLocked:
        throw UserError(store::SaveErrorText(store::SaveOperation::Post, e), " Erro: Ficheiro bloqueado");
    default:
        throw UserError(e.message);
    }
}

} // namespace

// The store call can either throw a StatementRefused or return a SaveError, so both are mapped; e
// is checked only when no exception was thrown.
void DeleteEmployeeRows(store::Database& company, long long number, const store::Row& asRead) {
    const std::vector<KeyValue> key{{"CODI", number}};
    store::SaveError e;
    try {
        e = store::DeleteEmployeeEverywhere(company, asReadRow(key, asRead), storeKey(key));
    } catch (const store::StatementRefused& refusal) {
        rethrow(refusal);
    }
    if (e.kind != store::SaveErrorKind::None) refused(store::SaveOperation::Delete, e);
}

void UpdateFoundRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                    const store::Row& changes) {
    // The current row serves as the row as read, so a change made by another station between this
    // read and the write is still refused.
    const std::optional<store::Row> found = FindRow(db, table, key);
    if (!found) throw UserError("O registo a alterar não existe na tabela " + table + ".");
    UpdateRowIfUnchanged(db, table, key, *found, changes);
}

void ThrowDeletedByOther() {
    // A DeletedByOther error with no message of its own, so the text comes from SaveErrorText for
    // an Edit.
    refused(store::SaveOperation::Edit, {store::SaveErrorKind::DeletedByOther, {}, 0});
}

void UpdateRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead, const store::Row& changes) {
    const store::SaveError e = store::UpdateIfUnchanged(db, table, asReadRow(key, asRead), changes, storeKey(key));
    // A kind of None means the row was written; any other kind is refused, with Edit choosing the
    // message wording.
    if (e.kind != store::SaveErrorKind::None) refused(store::SaveOperation::Edit, e);
}

void DeleteRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead) {
    const store::SaveError e = store::DeleteIfUnchanged(db, table, asReadRow(key, asRead), storeKey(key));
    if (e.kind != store::SaveErrorKind::None) refused(store::SaveOperation::Delete, e);
}

std::optional<long long> MaxInteger(store::Database& db, const std::string& table, const std::string& column,
                                    std::optional<long long> below) {
    return store::HighestInteger(db, table, column, below);
}

std::optional<std::string> MaxText(store::Database& db, const std::string& table, const std::string& column) {
    return store::HighestText(db, table, column);
}

} // namespace tavernix::masterdata
