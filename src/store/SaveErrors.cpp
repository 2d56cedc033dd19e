#include "store/SaveErrors.h"

#include <sqlite3.h>

#include "base/Dialogs.h"

namespace tavernix::store {
namespace {

SaveErrorKind g_lastPostError = SaveErrorKind::None;

bool askRetry(const char* text) {
    return ShowDialog(text, DialogKind::Warning, Yes | No) == Yes;
}

void showOk(const char* text) {
    ShowDialog(text, DialogKind::Warning, Ok);
}

void showOther(const SaveError& e) {
    ShowDialog(e.message, DialogKind::Error, Ok);
}

} // namespace

SaveErrorKind ClassifyEngineError(int extendedCode) {
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return SaveErrorKind::DuplicateKey;
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
        return SaveErrorKind::TableLocked;
    case SQLITE_LOCKED:
        return SaveErrorKind::RecordLocked;
    default:
        return SaveErrorKind::Other;
    }
}

std::string SaveErrorText(SaveOperation op, const SaveError& e) {
    switch (op) {
    case SaveOperation::Delete:
        switch (e.kind) {
        case SaveErrorKind::TableLocked:
            return "The table is locked. Do you want to try to delete this record again?";
        case SaveErrorKind::RecordLocked:
            return "The record is locked. Do you want to try to delete this record again?";
        case SaveErrorKind::DeletedByOther:
            return "The record you are trying to delete has been deleted by another user The table will now be "
                   "refreshed";
        case SaveErrorKind::ModifiedByOther:
            return "The record you are trying to delete has been modified by another user. The table will now be "
                   "refreshed. "
                   "If you want to delete this record, try again.";
        default:
            return e.message;
        }
    case SaveOperation::Edit:
        switch (e.kind) {
        case SaveErrorKind::TableLocked:
            return "The table you are trying to edit is locked. Do you want to try again?";
        case SaveErrorKind::RecordLocked:
            return "The record you are trying to edit is locked. Do you want to try again?";
        case SaveErrorKind::DeletedByOther:
            return "The record you are trying to edit has been deleted by another user The table will now be refreshed";
        case SaveErrorKind::ModifiedByOther:
            return "The record you are trying to edit has been modified by another user. The table will now be "
                   "refreshed";
        default:
            return e.message;
        }
    case SaveOperation::Post:
        switch (e.kind) {
        case SaveErrorKind::DuplicateKey:
            return "Já existe um registo com esse código. Por favor \r\nintroduza um código válido e tente novamente.";
        case SaveErrorKind::TableLocked:
        case SaveErrorKind::RecordLocked:
            return "O ficheiro encontra-se bloqueado. \r\n\r\nDeseja tentar a operação novamente ?";
        default:
            return e.message;
        }
    }
    return e.message;
}

ErrorAction TableDeleteError(const SaveError& e) {
    const std::string text = SaveErrorText(SaveOperation::Delete, e);
    switch (e.kind) {
    case SaveErrorKind::TableLocked:
    case SaveErrorKind::RecordLocked:
        return askRetry(text.c_str()) ? ErrorAction::Retry : ErrorAction::Abort;
    case SaveErrorKind::DeletedByOther:
    case SaveErrorKind::ModifiedByOther:
        showOk(text.c_str());
        return ErrorAction::Abort;
    default:
        showOther(e);
        return ErrorAction::Abort;
    }
}

ErrorAction TableEditError(const SaveError& e) {
    // The engine's own code comes first, as a plain box, for the errors the engine raised.
    if (e.engineCode != 0) ShowMessage(std::to_string(e.engineCode));
    const std::string text = SaveErrorText(SaveOperation::Edit, e);
    switch (e.kind) {
    case SaveErrorKind::TableLocked:
    case SaveErrorKind::RecordLocked:
        return askRetry(text.c_str()) ? ErrorAction::Retry : ErrorAction::Abort;
    case SaveErrorKind::DeletedByOther:
    // The caller refreshes the row and the user edits it again: writing the edit over the
    // other user's change without showing it would lose that change.
    case SaveErrorKind::ModifiedByOther:
        showOk(text.c_str());
        return ErrorAction::Abort;
    default:
        showOther(e);
        return ErrorAction::Abort;
    }
}

ErrorAction TablePostError(const SaveError& e) {
    const std::string text = SaveErrorText(SaveOperation::Post, e);
    switch (e.kind) {
    case SaveErrorKind::DuplicateKey:
        ShowDialog(text, DialogKind::Error, Ok, std::string(" Erro: Código repetido"));
        g_lastPostError = SaveErrorKind::DuplicateKey;
        return ErrorAction::Abort;
    case SaveErrorKind::TableLocked:
    case SaveErrorKind::RecordLocked:
        return ShowDialog(text, DialogKind::Warning, Yes | No, std::string(" Erro: Ficheiro bloqueado")) == Yes
                   ? ErrorAction::Retry
                   : ErrorAction::Abort;
    default:
        showOther(e);
        return ErrorAction::Abort;
    }
}

SaveErrorKind LastPostError() {
    return g_lastPostError;
}
void TableBeforePost() {
    g_lastPostError = SaveErrorKind::None;
}

} // namespace tavernix::store
