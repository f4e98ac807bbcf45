// The replacement search: which files and folders become candidates, the walk's order and
// exclusions, and the worker's end message.
#include "inspector/replacement.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_support.h"

namespace {

using inspector::CErrorLog;

// Builds a finding with the given code, data and key at the normal level as a REG_SZ value, then
// turns it into the log entry that the search fills. The default key is a current-user key, which
// matters only for codes that take the sought name from the key.
CErrorLog Entry(int code, const std::wstring& data, const std::wstring& key = L"HKEY_CURRENT_USER\\Software\\x") {
    inspector::Finding f;
    f.code = code;
    f.level = inspector::kLevelNormal;
    f.key = key;
    f.data = data;
    f.type = REG_SZ;
    return inspector::MakeErrorLog(f);
}

// Copies only the first candidateCount slots, so unused slots never enter a comparison; an entry
// with no candidate yields an empty vector.
std::vector<std::wstring> Candidates(const CErrorLog& entry) {
    return {entry.candidates.begin(), entry.candidates.begin() + entry.candidateCount};
}

bool MakeFolders(const std::wstring& path) {
    // Skips the drive root so that it is never created: three characters for "C:\", or seven when
    // the long-path prefix "\\?\" comes first.
    const size_t afterDrive = path.rfind(L"\\\\?\\", 0) == 0 ? 7 : 3;
    // Creates each prefix that ends before a backslash, then the whole path. For "C:\a\b" the
    // parts are "C:\a" and then "C:\a\b"; the second comes when find returns npos and substr takes
    // everything.
    for (size_t at = path.find(L'\\', afterDrive);; at = path.find(L'\\', at + 1)) {
        std::wstring part = path.substr(0, at);
        // An existing folder is accepted, so paths that share folders can be made one after
        // another; any other failure stops the helper with false.
        if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
        if (at == std::wstring::npos) return true;
    }
}

// An empty file at `relative` below `root`, with its folders.
void MakeFile(const std::wstring& root, const std::wstring& relative) {
    const std::wstring path = root + L"\\" + relative;
    // The folder part is everything before the last backslash, so relative may hold several folder
    // levels.
    ASSERT_TRUE(MakeFolders(path.substr(0, path.rfind(L'\\'))));
    ASSERT_TRUE(test::WriteTextFile(path, ""));
}

TEST(ReplacementMatch, AFileMatchesOnlyTheWholeSoughtName) {
    struct Case {
        int code;
        const wchar_t* data;
        const wchar_t* file;
        const wchar_t* expected;  // null: no candidate
    };
    // Each case gives the missing entry's code and data, the name of a file found in D:\Tools\,
    // and the one candidate expected. The expectations show how the rest of the data carries over:
    // text after a comma stays as it is, a switch starting with a slash is kept without the space
    // before it, and a switch starting with a dash is dropped. The found file's own spelling is
    // used, so "SHELL32.DLL" matches "shell32.dll" and appears in upper case.
    const Case cases[] = {
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe", L"tool.exe", L"D:\\Tools\\tool.exe"},
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe -minimized", L"tool.exe", L"D:\\Tools\\tool.exe"},
        {inspector::FileMissing, L"C:\\Old\\shell32.dll,4", L"SHELL32.DLL", L"D:\\Tools\\SHELL32.DLL,4"},
        {inspector::UninstallProgramMissing, L"\"C:\\Old\\app.exe\" /s", L"app.exe", L"D:\\Tools\\app.exe/s"},
        {inspector::ServerFileMissing, L"C:\\Old\\app.exe\t-x", L"app.exe", L"D:\\Tools\\app.exe"},
        // The data writes "?" for the drive's colon; the candidate does the same.
        {inspector::FileMissing, L"C?\\Old\\tool.exe", L"tool.exe", L"D?\\Tools\\tool.exe"},
        // A short name is no match for a longer one that starts with it, nor a longer one for it.
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe", L"to", nullptr},
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe", L"tool.ex", nullptr},
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe", L"tool.exe.bak", nullptr},
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe-2", L"tool.exe", nullptr},
        // Entries that miss no file by that name.
        {inspector::FolderMissing, L"C:\\Old\\tool.exe", L"tool.exe", nullptr},
        {inspector::ClassIdMissing, L"C:\\Old\\tool.exe", L"tool.exe", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.data) + L" / " + c.file);
        CErrorLog entry = Entry(c.code, c.data);
        // The folder is passed with its trailing backslash, and a candidate is that folder
        // followed directly by the file name.
        inspector::MatchFile({&entry}, L"D:\\Tools\\", c.file);
        if (c.expected) {
            EXPECT_EQ(Candidates(entry), std::vector<std::wstring>{c.expected});
        } else {
            // An entry that does not match gets no candidate at all, not an empty one.
            EXPECT_EQ(entry.candidateCount, 0);
        }
    }
}

