// tarvex.exe ended by TerminateProcess in the middle of its jobs (an import of a large .reg
// file, with its snapshots and journal saves; an export of a registry script; a backup): at
// places the program names (TARVEX_KILL_POINT, see framework/kill_point.h) and after delays
// spread over the job, counted from the job's beginning. After every kill each file the program keeps is whole, the journal loads with the
// program's own reader, and undoing all it holds brings the scratch keys back to what they
// were before the job.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "codec/backup_format.h"
#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "journal/journal.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

// Every key and value below a key, in a fixed order: the registry's state as one text.
std::wstring Dump(HKEY root, const std::wstring& subkey) {
    std::map<std::wstring, std::wstring> lines;
    std::vector<std::wstring> pending{L""};
    while (!pending.empty()) {
        const std::wstring rel = pending.back();
        pending.pop_back();
        HKEY key = nullptr;
        const std::wstring path = rel.empty() ? subkey : subkey.empty() ? rel : subkey + L"\\" + rel;
        if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            ADD_FAILURE() << "a key that cannot be read: " << test::Utf8(path);
            continue;
        }
        lines[L"[" + rel + L"]"] = L"";
        std::vector<wchar_t> name(16384);
        std::vector<BYTE> data(1 << 16);
        for (DWORD i = 0;; ++i) {
            DWORD n = 16384, size = static_cast<DWORD>(data.size()), type = 0;
            if (::RegEnumValueW(key, i, name.data(), &n, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
            std::wstring hex;
            for (DWORD b = 0; b < size; ++b) hex += L"0123456789abcdef"[data[b] >> 4], hex += L"0123456789abcdef"[data[b] & 15];
            lines[L"[" + rel + L"] " + std::wstring(name.data(), n)] = std::to_wstring(type) + L":" + hex;
        }
        for (DWORD i = 0;; ++i) {
            DWORD n = 16384;
            if (::RegEnumKeyExW(key, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            pending.push_back(rel.empty() ? std::wstring(name.data(), n) : rel + L"\\" + std::wstring(name.data(), n));
        }
        ::RegCloseKey(key);
    }
    std::wstring all;
    for (const auto& [k, v] : lines) all += k + L"=" + v + L"\n";
    return all;
}

// Whether the bytes are a whole snapshot or script: UTF-16 lines, each a key or value line.
::testing::AssertionResult WholeSnapshot(const std::string& bytes) {
    if (bytes.size() % 2) return ::testing::AssertionFailure() << "odd length " << bytes.size();
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = codec::Utf16Unit(bytes.data() + 2 * i);
    if (!text.empty() && text.back() != L'\n') return ::testing::AssertionFailure() << "no end of line at the end";
    for (const std::wstring& line : codec::SplitLines(text))
        if (codec::ParseSnapshotLine(line).kind == codec::SnapshotLine::Kind::Bad)
            return ::testing::AssertionFailure() << "bad line: " << test::Utf8(line);
    return ::testing::AssertionSuccess();
}

bool AllDigits(const std::wstring& name, size_t length) {
    return name.size() == length && name.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// One run of tarvex.exe, its output going nowhere (only the files count here). With a plan
// ("ACTION NAME COUNT {event}": "stop" or "mark", a place and a count; {event} stands for this
// run's event, made in the family `family`) the program sets the event at that pass of the
// place; "stop" then waits there. A run still going at the end is ended.
class ProgramRun {
public:
    ProgramRun(const std::wstring& program, const std::wstring& arguments, const std::string& plan,
               const std::wstring& family = L"TarvexKillPoint.") {
        static int runs = 0;
        const std::wstring eventName =
            family + L"test." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++runs);
        event_ = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        EXPECT_NE(event_, nullptr);
        if (!plan.empty()) {
            std::wstring text(plan.begin(), plan.end());
            const size_t at = text.find(L"{event}");
            if (at != std::wstring::npos) text.replace(at, 7, eventName);
            ::SetEnvironmentVariableW(L"TARVEX_KILL_POINT", text.c_str());
        }
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul;
        started_ = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                    nullptr, nullptr, &si, &pi_) != 0;
        if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
        ::SetEnvironmentVariableW(L"TARVEX_KILL_POINT", nullptr);
        EXPECT_TRUE(started_);
    }
    ~ProgramRun() {
        if (started_) {
            Kill();
            ::CloseHandle(pi_.hThread);
            ::CloseHandle(pi_.hProcess);
        }
        if (event_) ::CloseHandle(event_);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // True when the planned pass came; false when the process ended (or a minute went) first.
    bool ReachesPoint() {
        if (!started_) return false;
        HANDLE both[2] = {event_, pi_.hProcess};
        return ::WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0;
    }
    // Ends the process after `ms` unless it ended by itself: true when it had to be ended.
    bool KillAfter(DWORD ms) {
        if (!started_ || ::WaitForSingleObject(pi_.hProcess, ms) != WAIT_TIMEOUT) return false;
        Kill();
        return true;
    }
    void Kill() {
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(pi_.hProcess, 99);
        ::WaitForSingleObject(pi_.hProcess, 60000);
    }
    // The exit code once it ended by itself, within two minutes; STILL_ACTIVE otherwise.
    DWORD ExitCode() {
        DWORD code = STILL_ACTIVE;
        if (started_ && ::WaitForSingleObject(pi_.hProcess, 120000) == WAIT_OBJECT_0) ::GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    HANDLE event_ = nullptr;
    PROCESS_INFORMATION pi_{};
};

class KillTest : public test::ProgramFixture {
protected:
    void SetUp() override {
        test::ExpectResourceLock("program_keys");
        Install();
        data = folder / L"backups";
    }

    // Ended at the `count`-th pass of `point`, which must come. True when it came.
    bool KillAt(const std::wstring& arguments, const char* point, int count) {
        ProgramRun run(Program(), arguments, std::string("stop ") + point + " " + std::to_string(count) + " {event}");
        const bool reached = run.ReachesPoint();
        EXPECT_TRUE(reached) << point << " " << count << " was not reached";
        return reached;
    }

    // Ended `delayMs` after its job began (the pass of `begin`): true when it was still going.
    bool KillAfter(const std::wstring& arguments, const char* begin, DWORD delayMs) {
        ProgramRun run(Program(), arguments, std::string("mark ") + begin + " 1 {event}");
        EXPECT_TRUE(run.ReachesPoint()) << "the job never began";
        return run.KillAfter(delayMs);
    }

    // A run to its end: its exit code; `jobMs` gets the time from its job's beginning (the pass
    // of `begin`) to its end.
    DWORD RunWhole(const std::wstring& arguments, const char* begin, DWORD* jobMs = nullptr) {
        ProgramRun run(Program(), arguments, std::string("mark ") + begin + " 1 {event}");
        EXPECT_TRUE(run.ReachesPoint()) << "the job never began";
        const auto start = std::chrono::steady_clock::now();
        const DWORD code = run.ExitCode();
        if (jobMs)
            *jobMs = static_cast<DWORD>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        return code;
    }

    // The data folder as a run left it: the journal loads whole and holds what it held before
    // the run; every file a record names is there; every snapshot, group and backup file is
    // whole. Temporaries (".new", the work folders and their locks) are never read by the
    // program and are left out here; the next whole run removes them. The journal read is
    // returned.
    journal::JournalLists CheckFiles() {
        journal::JournalLists lists;
        std::wstring damaged;
        EXPECT_EQ(journal::LoadJournal(data + L"\\uv_index", lists, &damaged), 0u);
        EXPECT_EQ(damaged, L"") << "the journal was not whole";
        EXPECT_EQ(lists.bookmarks, seeded.bookmarks) << "the journal lost what it held";
        std::vector<std::wstring> groups;
        for (const journal::CLogAction& a : lists.actions) {
            if (a.kind == journal::kKindGroup) groups.push_back(a.snapshotFile);
            EXPECT_TRUE(a.snapshotFile.empty() || test::FileExists(a.snapshotFile))
                << "a record names a missing file: " << test::Utf8(a.snapshotFile);
        }
        for (const journal::CLogBackup& b : lists.backups)
            EXPECT_TRUE(test::FileExists(b.backupFile)) << "a record names a missing file: " << test::Utf8(b.backupFile);
        for (const std::wstring& name : test::FilesIn(data)) {
            SCOPED_TRACE(test::Utf8(name));
            if (name == L"uv_index" || name.find(L".new") != std::wstring::npos || name.rfind(L"tmp.", 0) == 0) continue;
            const std::wstring path = data + L"\\" + name;
            const std::string bytes = test::ReadTextFile(path);
            if (AllDigits(name, 17)) {
                codec::BackupHeader header;
                EXPECT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None);
                EXPECT_FALSE(header.entries.empty());
            } else if (std::any_of(groups.begin(), groups.end(),
                                   [&](const std::wstring& g) { return _wcsicmp(g.c_str(), path.c_str()) == 0; })) {
                std::vector<journal::CLogAction> members;
                EXPECT_TRUE(journal::DecodeActions(bytes, members));
                for (const journal::CLogAction& m : members) {
                    if (m.snapshotFile.empty()) continue;
                    EXPECT_TRUE(test::FileExists(m.snapshotFile)) << "a member names a missing file";
                    EXPECT_TRUE(WholeSnapshot(test::ReadTextFile(m.snapshotFile)));
                }
            } else if (AllDigits(name, 20)) {
                // A snapshot, the empty file that holds its name, or a group file whose record
                // the journal did not take yet.
                std::vector<journal::CLogAction> members;
                if (!journal::DecodeActions(bytes, members)) {
                    EXPECT_TRUE(WholeSnapshot(bytes));
                }
            } else {
                ADD_FAILURE() << "a file the program does not keep";
            }
        }
        return lists;
    }

    // The temporaries the data folder holds: what writers ended half-way left.
    std::vector<std::wstring> Temporaries() const {
        std::vector<std::wstring> left;
        for (const std::wstring& name : test::FilesIn(data))
            if (name.find(L".new") != std::wstring::npos || name.rfind(L"tmp.", 0) == 0) left.push_back(name);
        return left;
    }

    // Undoes every action the journal holds, newest first, with the program's own journal, and
    // saves it as the program would.
    void UndoAll(journal::JournalLists lists) {
        journal::Journal j;
        j.SetFolder(data);
        j.Lists() = std::move(lists);
        while (!j.Actions().empty()) {
            const journal::UndoResult undone = j.UndoAction(j.Actions().size() - 1);
            ASSERT_EQ(undone.error, 0u) << "record " << j.Actions().size() - 1 << " could not be undone";
        }
        EXPECT_EQ(journal::SaveJournal(data + L"\\uv_index", j.Lists()), 0u);
    }

    // Before a run: a data folder with a journal that holds a bookmark, nothing else.
    void FreshDataFolder() {
        test::DeleteTree(data);
        ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
        seeded = {};
        seeded.bookmarks.push_back({L"kept", L"HKEY_CURRENT_USER\\Software", L"what the journal held"});
        ASSERT_EQ(journal::SaveJournal(data + L"\\uv_index", seeded), 0u);
    }

    std::wstring data;
    journal::JournalLists seeded;
};

// ---- An import of a large .reg file ---------------------------------------------------------

class KillImportTest : public KillTest {
protected:
    void SetUp() override {
        KillTest::SetUp();
        // Before the import: values it overwrites and one it deletes, and a subtree it deletes
        // (each a snapshot first).
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(test::SetText(scratch.Handle(), L"old", L"v" + std::to_wstring(i), L"before " + std::to_wstring(i)));
        ASSERT_TRUE(test::SetDword(scratch.Handle(), L"old", L"drop", 7));
        for (int k = 0; k < 12; ++k)
            for (int v = 0; v < 6; ++v)
                ASSERT_TRUE(test::SetText(scratch.Handle(), L"gone\\a" + std::to_wstring(k % 3) + L"\\k" + std::to_wstring(k),
                                          L"x" + std::to_wstring(v), std::wstring(200, L'g')));
        before = Dump(scratch.Handle(), L"");

        std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n";
        const std::wstring base = scratch.Path();
        text += L"[" + base + L"\\old]\r\n\"drop\"=-\r\n";
        for (int i = 0; i < 40; ++i) text += L"\"v" + std::to_wstring(i) + L"\"=\"after\"\r\n";
        for (int i = 0; i < 40; ++i) text += L"\"n" + std::to_wstring(i) + L"\"=dword:0000002a\r\n";
        text += L"\r\n[-" + base + L"\\gone]\r\n\r\n";
        // Thousands of values in keys the import makes.
        for (int k = 0; k < 30; ++k) {
            text += L"[" + base + L"\\new\\k" + std::to_wstring(k) + L"]\r\n";
            for (int v = 0; v < 100; ++v)
                text += L"\"value " + std::to_wstring(v) + L"\"=\"data of value " + std::to_wstring(v) + L" in key " +
                        std::to_wstring(k) + L"\"\r\n";
            text += L"\r\n";
        }
        arguments = WriteReg(L"big.reg", text);
    }

    // A .reg file (UTF-16) of `text` in the test's folder: the import command's arguments.
    std::wstring WriteReg(const std::wstring& name, const std::wstring& text) {
        EXPECT_TRUE(test::WriteTextFile(folder / name, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)));
        return L"/s \"" + folder / name + L"\"";
    }

    // After a run, ended or not: the files are whole, and undoing the journal puts the keys
    // back as they were.
    void CheckAndUndo(const std::string& what) {
        SCOPED_TRACE(what);
        journal::JournalLists lists = CheckFiles();
        UndoAll(std::move(lists));
        const std::wstring after = Dump(scratch.Handle(), L"");
        if (after != before) {
            size_t at = 0;
            while (at < after.size() && at < before.size() && after[at] == before[at]) ++at;
            const size_t line = before.rfind(L'\n', at) == std::wstring::npos ? 0 : before.rfind(L'\n', at) + 1;
            ADD_FAILURE() << "the keys differ from before the import, from: " << test::Utf8(before.substr(line, 120))
                          << " | now: " << test::Utf8(after.substr(line, 120));
        }
    }

    test::ScratchKey scratch{L"kill import"};
    std::wstring before, arguments;
};

TEST_F(KillImportTest, EndedAtAnyPointTheJournalUndoesTheImport) {
    // Run whole: the import does what it should, and its time (the shorter of two runs, the
    // first being slowed by what the system reads once) spreads the timed kills.
    DWORD job = 0;
    for (int round = 0; round < 2; ++round) {
        FreshDataFolder();
        DWORD took = 0;
        EXPECT_EQ(RunWhole(arguments, "import-begin", &took), 0u);
        job = round == 0 ? took : std::min(job, took);
        DWORD value = 0;
        ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\old", L"n3", value));
        ASSERT_TRUE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\new\\k29"));
        ASSERT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\gone"));
        CheckAndUndo("whole run");
        if (HasFailure()) return;
    }

    struct Point {
        const char* name;
        int count;
    };
    // Saves of the journal: the first as the import's group begins, the second at its end.
    // Snapshots: the deleted subtree is written key by key; each overwritten value has one.
    // Group members go to their file before each change; then keys and values are written.
    const Point points[] = {
        {"journal-save-created", 1}, {"journal-save-written", 1}, {"journal-save-unhidden", 1},
        {"journal-save-created", 2}, {"journal-save-written", 2}, {"journal-save-unhidden", 2},
        {"snapshot-key", 1},         {"snapshot-key", 9},         {"snapshot-written", 1},
        {"snapshot-written", 20},    {"snapshot-written", 41},    {"group-member", 1},
        {"group-member", 40},        {"group-member", 83},        {"import-value", 1},
        {"import-value", 60},        {"import-key", 10},          {"import-value", 1500},
        {"import-value", 3080},      {"group-ended", 1},
    };
    for (const Point& p : points) {
        FreshDataFolder();
        EXPECT_TRUE(KillAt(arguments, p.name, p.count));
        CheckAndUndo(std::string(p.name) + " " + std::to_string(p.count));
        // Keys not put back would fail every point after this one as well.
        if (HasFailure()) return;
    }
    // Spread over the job; most of them find it under way, with the keys changed.
    const int timed = 6;
    int changed = 0;
    for (int i = 0; i < timed; ++i) {
        // Over the first two thirds of the job. A run faster than the measured one (the
        // machine's load varies) may be over before its delay: it is checked like any run and
        // taken again, sooner.
        bool killed = false;
        for (DWORD delay = job * (i + 1) / (timed + 3), attempt = 0; attempt < 3 && !killed; ++attempt, delay /= 2) {
            SCOPED_TRACE("after " + std::to_string(delay) + " of " + std::to_string(job) + " ms");
            FreshDataFolder();
            killed = KillAfter(arguments, "import-begin", delay);
            changed += killed && Dump(scratch.Handle(), L"") != before;
            CheckAndUndo("timed");
            if (HasFailure()) return;
        }
        EXPECT_TRUE(killed) << "every run was over before its delay";
    }
    EXPECT_GE(changed, timed - 2);

    // What an ended run left half-written goes with the next run that reads the journal.
    FreshDataFolder();
    EXPECT_TRUE(KillAt(arguments, "snapshot-written", 1));
    EXPECT_FALSE(Temporaries().empty());
    CheckAndUndo("ended with a snapshot half-written");
    EXPECT_EQ(RunWhole(arguments, "import-begin"), 0u);
    EXPECT_EQ(Temporaries(), std::vector<std::wstring>{});
    CheckAndUndo("the next whole run");
}

TEST_F(KillImportTest, AnImportThatChangedNothingLeavesNoRecordOfAMissingFile) {
    // Every line fails (key names longer than the registry takes): the group ends with no
    // member, and the process is ended before it saves the journal again.
    const std::wstring base = scratch.Path();
    std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n";
    for (wchar_t c : {L'a', L'b'}) text += L"[" + base + L"\\" + std::wstring(300, c) + L"]\r\n\"v\"=dword:00000001\r\n\r\n";
    const std::wstring failing = WriteReg(L"failing.reg", text);
    FreshDataFolder();
    EXPECT_TRUE(KillAt(failing, "group-ended", 1));
    CheckAndUndo("ended after an empty group");
}

TEST_F(KillImportTest, AnImportWhoseRecordCannotBeSavedChangesNothing) {
    FreshDataFolder();
    // The journal's new file cannot be made: a folder has its name.
    const std::wstring blocker = data + L"\\uv_index.new";
    ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
    EXPECT_NE(RunWhole(arguments, "import-begin"), 0u);
    EXPECT_TRUE(Dump(scratch.Handle(), L"") == before) << "the import changed the keys";
    ::RemoveDirectoryW(blocker.c_str());
    journal::JournalLists lists = CheckFiles();
    EXPECT_TRUE(lists.actions.empty());
}

// ---- An export of a registry script (the snapshot writer) -----------------------------------

TEST_F(KillTest, AnEndedScriptExportLeavesTheEarlierFileWhole) {
    test::ScratchKey scratch(L"kill export");
    for (int k = 0; k < 40; ++k)
        for (int v = 0; v < 20; ++v)
            ASSERT_TRUE(test::SetText(scratch.Handle(), L"k" + std::to_wstring(k), L"v" + std::to_wstring(v), std::wstring(300, L'e')));
    const std::wstring script = folder / L"out.rxp";
    const std::string earlier = codec::Utf16Bytes(codec::KeyLine(L"HKEY_CURRENT_USER\\earlier"));
    ASSERT_TRUE(test::WriteTextFile(script, earlier));
    const std::wstring arguments = L"/e \"" + script + L"\" \"" + scratch.Path() + L"\"";
    FreshDataFolder();

    const char* const points[] = {"snapshot-key", "snapshot-key", "snapshot-written"};
    const int counts[] = {1, 25, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::string(points[i]) + " " + std::to_string(counts[i]));
        EXPECT_TRUE(KillAt(arguments, points[i], counts[i]));
        const std::string left = test::ReadTextFile(script);
        EXPECT_TRUE(left == earlier) << "the file holds " << left.size() << " bytes, not the earlier file";
    }
    // Whole, it takes the earlier file's place; a file that was not there before is never
    // there half-written either.
    EXPECT_EQ(RunWhole(arguments, "snapshot-key"), 0u);
    const std::string whole = test::ReadTextFile(script);
    EXPECT_TRUE(WholeSnapshot(whole));
    EXPECT_GT(whole.size(), 40u * 20u * 600u);
    const std::wstring fresh = folder / L"fresh.rxp";
    EXPECT_TRUE(KillAt(L"/e \"" + fresh + L"\" \"" + scratch.Path() + L"\"", "snapshot-key", 10));
    EXPECT_FALSE(test::FileExists(fresh));
    CheckFiles();
}

TEST_F(KillTest, APlanThatDoesNotReadWhollyStopsNothing) {
    test::ScratchKey scratch(L"kill plan");
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"k", L"v", L"x"));
    const std::wstring arguments = L"/e \"" + folder / L"plan.rxp" + L"\" \"" + scratch.Path() + L"\"";
    struct Case {
        const char* plan;
        const wchar_t* family;
    };
    const Case cases[] = {
        {"stop snapshot-key 1x {event}", L"TarvexKillPoint."},      // not a whole count
        {"stop snapshot-key 1 {event}", L"OtherProgram."},           // an event of another family
        {"stop snapshot-key 1 {event} more", L"TarvexKillPoint."},  // a fifth word
        {"halt snapshot-key 1 {event}", L"TarvexKillPoint."},       // no such action
        {"stop snapshot-key 0 {event}", L"TarvexKillPoint."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        ProgramRun run(Program(), arguments, c.plan, c.family);
        EXPECT_FALSE(run.ReachesPoint());
        EXPECT_EQ(run.ExitCode(), 0u);
    }
    ProgramRun planned(Program(), arguments, "stop snapshot-key 1 {event}");
    EXPECT_TRUE(planned.ReachesPoint());
}

