#include "store/ui/SaveErrorQuestions.h"

#include "base/Dialogs.h"

namespace tavernix::store::ui {
namespace {

bool askRetry(const char* text) {
    return ShowDialog(text, DialogKind::Warning, Yes | No) == Yes;
}

void showOk(const char* text) {
    ShowDialog(text, DialogKind::Warning, Ok);
}

void showOther(const SaveError& e) {
    ShowDialog(e.message, DialogKind::Error, Ok);
}

// A lock may pass, so the user may try again; a row another station changed or deleted is
// shown and left for the caller to refresh: writing over it would lose that change.
ErrorAction askAfterChange(SaveOperation operation, const SaveError& e) {
    const std::string text = SaveErrorText(operation, e);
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

ErrorAction deleteError(const SaveError& e) {
    return askAfterChange(SaveOperation::Delete, e);
}

ErrorAction editError(const SaveError& e) {
    // The engine's own code comes first, as a plain box, for the errors the engine raised.
    if (e.engineCode != 0) ShowMessage(std::to_string(e.engineCode));
    return askAfterChange(SaveOperation::Edit, e);
}

ErrorAction postError(const SaveError& e) {
    const std::string text = SaveErrorText(SaveOperation::Post, e);
    switch (e.kind) {
    case SaveErrorKind::DuplicateKey:
        ShowDialog(text, DialogKind::Error, Ok, std::string(" Erro: Código repetido"));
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

} // namespace

ErrorAction AskAfterSaveError(SaveOperation op, const SaveError& e) {
    switch (op) {
    case SaveOperation::Delete:
        return deleteError(e);
    case SaveOperation::Edit:
        return editError(e);
    case SaveOperation::Post:
        break;
    }
    return postError(e);
}

} // namespace tavernix::store::ui
