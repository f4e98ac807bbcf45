// tarvex.exe itself, started from a copy of the ready folder.
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "journal/journal.h"
#include "test_support.h"
#include "version.h"

namespace {

// A folder laid out as a user unzips the program.
void Install(const test::TempFolder& folder, bool withLanguage) {
    const std::wstring dist = test::kDistFolder;
    ASSERT_TRUE(::CopyFileW((dist + L"\\tarvex.exe").c_str(), (folder / L"tarvex.exe").c_str(), FALSE));
    if (withLanguage) {
        ::CreateDirectoryW((folder / L"lang").c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW((dist + L"\\lang\\rcenu.dll").c_str(),
                                (folder / L"lang\\rcenu.dll").c_str(), FALSE));
    }
}

TEST(TarvexProgram, StartsPreparesTheInstallationAndExits) {
    test::ProgramKeys keys;
    test::TempFolder folder;
    Install(folder, true);
    test::WriteTextFile(folder / L"update.exe", "old update program");
    test::WriteTextFile(folder / L"update.dll", "new update program");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"Version ML");

    test::ChildProcess tarvex;
    ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L""));
    HWND frame = tarvex.WaitForWindow(app::kMainFrameClass, 20000);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(test::WindowText(frame), L"UVTarvex");

    // The menu came from the language library.
    EXPECT_NE(::GetMenu(frame), nullptr);

    // The document's start duties ran before the window showed.
    EXPECT_EQ(test::ReadTextFile(folder / L"update.exe"), "new update program");
    EXPECT_FALSE(test::FileExists(folder / L"update.dll"));
    EXPECT_TRUE(test::FolderExists(folder / L"backups"));
    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"Version MS", ms));
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"Version ML", ls));
    EXPECT_EQ(ms, static_cast<DWORD>((TARVEX_VERSION_MAJOR << 16) | TARVEX_VERSION_MINOR));
    EXPECT_EQ(ls, static_cast<DWORD>((TARVEX_VERSION_BUILD << 16) | TARVEX_VERSION_PATCH));
    // Wine runs the program as an administrator, so the machine copy is written too.
    EXPECT_TRUE(test::ReadDword(HKEY_LOCAL_MACHINE, L"Software\\Ulvar\\UVTarvex", L"Version MS", ms));

    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(tarvex.WaitForExit(20000), 0u);
}

TEST(TarvexProgram, OpensTheAddressOfItsCommandLine) {
    test::ProgramKeys keys;
    test::TempFolder folder;
    Install(folder, true);
    test::ChildProcess tarvex;
    ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L"HKEY_CURRENT_USER\\Software"));
    HWND frame = tarvex.WaitForWindow(app::kMainFrameClass, 20000);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(test::WindowText(frame), L"Software - UVTarvex");
    ::PostMessageW(frame, WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(tarvex.WaitForExit(20000), 0u);
}

TEST(TarvexProgram, WithoutLanguageLibraryShowsTheFixedTextAndExits) {
    test::ProgramKeys keys;
    test::TempFolder folder;
    Install(folder, false);
    test::ChildProcess tarvex;
    ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L""));
    HWND box = tarvex.WaitForWindow(L"#32770", 20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(test::WindowText(::GetDlgItem(box, 0xFFFF)),
              L"Can not load resource file. Reinstalling application can fix the problem.");
    EXPECT_NE(::GetDlgItem(box, IDOK), nullptr);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(tarvex.WaitForExit(20000), 1u);
    // It ended before the document: no folder was prepared.
    EXPECT_FALSE(test::FolderExists(folder / L"backups"));
}

