// The maintenance windows in the main window over a scratch profile: the backup list of the
// output pane, the restore page, and the backup and optimizer pages running their jobs over
// scratch keys. Windows is never restarted: the restart goes through a replaced call.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/startup_check.h"
#include "dialogs/backup_records.h"
#include "codec/backup_format.h"
#include "document/backup_record.h"
#include "framework/app.h"
#include "maintenance/hive_jobs.h"
#include "panes/backup_output.h"
#include "panes/backup_pages.h"
#include "panes/restore_page.h"
#include "registry/reg_api.h"
#include "main_window_host.h"
#include "test_support.h"

namespace {

// The folder both kinds of job stage in, each in a folder of its own below it.
std::wstring StagingRoot() {
    const std::wstring restore = maintenance::StagingFolder(maintenance::PendingKind::Restore);
    return restore.substr(0, restore.size() - std::wstring(L"restore\\").size());
}

using panes::CRegbkpOutput;
using test::PumpUntil;

// The condition never turns true, so the pump ends only at its limit of 150; posted messages,
// closing pages and message windows get that long to run their course.
void Settle() { PumpUntil([] { return false; }, 150); }

// Every message window shown while it lives is answered with OK; their texts are kept.
struct Messages {
    // One entry per message window, in the order they were shown; `errors` runs in step with it,
    // so an index from Find is valid in both.
    std::vector<std::wstring> texts;
    std::vector<bool> errors;  // the report button shows on error messages only
    // A window can reach the watcher again before the posted OK has closed it; the set makes sure
    // its text is kept and OK is posted only once.
    std::set<HWND> answered;
    // OK is posted rather than sent, so the window's own modal loop closes it after this callback
    // has returned.
    test::ModalWatcher watcher{[this](HWND dlg) {
        if (answered.insert(dlg).second) {
            texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            errors.push_back(::IsWindowVisible(::GetDlgItem(dlg, IDC_MESSAGE_REPORT)) != FALSE);
            ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        }
        return false;
    }};
    // True when any kept text holds `part` anywhere in it, such as a file path or a system message
    // quoted inside a longer report.
    bool Has(const std::wstring& part) const { return Find(part) >= 0; }
    // Returns the index of the first matching text, or -1 when none matches, so callers can look
    // up the same index in `errors`.
    int Find(const std::wstring& part) const {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(part) != std::wstring::npos) return static_cast<int>(i);
        return -1;
    }
};

// The first line of a library text with its "%s" parts, to find it in a message.
std::wstring Lead(UINT id) {
    // A missing "%s" or "\r" gives npos, the largest size_t, so the min picks whichever does
    // occur; with neither, the whole text is kept. For "A %s\r\nB" the lead is "A ".
    std::wstring text = fw::LoadText(id);
    return text.substr(0, std::min(text.find(L"%s"), text.find(L"\r")));
}

// The restart as the tests see it: counted, and answered as the test says.
int g_restarts = 0;
// Reset to TRUE in SetUp; a test sets it to FALSE to have the restart refused.
BOOL g_restartAnswer = TRUE;
// Stands in for ExitWindowsEx, so the machine is never restarted; g_restarts counts every request,
// including refused ones.
BOOL WINAPI FakeExitWindows(UINT, DWORD) {
    ++g_restarts;
    // The error is set only on refusal, so code that reads the last error after a failed call
    // reports the access-denied system message, which RefusedRestartIsReportedAndTheMarksStay
    // looks for.
    if (!g_restartAnswer) ::SetLastError(ERROR_ACCESS_DENIED);
    return g_restartAnswer;
}

// Refuses with access denied any save whose target file path holds the scratch user key's name,
// and passes every other save to the real RegSaveKeyW, so one hive of a backup fails and the rest
// are written.
LONG WINAPI SaveKeyRefusingUser(HKEY key, LPCWSTR file, const LPSECURITY_ATTRIBUTES sa) {
    if (std::wstring(file).find(L"S-1-5-21-test") != std::wstring::npos) return ERROR_ACCESS_DENIED;
    return ::RegSaveKeyW(key, file, sa);
}
// Fails every move with write-protect, a system message the tests can find in reports, and moves
// nothing.
BOOL WINAPI MoveRefused(LPCWSTR, LPCWSTR, DWORD) {
    ::SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}

// The system's answers to a hand-over: taken without effect (as Wine does), refused for the
// machine's SOFTWARE key, refused for every key.
LONG WINAPI ReplaceWithoutEffect(HKEY, LPCWSTR, LPCWSTR, LPCWSTR) { return ERROR_SUCCESS; }
// The compare ignores case, so "software" is refused as well; the user hive is still taken,
// leaving one of the two hives in the stored job.
LONG WINAPI ReplaceRefusingSoftware(HKEY, LPCWSTR subkey, LPCWSTR, LPCWSTR) {
    return _wcsicmp(subkey, L"SOFTWARE") == 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}
LONG WINAPI ReplaceRefusingAll(HKEY, LPCWSTR, LPCWSTR, LPCWSTR) { return ERROR_ACCESS_DENIED; }

// A null subkey counts as not RunOnce; any path that contains RunOnce matches, not only the key
// itself.
bool IsRunOnce(LPCWSTR subkey) { return subkey && std::wstring(subkey).find(L"RunOnce") != std::wstring::npos; }
// The RunOnce key as an account without the rights to it sees it: not to be made or opened.
LONG WINAPI CreateKeyDenyingRunOnce(HKEY parent, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                                    const LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition) {
    // Only the creation of a RunOnce path is refused; every other key is made by the real call
    // with the same arguments.
    if (IsRunOnce(sub)) return ERROR_ACCESS_DENIED;
    // The caller's arguments are handed on unchanged, so results and dispositions are the real
    // ones.
    return ::RegCreateKeyExW(parent, sub, reserved, cls, options, sam, sa, result, disposition);
}
// Refuses opening a RunOnce path and forwards all other opens, so marks that are already set
// cannot be reached to clear them.
LONG WINAPI OpenKeyDenyingRunOnce(HKEY parent, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY result) {
    if (IsRunOnce(sub)) return ERROR_ACCESS_DENIED;
    return ::RegOpenKeyExW(parent, sub, options, sam, result);
}

