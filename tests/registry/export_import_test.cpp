// .reg and .rxp files made from real keys and read back, also by Wine's own reg.exe.
#include "registry/export_import.h"

#include <gtest/gtest.h>

#include <map>

#include "journal/journal.h"
#include "registry/reg_api.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;
using Tree = std::map<std::wstring, std::map<std::wstring, std::pair<DWORD, Bytes>>>;

// Every key below `sub` (relative paths) with its values.
void ReadTree(HKEY key, const std::wstring& relative, Tree& tree) {
    // Taking the reference creates the entry even for a key with no values, so a valueless key
    // such as "empty key" still appears in the tree.
    auto& values = tree[relative];
    // The loop ends at the first index that fails, normally ERROR_NO_MORE_ITEMS. Any other failure
    // also ends it without a report.
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD length = 16384, type = 0, size = 0;
        // This first call passes no data buffer, so it only reports the type and the data size. It
        // also overwrites length with the name's length, without the terminator.
        if (::RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        Bytes data(size);
        // The reset is needed because length now holds the name's length. That leaves no room for
        // the terminator, so the second call would fail with ERROR_MORE_DATA and data would stay
        // zero-filled.
        length = 16384;
        ::RegEnumValueW(key, i, name, &length, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        // The name is cut at the returned length, and the data keeps every byte, terminating nulls
        // included. For example, "the default" plus its null is 12 characters, stored as 24 bytes.
        values[std::wstring(name, length)] = {type, data};
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        // 256 characters holds the longest key name the registry allows (255) plus the terminator.
        if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        ::RegOpenKeyExW(key, name, 0, KEY_READ, &sub);
        // Relative paths start with a backslash: the top is "", then "\\sub" and "\\sub\\deep",
        // matching the key column of the values table in SetUp.
        ReadTree(sub, relative + L"\\" + name, tree);
        ::RegCloseKey(sub);
    }
}

Tree Snapshot(const std::wstring& sub) {
    Tree tree;
    HKEY key = nullptr;
    // A missing key yields an empty tree. An existing key always adds at least its "" entry, so an
    // empty snapshot means the top key itself is gone.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return tree;
    ReadTree(key, L"", tree);
    ::RegCloseKey(key);
    return tree;
}

class ExportImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal keeps its snapshot and group files in the test's temporary folder, where
        // later checks count and search for them.
        journal.SetFolder(folder.Path());
        // top is a path relative to HKEY_CURRENT_USER, under the scratch key.
        top = scratch.Subkey() + L"\\data";
        struct V {
            const wchar_t* key;
            const wchar_t* name;
            DWORD type;
            Bytes data;
        };
        // The values cover the unnamed default value, quotes and backslashes in names and text,
        // the characters = : [ ] in a name, non-ASCII text, multi-strings, an empty and a
        // 100000-byte binary, a QWORD and REG_NONE. String data carries its terminating nulls
        // explicitly.
        const V values[] = {
            {L"", L"", REG_SZ, test::WideBytes(std::wstring(L"the default\0", 12))},
            {L"", L"quote\"back\\slash", REG_SZ, test::WideBytes(std::wstring(L"a\"b\\c\0", 6))},
            {L"", L"eq=col:[br]", REG_BINARY, {1, 2, 3}},
            {L"", L"num", REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
            {L"\\sub", L"\u00e9t\u00e9", REG_EXPAND_SZ, test::WideBytes(std::wstring(L"%TEMP%\\\u20ac\0", 9))},
            {L"\\sub", L"multi", REG_MULTI_SZ, test::WideBytes(std::wstring(L"x\0y\0\0", 5))},
            {L"\\sub\\deep", L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
            {L"\\sub\\deep", L"empty", REG_BINARY, {}},
            {L"\\sub\\deep", L"huge", REG_BINARY, Bytes(100000, 0xa5)},
            {L"\\sub\\deep", L"none", REG_NONE, {0}},
        };
        for (const V& v : values) test::SetValue(HKEY_CURRENT_USER, top + v.key, v.name, v.type, v.data);
        test::CreateKey(HKEY_CURRENT_USER, top + L"\\empty key");
        // before is the reference every round trip below must reproduce exactly, types and
        // trailing nulls included.
        before = Snapshot(top);
        // There are four keys: the top, "\\sub", "\\sub\\deep" and "\\empty key". The last one has
        // no values but still gets its own entry.
        ASSERT_EQ(before.size(), 4u);
    }
    // Runs reg.exe from the system directory with the given arguments and returns its exit code,
    // where 0 is success.
    DWORD RegTool(const std::wstring& args) {
        wchar_t system[MAX_PATH];
        ::GetSystemDirectoryW(system, MAX_PATH);
        return test::RunConsole(std::wstring(system) + L"\\reg.exe", args).exitCode;
    }

    // Members are destroyed in reverse order, so the journal goes before the folder that holds its
    // files, and the scratch key is removed last.
    test::ScratchKey scratch{L"export"};
    test::TempFolder folder;
    journal::Journal journal;
    std::wstring top;
    Tree before;
};

TEST_F(ExportImportTest, RegFileRoundTripIsJournaled) {
    const std::wstring file = folder / L"data.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    std::string bytes = test::ReadTextFile(file);
    ASSERT_GE(bytes.size(), 2u);
    // A .reg file written by the export must begin with the UTF-16 little-endian byte order mark
    // FF FE.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.badLine, 0u);
    EXPECT_EQ(Snapshot(top), before);
    // One record for the whole import; undoing it takes it all back out.
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_EQ(journal.Actions()[0].kind, 255u);
    // Undoing an import into a tree that did not exist before removes the top key itself, so the
    // snapshot comes back empty rather than holding one empty entry.
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_TRUE(Snapshot(top).empty());
}

TEST_F(ExportImportTest, ScriptFileRoundTrip) {
    const std::wstring file = folder / L"data.rxp";
    ASSERT_EQ(reg::ExportScriptFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Snapshot(top), before);
}

TEST_F(ExportImportTest, WinesRegToolReadsOurFilesAndWeReadItsFiles) {
    const std::wstring ours = folder / L"ours.reg", theirs = folder / L"theirs.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, ours), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    // The path is quoted so that reg.exe receives it as one argument.
    ASSERT_EQ(RegTool(L"import \"" + ours + L"\""), 0u);
    EXPECT_EQ(Snapshot(top), before);

    // /y lets reg.exe overwrite an existing file without asking, so the tool never waits for
    // input.
    ASSERT_EQ(RegTool(L"export \"HKEY_CURRENT_USER\\" + top + L"\" \"" + theirs + L"\" /y"), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportRegFile(&journal, theirs);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Snapshot(top), before);
}

TEST_F(ExportImportTest, ADamagedFileChangesNothing) {
    const std::wstring file = folder / L"data.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    std::string bytes = test::ReadTextFile(file);
    // Cut inside the huge value's hex list, after a comma: an unfinished line, damaged there.
    size_t huge = bytes.find(std::string("h\0u\0g\0e\0", 8));
    ASSERT_NE(huge, std::string::npos);
    // 2000 bytes past the name falls inside the 100000-byte hex list, so the file ends on an
    // unfinished continuation line.
    std::string cut = bytes.substr(0, huge + 2000);
    // This keeps whole UTF-16 units: a cut of 3001 bytes becomes 3000 before the two characters
    // are appended.
    if (cut.size() % 2) cut.pop_back();
    // "zz" is not hex, so the line is damaged rather than merely cut short.
    cut += std::string("z\0z\0", 4);
    test::WriteTextFile(file, cut);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_GT(r.badLine, 0u);
    EXPECT_FALSE(r.why.empty());
    // The import is all or nothing. Keys parsed without fault before the damaged line are not
    // written either, and no journal record is made.
    EXPECT_TRUE(Snapshot(top).empty());  // not even what came before the damage
    EXPECT_TRUE(journal.Actions().empty());
}

// Reads the first piece of a file, then fails as a damaged disk would.
int g_reads = 0;
// Only the first call reaches the real ReadFile. Each later call fails with ERROR_CRC, counted
// through g_reads, which the test resets before importing.
BOOL WINAPI FailSecondRead(HANDLE h, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
    if (++g_reads == 1) return ::ReadFile(h, buffer, size, got, overlapped);
    ::SetLastError(ERROR_CRC);
    return FALSE;
}

TEST_F(ExportImportTest, AFileThatCannotBeReadToItsEndIsAnErrorAndChangesNothing) {
    const std::wstring file = folder / L"data.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::Api api;
    api.ReadFile = FailSecondRead;  // the whole file comes in the first piece; then an error
    reg::ScopedApi seam(api);
    g_reads = 0;
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    // The read error itself comes back as the code, not ERROR_INVALID_DATA, so the caller can tell
    // a disk failure from a bad file.
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_CRC));
    EXPECT_TRUE(Snapshot(top).empty());
    EXPECT_TRUE(journal.Actions().empty());
}

