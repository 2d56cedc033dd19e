#pragma once
// The save errors every persistent table shares. A failed write is classified into one of
// the kinds the program reports and comes back in the write's result; the engine never asks
// the user. A caller that may ask passes a SaveErrorAnswer: the windows pass the one that
// shows the message of the operation (delete, edit, post) and asks whether to try again
// (store/ui/SaveErrorQuestions.h).
//
// How the engine's conditions map to the kinds:
//   SQLITE_BUSY (another copy holds a write lock past the busy timeout) -> TableLocked
//   SQLITE_LOCKED (a lock inside this process, e.g. an open reader)   -> RecordLocked
//   unique or primary key constraint                                   -> DuplicateKey
//   optimistic check on update/delete: the row is gone                 -> DeletedByOther
//   optimistic check on update/delete: the row changed since it was read -> ModifiedByOther

#include <functional>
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

// Told of each failed write, says whether to try it again. Empty: the write is not retried
// and its result carries the error. Called after the failed statement, never while a
// transaction of the write is open.
using SaveErrorAnswer = std::function<ErrorAction(SaveOperation op, const SaveError& e)>;

} // namespace tavernix::store