// The files anywhere below `folder`.
int FilesBelow(const std::wstring& folder) {
    // Counts files only, folders are not counted; a folder that is missing or cannot be searched
    // gives 0.
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        const std::wstring name = data.cFileName;
        // In a do-while, `continue` jumps to the loop condition, so FindNextFileW still runs for
        // the . and .. entries.
        if (name == L"." || name == L"..") continue;
        // Recurses into each subfolder, so files at any depth are counted.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) count += FilesBelow(folder + L"\\" + name);
        else ++count;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return count;
}

// Header lines as the backup file writes them: UTF-16 LE, each ended by a line feed.
std::string Utf16Lines(const std::vector<std::wstring>& lines) {
    // Each character becomes two bytes, low byte first; L"1" gives 0x31 0x00 and then its line
    // feed 0x0A 0x00.
    std::string bytes;
    for (const std::wstring& line : lines) {
        for (wchar_t c : line + L"\n") {
            // wchar_t is 16 bits on Windows, so the two bytes cover the whole character.
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    return bytes;
}

// Opens the main window over the host's scratch profile with the restart and the hive hand-over
// replaced, and builds scratch hive roots for the jobs; `frame`, `doc`, `profile` and `folder`
// come from the host.
class MaintenancePagesTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    // The replaced calls are installed before Open, so the window and document only ever see the
    // replacements.
    void SetUp() override {
        test::UseLanguageLibrary();
        g_restarts = 0;
        g_restartAnswer = TRUE;
        maintenance::SystemApi api;
        api.ExitWindowsEx = &FakeExitWindows;
        // Held for the whole test and reset only after Close in TearDown.
        restart_ = std::make_unique<maintenance::ScopedSystemApi>(api);
        // The hand-over is taken and does nothing, as under Wine, whatever Wine does.
        reg::Api calls = reg::Calls();
        calls.ReplaceKey = &ReplaceWithoutEffect;
        replace_ = std::make_unique<reg::ScopedApi>(calls);
        Open();
        // Ending the program is counted instead of done, so tests can tell a job that asked to end
        // from one that did not.
        frame->Right().endProgram = [this] { ++endings; };
        // The hives of the jobs: scratch keys in place of the machine's roots.
        ASSERT_TRUE(test::CreateKey(roots.Handle(), L"users\\S-1-5-21-test"));
        ASSERT_TRUE(test::SetText(roots.Handle(), L"users\\S-1-5-21-test\\Software", L"v", L"one"));
        ASSERT_TRUE(test::CreateKey(roots.Handle(), L"machine\\SOFTWARE"));
        ASSERT_TRUE(test::CreateKey(roots.Handle(), L"current\\Target"));
        // The three root handles stay open for the whole test and are closed in TearDown, after
        // the window.
        ASSERT_EQ(::RegOpenKeyExW(roots.Handle(), L"users", 0, KEY_ALL_ACCESS, &users_), ERROR_SUCCESS);
        ASSERT_EQ(::RegOpenKeyExW(roots.Handle(), L"machine", 0, KEY_ALL_ACCESS, &machine_), ERROR_SUCCESS);
        ASSERT_EQ(::RegOpenKeyExW(roots.Handle(), L"current", 0, KEY_ALL_ACCESS, &current_), ERROR_SUCCESS);
        // The pages are given these sources so their jobs read and save the scratch keys instead
        // of the machine's roots.
        sources.users = users_;
        sources.machine = machine_;
        sources.currentUser = current_;
    }
    // Marks, stored jobs and staged files of both kinds are cleared before Close; a job left
    // waiting would make the next test's pages refuse to start with IDS_OTHER_JOB_WAITING.
    void TearDown() override {
        for (auto kind : {maintenance::PendingKind::Optimizer, maintenance::PendingKind::Restore}) {
            maintenance::ClearPendingMarks(doc->Profile(), kind);
            maintenance::ForgetPendingJob(doc->Profile(), kind);
            maintenance::ClearFolder(maintenance::StagingFolder(kind));
        }
        Close();
        // A handle whose open failed stays null and is skipped.
        for (HKEY k : {users_, machine_, current_})
            if (k) ::RegCloseKey(k);
        // Reset only after Close, so calls made while the window shuts down still go to the
        // replacements.
        replace_.reset();
        restart_.reset();
    }

    CRegbkpOutput& Backups() { return frame->Output().Backups(); }
    // Counts rows shown in the list, which can be fewer than the records after rows are taken off
    // the list only.
    int RowCount() { return fw::ListView(Backups().List()).Count(); }
    // The document's live list, not what is saved in the journal file; StoredRecords reads that.
    std::vector<journal::CLogBackup>& Records() { return doc->Journal().Lists().backups; }
    std::wstring DataFolder() { return maintenance::DataFolderOf(doc->JournalFile()); }
    template <typename Page>
    Page* PageAs() { return dynamic_cast<Page*>(frame->Right().Page()); }
    void Press(HWND page, int id) { fw::Button(::GetDlgItem(page, id)).Click(); }
    // True only when the value exists under the profile's settings and is exactly 1; a missing
    // value counts as not marked.
    bool Marked(const wchar_t* name) {
        DWORD value = 0;
        return test::ReadDword(HKEY_CURRENT_USER, profile.Subkey() + L"\\settings", name, value) && value == 1;
    }

    // A record for a file of `bytes` bytes in the data folder (none: a file that is not there).
    std::wstring AddRecord(const std::wstring& name, int bytes) {
        // Record files live in the data folder derived from the journal file's path.
        const std::wstring file = DataFolder() + L"\\" + name;
        if (bytes >= 0) {
            // EXPECT, not ASSERT, because ASSERT can only be used in functions returning void; a
            // failed write is still reported and the record is still added.
            EXPECT_TRUE(test::WriteTextFile(file, std::string(static_cast<size_t>(bytes), 'x')));
        }
        // A negative size writes no file but still adds the record, as for a backup deleted
        // outside the program.
        document::AddBackupRecord(file, *doc);
        return file;
    }
    // A backup file of one hive file "hkcu.Target" whose header claims `claimed` bytes.
    std::wstring WriteBackup(const std::wstring& name, uint32_t claimed, const std::string& data) {
        const std::wstring file = DataFolder() + L"\\" + name;
        // The header comes from the codec and `data` follows unchanged, so `claimed` may disagree
        // with the bytes actually written.
        EXPECT_TRUE(test::WriteTextFile(file, codec::BackupHeaderBytes({{L"hkcu.Target", claimed}}) + data));
        return file;
    }

    // The next start over the same profile and folder, its summary opened, read and closed.
    struct NextStart {
        // Owns its own document, separate from the fixture's `doc`, over the same profile and
        // folder.
        std::unique_ptr<document::CTarvexDoc> doc;
        bool ended = false, swapped = false;
        std::wstring headline, results, newBackup;
        std::vector<journal::CLogBackup>& Records() { return doc->Journal().Lists().backups; }
    };
    // `prepare` runs after Create and before the startup check, so a test can replace the
    // document's journal hooks first.
    NextStart RunNextStart(const std::function<void(document::CTarvexDoc&)>& prepare = {}) {
        NextStart next;
        next.doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        next.doc->Create();
        if (prepare) prepare(*next.doc);
        // `ended` is the check's own result; the callback returns false when the summary cannot be
        // created, and otherwise reads the summary's texts and outcome before ending it with OK.
        next.ended = app::RunStartupCheck(*next.doc, [&](dialogs::CSummaryDlg& summary) {
            if (!summary.CreateModeless(nullptr)) return false;
            next.headline = summary.Headline();
            next.results = summary.Results();
            next.swapped = summary.Outcome().AnySwapped();
            next.newBackup = summary.Outcome().backupFile;
            summary.End(IDOK);
            return true;
        });
        return next;
    }
    // The records a fresh document reads from the journal file.
    std::vector<journal::CLogBackup> StoredRecords() {
        // A new document reads the journal file from disk, so this shows what was saved rather
        // than the fixture's in-memory list.
        document::CTarvexDoc fresh(fw::Profile(profile.Subkey()), folder.Path());
        fresh.Create();
        fresh.ReadJournal();
        return fresh.Journal().Lists().backups;
    }
    // Unlike TearDown this keeps the staging folders and also zeroes the restart and ending
    // counters, so each loop case starts from nothing waiting and nothing counted.
    void ForgetPending() {
        for (auto kind : {maintenance::PendingKind::Optimizer, maintenance::PendingKind::Restore}) {
            maintenance::ClearPendingMarks(doc->Profile(), kind);
            maintenance::ForgetPendingJob(doc->Profile(), kind);
        }
        g_restarts = 0;
        endings = 0;
    }
    // The copy into `job` is made whichever result the load gives, so callers check the returned
    // flag before trusting it.
    bool JobStored(maintenance::PendingKind kind, maintenance::PendingJob* job = nullptr) {
        maintenance::PendingJob read;
        const bool stored = maintenance::LoadPendingJob(doc->Profile(), kind, read);
        if (job) *job = read;
        return stored;
    }
    // A restore page open on the record of `file`, over the scratch keys.
    panes::CRestoreView* OpenRestorePage(const std::wstring& file) {
        // Returns null when no record holds `file` or when the address of that index is refused;
        // the address is built from the record's current index.
        const int index = dialogs::FindBackupRecord(*doc, file);
        if (index < 0 || !doc->OpenAddress(L"\\\\.\\Rest:" + std::to_wstring(index))) return nullptr;
        auto* page = PageAs<panes::CRestoreView>();
        // Set right after opening, since each open builds the page before these sources can be
        // given to it.
        if (page) page->sources = sources;
        return page;
    }

    // Root of the scratch keys that stand in for the machine's users, machine and current-user
    // roots.
    test::ScratchKey roots{L"MaintenanceRoots"};
    maintenance::HiveSources sources;
    // Counts endProgram calls; ForgetPending sets it back to 0.
    int endings = 0;

private:
    // Opened in SetUp under `roots` and kept open for the sources until TearDown.
    HKEY users_ = nullptr, machine_ = nullptr, current_ = nullptr;
    std::unique_ptr<maintenance::ScopedSystemApi> restart_;
    std::unique_ptr<reg::ScopedApi> replace_;
};

TEST_F(MaintenancePagesTest, ListShowsRecordsFollowsHintsAndOpensTheRestorePage) {
    // A file of 2048 bytes and a record whose file was never written.
    AddRecord(L"20260101101010100", 2048);
    AddRecord(L"20260101101010200", -1);  // deleted outside the program
    // This hint makes the list refill from every record.
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    ASSERT_EQ(RowCount(), 2);
    // 2048 bytes divided by 1024 gives 2, shown with two decimals.
    EXPECT_EQ(Backups().CellText(0, CRegbkpOutput::kColumnSize), L"2.00 KB");
    // The record without a file gets an empty size instead of an error.
    EXPECT_EQ(Backups().CellText(1, CRegbkpOutput::kColumnSize), L"");
    EXPECT_EQ(Backups().CellText(0, CRegbkpOutput::kColumnUser), doc->UserName());
    EXPECT_EQ(Backups().CellText(0, CRegbkpOutput::kColumnDescription), std::wstring(document::kBackupDescription));
    EXPECT_EQ(test::ListText(Backups().List(), 0, CRegbkpOutput::kColumnIcon), L"");
    EXPECT_FALSE(test::ListText(Backups().List(), 0, CRegbkpOutput::kColumnTime).empty());

    // Hint 48: the new record's row is added and is the only one selected.
    fw::ListView list(Backups().List());
    // Row 0 is selected first so the test shows that the old selection is dropped when the new row
    // comes.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    AddRecord(L"20260101101010300", 10);
    doc->UpdateAllViews(nullptr, document::kHintBackupMade);
    ASSERT_EQ(RowCount(), 3);
    // The new record's row is the third, index 2, and row 0 is no longer selected.
    EXPECT_EQ(list.SelectedItems(), std::vector<int>{2});

    // Taken off the list only: the records stay, and hint 49 brings every row back.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    // Clears every selection first, then selects row 0 alone, so only the first record's row is
    // taken off.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ::SendMessageW(Backups().Hwnd(), WM_COMMAND, ID_JOURNAL_UNDO_SELECTED, 0);
    // One row hidden, while all three records remain in the document.
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(Records().size(), 3u);
    // A click opens the restore page of the row's own record.
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = Backups().List();
    click.hdr.code = NM_CLICK;
    click.iItem = 1;
    ::SendMessageW(Backups().Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Index(), 2);
    EXPECT_EQ(page->UserName(), doc->UserName());
    EXPECT_FALSE(page->TimeText().empty());
    // The remove hint refills from every record, bringing the hidden row back.
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    EXPECT_EQ(RowCount(), 3);
}

TEST_F(MaintenancePagesTest, DeleteRemovesFilesAndRecordsButKeepsWhatCannotBeDeleted) {
    // Three records of 100 bytes each; the middle one is held open below so it cannot be deleted.
    const std::wstring first = AddRecord(L"20260101101010100", 100);
    const std::wstring locked = AddRecord(L"20260101101010200", 100);
    const std::wstring last = AddRecord(L"20260101101010300", 100);
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    fw::ListView list(Backups().List());
    for (int row = 0; row < 3; ++row) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    // Opened with no sharing, which keeps the delete of this file from succeeding while `hold`
    // lives.
    fw::File hold(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold);
    Messages messages;
    ::SendMessageW(Backups().Hwnd(), WM_COMMAND, ID_JOURNAL_FORGET_SELECTED, 0);
    // Waits up to 10000 for the report about the file that could not be deleted.
    ASSERT_TRUE(PumpUntil([&] { return !messages.texts.empty(); }, 10000));
    EXPECT_TRUE(messages.Has(locked));
    EXPECT_FALSE(test::FileExists(first));
    EXPECT_FALSE(test::FileExists(last));
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].backupFile, locked);
    ASSERT_EQ(RowCount(), 1);
    // The locked file's record is now the only one, at index 0, and the single row maps to it.
    EXPECT_EQ(Backups().Rows(), std::vector<size_t>{0});
    // The journal file was saved with only the record that stayed.
    const auto stored = StoredRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].backupFile, locked);
}