// For an application path the data's file name is ignored and the sought name is the last part of
// the key. So other.exe adds nothing and tool.exe is found.
TEST(ReplacementMatch, TheSoughtNameOfAnAppPathComesFromItsKey) {
    CErrorLog entry = Entry(inspector::AppPathProgramMissing, L"C:\\Old\\other.exe",
                            L"HKEY_LOCAL_MACHINE\\Software\\App Paths\\tool.exe");
    inspector::MatchFile({&entry}, L"D:\\Tools\\", L"other.exe");
    inspector::MatchFile({&entry}, L"D:\\Tools\\", L"tool.exe");
    EXPECT_EQ(Candidates(entry), std::vector<std::wstring>{L"D:\\Tools\\tool.exe"});
}

TEST(ReplacementMatch, TheThirteenthMatchIsIgnored) {
    CErrorLog entry = Entry(inspector::FileMissing, L"C:\\Old\\tool.exe");
    CErrorLog other = Entry(inspector::FileMissing, L"C:\\Old\\TOOL.EXE");
    // Thirteen folders each offer a match to both entries in one call. The two entries differ only
    // in the case of their names and fill their slots independently.
    for (int i = 1; i <= 13; ++i)
        inspector::MatchFile({&entry, &other}, L"D:\\f" + std::to_wstring(i) + L"\\", L"tool.exe");
    for (const CErrorLog* e : {&entry, &other}) {
        // Slots fill in arrival order. Once all of them are taken, later matches are dropped
        // rather than replacing earlier ones, so f1 is first and f12 sits at index 11.
        ASSERT_EQ(e->candidateCount, inspector::kCandidateSlots);
        EXPECT_EQ(e->candidates[0], L"D:\\f1\\tool.exe");
        EXPECT_EQ(e->candidates[11], L"D:\\f12\\tool.exe");
    }
}

TEST(ReplacementMatch, AFolderOfTheSoughtNameIsMatched) {
    CErrorLog plain = Entry(inspector::FolderMissing, L"C:\\Old\\Fonts");
    CErrorLog slash = Entry(inspector::AppPathFolderMissing, L"C:\\Old\\fonts\\");
    CErrorLog marked = Entry(inspector::FolderMissing, L"C?\\Old\\Fonts");
    CErrorLog file = Entry(inspector::FileMissing, L"C:\\Old\\Fonts");
    const std::vector<CErrorLog*> list{&plain, &slash, &marked, &file};
    inspector::MatchFolder(list, L"D:\\Win\\Font\\");
    inspector::MatchFolder(list, L"D:\\Win\\Fonts\\");
    // A folder candidate keeps its trailing backslash, and a true match sets matched.
    EXPECT_EQ(Candidates(plain), std::vector<std::wstring>{L"D:\\Win\\Fonts\\"});
    EXPECT_TRUE(plain.matched);
    // The trailing backslash in the data does not prevent the match.
    EXPECT_EQ(Candidates(slash), std::vector<std::wstring>{L"D:\\Win\\Fonts\\"});
    // As with files, a "?" in place of the drive colon is written into the candidate too.
    EXPECT_EQ(Candidates(marked), std::vector<std::wstring>{L"D?\\Win\\Fonts\\"});
    // A missing file is not matched by a folder of the same name.
    EXPECT_EQ(file.candidateCount, 0);
    EXPECT_FALSE(file.matched);
}

class ReplacementWalk : public ::testing::Test {
protected:
    std::wstring Root() const { return root.Path(); }
    // The machine in miniature: Win\System inside Win, both inside the one fixed drive.
    inspector::ReplacementPlaces Places() const {
        // The system folder lies inside the Windows folder, which lies inside the only drive root,
        // so the same files can be reached by more than one route.
        return {Root() + L"\\Win\\System", Root() + L"\\Win", {Root() + L"\\"}};
    }
    bool Run(const std::vector<CErrorLog*>& list, const inspector::ReplacementPlaces& where) {
        // Returns what the search returns: true when it ran to the end, false when the cleared
        // flag stopped it. The search reads running by reference while it walks.
        return inspector::RunReplacementSearch(list, where, running);
    }
    test::TempFolder root;
    // Set at the start so that a walk runs; a test may clear it beforehand.
    std::atomic<bool> running{true};
};

