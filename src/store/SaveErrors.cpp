#include "store/SaveErrors.h"

#include <sqlite3.h>

namespace tavernix::store {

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

} // namespace tavernix::store