std::vector<std::wstring> g_connected;
// Records the machine name (empty for null) and opens the local root in place of a connection, so
// any attempt to connect would be visible in g_connected.
LONG WINAPI RecordConnect(LPCWSTR machine, HKEY root, PHKEY result) {
    g_connected.push_back(machine ? machine : L"");
    return ::RegOpenKeyExW(root, L"", 0, KEY_ALL_ACCESS, result);
}

TEST_F(ExportImportTest, AKeyOnAnotherComputerIsRefusedWithItsLine) {
    const std::wstring file = folder / L"remote.reg";
    test::WriteTextFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + std::string(top.begin(), top.end()) +
                                  "\\here]\r\n\"v\"=dword:00000001\r\n\r\n[\\\\host\\HKEY_CURRENT_USER\\" +
                                  std::string(top.begin(), top.end()) + "\\there]\r\n\"v\"=dword:00000002\r\n");
    reg::Api api;
    api.ConnectRegistry = RecordConnect;
    reg::ScopedApi seam(api);
    g_connected.clear();
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(r.badLine, 6u);
    EXPECT_TRUE(g_connected.empty());
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, top + L"\\here", L"v"));
}

TEST_F(ExportImportTest, AKeyThatCannotBeOpenedIsReportedAndTheRestImported) {
    const std::string t(top.begin(), top.end());
    const std::wstring file = folder / L"locked.reg";
    test::WriteTextFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + t + "\\locked]\r\n\"x\"=dword:00000001\r\n\r\n"
                              "[HKEY_CURRENT_USER\\" + t + "\\open]\r\n\"y\"=dword:00000002\r\n");
    reg::Api api;
    api.CreateKeyEx = test::CreateKeyDenyingLocked;
    reg::ScopedApi seam(api);
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(r.failedLine, 3u);
    // This counts the one value "x" that belonged to the refused key.
    EXPECT_EQ(r.skippedValues, 1u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, top + L"\\open", L"y"));
}