TEST_F(MaintenancePagesTest, RestorePageDeleteTakesFileAndRecordAndRefillsTheList) {
    const std::wstring file = AddRecord(L"20260101101010100", 10);
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    // Record 0 is addressed directly by its index.
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    Press(page->Hwnd(), IDC_RESTORE_DELETE);
    // The delete closes the page; the pump lets that and the list refill finish before the checks.
    Settle();
    EXPECT_FALSE(test::FileExists(file));
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(StoredRecords().empty());
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(PageAs<panes::CRestoreView>(), nullptr);
}

TEST_F(MaintenancePagesTest, RestorePageFollowsItsRecordWhenOthersGo) {
    const std::wstring first = AddRecord(L"20260101101010100", 10);
    const std::wstring second = AddRecord(L"20260101101010200", 10);
    const std::wstring third = AddRecord(L"20260101101010300", 10);
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    // The page opens on index 1, the second record.
    auto* page = OpenRestorePage(second);
    ASSERT_NE(page, nullptr);
    // The record before it is deleted in the list: the page now stands at index 0, still on
    // its own backup, and its delete takes that one.
    fw::ListView list(Backups().List());
    // Row 0 is the first record, the one before the page's own.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ::SendMessageW(Backups().Hwnd(), WM_COMMAND, ID_JOURNAL_FORGET_SELECTED, 0);
    Settle();
    ASSERT_EQ(PageAs<panes::CRestoreView>(), page);
    // With one record gone before it, the page's index moved from 1 to 0 and it still points at
    // the second backup.
    EXPECT_EQ(page->Index(), 0);
    Press(page->Hwnd(), IDC_RESTORE_DELETE);
    Settle();
    EXPECT_FALSE(test::FileExists(second));
    EXPECT_TRUE(test::FileExists(third));
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].backupFile, third);

    // Its own record deleted in the list: the page closes.
    ASSERT_NE(OpenRestorePage(third), nullptr);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ::SendMessageW(Backups().Hwnd(), WM_COMMAND, ID_JOURNAL_FORGET_SELECTED, 0);
    Settle();
    EXPECT_EQ(PageAs<panes::CRestoreView>(), nullptr);

    // A record gone without a word to the page: restore and delete stop and say so.
    const std::wstring fourth = AddRecord(L"20260101101010400", 10);
    // Both the restore button and the delete button are tried against the same vanished record.
    for (int button : {IDOK, IDC_RESTORE_DELETE}) {
        page = OpenRestorePage(fourth);
        ASSERT_NE(page, nullptr);
        // Records are removed behind the page's back, with no hint to it.
        Records().clear();
        Messages messages;
        Press(page->Hwnd(), button);
        Settle();
        EXPECT_TRUE(messages.Has(fourth));
        // Nothing was deleted, marked or restarted; the file stays for the next button.
        EXPECT_TRUE(test::FileExists(fourth));
        EXPECT_FALSE(Marked(L"Restore"));
        EXPECT_EQ(g_restarts, 0);
        // The record is put back so the next loop round can open a page on it again.
        document::AddBackupRecord(fourth, *doc);
    }
    // The first backup stays deleted from the start of the test.
    EXPECT_FALSE(test::FileExists(first));
}

