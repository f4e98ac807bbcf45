/*
 * Tests registry script import against a scratch key under HKEY_CURRENT_USER. Registry data is
 * either exported with reg::WriteSnapshot and its key deleted, or written straight to the script
 * as UTF-16 text, and reg::ImportScript then brings it back. Each test checks the returned
 * ImportResult counts and line numbers, what the registry holds afterwards, and the journal, which
 * is expected to hold a successful import as one undoable action. Some tests swap a single
 * registry or file call through reg::ScopedApi to force failed reads, denied keys or remote
 * connections.
 */
#include "registry/script_import.h"

#include <gtest/gtest.h>

#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "journal/journal.h"
#include "registry/key_ops.h"
#include "registry/reg_api.h"
#include "registry/snapshot_file.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

class ScriptImportTest : public ::testing::Test {
protected:
    // The journal is pointed at the temp folder before any test body runs, so the snapshot files
    // an import writes land there and go away with the folder.
    void SetUp() override { journal.SetFolder(folder.Path()); }
    // Overwrites the script file with the text as UTF-16 bytes, so each call replaces the previous
    // test case's file.
    void Write(const std::wstring& text) { test::WriteTextFile(file, codec::Utf16Bytes(text)); }
    test::ScratchKey scratch{L"import"};
    test::TempFolder folder;
    journal::Journal journal;
    // Members are built in declaration order; folder is declared before file, so the folder exists
    // before its path is used here.
    std::wstring file = folder / L"keys.rxp";
};

TEST_F(ScriptImportTest, ExportedSubtreeComesBackExactly) {
    const std::wstring top = scratch.Subkey() + L"\\top";
    struct V {
        const wchar_t* key;
        const wchar_t* name;
        DWORD type;
        Bytes data;
    };
    // The values cover the unnamed default value, names holding '=', ':' and brackets (characters
    // the script lines use to frame paths, names and types), raw type 10, a custom type with no
    // data, a non-ASCII name, and three keys.
    const V values[] = {
        {L"", L"", REG_SZ, test::WideBytes(std::wstring(L"default\0", 8))},
        {L"", L"a=b:c", REG_BINARY, {1, 2}},
        {L"", L"[x]", REG_DWORD, {4, 0, 0, 0}},
        {L"\\sub", L"ten", 10, {0xaa}},
        {L"\\sub", L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"\\sub\\deep", L"custom", 0x20000, {}},
        {L"\\sub\\deep", L"\u00e9t\u00e9", REG_MULTI_SZ, test::WideBytes(std::wstring(L"x\0\0", 3))},
    };
    for (const V& v : values) test::SetValue(HKEY_CURRENT_USER, top + v.key, v.name, v.type, v.data);
    // The export must succeed before the subtree is deleted, so the import has to recreate every
    // key and value from the file alone.
    ASSERT_EQ(reg::WriteSnapshot(scratch.Path() + L"\\top", file, nullptr, true, true), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());

    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, 0u);
    // Three keys: top, top\sub and top\sub\deep; the seven values are the seven entries above.
    EXPECT_EQ(r.keys, 3u);
    EXPECT_EQ(r.values, 7u);
    for (const V& v : values) {
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, top + v.key, v.name, type, data)) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }
    // Journaled as one group: undoing it takes the whole import back out.
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_EQ(journal.Actions()[0].kind, 255u);
    // The path is copied out because the test reads the file and then checks that undoing the
    // action deletes it.
    const std::wstring groupFile = journal.Actions()[0].snapshotFile;
    std::string group = test::ReadTextFile(groupFile);
    ASSERT_GE(group.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(group[0]), 1u);  // only the topmost key made: all else is below it
    // Undoing the single group action must remove the group's snapshot file and the whole top key.
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_FALSE(test::FileExists(groupFile));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, top));
}

