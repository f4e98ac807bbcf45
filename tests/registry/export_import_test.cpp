// .reg and .rxp files made from real keys and read back, also by Wine's own reg.exe.
#include "registry/export_import.h"

#include <gtest/gtest.h>

#include <map>

#include "journal/journal.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;
using Tree = std::map<std::wstring, std::map<std::wstring, std::pair<DWORD, Bytes>>>;

// Every key below `sub` (relative paths) with its values.
void ReadTree(HKEY key, const std::wstring& relative, Tree& tree) {
    auto& values = tree[relative];
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD length = 16384, type = 0, size = 0;
        if (::RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        Bytes data(size);
        length = 16384;
        ::RegEnumValueW(key, i, name, &length, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        values[std::wstring(name, length)] = {type, data};
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        ::RegOpenKeyExW(key, name, 0, KEY_READ, &sub);
        ReadTree(sub, relative + L"\\" + name, tree);
        ::RegCloseKey(sub);
    }
}

Tree Snapshot(const std::wstring& sub) {
    Tree tree;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return tree;
    ReadTree(key, L"", tree);
    ::RegCloseKey(key);
    return tree;
}

class ExportImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.SetFolder(folder.Path());
        top = scratch.Subkey() + L"\\data";
        struct V {
            const wchar_t* key;
            const wchar_t* name;
            DWORD type;
            Bytes data;
        };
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
        for (const V& v : values)
            ::RegSetKeyValueW(HKEY_CURRENT_USER, (top + v.key).c_str(), v.name, v.type,
                              v.data.empty() ? nullptr : v.data.data(), static_cast<DWORD>(v.data.size()));
        HKEY k = nullptr;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (top + L"\\empty key").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        ::RegCloseKey(k);
        before = Snapshot(top);
        ASSERT_EQ(before.size(), 4u);
    }
    DWORD RegTool(const std::wstring& args) {
        wchar_t system[MAX_PATH];
        ::GetSystemDirectoryW(system, MAX_PATH);
        return test::RunConsole(std::wstring(system) + L"\\reg.exe", args).exitCode;
    }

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
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.badLine, 0u);
    EXPECT_EQ(Snapshot(top), before);
    // One record for the whole import; undoing it takes it all back out.
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_EQ(journal.Actions()[0].kind, 255u);
    ASSERT_TRUE(journal.UndoAction(0, nullptr));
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
    ASSERT_EQ(RegTool(L"import \"" + ours + L"\""), 0u);
    EXPECT_EQ(Snapshot(top), before);

    ASSERT_EQ(RegTool(L"export \"HKEY_CURRENT_USER\\" + top + L"\" \"" + theirs + L"\" /y"), 0u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportRegFile(&journal, theirs);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Snapshot(top), before);
}

TEST_F(ExportImportTest, TruncatedFileWritesNothingPastTheDamage) {
    const std::wstring file = folder / L"data.reg";
    ASSERT_EQ(reg::ExportRegFile(L"HKEY_CURRENT_USER\\" + top, file), 0u);
    std::string bytes = test::ReadTextFile(file);
    // Cut inside the huge value's hex list, after a comma: an unfinished line.
    size_t huge = bytes.find(std::string("h\0u\0g\0e\0", 8));
    ASSERT_NE(huge, std::string::npos);
    std::string cut = bytes.substr(0, huge + 2000);
    if (cut.size() % 2) cut.pop_back();
    cut += std::string("z\0z\0", 4);  // and damaged there
    test::WriteTextFile(file, cut);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, top.c_str());
    reg::ImportResult r = reg::ImportRegFile(&journal, file);
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_GT(r.badLine, 0u);
    Tree after = Snapshot(top);
    EXPECT_EQ(after[L""], before[L""]);  // what came before the damage is in
    EXPECT_EQ(after[L"\\sub\\deep"].count(L"huge"), 0u);   // the damaged value is not
    EXPECT_EQ(after[L"\\sub\\deep"].count(L"none"), 0u);   // nor what followed it
}

}  // namespace