TEST_F(ReplacementWalk, SystemFilesThenWindowsThenSystemBelowThenDrivesEachOnce) {
    // Files are planted out of the expected order, so the order of the candidates comes from the
    // walk, not from when the files were created.
    MakeFile(Root(), L"Apps\\tool.exe");
    MakeFile(Root(), L"Win\\System\\sub\\tool.exe");
    MakeFile(Root(), L"Win\\tool.exe");
    MakeFile(Root(), L"Win\\System\\tool.exe");
    // toolbox.exe begins with the sought name and must not match.
    MakeFile(Root(), L"Apps\\toolbox.exe");
    CErrorLog entry = Entry(inspector::StartupProgramMissing, L"C:\\Old\\tool.exe /background");
    EXPECT_TRUE(Run({&entry}, Places()));
    // The system folder comes first, then the Windows folder, then the folders below the system
    // folder, and last the rest of the drive. Win\System\tool.exe also lies inside the drive but
    // appears only once. Each candidate carries "/background" from the data.
    EXPECT_EQ(Candidates(entry), (std::vector<std::wstring>{
                                     Root() + L"\\Win\\System\\tool.exe/background",
                                     Root() + L"\\Win\\tool.exe/background",
                                     Root() + L"\\Win\\System\\sub\\tool.exe/background",
                                     Root() + L"\\Apps\\tool.exe/background",
                                 }));
}

TEST_F(ReplacementWalk, AMovedProgramAndIconLibraryAreFound) {
    MakeFile(Root(), L"Tools\\tool.exe");
    // The program is found in the drive walk and the library in the system folder; the ",4" after
    // the library name stays on its candidate.
    MakeFile(Root(), L"Win\\System\\shell32.dll");
    CErrorLog program = Entry(inspector::StartupProgramMissing, L"C:\\Old\\tool.exe");
    CErrorLog icon = Entry(inspector::FileMissing, L"C:\\Old\\shell32.dll,4");
    EXPECT_TRUE(Run({&program, &icon}, Places()));
    EXPECT_EQ(Candidates(program), std::vector<std::wstring>{Root() + L"\\Tools\\tool.exe"});
    EXPECT_EQ(Candidates(icon), std::vector<std::wstring>{Root() + L"\\Win\\System\\shell32.dll,4"});
}

TEST_F(ReplacementWalk, AMissingFolderFallsBackToTheDeepestFolderOnItsWay) {
    ASSERT_TRUE(MakeFolders(Root() + L"\\Program Files\\Other\\Deeper"));
    ASSERT_TRUE(MakeFolders(Root() + L"\\Program Files\\Gonex"));
    ASSERT_TRUE(MakeFolders(Root() + L"\\Elsewhere\\Data2"));
    // No folder named Data exists anywhere. The nearest existing folder along its path is Program
    // Files, since Gone is absent and Gonex does not count as Gone.
    CErrorLog gone = Entry(inspector::FolderMissing, Root() + L"\\Program Files\\Gone\\Data");
    CErrorLog moved = Entry(inspector::AppPathFolderMissing, Root() + L"\\Program Files\\Gone\\Data2");
    EXPECT_TRUE(Run({&gone, &moved}, Places()));
    // The fallback candidate comes without matched set, so a caller can tell it apart from a real
    // match.
    EXPECT_EQ(Candidates(gone), std::vector<std::wstring>{Root() + L"\\Program Files\\"});
    EXPECT_FALSE(gone.matched);
    // A folder of the name, once found, takes the stand-in's place for good.
    EXPECT_EQ(Candidates(moved), std::vector<std::wstring>{Root() + L"\\Elsewhere\\Data2\\"});
    EXPECT_TRUE(moved.matched);
}

