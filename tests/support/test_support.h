// Helpers for tests that run under Wine against the real registry, files and windows.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_paths.h"

namespace test {

using Bytes = std::vector<BYTE>;

// A key under HKCU\Software\TarvexTest\<pid>\<name> that exists while the object lives.
class ScratchKey {
public:
    explicit ScratchKey(const std::wstring& name);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    const std::wstring& Subkey() const { return subkey_; }  // below HKEY_CURRENT_USER
    std::wstring Path() const { return L"HKEY_CURRENT_USER\\" + subkey_; }
    HKEY Handle() const { return key_; }

private:
    std::wstring subkey_;
    HKEY key_ = nullptr;
};

// A folder under the temporary folder, deleted with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

bool WriteTextFile(const std::wstring& path, const std::string& bytes);
std::string ReadTextFile(const std::wstring& path);
bool FileExists(const std::wstring& path);
// The names of the files (not folders) directly in `folder`, in the order the system lists them.
std::vector<std::wstring> FilesIn(const std::wstring& folder);
bool FolderExists(const std::wstring& path);
void DeleteTree(const std::wstring& path);

// The registry read and written straight through the system's functions, never through the
// code under test. `root` is a root key or any open key, `subkey` a path below it ("" for the
// key itself).
bool KeyExists(HKEY root, const std::wstring& subkey);
bool CreateKey(HKEY root, const std::wstring& subkey);
// A value's type and bytes as stored, custom types included; false when it is absent.
bool ReadValue(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD& type, Bytes& data);
bool ReadDword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD& value);
bool ValueExists(HKEY root, const std::wstring& subkey, const std::wstring& name);
std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& subkey);
// Stores exactly `data` (the key is made when missing): given a text type, the registry would
// take a NUL that happens to follow the data into the value, so a character follows it here.
bool SetValue(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD type, const Bytes& data);
bool SetDword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD value);
// A text value with its end mark.
bool SetText(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text,
             DWORD type = REG_SZ);

// A key a value check names: an open key, or a full path ("HKEY_CURRENT_USER\Software\x").
class KeyRef {
public:
    KeyRef(HKEY key) : root_(key) {}
    KeyRef(const std::wstring& path);
    KeyRef(const wchar_t* path) : KeyRef(std::wstring(path)) {}
    HKEY Root() const { return root_; }  // null for a path under no root
    const std::wstring& Subkey() const { return subkey_; }

private:
    HKEY root_ = nullptr;
    std::wstring subkey_;
};

// Whether the value exists with exactly this type and these bytes; what differs otherwise.
// For EXPECT_VALUE and ASSERT_VALUE, which report a failure at the test's own line.
::testing::AssertionResult ValueIs(const char* keyText, const char* nameText, const char* typeText,
                                   const char* dataText, const KeyRef& key, const std::wstring& name,
                                   DWORD type, const Bytes& data);
#define EXPECT_VALUE(key, name, type, data) EXPECT_PRED_FORMAT4(::test::ValueIs, key, name, type, data)
#define ASSERT_VALUE(key, name, type, data) ASSERT_PRED_FORMAT4(::test::ValueIs, key, name, type, data)

// Whether the process holds the privilege switched on.
bool PrivilegeEnabled(const wchar_t* name);

// Handles this thread's messages until `done` holds (checked again between messages) or `ms`
// have passed; false when the time ran out.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 60000);

// A message-only window that hands every message to `handle`, which returns true when it took
// the message (answering 0) and false to leave it to the default handling. What a worker
// sends reaches the test through it.
class MessageWindow {
public:
    explicit MessageWindow(std::function<bool(UINT msg, WPARAM wp, LPARAM lp)> handle);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND Hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    std::function<bool(UINT, WPARAM, LPARAM)> handle_;
    HWND hwnd_ = nullptr;
};

// Writes a shortcut file to `target` as the shell does.
bool MakeShortcut(const std::wstring& file, const std::wstring& target);

// A text as UTF-8 bytes.
std::string Utf8(const std::wstring& text);

// The bytes of a text's UTF-16 units, NULs included as written.
std::vector<BYTE> WideBytes(const std::wstring& text);

// The language library of the ready folder, loaded once as the resource module.
HMODULE UseLanguageLibrary();

// Calls `handle` with each visible dialog window (class #32770) this thread shows while a
// modal loop runs, until it returns true. Runs off a thread timer, so it works inside
// DialogBox and MessageBox.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<bool(HWND)> handle);
    ~ModalWatcher();
    bool Done() const { return done_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::function<bool(HWND)> handle_;
    UINT_PTR timer_ = 0;
    bool done_ = false;
};

// Text of a window or of a dialog's control.
std::wstring WindowText(HWND hwnd);

// The text of a list view's cell.
std::wstring ListText(HWND list, int row, int column);

// Ends the label editor open in a tree view or a list view as a person would: `text` typed,
// then Enter; or Escape when `text` is null. Fails when no editor is open.
::testing::AssertionResult EndLabelEdit(HWND control, const wchar_t* text);

// A process started from a program file, with its windows.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    bool Start(const std::wstring& program, const std::wstring& arguments);
    // The first visible top-level window of the process with the class (any class when empty),
    // waiting up to `ms`.
    HWND WaitForWindow(const std::wstring& className, DWORD ms);
    // Exit code, or STILL_ACTIVE when it did not end within `ms`.
    DWORD WaitForExit(DWORD ms);
    DWORD Id() const { return pi_.dwProcessId; }

private:
    PROCESS_INFORMATION pi_{};
};

// Runs a console program to its end with its standard output captured, and its errors with it
// unless they are kept apart. A program still running after `timeoutMs` is ended, and its exit
// code stays STILL_ACTIVE.
struct RunResult {
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    std::string output;
    std::string errors;  // when kept apart
};
enum class Errors { WithOutput, Apart };
RunResult RunConsole(const std::wstring& program, const std::wstring& arguments,
                     const std::wstring& currentFolder = {}, DWORD timeoutMs = 60000,
                     Errors errors = Errors::WithOutput);

// Under ctest, fails the test unless it holds the ctest resource lock `name`: what each lock
// guards and the tests that take it are listed in tests/CMakeLists.txt. Run by hand, a test
// runs alone, and nothing is checked.
void ExpectResourceLock(const char* name);

// Puts a value of the program's profile key back as it was when the object goes. The test
// must hold the lock on the program's keys.
class SavedProfileValue {
public:
    SavedProfileValue(HKEY root, std::wstring subkey, std::wstring name);
    ~SavedProfileValue();

private:
    HKEY root_;
    std::wstring subkey_, name_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// The program's own keys (Software\Ulvar under both roots) that tarvex.exe writes at every
// start: removed again when the object goes, unless they were there before. The test must
// hold the lock on them.
class ProgramKeys {
public:
    ProgramKeys();
    ~ProgramKeys();
    ProgramKeys(const ProgramKeys&) = delete;
    ProgramKeys& operator=(const ProgramKeys&) = delete;

private:
    bool userExisted_, machineExisted_;
};

// A key-creation call for the registry seam that refuses, as the system refuses a key without
// access, every key whose last name is "locked" (in any letter case).
LONG WINAPI CreateKeyDenyingLocked(HKEY parent, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options,
                                   REGSAM sam, const LPSECURITY_ATTRIBUTES sa, PHKEY result,
                                   LPDWORD disposition);
// The same for opening a key.
LONG WINAPI OpenKeyDenyingLocked(HKEY parent, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY result);

}  // namespace test
