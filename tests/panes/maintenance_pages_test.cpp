// The maintenance windows in the main window over a scratch profile: the backup list of the
// output pane, the restore page, and the backup and optimizer pages running their jobs over
// scratch keys. Windows is never restarted: the restart goes through a replaced call.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/startup_check.h"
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

using panes::CRegbkpOutput;
using test::PumpUntil;

void Settle() { PumpUntil([] { return false; }, 150); }

// Every message window shown while it lives is answered with OK; their texts are kept.
struct Messages {
    std::vector<std::wstring> texts;
    std::set<HWND> answered;
    test::ModalWatcher watcher{[this](HWND dlg) {
        if (answered.insert(dlg).second) {
            texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        }
        return false;
    }};
    bool Has(const std::wstring& part) const {
        for (const std::wstring& t : texts)
            if (t.find(part) != std::wstring::npos) return true;
        return false;
    }
};

// The restart as the tests see it: counted, and answered as the test says.
int g_restarts = 0;
BOOL g_restartAnswer = TRUE;
BOOL WINAPI FakeExitWindows(UINT, DWORD) {
    ++g_restarts;
    if (!g_restartAnswer) ::SetLastError(ERROR_ACCESS_DENIED);
    return g_restartAnswer;
}

LONG WINAPI SaveKeyRefusingUser(HKEY key, LPCWSTR file, const LPSECURITY_ATTRIBUTES sa) {
    if (std::wstring(file).find(L"S-1-5-21-test") != std::wstring::npos) return ERROR_ACCESS_DENIED;
    return ::RegSaveKeyW(key, file, sa);
}
BOOL WINAPI MoveRefused(LPCWSTR, LPCWSTR, DWORD) {
    ::SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}

class MaintenancePagesTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        g_restarts = 0;
        g_restartAnswer = TRUE;
        maintenance::SystemApi api;
        api.ExitWindowsEx = &FakeExitWindows;
        restart_ = std::make_unique<maintenance::ScopedSystemApi>(api);
        Open();
        frame->Right().endProgram = [this] { ++endings; };
        // The hives of the jobs: scratch keys in place of the machine's roots.
        ASSERT_TRUE(test::CreateKey(roots.Handle(), L"users\\S-1-5-21-test"));
        ASSERT_TRUE(test::SetText(roots.Handle(), L"users\\S-1-5-21-test\\Software", L"v", L"one"));
        ASSERT_TRUE(test::CreateKey(roots.Handle(), L"machine\\SOFTWARE"));
        ASSERT_TRUE(test::CreateKey(roots.Handle(), L"current\\Target"));
        ASSERT_EQ(::RegOpenKeyExW(roots.Handle(), L"users", 0, KEY_ALL_ACCESS, &users_), ERROR_SUCCESS);
        ASSERT_EQ(::RegOpenKeyExW(roots.Handle(), L"machine", 0, KEY_ALL_ACCESS, &machine_), ERROR_SUCCESS);
        ASSERT_EQ(::RegOpenKeyExW(roots.Handle(), L"current", 0, KEY_ALL_ACCESS, &current_), ERROR_SUCCESS);
        sources.users = users_;
        sources.machine = machine_;
        sources.currentUser = current_;
    }
    void TearDown() override {
        for (auto kind : {maintenance::PendingKind::Optimizer, maintenance::PendingKind::Restore}) {
            maintenance::ClearPendingMarks(doc->Profile(), kind);
            maintenance::ForgetPendingJob(doc->Profile(), kind);
            maintenance::ClearFolder(maintenance::StagingFolder(kind));
        }
        Close();
        for (HKEY k : {users_, machine_, current_})
            if (k) ::RegCloseKey(k);
        restart_.reset();
    }

    CRegbkpOutput& Backups() { return frame->Output().Backups(); }
    int RowCount() { return fw::ListView(Backups().List()).Count(); }
    std::vector<journal::CLogBackup>& Records() { return doc->Journal().Lists().backups; }
    std::wstring DataFolder() { return maintenance::DataFolderOf(doc->JournalFile()); }
    template <typename Page>
    Page* PageAs() { return dynamic_cast<Page*>(frame->Right().Page()); }
    void Press(HWND page, int id) { fw::Button(::GetDlgItem(page, id)).Click(); }
    bool Marked(const wchar_t* name) {
        DWORD value = 0;
        return test::ReadDword(HKEY_CURRENT_USER, profile.Subkey() + L"\\settings", name, value) && value == 1;
    }

    // A record for a file of `bytes` bytes in the data folder (none: a file that is not there).
    std::wstring AddRecord(const std::wstring& name, int bytes) {
        const std::wstring file = DataFolder() + L"\\" + name;
        if (bytes >= 0) {
            EXPECT_TRUE(test::WriteTextFile(file, std::string(static_cast<size_t>(bytes), 'x')));
        }
        document::AddBackupRecord(file, *doc);
        return file;
    }
    // A backup file of one hive file "hkcu.Target" whose header claims `claimed` bytes.
    std::wstring WriteBackup(const std::wstring& name, uint32_t claimed, const std::string& data) {
        const std::wstring file = DataFolder() + L"\\" + name;
        EXPECT_TRUE(test::WriteTextFile(file, codec::BackupHeaderBytes({{L"hkcu.Target", claimed}}) + data));
        return file;
    }

    test::ScratchKey roots{L"MaintenanceRoots"};
    maintenance::HiveSources sources;
    int endings = 0;