TEST_F(MaintenancePagesTest, ThemedLookDrawsTheButtonsFlatAndTheRestorePageHasTips) {
    const std::wstring file = AddRecord(L"20260101101010100", 10);
    // Tips are switched on before any page is built, so each page made below creates its tips.
    doc->CurrentSettings().showTips = 1;
    // BS_TYPEMASK keeps only the button type bits of the style, such as owner-drawn or push
    // button.
    auto kind = [](HWND page, int id) { return ::GetWindowLongPtrW(::GetDlgItem(page, id), GWL_STYLE) & BS_TYPEMASK; };
    // Themed first, then plain; the pages are opened again in each round so they are built under
    // the current setting.
    for (int themed : {1, 0}) {
        SCOPED_TRACE(themed);
        doc->CurrentSettings().useTheme = themed;
        auto* page = OpenRestorePage(file);
        ASSERT_NE(page, nullptr);
        // Restore, close and help take the themed look; delete stays the system's button.
        EXPECT_EQ(kind(page->Hwnd(), IDOK), themed ? BS_OWNERDRAW : BS_DEFPUSHBUTTON);
        for (int id : {IDCANCEL, IDC_PAGE_HELP}) EXPECT_EQ(kind(page->Hwnd(), id), themed ? BS_OWNERDRAW : BS_PUSHBUTTON);
        EXPECT_EQ(kind(page->Hwnd(), IDC_RESTORE_DELETE), BS_PUSHBUTTON);
        ASSERT_TRUE(page->Tips());
        // The restore page carries four tools in its tips window.
        EXPECT_EQ(::SendMessageW(page->Tips().Hwnd(), TTM_GETTOOLCOUNT, 0, 0), 4);
        ::UpdateWindow(page->Hwnd());

        ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
        HWND backup = PageAs<panes::CBackupView>()->Hwnd();
        for (int id : {IDOK, IDCANCEL, IDC_PAGE_HELP})
            EXPECT_EQ(kind(backup, id) == BS_OWNERDRAW, themed != 0) << id;
        ::UpdateWindow(backup);
    }
}