TEST_F(ScriptImportTest, ADamagedFileChangesNothing) {
    Write(L"[" + scratch.Path() + L"\\d]\r\nfirst=4:01000000\r\nthis line is damaged\r\nlater=4:02000000\r\n");
    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(r.badLine, 3u);
    EXPECT_FALSE(r.why.empty());
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\d"));
    EXPECT_TRUE(journal.Actions().empty());
    test::UseLanguageLibrary();
    std::wstring text = reg::ImportResultText(r);
    EXPECT_NE(text.find(L"line 3"), std::wstring::npos);
    EXPECT_NE(text.find(r.why), std::wstring::npos);

    struct Case {
        std::wstring text;
        size_t line;
    };
    const Case cases[] = {
        {L"v=1:00\r\n", 1},                                                   // a value before any key
        {L"[" + scratch.Path() + L"]\r\nv=3:abc\r\n", 2},                     // an odd hex digit
        {L"[" + scratch.Path() + L"]\r\n[NOROOT\\x]\r\n", 2},                 // a path without a root
        {L"[" + scratch.Path() + L"]\r\nv=3:00\r\n[\\\\SERVER]\r\n", 3},      // a machine and nothing more
    };
    for (const Case& c : cases) {
        Write(c.text);
        reg::ImportResult bad = reg::ImportScript(&journal, file, L"");
        EXPECT_EQ(bad.badLine, c.line) << c.line;
        // Each case's key line names the scratch key itself, so a value "v" there would show that
        // a partial import was written.
        EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey(), L"v"));
    }
    // A file that ends inside a character.
    test::WriteTextFile(file, codec::Utf16Bytes(L"[" + scratch.Path() + L"]\r\nv=3:00\r\n") + "x");
    EXPECT_EQ(reg::ImportScript(&journal, file, L"").code, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey(), L"v"));
    EXPECT_EQ(reg::ImportScript(&journal, folder / L"missing.rxp", L"").code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Reads the first piece of a file, then fails as a damaged disk would.
int g_reads = 0;
// The first call reads normally; every later call fails with ERROR_CRC. g_reads must be reset
// before each use.
BOOL WINAPI FailSecondRead(HANDLE h, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
    if (++g_reads == 1) return ::ReadFile(h, buffer, size, got, overlapped);
    ::SetLastError(ERROR_CRC);
    return FALSE;
}

TEST_F(ScriptImportTest, AFileThatCannotBeReadToItsEndIsAnErrorAndChangesNothing) {
    // About a million carriage returns pad the file to roughly 2 MB, so the later value lies
    // beyond what one read is expected to return and the second, failing read is needed.
    Write(L"[" + scratch.Path() + L"\\r]\r\nfirst=4:01000000\r\n" + std::wstring(1 << 20, L'\r') +
          L"\nlater=4:02000000\r\n");
    reg::Api api;
    api.ReadFile = FailSecondRead;
    reg::ScopedApi seam(api);
    g_reads = 0;
    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_CRC));
    // Even "first", which lies in the part that was read, must not be written once reading fails.
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\r", L"first"));
    EXPECT_TRUE(journal.Actions().empty());
}

TEST_F(ScriptImportTest, AKeyThatCannotBeOpenedIsReportedAndTheRestImported) {
    const std::wstring p = scratch.Path();
    // The script has four key lines: a, locked with x and y, locked\below with z, and b.
    Write(L"[" + p + L"\\a]\r\nv=4:01000000\r\n[" + p + L"\\locked]\r\nx=4:02000000\r\ny=4:03000000\r\n"
          L"[" + p + L"\\locked\\below]\r\nz=4:04000000\r\n[" + p + L"\\b]\r\nw=4:05000000\r\n");
    reg::Api api;
    api.CreateKeyEx = test::CreateKeyDenyingLocked;
    reg::ScopedApi seam(api);
    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(r.failedLine, 3u);  // the first failure
    EXPECT_EQ(r.badLine, 0u);
    // Two key lines fail, locked and the key below it, and their three values x, y and z are
    // skipped; a and b are still written.
    EXPECT_EQ(r.failedWrites, 2u);
    EXPECT_EQ(r.skippedValues, 3u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\a", L"v"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\b", L"w"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\locked"));
    test::UseLanguageLibrary();
    EXPECT_NE(reg::ImportResultText(r).find(L"line 3"), std::wstring::npos);
}

// The unnamed default value and a value actually named "@" must stay distinct through export and
// import.
TEST_F(ScriptImportTest, TheUnnamedValueAndAValueNamedAt) {
    const std::wstring sub = scratch.Subkey() + L"\\m";
    test::SetText(HKEY_CURRENT_USER, sub, L"", L"d");
    test::SetText(HKEY_CURRENT_USER, sub, L"@", L"a");
    ASSERT_EQ(reg::WriteSnapshot(scratch.Path() + L"\\m", file, nullptr, true, true), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, sub.c_str());
    ASSERT_EQ(reg::ImportScript(&journal, file, L"").code, 0u);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, sub, L"", type, data));
    EXPECT_EQ(data, test::WideBytes(std::wstring(L"d\0", 2)));
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, sub, L"@", type, data));
    EXPECT_EQ(data, test::WideBytes(std::wstring(L"a\0", 2)));
}

