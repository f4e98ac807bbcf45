// Registering the in-process components of one folder again: every ".dll" and ".ocx" directly in
// the folder is loaded from its full path and its DllRegisterServer called, on the registration
// worker at idle priority with COM set up for the thread. No window: the caller hears of each
// file and of the end through callbacks that run on the worker thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace maintenance {

// Paths the worker builds stay below the system's path limit, the pattern "*.*" included.
constexpr size_t kRegistrationPathChars = MAX_PATH;

// What became of one component file.
enum class RegistrationResult {
    Registered,    // DllRegisterServer returned success
    Skipped,       // a name of the skip list: never loaded
    NoEntryPoint,  // loaded, but it exports no DllRegisterServer
    Failed,        // not loaded, or DllRegisterServer failed
};

struct ComponentFile {
    std::wstring name;  // the file name
    std::wstring path;  // the full path
    RegistrationResult result = RegistrationResult::Failed;
    // A failed call's HRESULT; for a library that did not load, its Windows error as an HRESULT
    // (HRESULT_FROM_WIN32).
    HRESULT code = S_OK;
};

struct RegistrationTotals {
    int files = 0;       // every file seen (not folders)
    int components = 0;  // the ".dll" and ".ocx" files among them
    int registered = 0;  // the successful DllRegisterServer calls
    // 0 when the folder was walked to its end; otherwise why its listing stopped (the counts
    // then cover only what was seen).
    DWORD error = ERROR_SUCCESS;
};

// ".dll" or ".ocx", case ignored.
bool IsComponentFile(std::wstring_view fileName);
// The libraries that are never registered, whatever their folder (case ignored).
bool IsSkippedComponent(std::wstring_view fileName);

// Checks a folder as the user typed it and gives it back with a trailing backslash. It must be
// an absolute path ("C:", "C:\dir", "\\server\share\dir": never relative to the current folder),
// short enough for the walk's pattern, and an existing folder. The Windows error otherwise:
// ERROR_BAD_PATHNAME (empty or relative), ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND
// (missing), ERROR_DIRECTORY (a file).
DWORD RegistrationFolder(const std::wstring& typed, std::wstring& folder);

// Loads one library of `folder` (with its trailing backslash) and registers it, unless its name
// is on the skip list. Uses COM as the calling thread has set it up.
ComponentFile RegisterComponent(const std::wstring& folder, const std::wstring& name);

using ComponentFn = std::function<void(const ComponentFile&)>;
using TotalsFn = std::function<void(const RegistrationTotals&)>;

// The walk of `folder` (trailing backslash) on this thread: files directly in it only, each
// component registered and handed to `onFile`. False when `running` was cleared on the way.
bool RunRegistration(const std::wstring& folder, const std::atomic<bool>& running, const ComponentFn& onFile,
                     RegistrationTotals& totals);

// Starts the walk on the registration worker (a running one is stopped and has ended first).
// `onFile` hears of each component, `onEnd` of a walk that went to its end (a stopped walk says
// nothing more); both run on the worker. The folder as RegistrationFolder takes it; its error,
// and nothing started, when it is refused.
DWORD StartRegistration(const std::wstring& typedFolder, ComponentFn onFile, TotalsFn onEnd);
// Clears the run flag and waits until the worker has ended, handling meanwhile the messages it
// sends to this thread's windows. Never called from inside one of the worker's callbacks.
// 0, or the error of that wait (the worker has ended all the same).
DWORD StopRegistration();
bool RegistrationRunning();

// Where the registration worker stops among the workers at exit.
constexpr int kRegistrationStopOrder = 4;

}  // namespace maintenance