TEST_F(MaintenancePagesTest, DamagedBackupsAreReportedAndWriteNothing) {
    // A path outside the staging folders, named as a header entry; it must never be written.
    const std::wstring absolute = DataFolder() + L"\\written";
    // A path outside the staging root, where a climbing name could land; it must never exist.
    const std::wstring temp = StagingRoot() + L"..\\x";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each header gives an entry count, then each name and its size: a name climbing out, an
    // absolute name, two entries claimed but one written, and 100 bytes claimed with only four
    // behind it.
    const Case cases[] = {
        {"a name that climbs out", Utf16Lines({L"1", L"..\\x", L"4"}) + "data"},
        {"an absolute name", Utf16Lines({L"1", absolute, L"4"}) + "data"},
        {"more entries counted than written", Utf16Lines({L"2", L"hkcu.Target", L"4"}) + "data"},
        {"a size past the end", Utf16Lines({L"1", L"hkcu.Target", L"100"}) + "only"},
    };
    // A counter appended to the file name gives each case its own backup file and record.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case so the file count below belongs to this case alone.
        maintenance::ClearFolder(maintenance::StagingFolder(maintenance::PendingKind::Restore));
        const std::wstring file = DataFolder() + L"\\2026010110101010" + std::to_wstring(n++);
        ASSERT_TRUE(test::WriteTextFile(file, c.bytes));
        document::AddBackupRecord(file, *doc);
        auto* page = OpenRestorePage(file);
        ASSERT_NE(page, nullptr);
        Messages messages;
        // Restore refuses the damaged file, and the message names the file.
        EXPECT_FALSE(page->Restore());
        Settle();
        EXPECT_TRUE(messages.Has(file));
        // Nothing was staged anywhere below the staging root, nothing was written to the outside
        // paths, the backup itself stays, and no mark, job or restart was made.
        EXPECT_EQ(FilesBelow(StagingRoot()), 0);
        EXPECT_FALSE(test::FileExists(absolute));
        EXPECT_FALSE(test::FileExists(temp));
        EXPECT_TRUE(test::FileExists(file));
        EXPECT_FALSE(Marked(L"Restore"));
        EXPECT_FALSE(JobStored(maintenance::PendingKind::Restore));
        EXPECT_EQ(g_restarts, 0);
    }
    // All four damaged backups keep their records.
    EXPECT_EQ(Records().size(), 4u);
}

TEST_F(MaintenancePagesTest, RestoreKeepsTheBackupUntilTheSummarySeesASwap) {
    // Header claiming 4 bytes followed by exactly 4 bytes of data, a well-formed backup.
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    auto* page = OpenRestorePage(file);
    ASSERT_NE(page, nullptr);
    {
        Messages messages;
        EXPECT_TRUE(page->Restore());
    }
    // One restart request, taken, and one request to end the program.
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(endings, 1);
    // Nothing of the backup is gone before the restart; the job names it for the summary.
    EXPECT_TRUE(test::FileExists(file));
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_TRUE(Marked(L"Restore"));
    maintenance::PendingJob job;
    ASSERT_TRUE(JobStored(maintenance::PendingKind::Restore, &job));
    EXPECT_EQ(job.backupFile, file);
    // The job holds one hive, the single entry of the backup.
    ASSERT_EQ(job.hives.size(), 1u);

    // The next start: no hive was swapped, so the summary says so and the backup stays beside
    // the new backup of the staging folder.
    NextStart next = RunNextStart();
    // The fake hand-over swapped nothing, so the summary reports that no hive was replaced.
    EXPECT_TRUE(next.ended);
    EXPECT_FALSE(next.swapped);
    EXPECT_EQ(next.headline, fw::LoadText(IDS_SUMMARY_RESTORE_NONE));
    EXPECT_NE(next.results.find(L"hkcu.Target"), std::wstring::npos) << test::Utf8(next.results);
    EXPECT_NE(next.results.find(L"NOT replaced"), std::wstring::npos) << test::Utf8(next.results);
    EXPECT_FALSE(Marked(L"Restore"));
    // The restored backup keeps its record first; the backup packed from the staging folder at
    // this start is appended after it.
    ASSERT_EQ(next.Records().size(), 2u);
    EXPECT_EQ(next.Records()[0].backupFile, file);
    EXPECT_EQ(next.Records()[1].backupFile, next.newBackup);
    EXPECT_TRUE(test::FileExists(file));
    EXPECT_TRUE(test::FileExists(next.newBackup));
}

