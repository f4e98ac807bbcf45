// tarvex.exe itself, started from a copy of the ready folder.
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "journal/journal.h"
#include "program_fixture.h"
#include "test_support.h"
#include "version.h"

namespace {

using TarvexProgram = test::ProgramFixture;

TEST_F(TarvexProgram, StartsPreparesTheInstallationAndExits) {
    // An update.exe and update.dll pair is put in place before the start. The start must replace
    // the contents of update.exe with those of update.dll and then remove the .dll.
    Install();
    test::WriteTextFile(folder / L"update.exe", "old update program");
    test::WriteTextFile(folder / L"update.dll", "new update program");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"Version ML");

    // Start with an empty command line returns the main window of the launched program, or null if
    // none appeared.
    HWND frame = Start(L"");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(test::WindowText(frame), L"UVTarvex");

    // The menu came from the language library.
    EXPECT_NE(::GetMenu(frame), nullptr);

    // The document's start duties ran before the window showed.
    EXPECT_EQ(test::ReadTextFile(folder / L"update.exe"), "new update program");
    EXPECT_FALSE(test::FileExists(folder / L"update.dll"));
    EXPECT_TRUE(test::FolderExists(folder / L"backups"));
    DWORD ms = 0, ls = 0;
    // Version "MS" packs major << 16 | minor and "ML" packs build << 16 | patch. "ML" was deleted
    // above, so reading it back proves the start wrote it again.
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"Version MS", ms));
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"Version ML", ls));
    EXPECT_EQ(ms, static_cast<DWORD>((TARVEX_VERSION_MAJOR << 16) | TARVEX_VERSION_MINOR));
    EXPECT_EQ(ls, static_cast<DWORD>((TARVEX_VERSION_BUILD << 16) | TARVEX_VERSION_PATCH));
    // Wine runs the program as an administrator, so the machine copy is written too.
    EXPECT_TRUE(test::ReadDword(HKEY_LOCAL_MACHINE, L"Software\\Ulvar\\UVTarvex", L"Version MS", ms));

    // Close returns the program's exit code, which is 0 after a normal close of the main window.
    EXPECT_EQ(Close(frame), 0u);
}

TEST_F(TarvexProgram, OpensTheAddressOfItsCommandLine) {
    Install();
    // The address given on the command line is opened at start, so the title shows its last
    // component.
    HWND frame = Start(L"HKEY_CURRENT_USER\\Software");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(test::WindowText(frame), L"Software - UVTarvex");
    ::PostMessageW(frame, WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(WaitForExit(), 0u);
}

TEST_F(TarvexProgram, WithoutLanguageLibraryShowsTheFixedTextAndExits) {
    // Install(false) leaves out the language library. "#32770" is the dialog window class, so
    // Start waits for a message box instead of the main frame.
    Install(false);
    HWND box = Start(L"", L"#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(test::WindowText(::GetDlgItem(box, 0xFFFF)),
              L"Can not load resource file. Reinstalling application can fix the problem.");
    EXPECT_NE(::GetDlgItem(box, IDOK), nullptr);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Exit code 1 means the start failed at the missing library. The missing backups folder shows
    // that the run stopped before any document work.
    EXPECT_EQ(WaitForExit(), 1u);
    // It ended before the document: no folder was prepared.
    EXPECT_FALSE(test::FolderExists(folder / L"backups"));
}

TEST_F(TarvexProgram, ScriptFileArgumentAsksAndLeavesTheWindowSettings) {
    Install();
    const wchar_t* section = L"Software\\Ulvar\\UVTarvex\\settings";
    // Sets x to 123 and removes "view output" before the run, so the checks afterwards can show
    // that the script run wrote no window settings.
    ASSERT_TRUE(test::SetDword(HKEY_CURRENT_USER, section, L"x", 123));
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, section, L"view output");
    test::WriteTextFile(folder / L"keys.rxp", "");
    // The script path is quoted, so it arrives as a single argument even when it contains spaces.
    HWND box = Start(L"\"" + (folder / L"keys.rxp") + L"\"", L"#32770");
    ASSERT_NE(box, nullptr);
    std::wstring question = test::WindowText(::GetDlgItem(box, 0xFFFF));
    // rfind with position 0 matches only at the start, so this checks that the question begins
    // with the fixed text and the script path.
    EXPECT_EQ(question.rfind(L"You are going to execute the following registry script file:\n" +
                                 (folder / L"keys.rxp"), 0), 0u);
    ::PostMessageW(box, WM_COMMAND, IDNO, 0);
    EXPECT_EQ(WaitForExit(), 1u);  // the start ends after the question
    DWORD after = 0;
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, section, L"x", after));
    EXPECT_EQ(after, 123u);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, section, L"view output"));
}

