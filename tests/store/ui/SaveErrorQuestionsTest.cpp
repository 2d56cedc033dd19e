/*
 * Checks how TableCursor writes report failures and how store::ui::AskAfterSaveError turns them
 * into dialogs. The failures come from a forked process holding a write lock, from a second
 * connection that changes or deletes rows, and from a unique index that ignores case. Each gives a
 * SaveErrorKind, the answer function shows the matching message, and on Yes the write is retried.
 * DataModule::SaveTableRow is then followed through an insert with an empty code, a rule failure,
 * a duplicate and success, and through an edit.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Dialogs.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/StoreFixture.h"
#include "store/TableCursor.h"
#include "store/ui/SaveErrorQuestions.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// Another copy of the program: a child process that holds a write lock on the file until
// released.
class LockingProcess {
public:
    // Two pipes order the processes. The child reports through ready whether BEGIN IMMEDIATE and
    // its insert succeeded, then blocks reading release. The constructor returns only after that
    // report, so the lock is already held when the test goes on.
    explicit LockingProcess(const fs::path& file) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* h = nullptr;
            sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
            const int rc =
                sqlite3_exec(h, "BEGIN IMMEDIATE; INSERT INTO grup (CODI, \"DESC\") VALUES (77, 'outro posto');",
                             nullptr, nullptr, nullptr);
            // The parent learns through this byte whether the lock was taken, and the test asserts
            // on it before going on.
            const char ok = rc == SQLITE_OK ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            // The rollback means row 77 never reaches the file, which the first test checks at the
            // end.
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(h);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = '0';
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        // If the child dies before writing, the read gets nothing and ok stays '0', so locked()
        // reports false.
        locked_ = ok == '1';
    }
    ~LockingProcess() { release(); }
    bool locked() const { return locked_; }
    // Wakes the child, waits for it to exit and clears pid_, so a later call or the destructor
    // does nothing.
    void release() {
        if (pid_ <= 0) return;
        (void)!::write(releaseFd_, "x", 1);
        ::close(releaseFd_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

// Answers every dialog with a fixed button, first running an action (the other copy lets go).
class ReactingDialogs : public ScriptedDialogService {
public:
    std::function<void()> onShow;
    DialogButton reply = Yes;
    // Records the request and runs onShow before answering, so a test can drop the lock between
    // the question and the retry.
    DialogButton show(const DialogRequest& r) override {
        shown.push_back(r);
        if (onShow) onShow();
        return reply;
    }
};

struct CommonFile {
    TempDir dir;
    fs::path file = dir.path() / "DbFirmas.abs";
    // Each test gets its own copy of the common file in a temporary folder.
    CommonFile() { MakeCommonDatabase(file, 20230711); }
};

// A program folder with its default databases made and a company in firm.
struct Installed : InstalledFolder {
    Installed() { addCompany("001", "Silva & Filhos, Lda", "503123456", "2024-01-31"); }
};

// Passed to the cursor writes; without it, a failed write only returns its result and shows
// nothing.
const SaveErrorAnswer ask = store::ui::AskAfterSaveError;

} // namespace

TEST(SaveErrors, WriteLockOfAnotherProcessAsksToRetry) {
    CommonFile f;
    LockingProcess other(f.file);
    ASSERT_TRUE(other.locked());
    Database db(f.file, Database::Mode::OpenExisting, 100);
    TableCursor grup(db, "grup", "CODI");

    ReactingDialogs dialogs;
    dialogs.reply = No;
    Row row{{"CODI", IntValue(50)}, {"DESC", Value{std::string("Novo grupo")}}};
    // Without an answer the engine only returns what happened.
    WriteResult r = grup.insert(row);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.kind, SaveErrorKind::TableLocked);
    EXPECT_TRUE(dialogs.shown.empty());

    // With the answer function, a No returns the same lock error after one question.
    r = grup.insert(row, ask);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.kind, SaveErrorKind::TableLocked);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title.value_or(""), " Erro: Ficheiro bloqueado");
    EXPECT_EQ(dialogs.shown[0].text, "O ficheiro encontra-se bloqueado. \r\n\r\nDeseja tentar a operação novamente ?");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Warning);
    EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons(Yes | No));

    // "Yes" after the other copy let go: the retry saves the row.
    dialogs.reply = Yes;
    // The lock is released while the second question is shown, so the retry after Yes finds the
    // file free.
    dialogs.onShow = [&] { other.release(); };
    r = grup.insert(row, ask);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(grup.findKey({IntValue(50)}).has_value());
    EXPECT_FALSE(grup.findKey({IntValue(77)}).has_value()); // the other copy rolled back
}

TEST(SaveErrors, DeleteUnderAnotherProcessLock) {
    CommonFile f;
    LockingProcess other(f.file);
    ASSERT_TRUE(other.locked());
    Database db(f.file, Database::Mode::OpenExisting, 100);
    TableCursor grup(db, "grup", "CODI");
    const Row g30 = *grup.findKey({IntValue(30)});
    ReactingDialogs dialogs;
    dialogs.reply = No;
    EXPECT_FALSE(grup.remove(g30, ask).ok);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // Deleting under the lock gives its own question, again with Yes and No.
    EXPECT_EQ(dialogs.shown[0].text, "The table is locked. Do you want to try to delete this record again?");
    EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons(Yes | No));
    other.release();
    // After the No, row 30 is still in the table.
    EXPECT_TRUE(grup.findKey({IntValue(30)}).has_value());
}

TEST(SaveErrors, ChangesByAnotherUserAreReportedNotOverwritten) {
    CommonFile f;
    // Two connections on one file play two users, each through its own cursor.
    Database mine(f.file), theirs(f.file);
    TableCursor grup(mine, "grup", "CODI");
    TableCursor other(theirs, "grup", "CODI");
    ScriptedDialogService dialogs;

    // Edit: the other user changed the row after we read it.
    grup.edit(*grup.findKey({IntValue(31)})).setText("DESC", "Imposto");
    Row theirsRow = *other.findKey({IntValue(31)});
    Row changed = theirsRow;
    changed.setText("DESC", "I.R.S.");
    ASSERT_TRUE(other.update(theirsRow, changed).ok);
    WriteResult r = grup.post(ask);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.kind, SaveErrorKind::ModifiedByOther);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "The record you are trying to edit has been modified by another user. The table will now be refreshed");
    // The refresh shows the other user's value instead of overwriting it.
    EXPECT_EQ(grup.findKey({IntValue(31)})->text("DESC"), "I.R.S.");
    // The edit now starts from the row as stored; saving it again works.
    EXPECT_EQ(grup.buffer().text("DESC"), "I.R.S.");
    grup.buffer().setText("DESC", "Imposto");
    // The second post saves because the edit now starts from the stored row.
    EXPECT_TRUE(grup.post(ask).ok);

    // Edit and delete of a row the other user deleted.
    const Row g40 = *grup.findKey({IntValue(40)});
    ASSERT_TRUE(other.remove(*other.findKey({IntValue(40)})).ok);
    grup.edit(g40).setText("DESC", "x");
    // The row the other user deleted gives DeletedByOther both when it is posted and when it is
    // removed.
    EXPECT_EQ(grup.post(ask).error.kind, SaveErrorKind::DeletedByOther);
    EXPECT_EQ(dialogs.shown.back().text,
              "The record you are trying to edit has been deleted by another user The table will now be refreshed");
    EXPECT_EQ(grup.remove(g40, ask).error.kind, SaveErrorKind::DeletedByOther);
    EXPECT_EQ(dialogs.shown.back().text,
              "The record you are trying to delete has been deleted by another user The table will now be refreshed");

    // Delete of a row the other user changed.
    const Row g30 = *grup.findKey({IntValue(30)});
    Row t30 = *other.findKey({IntValue(30)});
    Row t30b = t30;
    t30b.setText("DPOC", "6421");
    ASSERT_TRUE(other.update(t30, t30b).ok);
    // Removing a row that the other user changed is refused, and the row stays in the table.
    EXPECT_EQ(grup.remove(g30, ask).error.kind, SaveErrorKind::ModifiedByOther);
    EXPECT_EQ(dialogs.shown.back().text,
              "The record you are trying to delete has been modified by another user. The table will now be "
              "refreshed. If you want to delete this record, try again.");
    EXPECT_TRUE(grup.findKey({IntValue(30)}).has_value());
    // The four messages above were each counted in unexpected.
    EXPECT_EQ(dialogs.unexpected, 4);
}

TEST(SaveErrors, UniqueIndexRegardlessOfCaseGivesTheDuplicateKeyMessage) {
    CommonFile f;
    Database db(f.file);
    TableCursor users(db, "Utilizadores", "UserName");
    ScriptedDialogService dialogs;
    Row u{{"UserName", Value{std::string("Normal")}}, {"UserPass", Value{std::string("")}}};
    // "Normal" matches an existing user name under the index that ignores case, so the insert
    // gives DuplicateKey and the count stays 2.
    EXPECT_EQ(users.insert(u, ask).error.kind, SaveErrorKind::DuplicateKey);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title.value_or(""), " Erro: Código repetido");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(users.count(), 2);
}

TEST(DataModule, SaveTableRowResults) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    TableCursor& abon = dm.table("abon");
    const auto countBefore = abon.count();

    // In browse state there is nothing to save, so the result is Done with no dialog.
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::Done); // browsing: nothing to save
    EXPECT_TRUE(dialogs.shown.empty());

    abon.append().setInt("CODI", 0).setInt("C_GRUP", 1).setText("C_TIPO", "A").setText("DESC", "Prémio de assiduidade");
    // A code of 0 counts as empty: a warning beep, no dialog, and the row stays in insert state.
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::EmptyCode);
    ASSERT_EQ(dialogs.beeps.size(), 1u);
    EXPECT_EQ(dialogs.beeps[0], BeepKind::Warning);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(abon.state(), CursorState::Insert);

    // Rules of the dictionary: the missing required fields are named by their labels.
    abon.buffer().setInt("CODI", 32);
    // Q_FORM, V_FORM and I_FORM are still missing, so the dictionary's rules fail and the message
    // names them by their labels.
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::Failed);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_NE(dialogs.shown[0].text.find("Quantidade"), std::string::npos) << dialogs.shown[0].text;

    abon.buffer().setInt("Q_FORM", 1).setInt("V_FORM", 1).setInt("I_FORM", 1);
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::Duplicate); // 32 is "Falta (dias vencimento)"
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].title.value_or(""), " Erro: Código repetido");
    EXPECT_EQ(dialogs.shown[1].text,
              "Já existe um registo com esse código. Por favor \r\nintroduza um código válido e tente novamente.");
    EXPECT_EQ(abon.state(), CursorState::Insert); // the edit stays pending

    abon.buffer().setInt("CODI", 88);
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::Done);
    EXPECT_EQ(abon.state(), CursorState::Browse);
    EXPECT_EQ(abon.count(), countBefore + 1);
    const Row saved = *abon.findKey({IntValue(88)});
    EXPECT_EQ(saved.text("DESC"), "Prémio de assiduidade");
    EXPECT_EQ(saved.real("perc"), 100.0); // stored default

    // Editing a saved row: only a real change is written, and checked as a whole row.
    abon.edit(saved).setText("DESC", std::string(26, 'x'));
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::Failed);
    EXPECT_NE(dialogs.shown.back().text.find("Descrição"), std::string::npos) << dialogs.shown.back().text;
    abon.buffer().setText("DESC", "Prémio de produtividade");
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI", ask), SaveResult::Done);
    EXPECT_EQ(abon.findKey({IntValue(88)})->text("DESC"), "Prémio de produtividade");
}
