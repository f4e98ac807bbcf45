// "tarvex /find": its arguments, its lines, and the real program's output and exit codes.
#include "search/find_command.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Each case gives the words after "/find", the expected code and, on success, the text, start path
// and six flags in the order of the loop below. With no switches, names, value names and data are
// all searched (111000). /k, /v and /d narrow the search to those they name, while /b, /c and /w
// add binary data, case and whole text. Switches are accepted in upper case or after "-". An empty
// word list, an unknown switch, joined letters such as "/kv" and a second key are all refused.
TEST(FindArguments, TextKeyAndSwitches) {
    struct Case {
        std::vector<std::wstring> words;
        LONG rc;
        const wchar_t* text;
        const wchar_t* start;
        const char* flags;  // key names, value names, data, binary, case, whole: 0/1 each
    };
    const Case cases[] = {
        {{L"run"}, 0, L"run", L"", "111000"},
        {{L"run", L"HKEY_CURRENT_USER\\Software", L"/k"}, 0, L"run", L"HKEY_CURRENT_USER\\Software", "100000"},
        {{L"run", L"/V", L"-d", L"/b", L"/c", L"/w"}, 0, L"run", L"", "011111"},
        // The word after /find is the text, whatever it begins with.
        {{L"/k", L"/k"}, 0, L"/k", L"", "100000"},
        {{L""}, 0, L"", L"", "111000"},
        {{}, ERROR_INVALID_PARAMETER, L"", L"", ""},
        {{L"run", L"/x"}, ERROR_INVALID_PARAMETER, L"", L"", ""},
        {{L"run", L"/kv"}, ERROR_INVALID_PARAMETER, L"", L"", ""},
        {{L"run", L"HKEY_USERS", L"HKEY_CURRENT_USER"}, ERROR_INVALID_PARAMETER, L"", L"", ""},
    };
    for (const Case& c : cases) {
        search::SearchOptions o;
        LONG rc = search::ParseFindArguments(c.words, o);
        ASSERT_EQ(rc, c.rc) << c.words.size() << " words, " << c.flags;
        // The options are left unchecked when parsing fails.
        if (rc != 0) continue;
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.startPath, c.start);
        std::string flags;
        for (bool b : {o.keyNames, o.valueNames, o.valueData, o.binaryData, o.matchCase, o.wholeText})
            flags += b ? '1' : '0';
        EXPECT_EQ(flags, c.flags);
    }
}

// A hit line is the kind word, the key path and the name, separated by tabs, so an empty name
// leaves a trailing tab. In the name, tab, LF, CR and "%" become %XX, a valid surrogate pair is
// kept as it is, and a lone low surrogate becomes %uDC00. The non-ASCII path passes unchanged.
TEST(FindLines, KindPathAndNameOnOneLine) {
    search::Hit hit;
    hit.kind = search::HitKind::ValueData;
    hit.keyPath = L"HKEY_CURRENT_USER\\Software\\Gr\u00F6\u00DFe";
    hit.name = L"";
    EXPECT_EQ(search::HitLine(hit), L"data\tHKEY_CURRENT_USER\\Software\\Gr\u00F6\u00DFe\t");
    hit.kind = search::HitKind::ValueName;
    const wchar_t odd[] = {L'a', L'\t', L'b', L'\n', L'c', L'%', L'\r', 0xD83D, 0xDE00, 0xDC00, 0};
    hit.name = odd;
    EXPECT_EQ(search::HitLine(hit),
              L"value\tHKEY_CURRENT_USER\\Software\\Gr\u00F6\u00DFe\ta%09b%0Ac%25%0D\U0001F600%uDC00");
    hit.kind = search::HitKind::KeyName;
    EXPECT_EQ(search::HitLine(hit).substr(0, 4), L"key\t");
}

// Runs the ready folder's tarvex.exe with its standard output and error kept apart.
test::RunResult RunTarvex(const std::wstring& arguments) {
    // Allows 60000 ms and passes no environment changes. Output and errors are kept apart so each
    // test can require an empty error stream.
    return test::RunConsole(std::wstring(test::kDistFolder) + L"\\tarvex.exe", arguments, {}, 60000,
                            test::Errors::Apart);
}

// restore brings the program's keys back afterwards. The key is quoted so that its path stays one
// argument. Output lines are UTF-8 ending in CRLF, with "%" and tab in data escaped. The exit code
// is 0 with hits, 1 without hits, and ERROR_FILE_NOT_FOUND when the start key is missing.
TEST(FindCommand, WritesOneLinePerHitAndEndsWithItsCode) {
    test::ProgramKeys restore;
    test::ScratchKey scratch(L"find command");
    const std::wstring gr = L"Gr\u00F6\u00DFe";
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"RunOnce", L"Run", L"x"));
    ASSERT_TRUE(test::SetText(scratch.Handle(), gr, L"tab\there 100%", L"run it"));
    const std::wstring key = L"\"" + scratch.Path() + L"\"";
    const std::string path = test::Utf8(scratch.Path());

    struct Case {
        std::wstring arguments;
        DWORD code;
        std::string out;
    };
    const Case cases[] = {
        {L"/find run " + key, 0,
         "data\t" + path + "\\" + test::Utf8(gr) + "\ttab%09here 100%25\r\n" +
             "value\t" + path + "\\RunOnce\tRun\r\n" +
             "key\t" + path + "\\RunOnce\tRunOnce\r\n"},
        {L"/find run " + key + L" /k", 0, "key\t" + path + "\\RunOnce\tRunOnce\r\n"},
        {L"/find Run " + key + L" /v /d /c", 0, "value\t" + path + "\\RunOnce\tRun\r\n"},
        {L"/find run " + key + L" /k /w", 1, ""},
        {L"/find nowhere " + key, 1, ""},
        {L"/find run \"" + scratch.Path() + L"\\missing\"", ERROR_FILE_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        test::RunResult run = RunTarvex(c.arguments);
        const std::string args = test::Utf8(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << args;
        EXPECT_EQ(run.output, c.out) << args;
        EXPECT_EQ(run.errors, "") << args;
    }
}

// Misuse covers no text after /find, an unknown switch, two keys, an unknown command, /find out of
// first place and a bare switch. Each prints nothing on standard output, puts the usage on
// standard error and exits with 87.
TEST(FindCommand, MisuseShowsTheUsageAndEndsWith87WithoutAWindow) {
    test::ProgramKeys restore;
    for (const wchar_t* arguments : {L"/find", L"/find run /x", L"/find run HKEY_USERS HKEY_CURRENT_USER",
                                     L"/bogus", L"HKEY_CURRENT_USER /find run", L"/k"}) {
        test::RunResult run = RunTarvex(arguments);
        const std::string args = test::Utf8(arguments);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << args;
        EXPECT_EQ(run.output, "") << args;
        EXPECT_NE(run.errors.find("tarvex /find TEXT [KEY]"), std::string::npos) << args;
    }
}

}  // namespace