TEST(TarvexProgram, ScriptFileArgumentAsksAndLeavesTheWindowSettings) {
    test::ProgramKeys keys;
    test::TempFolder folder;
    Install(folder, true);
    const wchar_t* section = L"Software\\Ulvar\\UVTarvex\\settings";
    DWORD x = 123;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, section, L"x", REG_DWORD, &x, 4);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, section, L"view output");
    test::WriteTextFile(folder / L"keys.rxp", "");
    test::ChildProcess tarvex;
    ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L"\"" + (folder / L"keys.rxp") + L"\""));
    HWND box = tarvex.WaitForWindow(L"#32770", 20000);
    ASSERT_NE(box, nullptr);
    std::wstring question = test::WindowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(question.rfind(L"You are going to execute the following registry script file:\n" +
                                 (folder / L"keys.rxp"), 0), 0u);
    ::PostMessageW(box, WM_COMMAND, IDNO, 0);
    EXPECT_EQ(tarvex.WaitForExit(20000), 1u);  // the start ends after the question
    DWORD after = 0;
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, section, L"x", after));
    EXPECT_EQ(after, 123u);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, section, L"view output"));
}

TEST(TarvexProgram, ScriptFileArgumentImportsAfterYes) {
    test::ProgramKeys keys;
    test::ScratchKey target(L"cmdline");
    test::TempFolder folder;
    Install(folder, true);
    std::wstring script = L"[" + target.Path() + L"\\from script]\r\nanswer=4:2a000000\r\n";
    std::string bytes(script.size() * 2, '\0');
    for (size_t i = 0; i < script.size(); ++i) {
        bytes[2 * i] = static_cast<char>(script[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(script[i] >> 8);
    }
    test::WriteTextFile(folder / L"keys.rxp", bytes);
    test::ChildProcess tarvex;
    ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L"\"" + (folder / L"keys.rxp") + L"\""));
    HWND question = tarvex.WaitForWindow(L"#32770", 20000);
    ASSERT_NE(question, nullptr);
    ::PostMessageW(question, WM_COMMAND, IDYES, 0);
    // Then the result, in its own message box.
    HWND result = nullptr;
    for (int i = 0; i < 200 && !result; ++i) {
        ::Sleep(50);
        HWND box = tarvex.WaitForWindow(L"#32770", 100);
        if (box && box != question) result = box;
    }
    ASSERT_NE(result, nullptr);
    ::PostMessageW(result, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(tarvex.WaitForExit(20000), 1u);
    DWORD answer = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, target.Subkey() + L"\\from script", L"answer", answer));
    EXPECT_EQ(answer, 42u);
    // The import is journaled, so it can be undone at the next start.
    journal::JournalLists stored;
    ASSERT_EQ(journal::LoadJournal(folder / L"backups\\uv_index", stored, nullptr), 0u);
    ASSERT_EQ(stored.actions.size(), 1u);
    EXPECT_EQ(stored.actions[0].kind, 255u);
}

TEST(TarvexProgram, CommandLineExportAndImportWithoutAWindow) {
    test::ProgramKeys keys;
    test::ScratchKey data(L"cli");
    DWORD n = 7;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str(), L"seven", REG_DWORD, &n, 4);
    test::TempFolder folder;
    Install(folder, true);
    auto run = [&](const std::wstring& args) {
        test::ChildProcess tarvex;
        EXPECT_TRUE(tarvex.Start(folder / L"tarvex.exe", args));
        DWORD code = tarvex.WaitForExit(20000);
        EXPECT_EQ(tarvex.WaitForWindow(app::kMainFrameClass, 0), nullptr);
        return code;
    };
    const std::wstring key = L"\"" + data.Path() + L"\\k\"";
    EXPECT_EQ(run(L"/e \"" + (folder / L"out.reg") + L"\" " + key), 0u);
    EXPECT_EQ(run(L"/e \"" + (folder / L"out.rxp") + L"\" " + key), 0u);
    EXPECT_EQ(run(L"/e \"" + (folder / L"out.hiv") + L"\" " + key), 0u);
    EXPECT_EQ(test::ReadTextFile(folder / L"out.reg").substr(0, 2), std::string("\xFF\xFE", 2));
    EXPECT_EQ(test::ReadTextFile(folder / L"out.hiv").rfind("WINE REGISTRY Version 2", 0), 0u);  // Wine's own hive form
    EXPECT_EQ(run(L"/e \"" + (folder / L"x.reg") + L"\" \"" + data.Path() + L"\\missing\""),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    for (const wchar_t* file : {L"out.reg", L"out.rxp"}) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
        EXPECT_EQ(run(L"/s \"" + (folder / file) + L"\""), 0u) << file;
        DWORD back = 0;
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"seven", back)) << file;
        EXPECT_EQ(back, 7u);
    }
    // The imports were journaled in the program's journal, ready to be undone.
    journal::JournalLists stored;
    ASSERT_EQ(journal::LoadJournal(folder / L"backups\\uv_index", stored, nullptr), 0u);
    ASSERT_EQ(stored.actions.size(), 2u);  // one group record per import
    EXPECT_EQ(stored.actions[0].kind, 255u);

    test::WriteTextFile(folder / L"bad.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\n\"v\"=hex:zz\r\n");
    EXPECT_EQ(run(L"/s \"" + (folder / L"bad.reg") + L"\""), static_cast<DWORD>(ERROR_INVALID_DATA));

    // A journal that cannot be written: the import cannot be undone later, so the script is
    // not told it went well.
    const std::wstring journalFile = folder / L"backups\\uv_index";
    ASSERT_TRUE(::CreateDirectoryW((journalFile + L".new").c_str(), nullptr));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
    EXPECT_NE(run(L"/s \"" + (folder / L"out.rxp") + L"\""), 0u);
    ::RemoveDirectoryW((journalFile + L".new").c_str());
    // A journal another program holds: it cannot be read, so nothing is imported at all.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
    HANDLE held = ::CreateFileW(journalFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(run(L"/s \"" + (folder / L"out.rxp") + L"\""), 0u);
    ::CloseHandle(held);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"seven"));
}