private:
    HKEY users_ = nullptr, machine_ = nullptr, current_ = nullptr;
    std::unique_ptr<maintenance::ScopedSystemApi> restart_;
};

TEST_F(MaintenancePagesTest, ListShowsRecordsFollowsHintsAndOpensTheRestorePage) {
    AddRecord(L"20260101101010100", 2048);
    AddRecord(L"20260101101010200", -1);  // deleted outside the program
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Backups().CellText(0, CRegbkpOutput::kColumnSize), L"2.00 KB");
    EXPECT_EQ(Backups().CellText(1, CRegbkpOutput::kColumnSize), L"");
    EXPECT_EQ(Backups().CellText(0, CRegbkpOutput::kColumnUser), doc->UserName());
    EXPECT_EQ(Backups().CellText(0, CRegbkpOutput::kColumnDescription), std::wstring(document::kBackupDescription));
    EXPECT_EQ(test::ListText(Backups().List(), 0, CRegbkpOutput::kColumnIcon), L"");
    EXPECT_FALSE(test::ListText(Backups().List(), 0, CRegbkpOutput::kColumnTime).empty());

    // Hint 48: the new record's row is added and is the only one selected.
    fw::ListView list(Backups().List());
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    AddRecord(L"20260101101010300", 10);
    doc->UpdateAllViews(nullptr, document::kHintBackupMade);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(list.SelectedItems(), std::vector<int>{2});

    // Taken off the list only: the records stay, and hint 49 brings every row back.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ::SendMessageW(Backups().Hwnd(), WM_COMMAND, ID_JOURNAL_UNDO_SELECTED, 0);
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
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    EXPECT_EQ(RowCount(), 3);
}

TEST_F(MaintenancePagesTest, DeleteRemovesFilesAndRecordsButKeepsWhatCannotBeDeleted) {
    const std::wstring first = AddRecord(L"20260101101010100", 100);
    const std::wstring locked = AddRecord(L"20260101101010200", 100);
    const std::wstring last = AddRecord(L"20260101101010300", 100);
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    fw::ListView list(Backups().List());
    for (int row = 0; row < 3; ++row) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    fw::File hold(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold);
    Messages messages;
    ::SendMessageW(Backups().Hwnd(), WM_COMMAND, ID_JOURNAL_FORGET_SELECTED, 0);
    ASSERT_TRUE(PumpUntil([&] { return !messages.texts.empty(); }, 10000));
    EXPECT_TRUE(messages.Has(locked));
    EXPECT_FALSE(test::FileExists(first));
    EXPECT_FALSE(test::FileExists(last));
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].backupFile, locked);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Backups().Rows(), std::vector<size_t>{0});
}