TEST_F(MaintenancePagesTest, SummaryWhosePackingFailsRecordsNoNewBackup) {
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    auto* page = OpenRestorePage(file);
    ASSERT_NE(page, nullptr);
    {
        Messages messages;
        // ASSERT here, since the rest of the test needs the job to be stored.
        ASSERT_TRUE(page->Restore());
    }
    maintenance::SystemApi calls = maintenance::SystemCalls();
    calls.MoveFileEx = &MoveRefused;
    // Installed after the restore, so only the packing at the next start has its move refused.
    maintenance::ScopedSystemApi moveFails(calls);
    NextStart next = RunNextStart();
    EXPECT_TRUE(next.ended);
    // No new backup name, the write-protect message in the results, and no record beyond the
    // restored backup's.
    EXPECT_TRUE(next.newBackup.empty());
    EXPECT_NE(next.results.find(fw::SystemMessage(ERROR_WRITE_PROTECT)), std::wstring::npos) << test::Utf8(next.results);
    ASSERT_EQ(next.Records().size(), 1u);
    EXPECT_EQ(next.Records()[0].backupFile, file);
}

TEST_F(MaintenancePagesTest, SummaryAfterASeenSwapReplacesTheRestoredBackupsRecord) {
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    auto* page = OpenRestorePage(file);
    ASSERT_NE(page, nullptr);
    {
        Messages messages;
        ASSERT_TRUE(page->Restore());
    }
    // The system's swap, as the summary sees it: the key's previous file where it was asked to go.
    maintenance::PendingJob job;
    ASSERT_TRUE(JobStored(maintenance::PendingKind::Restore, &job));
    ASSERT_EQ(job.hives.size(), 1u);
    // A file at oldFile is what the summary takes as proof that the system swapped the hive.
    ASSERT_TRUE(test::WriteTextFile(job.hives[0].oldFile, "before"));

    NextStart next = RunNextStart();
    EXPECT_TRUE(next.ended);
    EXPECT_TRUE(next.swapped);
    EXPECT_EQ(next.headline, fw::LoadText(IDS_SUMMARY_RESTORE));
    EXPECT_NE(next.results.find(L"hkcu.Target: replaced"), std::wstring::npos) << test::Utf8(next.results);
    // With a swap seen, the restored backup is deleted and its record replaced by the new
    // backup's.
    EXPECT_FALSE(test::FileExists(file));
    ASSERT_EQ(next.Records().size(), 1u);
    EXPECT_EQ(next.Records()[0].backupFile, next.newBackup);
    EXPECT_TRUE(test::FileExists(next.newBackup));
    // Saved before the old file went.
    const auto stored = StoredRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].backupFile, next.newBackup);
}

TEST_F(MaintenancePagesTest, SummaryOverAnUnsafeJournalChangesNoRecordAndDeletesNothing) {
    struct Case {
        const char* what;
        bool readFails, saveFails;
    };
    int n = 0;
    // One case fails the journal read at the next start, the other fails the journal save.
    for (const Case& c : {Case{"journal not read", true, false}, Case{"journal not saved", false, true}}) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's job and counters so this case's restore is not refused as
        // waiting.
        ForgetPending();
        const std::wstring file = WriteBackup(L"2026010110101010" + std::to_wstring(n++), 4, "hive");
        // Only this case's record is kept, and the Save writes it to the journal file.
        Records().clear();
        document::AddBackupRecord(file, *doc);
        doc->Save();
        auto* page = OpenRestorePage(file);
        ASSERT_NE(page, nullptr);
        {
            Messages messages;
            ASSERT_TRUE(page->Restore());
        }
        maintenance::PendingJob job;
        ASSERT_TRUE(JobStored(maintenance::PendingKind::Restore, &job));
        // The swap is made visible, so the summary would otherwise replace the record and delete
        // the backup.
        ASSERT_TRUE(test::WriteTextFile(job.hives[0].oldFile, "before"));

        // Watches the next start, to catch the warning naming the new backup.
        Messages messages;
        NextStart next = RunNextStart([&](document::CTarvexDoc& d) {
            // Replaces the document's journal hooks with ones returning a system error code.
            if (c.readFails) d.loadJournal = [] { return static_cast<DWORD>(ERROR_SHARING_VIOLATION); };
            if (c.saveFails) d.saveJournal = [] { return static_cast<DWORD>(ERROR_ACCESS_DENIED); };
        });
        EXPECT_TRUE(next.ended);
        EXPECT_TRUE(next.swapped);
        // The old backup stays and the new backup is still made, even though a swap was seen.
        EXPECT_TRUE(test::FileExists(file));
        ASSERT_FALSE(next.newBackup.empty());
        // Told, as a warning (no report button), with the new backup's path.
        const int told = messages.Find(next.newBackup);
        ASSERT_GE(told, 0);
        // The report button is hidden, so the message is shown as a warning.
        EXPECT_FALSE(messages.errors[static_cast<size_t>(told)]);
        const auto stored = StoredRecords();
        ASSERT_EQ(stored.size(), 1u);
        // The journal file on disk still names only the restored backup.
        EXPECT_EQ(stored[0].backupFile, file);
        if (c.readFails) {
            // A journal that could not be read leaves the next start's document without records.
            EXPECT_EQ(next.Records().size(), 0u);
        }
    }
}