TEST(TarvexProgram, PlacementSurvivesARestart) {
    test::ProgramKeys keys;
    test::TempFolder folder;
    Install(folder, true);
    {
        test::ChildProcess tarvex;
        ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L""));
        HWND frame = tarvex.WaitForWindow(app::kMainFrameClass, 20000);
        ASSERT_NE(frame, nullptr);
        ::SetWindowPos(frame, nullptr, 60, 40, 800, 600, SWP_NOZORDER);
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        ASSERT_EQ(tarvex.WaitForExit(20000), 0u);
    }
    test::ChildProcess tarvex;
    ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", L""));
    HWND frame = tarvex.WaitForWindow(app::kMainFrameClass, 20000);
    ASSERT_NE(frame, nullptr);
    RECT r{};
    ::GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(tarvex.WaitForExit(20000), 0u);
}

TEST(TarvexProgram, SettingsSurviveARestart) {
    test::ProgramKeys keys;
    test::TempFolder folder;
    Install(folder, true);
    const wchar_t* section = L"Software\\Ulvar\\UVTarvex\\settings";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, section, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr), ERROR_SUCCESS);
    DWORD zero = 0, style = 3;
    ::RegSetValueExW(key, L"show owner", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
    ::RegSetValueExW(key, L"list style", 0, REG_DWORD, reinterpret_cast<BYTE*>(&style), 4);
    ::RegCloseKey(key);

    for (const wchar_t* address : {L"HKEY_CURRENT_USER\\Software", L""}) {
        test::ChildProcess tarvex;
        ASSERT_TRUE(tarvex.Start(folder / L"tarvex.exe", address));
        HWND frame = tarvex.WaitForWindow(app::kMainFrameClass, 20000);
        ASSERT_NE(frame, nullptr);
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        ASSERT_EQ(tarvex.WaitForExit(20000), 0u);
    }
    DWORD owner = 0, listStyle = 0;
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, section, L"show owner", owner));
    EXPECT_EQ(owner, 5u);  // its column index, the other four shown
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, section, L"list style", listStyle));
    EXPECT_EQ(listStyle, 3u);
    wchar_t text[MAX_PATH] = {};
    DWORD bytes = sizeof(text);
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, section, L"last open key", RRF_RT_REG_SZ, nullptr,
                             text, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"HKEY_CURRENT_USER\\Software");  // the second run had none
    bytes = sizeof(text);
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, section, L"data folder", RRF_RT_REG_SZ, nullptr,
                             text, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), folder / L"backups");
}

}  // namespace
