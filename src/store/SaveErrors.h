#pragma once
// The save-error handlers every persistent table shares. A failed write is classified into
// one of the kinds the program reports; the handler of the operation (delete, edit, post)
// shows its message through the dialog service and says whether to try again.
//
// How the engine's conditions map to the kinds:
//   SQLITE_BUSY (another copy holds a write lock past the busy timeout) -> TableLocked
//   SQLITE_LOCKED (a lock inside this process, e.g. an open reader)   -> RecordLocked
//   unique or primary key constraint                                   -> DuplicateKey
//   optimistic check on update/delete: the row is gone                 -> DeletedByOther
//   optimistic check on update/delete: the row changed since it was read -> ModifiedByOther

#include <string>

namespace tavernix::store {

enum class SaveErrorKind { None, TableLocked, RecordLocked, DeletedByOther, ModifiedByOther, DuplicateKey, Other };

enum class ErrorAction { Abort, Retry };

struct SaveError {
    SaveErrorKind kind = SaveErrorKind::None;
    std::string message; // the engine's (or the data layer's) own message
    int engineCode = 0;  // extended SQLite result code; 0 when the data layer found the error
};

enum class SaveOperation { Delete, Edit, Post };

// What the handler of the operation tells the user about the error (the engine's own
// message for an error of no known kind). Code that reports instead of asking (the
// master-data operations, the command line) uses the same words.
std::string SaveErrorText(SaveOperation op, const SaveError& e);

// Classifies an SQLite extended result code.
SaveErrorKind ClassifyEngineError(int extendedCode);

// The handlers. Each shows its dialog and returns what the operation should do next;
// "refresh" is left to the caller, which re-reads the row when the kind asks for it.
ErrorAction TableDeleteError(const SaveError& e);
ErrorAction TableEditError(const SaveError& e);
ErrorAction TablePostError(const SaveError& e);

// The kind of the last failed save: DuplicateKey or None. Reset before every save.
SaveErrorKind LastPostError();
void TableBeforePost();

} // namespace tavernix::store