TEST_F(TarvexProgram, ScriptFileArgumentImportsAfterYes) {
    test::ScratchKey target(L"cmdline");
    Install();
    std::wstring script = L"[" + target.Path() + L"\\from script]\r\nanswer=4:2a000000\r\n";
    // Writes the script as UTF-16LE without a byte-order mark: each character becomes its low
    // byte, then its high byte.
    std::string bytes(script.size() * 2, '\0');
    for (size_t i = 0; i < script.size(); ++i) {
        bytes[2 * i] = static_cast<char>(script[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(script[i] >> 8);
    }
    test::WriteTextFile(folder / L"keys.rxp", bytes);
    HWND question = Start(L"\"" + (folder / L"keys.rxp") + L"\"", L"#32770");
    ASSERT_NE(question, nullptr);
    ::PostMessageW(question, WM_COMMAND, IDYES, 0);
    // Then the result, in its own message box.
    HWND result = nullptr;
    // Polls up to 200 times, sleeping 50 ms and then waiting up to 100 ms each round, for a dialog
    // other than the question.
    for (int i = 0; i < 200 && !result; ++i) {
        ::Sleep(50);
        HWND box = WaitForWindow(L"#32770", 100);
        if (box && box != question) result = box;
    }
    ASSERT_NE(result, nullptr);
    ::PostMessageW(result, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WaitForExit(), 1u);
    DWORD answer = 0;
    // The value appears only after Yes, and after the result box has been closed the program exits
    // with 1, like the other runs that end in a box.
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, target.Subkey() + L"\\from script", L"answer", answer));
    EXPECT_EQ(answer, 42u);
    // The import is journaled, so it can be undone at the next start.
    journal::JournalLists stored;
    // LoadJournal returns 0 on success. Exactly one action is expected for the whole import.
    ASSERT_EQ(journal::LoadJournal(folder / L"backups\\uv_index", stored, nullptr), 0u);
    ASSERT_EQ(stored.actions.size(), 1u);
    EXPECT_EQ(stored.actions[0].kind, 255u);
}