TEST_F(ReplacementWalk, PathsPastMaxPathAreWalked) {
    // Sixty-character segments are added until the path passes 900 characters, far beyond MAX_PATH
    // (260).
    std::wstring deep = Root() + L"\\Deep";
    while (deep.size() < 900) deep += L"\\" + std::wstring(60, L'd');
    // These folders and the file are created through the long-path prefix, but Places() gives the
    // root without it, so the walk has to reach them on its own.
    ASSERT_TRUE(MakeFolders(L"\\\\?\\" + deep));
    ASSERT_TRUE(test::WriteTextFile(L"\\\\?\\" + deep + L"\\tool.exe", ""));
    CErrorLog entry = Entry(inspector::FileMissing, L"C:\\Old\\tool.exe");
    EXPECT_TRUE(Run({&entry}, Places()));
    // The candidate is reported without the prefix.
    EXPECT_EQ(Candidates(entry), std::vector<std::wstring>{deep + L"\\tool.exe"});
    // The tree is removed through the same prefix.
    test::DeleteTree(L"\\\\?\\" + Root() + L"\\Deep");
}

TEST_F(ReplacementWalk, AClearedFlagEndsTheWalkAtOnce) {
    MakeFile(Root(), L"Apps\\tool.exe");
    CErrorLog entry = Entry(inspector::FileMissing, L"C:\\Old\\tool.exe");
    // The flag is cleared before the start, so the walk stops at once and returns false, leaving
    // even the existing Apps\tool.exe unreported.
    running = false;
    EXPECT_FALSE(Run({&entry}, Places()));
    EXPECT_EQ(entry.candidateCount, 0);
}

// Counts the end messages of the replacement search.
struct EndReceiver {
    int ends = 0;
    // Counts kMsgReplacementFinished and returns true for it; every other message returns false
    // and is not counted.
    test::MessageWindow window{[this](UINT id, WPARAM, LPARAM) {
        if (id != inspector::kMsgReplacementFinished) return false;
        ++ends;
        return true;
    }};
    HWND Hwnd() const { return window.Hwnd(); }
};

class ReplacementWorker : public ReplacementWalk {
protected:
    // Stops any search still running, so that no worker outlives the entries, places and window it
    // was given.
    void TearDown() override { inspector::StopReplacementSearch(); }
    EndReceiver receiver;
};

TEST_F(ReplacementWorker, TheEndIsSentOnceTheWalkIsDone) {
    MakeFile(Root(), L"Tools\\tool.exe");
    CErrorLog entry = Entry(inspector::FileMissing, L"C:\\Old\\tool.exe");
    // Starts the search on a worker and returns at once. The end message is delivered only while
    // this thread pumps messages.
    inspector::StartReplacementSearch(receiver.Hwnd(), {&entry}, Places());
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.ends > 0; }));
    // The entries are whole by the time the window hears of the end.
    EXPECT_EQ(Candidates(entry), std::vector<std::wstring>{Root() + L"\\Tools\\tool.exe"});
    // The worker may still be finishing after its end message, so the test waits up to 5000 ms
    // before checking that exactly one end came.
    EXPECT_TRUE(test::PumpUntil([] { return !inspector::ReplacementSearchRunning(); }, 5000));
    EXPECT_EQ(receiver.ends, 1);
}

TEST_F(ReplacementWorker, AStoppedSearchSendsNothing) {
    for (int i = 0; i < 40; ++i) MakeFile(Root(), L"Tools\\file" + std::to_wstring(i) + L".dat");
    // The same folder as a great many drives, and many entries to compare each file with: a
    // walk far longer than the stop takes to arrive.
    inspector::ReplacementPlaces where = Places();
    where.fixedDrives.assign(20000, Root() + L"\\Tools\\");
    // There are 500 copies of one entry, and each of the 40 files is compared with all of them on
    // each of the 20000 drives.
    std::vector<CErrorLog> entries(500, Entry(inspector::FileMissing, L"C:\\Old\\file1.dat"));
    std::vector<CErrorLog*> list;
    for (CErrorLog& e : entries) list.push_back(&e);
    inspector::StartReplacementSearch(receiver.Hwnd(), list, where);
    // Checked right after the start, the search already reports itself as running.
    EXPECT_TRUE(inspector::ReplacementSearchRunning());
    inspector::StopReplacementSearch();
    // Once Stop returns, the search no longer reports itself as running.
    EXPECT_FALSE(inspector::ReplacementSearchRunning());
    // Pumps for 300 ms with a condition that never holds, so that any end message already posted
    // would be delivered and counted.
    test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(receiver.ends, 0);
}

}  // namespace
