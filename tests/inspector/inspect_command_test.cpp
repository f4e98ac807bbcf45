// "tarvex /inspect": its groups from the command line, and the scan with no window.
#include "inspector/inspect_command.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(InspectArguments, GroupsByNumber) {
    inspector::ScanOptions o;
    // An empty argument list must select every group, checked with Runs for each index below
    // kGroupCount.
    ASSERT_EQ(inspector::ParseInspectArguments({}, o), ERROR_SUCCESS);
    for (int g = 0; g < inspector::kGroupCount; ++g) EXPECT_TRUE(o.Runs(static_cast<inspector::Group>(g))) << g;
    ASSERT_EQ(inspector::ParseInspectArguments({L"1,5,14"}, o), ERROR_SUCCESS);
    // The same groups as one comma list and as two arguments both parse. Groups 13 left selected
    // must be gone afterwards.
    ASSERT_EQ(inspector::ParseInspectArguments({L"1,5", L"14"}, o), ERROR_SUCCESS);
    // Only 1, 5 and 14 may be set. Indexes 15 and 16 must stay zero too.
    for (int g = 0; g < 17; ++g) EXPECT_EQ(o.bytes[static_cast<size_t>(g)] != 0, g == 1 || g == 5 || g == 14) << g;
    // Each must fail: numbers above 14, empty items, stray commas, letters, signs, leading zeros,
    // other separators and an empty argument.
    for (const wchar_t* bad : {L"15", L"16", L"1,,2", L",1", L"1,", L"x", L"-1", L"001", L"1;2", L""})
        EXPECT_EQ(inspector::ParseInspectArguments({bad}, o), ERROR_INVALID_PARAMETER) << bad;
}

TEST(InspectArguments, ScriptLinesSplitBackIntoTheirFields) {
    inspector::Finding f;
    f.code = inspector::StartupProgramMissing;
    f.level = 2;
    f.key = L"HKEY_CURRENT_USER\\Run";
    f.valueName = L"a;b 100%";
    f.data = L"C:\\x\ny";
    f.type = REG_SZ;
    // Line joins the fields with raw semicolons and ends with the type number (REG_SZ gives 1), so
    // the name's ';' blurs the fields.
    EXPECT_EQ(f.Line(), L"2;HKEY_CURRENT_USER\\Run;a;b 100%;C:\\x\ny;1");
    // ScriptLine writes '%' as %25, ';' as %3B and the line break as %0A in name and data, so a
    // split at ';' gives the fields back.
    EXPECT_EQ(inspector::ScriptLine(f), L"2;HKEY_CURRENT_USER\\Run;a%3Bb 100%25;C:\\x%0Ay;1");
    // A shortcut problem leaves the type field off: four fields instead of five.
    f.code = inspector::ShortcutTargetMissing;
    f.level = 0;
    EXPECT_EQ(inspector::ScriptLine(f), L"0;HKEY_CURRENT_USER\\Run;a%3Bb 100%25;C:\\x%0Ay");
}

test::RunResult RunTarvex(const std::wstring& arguments) {
    return test::RunConsole(std::wstring(test::kDistFolder) + L"\\tarvex.exe", arguments, {}, 120000,
                            test::Errors::Apart);
}

// The start-up entries of this machine's current user, where the test plants its own values.
constexpr wchar_t kUserRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Plants a start-up value for the current user while it lives. The destructor deletes it, even
// when an assertion ends the test early.
class RunValue {
public:
    RunValue(const std::wstring& name, const std::wstring& data) : name_(name) {
        EXPECT_TRUE(test::SetText(HKEY_CURRENT_USER, kUserRun, name, data));
    }
    ~RunValue() {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserRun, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, name_.c_str());
            ::RegCloseKey(key);
        }
    }

private:
    std::wstring name_;
};

TEST(InspectCommand, WritesOneLinePerProblemAndEndsWithItsCode) {
    test::ProgramKeys restore;
    test::TempFolder files;
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    // The ';' must come out escaped, and the process id keeps the name apart from other runs.
    const std::wstring name = L"TarvexInspect;" + pid;
    test::WriteTextFile(files / L"there.exe", "");
    RunValue present(L"TarvexInspectThere" + pid, L"\"" + (files / L"there.exe") + L"\" /min");

    // Whatever this machine's own start-up entries hold, only the planted one may be new.
    test::RunResult before = RunTarvex(L"/inspect 9");
    // The baseline may end with 0 or 1, depending on this machine's own entries.
    ASSERT_TRUE(before.exitCode == 0 || before.exitCode == 1) << before.exitCode;
    std::string line;
    {
        RunValue gone(name, files / L"gone;dir\\app.exe -minimized");
        test::RunResult run = RunTarvex(L"/inspect 9");
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.errors, "");
        const std::string path = test::Utf8(files.Path());
        // The key comes out as SOFTWARE in capitals, unlike kUserRun, and the unquoted data is
        // shown whole with its ';' escaped.
        line = "2;HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run;TarvexInspect%3B" +
               test::Utf8(pid) + ";" + path + "\\gone%3Bdir\\app.exe -minimized;1\r\n";
        std::string rest = run.output;
        size_t at = rest.find(line);
        ASSERT_NE(at, std::string::npos) << rest;
        // With the planted line cut out, the rest must equal the baseline, so the present program
        // added nothing.
        EXPECT_EQ(rest.erase(at, line.size()), before.output);
    }
    test::RunResult after = RunTarvex(L"/inspect 9");
    EXPECT_EQ(after.output, before.output);
    EXPECT_EQ(after.exitCode, before.exitCode);
}

TEST(InspectCommand, MisuseShowsTheUsageAndEndsWith87WithoutAWindow) {
    test::ProgramKeys restore;
    // Each bad group list must end with 87, print nothing to output and show the usage on the
    // error stream.
    for (const wchar_t* arguments : {L"/inspect 15", L"/inspect x", L"/inspect 1,,2"}) {
        test::RunResult run = RunTarvex(arguments);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << test::Utf8(arguments);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find("tarvex /inspect [GROUPS]"), std::string::npos);
    }
}

}  // namespace