TEST_F(ExportImportTest, NamesAndTextsWithLineFeedsRoundTrip) {
    // Both the key name and the value name hold a line feed, which the script format must carry
    // both ways.
    test::SetDword(HKEY_CURRENT_USER, top + L"\\k\nl", L"v\nw", 1);
    before = Snapshot(top);
    const std::wstring script = folder / L"lf.rxp";
    ASSERT_EQ(reg::ExportScriptFile(L"HKEY_CURRENT_USER\\" + top, script), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    EXPECT_EQ(reg::ImportScript(&journal, script, L"").code, 0u);
    EXPECT_EQ(Snapshot(top), before);
}

// A key whose name holds a line break has no .reg form: the export says so instead of writing a
// file it cannot read back, and an earlier file of that name stays as it was.
TEST_F(ExportImportTest, AnExportThatFailsKeepsTheEarlierFile) {
    const std::wstring file = folder / L"kept.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    const std::string earlier = test::ReadTextFile(file);
    ASSERT_FALSE(earlier.empty());
    // A subkey name with a line feed makes the .reg export fail, while a script export of the same
    // tree still succeeds below.
    test::SetDword(HKEY_CURRENT_USER, top + L"\\sub\\k\nl", L"v", 1);
    EXPECT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(test::ReadTextFile(file), earlier);
    WIN32_FIND_DATAW found{};
    // Any file whose name starts with "kept.reg.new" would be a partly written export left beside
    // the kept file.
    HANDLE search = ::FindFirstFileW((folder / L"kept.reg.new*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a half-written file was left behind";
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
    // The same key goes into a registry script, which keeps such names.
    EXPECT_EQ(reg::ExportScriptFile(L"HKEY_CURRENT_USER\\" + top, folder / L"kept.rxp"), 0u);
}

// A root exports with its own key line and imports back into the root.
TEST_F(ExportImportTest, ARootExportsAndImportsBack) {
    // The process id keeps the value name distinct when several test processes share
    // HKEY_CURRENT_USER.
    const std::wstring name = L"TarvexTestRoot" + std::to_wstring(::GetCurrentProcessId());
    test::SetDword(HKEY_CURRENT_USER, L"", name, 42);
    // Only the file name's extension differs between the two passes, so the generic export and
    // import must tell the formats apart by it.
    for (const wchar_t* ext : {L".reg", L".rxp"}) {
        const std::wstring file = folder / (std::wstring(L"root") + ext);
        ASSERT_EQ(reg::ExportFile(L"HKEY_CURRENT_USER", file), 0u) << ext;
        ::RegDeleteValueW(HKEY_CURRENT_USER, name.c_str());
        // With no journal, the import still writes, and failedWrites counts any value it could not
        // set.
        reg::ImportResult r = reg::ImportFile(nullptr, file, L"");
        EXPECT_EQ(r.code, 0u) << ext;
        EXPECT_EQ(r.failedWrites, 0u) << ext;
        DWORD back = 0;
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, L"", name, back)) << ext;
        EXPECT_EQ(back, 42u);
    }
    ::RegDeleteValueW(HKEY_CURRENT_USER, name.c_str());
}

TEST_F(ExportImportTest, AnImportIntoANewTreeRecordsOnlyItsTop) {
    const std::wstring file = folder / L"data.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    ASSERT_EQ(reg::ImportRegFile(&journal, file).code, 0u);
    ASSERT_EQ(journal.Actions().size(), 1u);
    std::vector<journal::CLogAction> members;
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(journal.Actions()[0].snapshotFile), members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].kind, journal::kKindCreate);
    EXPECT_EQ(members[0].keyPath, L"HKEY_CURRENT_USER\\" + top);
}

