// Helpers for tests that run under Wine against the real registry, files and windows.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "test_paths.h"

namespace test {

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
bool FolderExists(const std::wstring& path);
void DeleteTree(const std::wstring& path);

// A string or DWORD value read straight from the registry; false when absent.
bool ReadDword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD& value);
bool ValueExists(HKEY root, const std::wstring& subkey, const std::wstring& name);
std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& subkey);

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

// Runs a console program to its end with its standard output (and errors) captured.
struct RunResult {
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    std::string output;
};
RunResult RunConsole(const std::wstring& program, const std::wstring& arguments,
                     const std::wstring& currentFolder = {}, DWORD timeoutMs = 60000);

// Puts a value of the program's profile key back as it was when the object goes.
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
// start: removed again when the object goes, unless they were there before.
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

}  // namespace test