TEST_F(MaintenancePagesTest, RestorePageDeleteTakesFileAndRecordAndRefillsTheList) {
    const std::wstring file = AddRecord(L"20260101101010100", 10);
    doc->UpdateAllViews(nullptr, document::kHintBackupRemoved);
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    Press(page->Hwnd(), IDC_RESTORE_DELETE);
    Settle();
    EXPECT_FALSE(test::FileExists(file));
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(PageAs<panes::CRestoreView>(), nullptr);
}

TEST_F(MaintenancePagesTest, DamagedBackupIsReportedAndChangesNothing) {
    const std::wstring file = WriteBackup(L"20260101101010100", 100, "only");
    document::AddBackupRecord(file, *doc);
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    page->sources = sources;
    Messages messages;
    EXPECT_FALSE(page->Restore());
    Settle();
    EXPECT_TRUE(messages.Has(file));
    EXPECT_TRUE(test::FileExists(file));
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_FALSE(Marked(L"Restore"));
    maintenance::PendingJob job;
    EXPECT_FALSE(maintenance::LoadPendingJob(doc->Profile(), maintenance::PendingKind::Restore, job));
    EXPECT_EQ(g_restarts, 0);
}

TEST_F(MaintenancePagesTest, RestoreKeepsTheBackupUntilTheSummarySeesASwap) {
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    page->sources = sources;
    {
        Messages messages;
        EXPECT_TRUE(page->Restore());
    }
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(endings, 1);
    // Nothing of the backup is gone before the restart; the job names it for the summary.
    EXPECT_TRUE(test::FileExists(file));
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_TRUE(Marked(L"Restore"));
    maintenance::PendingJob job;
    ASSERT_TRUE(maintenance::LoadPendingJob(doc->Profile(), maintenance::PendingKind::Restore, job));
    EXPECT_EQ(job.backupFile, file);
    ASSERT_EQ(job.hives.size(), 1u);

    // The next start: no hive was swapped here, so the summary says so and the backup stays.
    document::CTarvexDoc next(fw::Profile(profile.Subkey()), folder.Path());
    next.Create();
    std::wstring results;
    bool swapped = true;
    EXPECT_TRUE(app::RunStartupCheck(next, [&](dialogs::CSummaryDlg& summary) {
        ASSERT_TRUE(summary.CreateModeless(nullptr));
        results = summary.Results();
        swapped = summary.Outcome().AnySwapped();
        summary.End(IDOK);
    }));
    EXPECT_FALSE(swapped);
    EXPECT_NE(results.find(L"hkcu.Target"), std::wstring::npos) << test::Utf8(results);
    EXPECT_NE(results.find(L"NOT replaced"), std::wstring::npos) << test::Utf8(results);
    EXPECT_FALSE(Marked(L"Restore"));
    const auto& records = next.Journal().Lists().backups;
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(records[0].backupFile, file);
    EXPECT_TRUE(test::FileExists(file));
    // A new record is there only for a backup file in place.
    for (const journal::CLogBackup& record : records) EXPECT_TRUE(test::FileExists(record.backupFile));
}