TEST_F(TarvexProgram, CommandLineExportAndImportWithoutAWindow) {
    test::ScratchKey data(L"cli");
    ASSERT_TRUE(test::SetDword(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"seven", 7));
    Install();
    // Each run launches the program, waits for its exit code, and then requires that no main frame
    // window exists, so the whole run stayed without a window.
    auto run = [&](const std::wstring& args) {
        EXPECT_TRUE(Launch(args));
        DWORD code = WaitForExit();
        EXPECT_EQ(WaitForWindow(app::kMainFrameClass, 0), nullptr);
        return code;
    };
    const std::wstring key = L"\"" + data.Path() + L"\\k\"";
    // The same key is exported three times. The extension of the output file chooses the format.
    EXPECT_EQ(run(L"/e \"" + (folder / L"out.reg") + L"\" " + key), 0u);
    EXPECT_EQ(run(L"/e \"" + (folder / L"out.rxp") + L"\" " + key), 0u);
    EXPECT_EQ(run(L"/e \"" + (folder / L"out.hiv") + L"\" " + key), 0u);
    // The .reg export starts with the UTF-16LE byte-order mark FF FE.
    EXPECT_EQ(test::ReadTextFile(folder / L"out.reg").substr(0, 2), std::string("\xFF\xFE", 2));
    EXPECT_EQ(test::ReadTextFile(folder / L"out.hiv").rfind("WINE REGISTRY Version 2", 0), 0u);  // Wine's own hive form
    // Exporting a key that does not exist ends with ERROR_FILE_NOT_FOUND as the exit code.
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

    // "zz" is not hex, so the import stops and the exit code is ERROR_INVALID_DATA.
    test::WriteTextFile(folder / L"bad.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\n\"v\"=hex:zz\r\n");
    EXPECT_EQ(run(L"/s \"" + (folder / L"bad.reg") + L"\""), static_cast<DWORD>(ERROR_INVALID_DATA));

    // A journal that cannot be written: the import cannot be undone later, so the script is
    // not told it went well.
    const std::wstring journalFile = folder / L"backups\\uv_index";
    // A directory occupying the name "uv_index.new" makes the journal write fail for the next
    // import.
    ASSERT_TRUE(::CreateDirectoryW((journalFile + L".new").c_str(), nullptr));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
    EXPECT_NE(run(L"/s \"" + (folder / L"out.rxp") + L"\""), 0u);
    ::RemoveDirectoryW((journalFile + L".new").c_str());
    // A journal another program holds: it cannot be read, so nothing is imported at all.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
    // Share mode 0 opens the journal exclusively, so the program's own open of the file fails
    // while `held` is open.
    HANDLE held = ::CreateFileW(journalFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(run(L"/s \"" + (folder / L"out.rxp") + L"\""), 0u);
    ::CloseHandle(held);
    // The failed run must not have written the value: the key was deleted just before it and is
    // still empty.
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"seven"));

    // A damaged journal is set aside and read as far as it goes; the script hears of it on
    // standard error, and the import goes ahead.
    const std::string whole = test::ReadTextFile(journalFile);
    ::SetFileAttributesW(journalFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Cutting the last 30 bytes leaves a journal that can be read only part of the way.
    test::WriteTextFile(journalFile, whole.substr(0, whole.size() - 30));
    test::RunResult damaged = test::RunConsole(Program(), L"/s \"" + (folder / L"out.rxp") + L"\"", {}, 60000,
                                               test::Errors::Apart);
    EXPECT_EQ(damaged.exitCode, 0u);
    // Standard error must name the "uv_index.damaged" file, which shows the damaged journal was
    // set aside before the import went on.
    EXPECT_NE(damaged.errors.find("uv_index.damaged"), std::string::npos) << damaged.errors;
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"seven"));
}

TEST_F(TarvexProgram, PlacementSurvivesARestart) {
    Install();
    HWND frame = Start(L"");
    ASSERT_NE(frame, nullptr);
    ::SetWindowPos(frame, nullptr, 60, 40, 800, 600, SWP_NOZORDER);
    ASSERT_EQ(Close(frame), 0u);
    frame = Start(L"");
    ASSERT_NE(frame, nullptr);
    RECT r{};
    ::GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(Close(frame), 0u);
}

TEST_F(TarvexProgram, SettingsSurviveARestart) {
    Install();
    const wchar_t* section = L"Software\\Ulvar\\UVTarvex\\settings";
    // Both values are set before the runs, so each run starts with the owner column hidden and
    // list style 3.
    ASSERT_TRUE(test::SetDword(HKEY_CURRENT_USER, section, L"show owner", 0));
    ASSERT_TRUE(test::SetDword(HKEY_CURRENT_USER, section, L"list style", 3));

    // The first run opens HKEY_CURRENT_USER\Software. The second gets an empty command line, which
    // must not overwrite the remembered key.
    for (const wchar_t* address : {L"HKEY_CURRENT_USER\\Software", L""}) {
        HWND frame = Start(address);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(Close(frame), 0u);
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
    // The data folder is stored as the backups folder inside the installation.
    EXPECT_EQ(std::wstring(text), folder / L"backups");
}

}  // namespace
