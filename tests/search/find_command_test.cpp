// "tarvex /find": its arguments, its lines, and the real program's output and exit codes.
#include "search/find_command.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"

namespace {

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
        if (rc != 0) continue;
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.startPath, c.start);
        std::string flags;
        for (bool b : {o.keyNames, o.valueNames, o.valueData, o.binaryData, o.matchCase, o.wholeText})
            flags += b ? '1' : '0';
        EXPECT_EQ(flags, c.flags);
    }
}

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

struct ProgramRun {
    DWORD code = STILL_ACTIVE;
    std::string out, err;
};

// Runs the ready folder's tarvex.exe with its standard output and error kept apart.
ProgramRun RunTarvex(const std::wstring& arguments) {
    ProgramRun run;
    test::TempFolder folder;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return run;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE err = ::CreateFileW((folder / L"err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                               CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = err;
    const std::wstring program = std::wstring(test::kDistFolder) + L"\\tarvex.exe";
    std::wstring line = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION pi{};
    BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &si, &pi);
    ::CloseHandle(writeEnd);
    ::CloseHandle(err);
    if (started) {
        // Read while waiting, so a program that wrongly stays (a window) ends the wait, not the test.
        std::thread reader([&] {
            char buffer[4096];
            DWORD got = 0;
            while (::ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) run.out.append(buffer, got);
        });
        if (::WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(pi.hProcess, &run.code);
        } else {
            ::TerminateProcess(pi.hProcess, 99);
        }
        reader.join();
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
    }
    ::CloseHandle(readEnd);
    run.err = test::ReadTextFile(folder / L"err.txt");
    return run;
}

std::string Utf8(const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

TEST(FindCommand, WritesOneLinePerHitAndEndsWithItsCode) {
    test::ProgramKeys restore;
    test::ScratchKey scratch(L"find command");
    const std::wstring gr = L"Gr\u00F6\u00DFe";
    ::RegSetKeyValueW(scratch.Handle(), L"RunOnce", L"Run", REG_SZ, L"x", 4);
    ::RegSetKeyValueW(scratch.Handle(), gr.c_str(), L"tab\there 100%", REG_SZ, L"run it", 14);
    const std::wstring key = L"\"" + scratch.Path() + L"\"";
    const std::string path = Utf8(scratch.Path());

    struct Case {
        std::wstring arguments;
        DWORD code;
        std::string out;
    };
    const Case cases[] = {
        {L"/find run " + key, 0,
         "data\t" + path + "\\" + Utf8(gr) + "\ttab%09here 100%25\r\n" +
             "value\t" + path + "\\RunOnce\tRun\r\n" +
             "key\t" + path + "\\RunOnce\tRunOnce\r\n"},
        {L"/find run " + key + L" /k", 0, "key\t" + path + "\\RunOnce\tRunOnce\r\n"},
        {L"/find Run " + key + L" /v /d /c", 0, "value\t" + path + "\\RunOnce\tRun\r\n"},
        {L"/find run " + key + L" /k /w", 1, ""},
        {L"/find nowhere " + key, 1, ""},
        {L"/find run \"" + scratch.Path() + L"\\missing\"", ERROR_FILE_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        ProgramRun run = RunTarvex(c.arguments);
        const std::string args = Utf8(c.arguments);
        EXPECT_EQ(run.code, c.code) << args;
        EXPECT_EQ(run.out, c.out) << args;
        EXPECT_EQ(run.err, "") << args;
    }
}

TEST(FindCommand, MisuseShowsTheUsageAndEndsWith87WithoutAWindow) {
    test::ProgramKeys restore;
    for (const wchar_t* arguments : {L"/find", L"/find run /x", L"/find run HKEY_USERS HKEY_CURRENT_USER",
                                     L"/bogus", L"HKEY_CURRENT_USER /find run", L"/k"}) {
        ProgramRun run = RunTarvex(arguments);
        const std::string args = Utf8(arguments);
        EXPECT_EQ(run.code, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_NE(run.err.find("tarvex /find TEXT [KEY]"), std::string::npos) << args;
    }
}

}  // namespace