TEST_F(MaintenancePagesTest, RefusedRestartIsReportedAndTheMarksStay) {
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    auto* page = OpenRestorePage(file);
    ASSERT_NE(page, nullptr);
    // The fake refuses and sets access denied as the last error.
    g_restartAnswer = FALSE;
    Messages messages;
    EXPECT_FALSE(page->Restore());
    Settle();
    // The restart was asked for once, but the program was not ended.
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_ACCESS_DENIED)));
    // Marks, stored job and record all stay after the refusal.
    EXPECT_TRUE(Marked(L"Restore"));
    EXPECT_TRUE(JobStored(maintenance::PendingKind::Restore));
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(MaintenancePagesTest, AWaitingRestoreKeepsItsMarksAndItsJobThroughTheOtherPages) {
    // A restore handed over, waiting for the restart.
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    // Sources set on the page made by the address, before its restore runs.
    PageAs<panes::CRestoreView>()->sources = sources;
    {
        Messages messages;
        ASSERT_TRUE(PageAs<panes::CRestoreView>()->Restore());
    }
    // The hive is staged under its own name in the restore staging folder.
    const std::wstring staged = maintenance::StagingFolder(maintenance::PendingKind::Restore) + L"hkcu.Target";
    ASSERT_TRUE(test::FileExists(staged));

    // A backup is refused while the restore waits: the restore's marks and files stay.
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
    // The backup page's panel gets the scratch sources before it starts.
    PageAs<panes::CBackupView>()->Panel().sources = sources;
    {
        Messages messages;
        PageAs<panes::CBackupView>()->Start();
        Settle();
        // The backup is refused with the waiting-job text.
        EXPECT_TRUE(messages.Has(fw::LoadText(IDS_OTHER_JOB_WAITING)));
    }
    EXPECT_TRUE(Marked(L"Restore"));
    EXPECT_TRUE(test::FileExists(staged));

    // A second restore is refused and changes nothing.
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    page->sources = sources;
    Messages messages;
    EXPECT_FALSE(page->Restore());
    Settle();
    EXPECT_TRUE(messages.Has(fw::LoadText(IDS_OTHER_JOB_WAITING)));
    // Still the single restart from the first restore.
    EXPECT_EQ(g_restarts, 1);
    EXPECT_TRUE(Marked(L"Restore"));
    maintenance::PendingJob job;
    ASSERT_TRUE(maintenance::LoadPendingJob(doc->Profile(), maintenance::PendingKind::Restore, job));
    EXPECT_EQ(job.backupFile, file);
    // The staged hive still holds the first restore's data.
    EXPECT_EQ(test::ReadTextFile(staged), "hive");
}

TEST_F(MaintenancePagesTest, BackupPageRecordsTheFileTheJobPutInPlace) {
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
    auto* page = PageAs<panes::CBackupView>();
    ASSERT_NE(page, nullptr);
    // The backup page hosts its job panel as a child control.
    EXPECT_NE(::GetDlgItem(page->Hwnd(), IDC_JOB_PANEL), nullptr);
    page->Panel().sources = sources;
    Messages messages;
    // Start runs the job before returning, so the panel's steps and result path can be read
    // straight after it.
    page->Start();
    // Every hive and two more steps were painted. The page closes once its message is handled.
    EXPECT_EQ(page->Panel().Steps(), maintenance::CountHiveSteps(sources));
    // Read before the pump, since the page closes once its message is handled.
    const std::wstring result = page->Panel().ResultPath();
    Settle();
    // On failure, the first message's text is printed.
    EXPECT_TRUE(messages.texts.empty()) << test::Utf8(messages.texts.empty() ? L"" : messages.texts[0]);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_TRUE(test::FileExists(Records()[0].backupFile));
    EXPECT_EQ(Records()[0].backupFile, result);
    EXPECT_EQ(RowCount(), 1);
    // The new backup's row is added and selected.
    EXPECT_EQ(fw::ListView(Backups().List()).SelectedItems(), std::vector<int>{0});
    EXPECT_FALSE(Marked(L"Restore"));
    // The backup page closed after its job.
    EXPECT_EQ(PageAs<panes::CBackupView>(), nullptr);
    const auto stored = StoredRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].backupFile, result);
}

TEST_F(MaintenancePagesTest, BackupPageNamesWhatABackupLacksAndRecordsNoFileThatIsNotThere) {
    // A hive that cannot be saved: the backup is recorded, and the hive is named.
    reg::Api api = reg::Calls();
    api.SaveKey = SaveKeyRefusingUser;
    {
        // The refusal holds only inside these braces.
        reg::ScopedApi refusing(api);
        ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
        auto* page = PageAs<panes::CBackupView>();
        ASSERT_NE(page, nullptr);
        page->Panel().sources = sources;
        Messages messages;
        page->Start();
        Settle();
        // Exactly one message, naming the hive that could not be saved with the access-denied
        // text.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.Has(L"hku.S-1-5-21-test"));
        EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_ACCESS_DENIED)));
    }
    // The backup still gets its record, and its file exists.
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_TRUE(test::FileExists(Records()[0].backupFile));

    // The backup file could not be put in place: an error, and no record.
    maintenance::SystemApi calls = maintenance::SystemCalls();
    calls.MoveFileEx = &MoveRefused;
    // Every move fails with write-protect while `moveFails` lives, to the end of the test.
    maintenance::ScopedSystemApi moveFails(calls);
    // The pane leaves the backup page first, then the address opens it again.
    doc->OpenAddress(L"HKEY_CURRENT_USER");
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
    auto* page = PageAs<panes::CBackupView>();
    ASSERT_NE(page, nullptr);
    page->Panel().sources = sources;
    Messages messages;
    page->Start();
    Settle();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_WRITE_PROTECT)));
    // Still the one record from the first backup; the failed one added none.
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_FALSE(Marked(L"Restore"));
}