// ---- A backup ------------------------------------------------------------------------------

TEST_F(KillTest, AnEndedBackupLeavesOnlyWholeFilesAndTheJournal) {
    FreshDataFolder();
    DWORD job = 0;
    EXPECT_EQ(RunWhole(L"/backup", "backup-begin", &job), 0u);
    EXPECT_EQ(CheckFiles().backups.size(), 1u);
    struct Point {
        const char* name;
        int count;
    };
    const Point points[] = {{"backup-begin", 1},  {"backup-hive", 1},   {"backup-hive", 3},
                            {"pack-entry", 2},    {"backup-placed", 1}, {"journal-save-created", 1},
                            {"journal-save-written", 1}};
    for (const Point& p : points) {
        SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.count));
        EXPECT_TRUE(KillAt(L"/backup", p.name, p.count));
        CheckFiles();
    }
    const int timed = 4;
    for (int i = 0; i < timed; ++i) {
        bool killed = false;
        for (DWORD delay = job * (i + 1) / (timed + 3), attempt = 0; attempt < 3 && !killed; ++attempt, delay /= 2) {
            SCOPED_TRACE("after " + std::to_string(delay) + " of " + std::to_string(job) + " ms");
            killed = KillAfter(L"/backup", "backup-begin", delay);
            CheckFiles();
        }
        EXPECT_TRUE(killed) << "every run was over before its delay";
    }
    // The next whole run clears what the ended ones left and takes in the backups they placed
    // without recording them: every backup file has its record. One that does not read as a
    // backup can never be restored: it goes.
    const std::wstring damaged = data + L"\\20200101000000000";
    ASSERT_TRUE(test::WriteTextFile(damaged, "not a backup"));
    EXPECT_EQ(RunWhole(L"/backup", "backup-begin"), 0u);
    EXPECT_FALSE(test::FileExists(damaged));
    journal::JournalLists lists = CheckFiles();
    EXPECT_EQ(Temporaries(), std::vector<std::wstring>{});
    size_t files = 0;
    for (const std::wstring& name : test::FilesIn(data)) {
        if (!AllDigits(name, 17)) continue;
        ++files;
        EXPECT_TRUE(std::any_of(lists.backups.begin(), lists.backups.end(),
                                [&](const journal::CLogBackup& b) { return b.backupFile == data + L"\\" + name; }))
            << "no record names " << test::Utf8(name);
    }
    EXPECT_EQ(lists.backups.size(), files);
    EXPECT_GE(files, 3u);  // the first whole run's, the one ended once it was placed, the last
}

}  // namespace