// Fails every save with ERROR_ACCESS_DENIED.
LONG WINAPI RefuseSave(HKEY, LPCWSTR, const LPSECURITY_ATTRIBUTES) { return ERROR_ACCESS_DENIED; }

TEST_F(ExportImportTest, SavingAHiveKeepsTheOldFileUntilTheNewOneIsComplete) {
    const std::wstring file = folder / L"saved.hiv";
    test::WriteTextFile(file, "the earlier hive");
    {
        reg::Api api;
        api.SaveKey = RefuseSave;
        reg::ScopedApi seam(api);
        EXPECT_EQ(reg::ExportHiveFile(L"HKEY_CURRENT_USER\\" + top, file), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(test::ReadTextFile(file), "the earlier hive");
    ASSERT_EQ(reg::ExportHiveFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    EXPECT_NE(test::ReadTextFile(file), "the earlier hive");
    WIN32_FIND_DATAW found;
    // This counts the plain files in the folder. Only saved.hiv may remain, with no temporary file
    // from either the refused save or the successful one.
    HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    int files = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_EQ(files, 1);  // no half-made file left beside it
}

// What a real restore does: the key's subtree is replaced by the hive's content.
LONG WINAPI RestoreLikeTheSystem(HKEY key, LPCWSTR, DWORD) {
    ::RegDeleteTreeW(key, nullptr);
    // The subtree is cleared first, so after this restore the only content below the key is the
    // "from hive" subkey with n = 5.
    test::SetDword(key, L"from hive", L"n", 5);
    return ERROR_SUCCESS;
}
// Answers 0 and does nothing; first notes how long the open group's file (held open, so not
// readable here) is by then.
journal::Journal* g_restoring = nullptr;
DWORD g_groupBytesAtRestore = 0;
// Reports success without touching the registry, so the import can only learn that nothing
// happened by checking the key afterwards.
LONG WINAPI RestoreNothing(HKEY, LPCWSTR, DWORD) {
    WIN32_FILE_ATTRIBUTE_DATA file;
    // File attributes can be read while the group file is held open, which is why the size is
    // taken here instead of the content.
    if (g_restoring && g_restoring->InGroup() && !g_restoring->Actions().empty() &&
        ::GetFileAttributesExW(g_restoring->Actions().back().snapshotFile.c_str(), GetFileExInfoStandard, &file))
        g_groupBytesAtRestore = file.nFileSizeLow;
    return ERROR_SUCCESS;
}

TEST_F(ExportImportTest, RestoringAHiveIsJournaledAndAReportedSuccessIsChecked) {
    const std::wstring hive = folder / L"in.hiv";
    test::WriteTextFile(hive, "hive");
    const std::wstring path = L"HKEY_CURRENT_USER\\" + top;
    {
        reg::Api api;
        api.RestoreKey = RestoreNothing;
        reg::ScopedApi seam(api);
        g_restoring = &journal;
        // Even with the restore reporting success, the import must notice the unchanged key and
        // fail.
        EXPECT_NE(reg::ImportHiveFile(&journal, hive, path).code, 0u);
        g_restoring = nullptr;
    }
    // The deletion and the creation were kept before the restore was asked for; as nothing was
    // restored, they went again, with the group's file and the snapshot.
    EXPECT_GT(g_groupBytesAtRestore, 4u + 2u * 40u);  // the count and two records of the key's path
    // Having failed, the import leaves the tree exactly as it was before, and keeps no journal
    // record.
    EXPECT_EQ(Snapshot(top), before);
    EXPECT_TRUE(journal.Actions().empty());
    WIN32_FIND_DATAW left;
    HANDLE find = ::FindFirstFileW((folder / L"2*").c_str(), &left);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << test::Utf8(left.cFileName);
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
    {
        reg::Api api;
        api.RestoreKey = RestoreLikeTheSystem;
        reg::ScopedApi seam(api);
        // The restore that really replaces the subtree succeeds and is journaled as one action.
        EXPECT_EQ(reg::ImportHiveFile(&journal, hive, path).code, 0u);
    }
    DWORD n = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, top + L"\\from hive", L"n", n));
    ASSERT_EQ(journal.Actions().size(), 1u);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    // Undoing that action puts the original tree back in place of the hive's content.
    EXPECT_EQ(Snapshot(top), before);
    // A hive file that does not exist is reported with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(reg::ImportHiveFile(&journal, folder / L"missing.hiv", path).code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

HKEY g_heldInHive = nullptr;
// The unload is refused for as long as any handle is held in g_heldInHive.
LONG WINAPI UnloadUnlessHeld(HKEY, LPCWSTR) { return g_heldInHive ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; }

TEST(HiveUnload, HandlesInsideAreClosedFirst) {
    reg::Api api;
    api.UnLoadKey = UnloadUnlessHeld;
    reg::ScopedApi seam(api);
    // A real open handle fills g_heldInHive, so the first unload can succeed only if the callback
    // has closed it first.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &g_heldInHive), ERROR_SUCCESS);
    // The callback must run before the unload is tried, and it clears the global, letting
    // UnloadUnlessHeld answer success.
    EXPECT_EQ(reg::UnloadHive(L"HKEY_USERS\\Loaded", [] {
                  ::RegCloseKey(g_heldInHive);
                  g_heldInHive = nullptr;
              }), 0u);
    EXPECT_EQ(g_heldInHive, nullptr);
    // Only a direct child of HKEY_USERS can be unloaded. A deeper path, or one under another root,
    // is refused as ERROR_INVALID_PARAMETER.
    EXPECT_EQ(reg::UnloadHive(L"HKEY_USERS\\Loaded\\Sub", nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(reg::UnloadHive(L"HKEY_CURRENT_USER\\Loaded", nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
