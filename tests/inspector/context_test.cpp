// The tests every check shares: value text, key content, registrations in either view, and
// whether a registry text still names something present.
#include "inspector/context.h"

#include <gtest/gtest.h>

#include "inspector_fixture.h"
#include "registry/reg_api.h"

namespace {

class InspectorContextTest : public test::InspectorFixture {};

// Text hands the vector's pointer and size to ValueToText. The expand flag defaults to false, so a
// REG_EXPAND_SZ value keeps its variables unless a case asks otherwise.
std::wstring Text(DWORD type, const test::Bytes& bytes, bool expand = false) {
    return inspector::ValueToText(type, bytes.data(), static_cast<DWORD>(bytes.size()), expand);
}

// REG_SZ stops at the first embedded null, so "ab\0cd" gives "ab". REG_MULTI_SZ joins its strings
// with ";" and drops the empty string at the end. The DWORD bytes ab 12 00 00 are read
// little-endian as 0x000012ab and printed as eight hex digits; the big-endian bytes 00 00 12 ab
// give the same text. Binary prints each byte as two hex digits and a space.
TEST(InspectorValueText, EachTypeConverts) {
    EXPECT_EQ(Text(REG_SZ, {}), L"");
    EXPECT_EQ(Text(REG_SZ, test::WideBytes(std::wstring(L"ab\0cd", 5))), L"ab");
    EXPECT_EQ(Text(REG_MULTI_SZ, test::WideBytes(std::wstring(L"a\0b\0\0", 5))), L"a;b");
    EXPECT_EQ(Text(REG_MULTI_SZ, test::WideBytes(std::wstring(L"one\0", 4))), L"one");
    EXPECT_EQ(Text(REG_DWORD, {0xab, 0x12, 0, 0}), L"000012ab");
    EXPECT_EQ(Text(REG_DWORD_BIG_ENDIAN, {0, 0, 0x12, 0xab}), L"000012ab");
    EXPECT_EQ(Text(REG_BINARY, {0x01, 0xff}), L"01 ff ");
    // A DWORD given only two bytes is shown in the binary form instead of as a number.
    EXPECT_EQ(Text(REG_DWORD, {1, 2}), L"01 02 ");  // too short to be a number
    ::SetEnvironmentVariableW(L"TARVEX_INSPECT_VAR", L"C:\\There");
    // The 23 characters include the closing null. The variable must be set before the expanding
    // call, and it is removed afterwards so no other test sees it.
    test::Bytes stored = test::WideBytes(std::wstring(L"%TARVEX_INSPECT_VAR%\\x\0", 23));
    EXPECT_EQ(Text(REG_EXPAND_SZ, stored, false), L"%TARVEX_INSPECT_VAR%\\x");
    // With expand true, %TARVEX_INSPECT_VAR% is replaced from the process environment that was set
    // just above.
    EXPECT_EQ(Text(REG_EXPAND_SZ, stored, true), L"C:\\There\\x");
    ::SetEnvironmentVariableW(L"TARVEX_INSPECT_VAR", nullptr);
}

// The accepted form is braced, with hex digits and hyphens in fixed places. The rejected texts
// are: empty, missing braces, a non-hex "G", one digit too many, and "+" where a hyphen belongs.
TEST(InspectorIds, OnlyBracedIdentifiersPass) {
    EXPECT_TRUE(inspector::IsInterfaceId(L"{00021401-0000-0000-C000-000000000046}"));
    for (const wchar_t* bad : {L"", L"00021401-0000-0000-C000-000000000046", L"{00021401-0000-0000-C000-00000000004G}",
                               L"{00021401-0000-0000-C000-0000000000461}", L"{00021401+0000-0000-C000-000000000046}"})
        EXPECT_FALSE(inspector::IsInterfaceId(bad)) << bad;
}

// A key with nothing in it, or with only an empty default value, has no content. A non-empty
// default, a named value even when its data is empty, a subkey, or binary data each counts as
// content.
TEST_F(InspectorContextTest, KeyContentAndDeepCounts) {
    HKEY root = Classes();
    test::CreateKey(root, L"empty");
    test::SetText(root, L"emptyDefault", L"", L"");
    test::SetText(root, L"default", L"", L"x");
    test::SetText(root, L"named", L"n", L"");
    test::CreateKey(root, L"withSubkey\\below");
    test::SetValue(root, L"binary", L"", REG_BINARY, {1, 2, 3});
    struct Case { const wchar_t* key; bool content; } cases[] = {
        {L"empty", false}, {L"emptyDefault", false}, {L"default", true}, {L"named", true},
        {L"withSubkey", true}, {L"binary", true}};
    for (const Case& c : cases) {
        HKEY key = nullptr;
        // Each key is opened for reading and closed again after its check, so no handle outlives
        // its case.
        ASSERT_EQ(::RegOpenKeyExW(root, c.key, 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(inspector::KeyHasContent(key), c.content) << c.key;
        ::RegCloseKey(key);
    }
    // Four values spread over three levels: one in deep, one in deep\one and two in deep\one\two.
    test::SetText(root, L"deep", L"a", L"1");
    test::SetText(root, L"deep\\one", L"b", L"2");
    test::SetText(root, L"deep\\one\\two", L"c", L"3");
    test::SetText(root, L"deep\\one\\two", L"d", L"4");
    HKEY deep = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(root, L"deep", 0, KEY_READ, &deep), ERROR_SUCCESS);
    EXPECT_EQ(scan->CountValuesDeep(deep), 4u);
    // With a second argument of 2 the count stops at 2 rather than reaching all four values.
    EXPECT_EQ(scan->CountValuesDeep(deep, 2), 2u);
    ::RegCloseKey(deep);
}

// The ids differ only in their last group. native is registered under CLSID, only32 only under
// Wow6432Node\CLSID, and absent under neither.
TEST_F(InspectorContextTest, RegistrationsCountInEitherViewAndWhenProtected) {
    const std::wstring native = L"{11111111-2222-3333-4444-555555555555}";
    const std::wstring only32 = L"{11111111-2222-3333-4444-666666666666}";
    const std::wstring absent = L"{11111111-2222-3333-4444-777777777777}";
    test::CreateKey(Classes(), L"CLSID\\" + native);
    test::CreateKey(Classes(), L"Wow6432Node\\CLSID\\" + only32);
    test::CreateKey(Classes(), L"CLSID\\NotAnId");
    test::CreateKey(Classes(), L"TypeLib\\lib");
    test::CreateKey(Classes(), L"Wow6432Node\\AppID\\app");
    EXPECT_TRUE(scan->ClassIdRegistered(native));
    // A registration found only in the 32-bit view still counts as registered.
    EXPECT_TRUE(scan->ClassIdRegistered(only32));
    EXPECT_FALSE(scan->ClassIdRegistered(absent));
    // NotAnId has a key under CLSID but is not a braced id, so it is refused.
    EXPECT_FALSE(scan->ClassIdRegistered(L"NotAnId"));
    EXPECT_TRUE(scan->TypeLibRegistered(L"lib"));
    EXPECT_FALSE(scan->TypeLibRegistered(L""));
    // app exists only under Wow6432Node\AppID, so AppID lookups also search the 32-bit view.
    EXPECT_TRUE(scan->AppIdRegistered(L"app"));
    EXPECT_FALSE(scan->AppIdRegistered(L"other"));
    EXPECT_TRUE(scan->ClassKeyExists(L"TypeLib"));
    EXPECT_FALSE(scan->ClassKeyExists(L""));

    // ScopedApi swaps OpenKeyEx for OpenKeyDenyingLocked until the scope ends. Neither "Locked"
    // nor "locked" was ever created, yet both checks expect true for them.
    reg::Api api = reg::Calls();
    api.OpenKeyEx = test::OpenKeyDenyingLocked;
    reg::ScopedApi seam(api);
    EXPECT_TRUE(scan->ClassKeyExists(L"Locked"));
    EXPECT_TRUE(scan->AppIdRegistered(L"locked"));
}

TEST_F(InspectorContextTest, ReferencesToWhatIsThere) {
    std::wstring app = MakeFile(L"App Dir\\app.exe");
    std::wstring tool = MakeFile(L"tool.exe");
    std::wstring lib = MakeFile(L"lib.dll");
    std::wstring folder = files / L"App Dir";
    ::SetEnvironmentVariableW(L"TARVEX_INSPECT_DIR", files.Path().c_str());
    // Replacing the drive's colon with "?" leaves text that is not a usable path; the table still
    // expects true for it.
    std::wstring odd = app;
    odd[1] = L'?';
    // The cases cover: a quoted path followed by switches; an unquoted path with switches; a DLL
    // with a positive or negative icon index; environment variables, where an unset one means not
    // found; a lone "%"; a folder with or without its closing backslash; a path missing its
    // extension; trailing words or "; more"; and bare system names.
    struct Case { std::wstring text; bool exists; } cases[] = {
        {L"\"" + app + L"\" /s", true},
        {L"\"" + Missing(L"App Dir\\gone.exe") + L"\" /s", false},
        {app + L" /s", true},
        {tool + L" -minimized", true},
        {Missing(L"gone.exe") + L" -minimized", false},
        {lib + L",5", true},
        {lib + L",-101", true},
        {Missing(L"gone.dll") + L",5", false},
        {odd, true},
        {L"100%", true},
        {L"%TARVEX_INSPECT_DIR%\\tool.exe", true},
        {L"%TARVEX_INSPECT_DIR%\\gone.exe", false},
        {L"%TARVEX_INSPECT_NOT_SET%\\tool.exe", false},
        {folder + L"\\", true},
        {folder, true},
        {files / L"App Dir\\app", true},  // without its extension
        {files / L"tool", true},
        {lib + L" Entry", true},
        {tool + L"; more", true},
        {L"rundll32.exe shell32.dll,Control_RunDLL", true},
        {L"kernel32.dll,0", true},  // an icon of a system library named without its folder
        {L"kernel32.dll -1", true},
        {L"tarvex_no_such_library.dll,0", false},
        {L"tarvex_no_such_program_here.exe /run", false},
        {L"tarvex_no_such_program_here", false},
    };
    // Each failure prints the text of its case.
    for (const Case& c : cases) EXPECT_EQ(scan->ReferenceExists(c.text), c.exists) << c.text;
    // A folder written with its closing backslash is found by the plain file search too.
    EXPECT_TRUE(scan->FileFound(folder + L"\\"));
    // A folder that is absent is not found, even when written with its closing backslash.
    EXPECT_FALSE(scan->FileFound(files / L"Gone Folder\\"));
    ::SetEnvironmentVariableW(L"TARVEX_INSPECT_DIR", nullptr);
}

// Bare names are looked up in the Windows and system folders. For "regsvr32 /s x" only the first
// word is looked up. tarvex_listed.exe is found only after its App Paths key is created under
// Machine().
TEST_F(InspectorContextTest, BareNamesAreFoundWhereTheSystemLooks) {
    EXPECT_TRUE(scan->ResolveBareName(L"notepad.exe"));     // the Windows folder
    EXPECT_TRUE(scan->ResolveBareName(L"kernel32.dll"));    // the system folder
    EXPECT_TRUE(scan->ResolveBareName(L"regsvr32 /s x"));   // a system program by its name
    EXPECT_FALSE(scan->ResolveBareName(L"tarvex_absent.exe"));
    test::CreateKey(Machine(), L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tarvex_listed.exe");
    EXPECT_TRUE(scan->ResolveBareName(L"tarvex_listed.exe"));
}

TEST_F(InspectorContextTest, ThirtyTwoBitRegistrationsNameTheThirtyTwoBitSystemFolder) {
    // A 32-bit registration says "system32" for the folder 32-bit programs see there.
    places.systemFolder = files / L"System32";
    // Pointing places at folders under files lets the test decide which DLL exists in which system
    // folder.
    places.systemFolder32 = files / L"SysWOW64";
    MakeFile(L"SysWOW64\\only32.dll");
    MakeFile(L"Program Files (x86)\\App\\app32.dll");
    wchar_t saved[MAX_PATH] = L"";
    // The old value of ProgramFiles(x86) is saved. A result of zero means it was unset, so the
    // restore at the end removes the variable instead.
    DWORD had = ::GetEnvironmentVariableW(L"ProgramFiles(x86)", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"ProgramFiles(x86)", (files / L"Program Files (x86)").c_str());
    for (const std::wstring& text : {places.systemFolder + L"\\only32.dll",
                                     std::wstring(L"%ProgramFiles%\\App\\app32.dll")}) {
        // In the native view the System32 path and %ProgramFiles% keep their plain meaning, so the
        // files are not found. In the Wow32 view they map to systemFolder32 and to
        // ProgramFiles(x86).
        EXPECT_FALSE(scan->ReferenceExists(text, inspector::View::Native)) << text;
        EXPECT_TRUE(scan->ReferenceExists(text, inspector::View::Wow32)) << text;
    }
    // The mapping finds only files that exist: absent.dll is missing from both folders.
    EXPECT_FALSE(scan->ReferenceExists(places.systemFolder + L"\\absent.dll", inspector::View::Wow32));
    // The same through a variable for the Windows folder, and by its bare name.
    ::SetEnvironmentVariableW(L"TARVEX_INSPECT_ROOT", files.Path().c_str());
    // The same Wow32 mapping holds for a variable that leads to System32, for a bare name, and for
    // a bare name with an icon index.
    for (const wchar_t* text : {L"%TARVEX_INSPECT_ROOT%\\System32\\only32.dll", L"only32.dll", L"only32.dll,1"}) {
        EXPECT_FALSE(scan->ReferenceExists(text, inspector::View::Native)) << text;
        EXPECT_TRUE(scan->ReferenceExists(text, inspector::View::Wow32)) << text;
    }
    ::SetEnvironmentVariableW(L"TARVEX_INSPECT_ROOT", nullptr);
    ::SetEnvironmentVariableW(L"ProgramFiles(x86)", had ? saved : nullptr);
}

}  // namespace
