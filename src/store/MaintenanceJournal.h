#pragma once
// The one journal of the data folder's multi-step file operations: restore, repair,
// compaction and conversion. Each replaces data files by new ones made beside them; the
// journal ("Operacao.pendente" in the folder) says which operation, which files and which
// steps, so that a crash at any point leaves a folder the next start can finish.
//
// An operation opens its journal before it writes anything (preparation: its new files are
// still temporary), and writes it again, synced, before the first rename (replacement: the
// new files are complete and verified). The journal is locked by the process that runs the
// operation for as long as it runs, so another process tells a live operation from a dead
// one. A dead one in preparation is undone (its temporary files removed); a dead one in
// replacement is finished: every new file not yet in place is put in place, unless its
// target changed after the journal was written, which only work committed since can do and
// which is never rolled back over.
//
// A replaced file is kept beside the new one through a hard link made before the rename, so
// the file's name never points at nothing.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Notice.h"

namespace tavernix::store {

enum class FileOperation { Restore, Repair, Compaction, Conversion };

// The operation's name as the journal and the messages say it ("reposição", ...).
std::string FileOperationName(FileOperation op);

// A file kept beside a data file under the date and time it was kept:
// "Firma001.abs", "danificado" -> "Firma001.danificado-2026-12-17-101500.abs".
std::string DatedName(const std::string& file, const std::string& what);

// One data file replaced by a new one made beside it. Names are bare, inside the folder.
struct FileReplacement {
    std::string target;
    std::string staged;     // complete and verified when the replacement starts
    std::string kept;       // where the replaced file stays meanwhile; empty: not kept
    bool keepAfter = false; // the kept file stays when the operation is done (a damaged original)
};

class OperationJournal {
public:
    // Starts an operation in `folder`. Throws UserError when another operation of the folder
    // is running (its name and the files are said) or the journal cannot be written.
    OperationJournal(const std::filesystem::path& folder, FileOperation op);
    // Without finish(): an operation still in preparation removes its temporary files;
    // one that began replacing puts every replaced file back (nothing else could have
    // written to them meanwhile: the journal was locked). Then the journal goes.
    ~OperationJournal();
    OperationJournal(const OperationJournal&) = delete;
    OperationJournal& operator=(const OperationJournal&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // What finishing an earlier operation of the folder, found dead, did first.
    const Notices& recovered() const { return recovered_; }

    // A temporary file of the preparation (removed with the journal unless it is staged).
    void addTemporary(const std::string& name);

    // Writes the journal of the replacement, synced, then keeps each target and renames each
    // staged file over it, in order. Throws UserError when a step fails; the destructor then
    // puts things back.
    void replace(const std::vector<FileReplacement>& files);

    // Puts every replaced file back now (a restore whose files did not open).
    void rollBack();

    // The operation is done: kept files that are not wanted after it and the journal go.
    void finish();

private:
    bool write(const std::string& phase);
    void removeTemporaries();

    std::filesystem::path folder_;
    FileOperation op_;
    Notices recovered_;
    std::vector<std::string> temporaries_;
    std::vector<FileReplacement> files_;
    std::vector<std::string> targetStamps_;
    int lockFd_ = -1;
    bool replacing_ = false;
    bool done_ = false;
};

// What the start of a program (and the start of every operation on the folder) did about an
// interrupted operation and leftovers. Throws UserError when an operation of another process
// is replacing files right now and does not end within `waitMs`: nothing may use the folder
// until it has.
Notices FinishInterruptedOperations(const std::filesystem::path& folder, int waitMs = 10000);

// The failure points of the file operations, for the tests: the hook is called with the
// point's name ("copiado", "diario", "ligado:<file>", "trocado:<file>", "terminado") and may
// throw, which stands for the process being killed there: nothing is cleaned up, the
// journal's lock is dropped as a dead process's would be.
void SetFileOperationFailureHook(std::function<void(const std::string& point)> hook);
void FileOperationPoint(const std::string& point);
// True while a failure thrown by the hook unwinds (cleaning up would hide what a kill leaves).
bool FileOperationKilled();

} // namespace tavernix::store
