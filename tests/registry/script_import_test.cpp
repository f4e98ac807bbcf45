#include "registry/script_import.h"

#include <gtest/gtest.h>

#include "journal/journal.h"
#include "journal/snapshot_lines.h"
#include "registry/key_ops.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

bool Read(const std::wstring& sub, const std::wstring& name, DWORD& type, Bytes& data) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    data.resize(size);
    if (rc == ERROR_SUCCESS) rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

class ScriptImportTest : public ::testing::Test {
protected:
    void SetUp() override { journal.SetFolder(folder.Path()); }
    void Write(const std::wstring& text) { test::WriteTextFile(file, journal::ToUtf16Bytes(text)); }
    test::ScratchKey scratch{L"import"};
    test::TempFolder folder;
    journal::Journal journal;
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
    const V values[] = {
        {L"", L"", REG_SZ, test::WideBytes(std::wstring(L"default\0", 8))},
        {L"", L"a=b:c", REG_BINARY, {1, 2}},
        {L"", L"[x]", REG_DWORD, {4, 0, 0, 0}},
        {L"\\sub", L"ten", 10, {0xaa}},
        {L"\\sub", L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"\\sub\\deep", L"custom", 0x20000, {}},
        {L"\\sub\\deep", L"\u00e9t\u00e9", REG_MULTI_SZ, test::WideBytes(std::wstring(L"x\0\0", 3))},
    };
    for (const V& v : values)
        ::RegSetKeyValueW(HKEY_CURRENT_USER, (top + v.key).c_str(), v.name, v.type,
                          v.data.empty() ? nullptr : v.data.data(), static_cast<DWORD>(v.data.size()));
    ASSERT_EQ(journal::WriteSnapshot(scratch.Path() + L"\\top", file, nullptr, true, true), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());

    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.keys, 3u);
    EXPECT_EQ(r.values, 7u);
    for (const V& v : values) {
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(Read(top + v.key, v.name, type, data)) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }
    // Journaled as one group: undoing it takes the whole import back out.
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_EQ(journal.Actions()[0].kind, 255u);
    const std::wstring groupFile = journal.Actions()[0].snapshotFile;
    std::string group = test::ReadTextFile(groupFile);
    ASSERT_GE(group.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(group[0]), 10u);  // 3 keys and 7 values made
    ASSERT_TRUE(journal.UndoAction(0, nullptr));
    EXPECT_FALSE(test::FileExists(groupFile));
    HKEY k = nullptr;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, top.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
}

TEST_F(ScriptImportTest, StopsWhereTheFileStopsMakingSense) {
    Write(L"[" + scratch.Path() + L"\\d]\r\nfirst=4:01000000\r\nthis line is damaged\r\nlater=4:02000000\r\n");
    reg::ImportResult r = reg::ImportScript(&journal, file, L"");
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(r.badLine, 3u);
    DWORD type = 0;
    Bytes data;
    EXPECT_TRUE(Read(scratch.Subkey() + L"\\d", L"first", type, data));
    EXPECT_FALSE(Read(scratch.Subkey() + L"\\d", L"later", type, data));
    test::UseLanguageLibrary();
    EXPECT_NE(reg::ImportResultText(r).find(L"line 3"), std::wstring::npos);

    // A value before any key, an odd hex pair: also where it stops.
    Write(L"v=1:00\r\n");
    EXPECT_EQ(reg::ImportScript(&journal, file, L"").badLine, 1u);
    Write(L"[" + scratch.Path() + L"]\r\nv=3:abc\r\n");
    EXPECT_EQ(reg::ImportScript(&journal, file, L"").badLine, 2u);
    EXPECT_EQ(reg::ImportScript(&journal, folder / L"missing.rxp", L"").code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ScriptImportTest, MachinesAndTheUnnamedValue) {
    // A path written on another machine comes to this one when "localhost" is asked for.
    Write(L"[OTHER\\" + scratch.Path() + L"\\m]\r\n@=1:61000000\r\n");
    reg::ImportResult r = reg::ImportScript(&journal, file, L"localhost");
    EXPECT_EQ(r.code, 0u);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(Read(scratch.Subkey() + L"\\m", L"", type, data));
    EXPECT_EQ(data, test::WideBytes(std::wstring(L"a\0", 2)));
}

}  // namespace
