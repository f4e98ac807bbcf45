/*
 * Holds the start-up work that needs no window: version values written to the registry, the
 * command line split into flags and arguments, the known switches with their usage text, and a
 * standard stream for the console commands. StdStream picks its handle once, when it is
 * constructed. Each Write turns "\n" into CRLF and either writes straight to a console or appends
 * UTF-8 to pending_ until 16384 bytes gather. Flush, which the destructor also calls, sends
 * whatever is buffered. Without a handle, Write and Flush both return ERROR_INVALID_HANDLE.
 */
#include "app/startup.h"

#include <shellapi.h>

#include "framework/handles.h"
#include "registry/locations.h"

namespace app {

// The length is fixed at 6, and ExitRoutine passes the same count, so adding a name means changing
// both.
const wchar_t* const kExitPrivileges[6] = {
    L"SeTakeOwnershipPrivilege", L"SeAuditPrivilege", L"SeMachineAccountPrivilege",
    L"SeSecurityPrivilege",      L"SeRestorePrivilege", L"SeBackupPrivilege"};

namespace {
// Both values are written even when the first write fails. The result is the "Version ML" error if
// there was one, else the "Version MS" result.
LONG WriteVersionPair(HKEY key, const fw::FileVersion& version) {
    LONG rc = ::RegSetValueExW(key, L"Version ML", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&version.ls), sizeof(DWORD));
    LONG rc2 = ::RegSetValueExW(key, L"Version MS", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&version.ms), sizeof(DWORD));
    return rc != ERROR_SUCCESS ? rc : rc2;
}
}  // namespace

LONG WriteVersionValues(const fw::Profile& profile, const std::wstring& machineKeyPath,
                        const fw::FileVersion& version) {
    reg::Key user;
    // The returned code comes only from the profile key: either its creation error or its write
    // error.
    LONG rc = reg::CreateKeyByPath(profile.Path(), 0, KEY_WRITE, user);
    if (rc == ERROR_SUCCESS) rc = WriteVersionPair(user.get(), version);
    reg::Key machine;
    // The machine key's creation and write results are both dropped, so a failure there never
    // changes the return value.
    if (reg::CreateKeyByPath(machineKeyPath, 0, KEY_WRITE, machine) == ERROR_SUCCESS)
        WriteVersionPair(machine.get(), version);
    return rc;
}

CommandLine ParseCommandLine(const wchar_t* commandLine) {
    CommandLine result;
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine, &argc);
    if (!argv) return result;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        result.words.push_back(arg);
        if (!arg.empty() && (arg[0] == L'-' || arg[0] == L'/')) {
            result.flags.push_back(arg.substr(1));
        } else {
            // The test is on emptiness, so an empty quoted argument leaves the address empty and
            // the next non-flag argument takes its place.
            if (result.address.empty()) result.address = arg;
            result.arguments.push_back(arg);
        }
    }
    ::LocalFree(argv);
    return result;
}

// Words such as "find" or "inspect" are not listed here, because RunConsoleCommand matches them as
// the first word and returns before it checks flags.
bool IsKnownFlag(const std::wstring& flag) {
    // "Embedding" and "Automation" are what the system passes to a program started for OLE;
    // they start the program as usual.
    for (const wchar_t* known : {L"e", L"s", L"Embedding", L"Automation"})
        if (_wcsicmp(flag.c_str(), known) == 0) return true;
    return false;
}