TEST_F(ScriptImportTest, ARootKeyLineImportsIntoTheRoot) {
    // The value goes straight under the HKEY_CURRENT_USER root, so the process ID makes its name
    // unique to this run.
    const std::wstring name = L"TarvexTestRoot" + std::to_wstring(::GetCurrentProcessId());
    Write(L"[HKEY_CURRENT_USER]\r\n" + name + L"=4:2a000000\r\n");
    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, 0u);
    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, L"", name, value));
    // The data 2a000000 is little-endian, so the DWORD read back is 0x2a, which is 42.
    EXPECT_EQ(value, 42u);
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, L"", name));
    ::RegDeleteValueW(HKEY_CURRENT_USER, name.c_str());
}

// Records the machine name passed to each ConnectRegistry call; an empty string stands for a null
// name.
std::vector<std::wstring> g_connected;
LONG WINAPI RecordConnect(LPCWSTR machine, HKEY root, PHKEY result) {
    g_connected.push_back(machine ? machine : L"");
    return ::RegOpenKeyExW(root, L"", 0, KEY_ALL_ACCESS, result);  // this machine stands in for it
}

TEST_F(ScriptImportTest, KeysGoOnlyToTheMachineTheUserIsAt) {
    const std::wstring p = scratch.Path();
    // The three key lines name the machine as \\SERVER, as SERVER with no backslashes, and not at
    // all.
    Write(L"[\\\\SERVER\\" + p + L"\\r]\r\nv=4:01000000\r\n[SERVER\\" + p + L"\\s]\r\nv=4:02000000\r\n[" + p +
          L"\\t]\r\nv=4:03000000\r\n");
    reg::Api api;
    api.ConnectRegistry = RecordConnect;
    reg::ScopedApi seam(api);
    for (const wchar_t* machine : {L"", L"localhost", L"127.0.0.1"}) {
        g_connected.clear();
        ::RegDeleteTreeW(scratch.Handle(), nullptr);
        EXPECT_EQ(reg::ImportScript(&journal, file, machine).code, 0u) << machine;
        EXPECT_TRUE(g_connected.empty()) << machine;
        for (const wchar_t* key : {L"\\r", L"\\s", L"\\t"})
            EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + key, L"v")) << machine << key;
    }
    g_connected.clear();
    ::RegDeleteTreeW(scratch.Handle(), nullptr);
    // For another machine, every connection goes to \\OTHER and none to the SERVER named in the
    // file.
    EXPECT_EQ(reg::ImportScript(&journal, file, L"OTHER").code, 0u);
    ASSERT_FALSE(g_connected.empty());
    for (const std::wstring& m : g_connected) EXPECT_EQ(m, L"\\\\OTHER");
    for (const wchar_t* key : {L"\\r", L"\\s", L"\\t"})
        EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + key, L"v")) << key;
}

TEST_F(ScriptImportTest, OnlyTheTopmostNewKeyAndTheValuesThatExistedAreJournaled) {
    const std::wstring p = scratch.Path();
    test::SetDword(scratch.Handle(), L"have", L"old", 7);
    // The key "have" already exists with "old". The script changes "old", adds "new", and makes
    // have\n1, have\n1\n2 and fresh\deep\deeper.
    Write(L"[" + p + L"\\have]\r\nold=4:08000000\r\nnew=4:09000000\r\n[" + p + L"\\have\\n1]\r\na=4:01000000\r\n[" + p +
          L"\\have\\n1\\n2]\r\nb=4:01000000\r\n[" + p + L"\\fresh\\deep\\deeper]\r\nc=4:01000000\r\n");
    ASSERT_EQ(reg::ImportScript(&journal, file, L"").code, 0u);
    ASSERT_EQ(journal.Actions().size(), 1u);
    std::vector<journal::CLogAction> members;
    std::string group = test::ReadTextFile(journal.Actions()[0].snapshotFile);
    ASSERT_TRUE(journal::DecodeActions(group, members));
    // The change of "old" (with its snapshot), the creation of "new", of have\n1 and of fresh.
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].kind, journal::kKindChange);
    EXPECT_FALSE(members[0].snapshotFile.empty());
    EXPECT_EQ(members[1].kind, journal::kKindCreate);
    EXPECT_EQ(members[1].valueName, L"new");
    EXPECT_EQ(members[2].keyPath, p + L"\\have\\n1");
    // Only the topmost new key of each chain is journaled: have\n1 without n2, and fresh without
    // deep or deeper. Deleting that key on undo takes the keys below it too.
    EXPECT_EQ(members[3].keyPath, p + L"\\fresh");
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\have", L"old", value));
    EXPECT_EQ(value, 7u);
    // After undo, "have" holds only "old" again, with its earlier value 7.
    EXPECT_EQ(test::ValueNames(HKEY_CURRENT_USER, scratch.Subkey() + L"\\have").size(), 1u);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\have\\n1"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\fresh"));
}

}  // namespace