TEST_F(MaintenancePagesTest, OptimizerClaimsOnlyWhatTheSystemTook) {
    struct Case {
        const char* what;
        // The hand-over function the case installs.
        decltype(&ReplaceWithoutEffect) replace;
        BOOL restartAnswer;
        bool restarts;       // the restart was asked for and taken
        size_t stored;       // hives in the stored job
        const wchar_t* told; // a part of a message
    };
    // The last case leaves its job stored with restart refused, so the start after the loop finds
    // it.
    const Case cases[] = {
        {"taken without effect", &ReplaceWithoutEffect, TRUE, true, 2, nullptr},
        {"one refused", &ReplaceRefusingSoftware, TRUE, true, 1, L"hklm.SOFTWARE"},
        {"all refused", &ReplaceRefusingAll, TRUE, false, 0, L"hku.S-1-5-21-test"},
        {"restart refused", &ReplaceWithoutEffect, FALSE, false, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing waiting and zeroed counters.
        ForgetPending();
        g_restartAnswer = c.restartAnswer;
        reg::Api api = reg::Calls();
        api.ReplaceKey = c.replace;
        // Replaces SetUp's hand-over for this case only.
        reg::ScopedApi answers(api);
        doc->OpenAddress(L"HKEY_CURRENT_USER");
        ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rdef:"));
        auto* page = PageAs<panes::CDefragView>();
        ASSERT_NE(page, nullptr);
        // The optimizer page's panel does not run in backup mode.
        EXPECT_FALSE(page->Panel().BackupMode());
        page->Panel().sources = sources;
        Messages messages;
        page->Start();
        Settle();
        // The program ends only when a job was stored and the restart taken. Restart refused:
        // stored 2, one restart asked, no ending.
        EXPECT_EQ(endings, c.restarts ? 1 : 0);
        // A restart is asked for only when at least one hive was taken into the job.
        EXPECT_EQ(g_restarts, c.stored > 0 ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(messages.Has(c.told));
            // The refused hive is named with the access-denied text.
            EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_ACCESS_DENIED)));
        }
        if (!c.restartAnswer) {
            // Only the lead of the text is searched, because its "%s" parts are filled in.
            EXPECT_TRUE(messages.Has(Lead(IDS_RESTART_FAILED)));
        }
        // The marks stay exactly while a job waits.
        EXPECT_EQ(Marked(L"Optimizer"), c.stored > 0);
        maintenance::PendingJob job;
        EXPECT_EQ(JobStored(maintenance::PendingKind::Optimizer, &job), c.stored > 0);
        // The job's hive count matches the case: 2, 1, 0 or 2.
        EXPECT_EQ(job.hives.size(), c.stored);
    }

    // The summary of a hand-over without effect names each hive not replaced.
    NextStart next = RunNextStart();
    // This start summarises the job of "restart refused", whose hand-over was taken without
    // effect.
    EXPECT_TRUE(next.ended);
    EXPECT_EQ(next.headline, fw::LoadText(IDS_SUMMARY_OPTIMIZER_NONE));
    EXPECT_NE(next.results.find(L"NOT replaced"), std::wstring::npos) << test::Utf8(next.results);
    // No hive is reported as replaced.
    EXPECT_EQ(next.results.find(L": replaced"), std::wstring::npos) << test::Utf8(next.results);
    EXPECT_FALSE(Marked(L"Optimizer"));
    // The summary clears the optimizer marks and its stored job.
    EXPECT_FALSE(JobStored(maintenance::PendingKind::Optimizer));
}

TEST_F(MaintenancePagesTest, NoJobStartsWhileAnotherWaitsOrItsMarksCannotBeWritten) {
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    // Each page's start, and whether it did anything at all.
    struct Page {
        const char* what;
        std::function<void()> start;
    };
    // Backup, optimizer and restore: each started the same way under the same three conditions.
    const Page pages[] = {
        {"backup", [&] {
             ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
             PageAs<panes::CBackupView>()->Panel().sources = sources;
             PageAs<panes::CBackupView>()->Start();
         }},
        {"optimizer", [&] {
             ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rdef:"));
             PageAs<panes::CDefragView>()->Panel().sources = sources;
             PageAs<panes::CDefragView>()->Start();
         }},
        {"restore", [&] {
             auto* page = OpenRestorePage(file);
             ASSERT_NE(page, nullptr);
             page->Restore();
         }},
    };
    // The same scratch profile the pages use, for setting marks and jobs directly.
    const fw::Profile p(profile.Subkey());
    for (const Page& page : pages) {
        SCOPED_TRACE(page.what);
        // A compaction waits for the restart: its marks stay, nothing else starts.
        ForgetPending();
        // Zero means the marks were written.
        ASSERT_EQ(maintenance::SetPendingMarks(p, maintenance::PendingKind::Optimizer, L"C:\\tarvex.exe"), 0u);
        {
            Messages messages;
            page.start();
            Settle();
            EXPECT_TRUE(messages.Has(fw::LoadText(IDS_OTHER_JOB_WAITING)));
        }
        EXPECT_TRUE(Marked(L"Optimizer"));
        EXPECT_FALSE(Marked(L"Restore"));

        // A restore's stored job without its settings mark is waiting too.
        ForgetPending();
        // A restore job stored with no settings mark beside it.
        maintenance::PendingJob waiting;
        waiting.kind = maintenance::PendingKind::Restore;
        waiting.backupFile = file;
        // Zero means the job was saved.
        ASSERT_EQ(maintenance::SavePendingJob(p, waiting), 0u);
        {
            Messages messages;
            page.start();
            Settle();
            EXPECT_TRUE(messages.Has(fw::LoadText(IDS_OTHER_JOB_WAITING)));
        }
        // The stored job is untouched, still naming the backup.
        ASSERT_TRUE(JobStored(maintenance::PendingKind::Restore, &waiting));
        EXPECT_EQ(waiting.backupFile, file);
        EXPECT_FALSE(Marked(L"Restore"));
        EXPECT_FALSE(Marked(L"Optimizer"));

        // The marks cannot be written (no rights to RunOnce): the job does not start.
        ForgetPending();
        reg::Api api = reg::Calls();
        // Marks are set through key creation, so denying it at RunOnce fails the marks.
        api.CreateKeyEx = &CreateKeyDenyingRunOnce;
        reg::ScopedApi denied(api);
        Messages messages;
        page.start();
        Settle();
        // The text reports that the marks were not set, with the access-denied system message.
        EXPECT_TRUE(messages.Has(Lead(IDS_MARKS_NOT_SET)));
        EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_ACCESS_DENIED)));
        EXPECT_FALSE(Marked(L"Restore"));
        EXPECT_FALSE(Marked(L"Optimizer"));
        EXPECT_EQ(g_restarts, 0);
        // Nothing was staged, so the job stopped before its work began.
        EXPECT_EQ(FilesBelow(StagingRoot()), 0);
    }
    // No page's start added or removed a record; the only one is the backup written at the start.
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(MaintenancePagesTest, MarksThatCannotBeClearedAreReported) {
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
    auto* page = PageAs<panes::CBackupView>();
    ASSERT_NE(page, nullptr);
    page->Panel().sources = sources;
    reg::Api api = reg::Calls();
    // Opening RunOnce is refused, so the marks cannot be cleared after the backup.
    api.OpenKeyEx = &OpenKeyDenyingRunOnce;
    reg::ScopedApi denied(api);
    Messages messages;
    page->Start();
    Settle();
    // The failure to clear the marks is reported, yet the backup still gets its record.
    EXPECT_TRUE(messages.Has(Lead(IDS_MARKS_NOT_CLEARED)));
    EXPECT_EQ(Records().size(), 1u);
}

}  // namespace