TEST_F(MaintenancePagesTest, RefusedRestartIsReportedAndTheMarksStay) {
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    auto* page = PageAs<panes::CRestoreView>();
    ASSERT_NE(page, nullptr);
    page->sources = sources;
    g_restartAnswer = FALSE;
    Messages messages;
    EXPECT_FALSE(page->Restore());
    Settle();
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_ACCESS_DENIED)));
    EXPECT_TRUE(Marked(L"Restore"));
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(MaintenancePagesTest, AWaitingRestoreKeepsItsMarksAndItsJobThroughTheOtherPages) {
    // A restore handed over, waiting for the restart.
    const std::wstring file = WriteBackup(L"20260101101010100", 4, "hive");
    document::AddBackupRecord(file, *doc);
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rest:0"));
    PageAs<panes::CRestoreView>()->sources = sources;
    {
        Messages messages;
        ASSERT_TRUE(PageAs<panes::CRestoreView>()->Restore());
    }
    const std::wstring staged = maintenance::StagingFolder(maintenance::PendingKind::Restore) + L"hkcu.Target";
    ASSERT_TRUE(test::FileExists(staged));

    // A backup runs and ends: the restore's marks stay.
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
    PageAs<panes::CBackupView>()->Panel().sources = sources;
    {
        Messages messages;
        PageAs<panes::CBackupView>()->Start();
        Settle();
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
    EXPECT_TRUE(messages.Has(fw::LoadText(IDS_JOB_WAITING)));
    EXPECT_EQ(g_restarts, 1);
    EXPECT_TRUE(Marked(L"Restore"));
    maintenance::PendingJob job;
    ASSERT_TRUE(maintenance::LoadPendingJob(doc->Profile(), maintenance::PendingKind::Restore, job));
    EXPECT_EQ(job.backupFile, file);
    EXPECT_EQ(test::ReadTextFile(staged), "hive");
}

TEST_F(MaintenancePagesTest, BackupPageRecordsTheFileTheJobPutInPlace) {
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
    auto* page = PageAs<panes::CBackupView>();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(::GetDlgItem(page->Hwnd(), IDC_JOB_PANEL), nullptr);
    page->Panel().sources = sources;
    Messages messages;
    page->Start();
    // Every hive and two more steps were painted. The page closes once its message is handled.
    EXPECT_EQ(page->Panel().Steps(), maintenance::CountHiveSteps(sources));
    const std::wstring result = page->Panel().ResultPath();
    Settle();
    EXPECT_TRUE(messages.texts.empty()) << test::Utf8(messages.texts.empty() ? L"" : messages.texts[0]);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_TRUE(test::FileExists(Records()[0].backupFile));
    EXPECT_EQ(Records()[0].backupFile, result);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(fw::ListView(Backups().List()).SelectedItems(), std::vector<int>{0});
    EXPECT_FALSE(Marked(L"Restore"));
    EXPECT_EQ(PageAs<panes::CBackupView>(), nullptr);
}

TEST_F(MaintenancePagesTest, BackupPageNamesWhatABackupLacksAndRecordsNoFileThatIsNotThere) {
    // A hive that cannot be saved: the backup is recorded, and the hive is named.
    reg::Api api = reg::Calls();
    api.SaveKey = SaveKeyRefusingUser;
    {
        reg::ScopedApi refusing(api);
        ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rbkp:"));
        auto* page = PageAs<panes::CBackupView>();
        ASSERT_NE(page, nullptr);
        page->Panel().sources = sources;
        Messages messages;
        page->Start();
        Settle();
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.Has(L"hku.S-1-5-21-test"));
        EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_ACCESS_DENIED)));
    }
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_TRUE(test::FileExists(Records()[0].backupFile));

    // The backup file could not be put in place: an error, and no record.
    maintenance::SystemApi calls = maintenance::SystemCalls();
    calls.MoveFileEx = &MoveRefused;
    maintenance::ScopedSystemApi moveFails(calls);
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
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_FALSE(Marked(L"Restore"));
}

TEST_F(MaintenancePagesTest, OptimizerHandsOverTheCopiesAndTheSummarySaysTheyWereNotSwapped) {
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rdef:"));
    auto* page = PageAs<panes::CDefragView>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Panel().BackupMode());
    page->Panel().sources = sources;
    {
        Messages messages;
        page->Start();
    }
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(Marked(L"Optimizer"));
    maintenance::PendingJob job;
    ASSERT_TRUE(maintenance::LoadPendingJob(doc->Profile(), maintenance::PendingKind::Optimizer, job));
    EXPECT_EQ(job.hives.size(), 2u);

    document::CTarvexDoc next(fw::Profile(profile.Subkey()), folder.Path());
    next.Create();
    std::wstring results;
    EXPECT_TRUE(app::RunStartupCheck(next, [&](dialogs::CSummaryDlg& summary) {
        ASSERT_TRUE(summary.CreateModeless(nullptr));
        results = summary.Results();
        summary.End(IDOK);
    }));
    EXPECT_NE(results.find(L"NOT replaced"), std::wstring::npos) << test::Utf8(results);
    EXPECT_EQ(results.find(L": replaced"), std::wstring::npos) << test::Utf8(results);
    EXPECT_FALSE(Marked(L"Optimizer"));
}

}  // namespace