const wchar_t kUsageText[] =
    L"Usage:\n"
    L"  tarvex [KEY | FILE]     open the key, or import the file, in the window\n"
    L"  tarvex /e FILE KEY      export the key to FILE (.reg, .rxp or .hiv by its name)\n"
    L"  tarvex /s FILE [KEY]    import FILE (a hive file into KEY)\n"
    L"  tarvex /find TEXT [KEY] [/k] [/v] [/d] [/b] [/c] [/w]\n"
    L"      Searches below KEY (a key path, or a machine name for its HKEY_LOCAL_MACHINE and\n"
    L"      HKEY_USERS; none: the whole registry) for TEXT, the word right after /find:\n"
    L"      /k in key names, /v in value names, /d in value data (none of these: all three),\n"
    L"      /b binary data too, /c match case, /w the whole name or data must equal TEXT.\n"
    L"      Writes one hit per line in UTF-8: KIND, KEY PATH and NAME separated by tabs.\n"
    L"      KIND is \"key\" (NAME is the key's own name), \"value\" (a value's name matched)\n"
    L"      or \"data\" (a value's data matched); NAME is empty for a key's default value.\n"
    L"      In KEY PATH and NAME, \"%\", control characters and lone surrogates are written\n"
    L"      as %XX or %uXXXX (hexadecimal code).\n"
    L"      Ends with 0 when something was found, 1 when nothing was, else a Windows error code.\n"
    L"  tarvex /inspect [GROUPS]\n"
    L"      Looks through this machine's registry for entries that point at what no longer\n"
    L"      exists. GROUPS: the groups of checks to run, numbers separated by commas (none: all):\n"
    L"      0 file types and classes, 1 class identifiers, 2 application identifiers,\n"
    L"      3 type libraries, 4 interfaces, 5 application paths, 6 fonts, 7 help files,\n"
    L"      8 shared files, 9 start-up entries, 10 uninstall entries, 11 installed driver\n"
    L"      files, 12 file references anywhere in the registry, 13 empty software keys,\n"
    L"      14 Start menu order entries. Shortcut files are always checked.\n"
    L"      Writes one problem per line in UTF-8: LEVEL;KEY;VALUE NAME;DATA;TYPE, or for a\n"
    L"      shortcut LEVEL;FILE;FILE NAME;TARGET. LEVEL is 0, 1 or 2 (start-up programs that\n"
    L"      are gone); TYPE is the value's registry type (0 or 11 for a whole key). In the\n"
    L"      fields, \"%\", \";\", control characters and lone surrogates are written as %XX or\n"
    L"      %uXXXX (hexadecimal code).\n"
    L"      Ends with 0 when nothing was found, 1 when problems were, else a Windows error code.\n"
    L"  tarvex /startup\n"
    L"      Lists the programs Windows starts at log-on (Run and RunOnce keys, also the 32-bit\n"
    L"      ones, and the Startup folders) and those disabled by tarvex or in Windows' startup\n"
    L"      settings. Writes one item per line in UTF-8: STATE, LOCATION, NAME and COMMAND\n"
    L"      separated by tabs. STATE is \"enabled\", \"disabled\" (kept by tarvex) or\n"
    L"      \"disabled-windows\"; in the fields, \"%\" and control characters (tabs, line ends)\n"
    L"      are written as %XX. Ends with 0, else a Windows error code.\n"
    L"  tarvex /backup\n"
    L"      Saves every top-level key of HKEY_USERS and HKEY_LOCAL_MACHINE into one backup file\n"
    L"      in the journal's folder and records it in the journal, as the backup page does.\n"
    L"      Writes the new file's path, then one line per key that could not be saved: its\n"
    L"      hive file name (hku.KEY or hklm.KEY), a tab and the system's text, in UTF-8.\n"
    L"      Ends with 0 when every key was saved, else the first Windows error code.\n"
    L"An unknown switch prints this text and ends with 87.\n";

StdStream::StdStream(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    if (!h || h == INVALID_HANDLE_VALUE) {
        // A windowed program started from a console has no standard handles of its own.
        if (::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED) {
            owned_.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
            h = owned_ ? owned_.get() : nullptr;
        } else {
            h = nullptr;
        }
    }
    handle_ = h;
    DWORD mode = 0;
    // console_ is true only for a console screen buffer. A pipe or a file makes GetConsoleMode
    // fail, so Write takes the buffered UTF-8 path instead.
    console_ = handle_ && ::GetConsoleMode(handle_, &mode);
}

StdStream::~StdStream() {
    Flush();
}

DWORD StdStream::Write(std::wstring_view text) {
    // Text with nowhere to go is an error the command ends with, not a silent success.
    if (!handle_) return ERROR_INVALID_HANDLE;
    if (text.empty()) return ERROR_SUCCESS;
    // For example, "a\nb" becomes "a\r\nb".
    std::wstring crlf;
    crlf.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c == L'\n') crlf += L'\r';
        crlf += c;
    }
    // Console text is written at once and never passes through pending_.
    if (console_) {
        DWORD written = 0;
        return ::WriteConsoleW(handle_, crlf.data(), static_cast<DWORD>(crlf.size()), &written, nullptr)
                   ? ERROR_SUCCESS : ::GetLastError();
    }
    // The first call only measures the converted size. The second call converts straight into the
    // newly grown tail of pending_.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return ::GetLastError();
    const size_t at = pending_.size();
    pending_.resize(at + static_cast<size_t>(n));
    if (::WideCharToMultiByte(CP_UTF8, 0, crlf.data(), static_cast<int>(crlf.size()), pending_.data() + at, n, nullptr,
                              nullptr) != n) {
        const DWORD rc = ::GetLastError();
        // Only the new tail is cut back, so text buffered by earlier writes is kept.
        pending_.resize(at);
        // If the system reports no error even though the lengths differ,
        // ERROR_NO_UNICODE_TRANSLATION is returned so the failure cannot pass as success.
        return rc != ERROR_SUCCESS ? rc : ERROR_NO_UNICODE_TRANSLATION;
    }
    // Written in blocks: a hit at a time would cost a system call per line.
    return pending_.size() >= 16384 ? Flush() : ERROR_SUCCESS;
}

DWORD StdStream::Flush() {
    if (!handle_) {
        // With nowhere to write, the buffer is dropped so it cannot keep growing.
        pending_.clear();
        return ERROR_INVALID_HANDLE;
    }
    DWORD rc = fw::WriteAll(handle_, pending_);
    // The buffer is cleared even when WriteAll fails, so a block that failed is never sent again.
    pending_.clear();
    return rc;
}

}  // namespace app
