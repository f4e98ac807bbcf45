/*
 * Helpers shared by the tests. Scratch registry keys and temporary folders delete themselves on
 * destruction, and small wrappers read, write and check registry values and files. Other helpers
 * pump messages, answer modal dialogs from a timer, start child processes and capture their
 * output, and restore program keys or profile values a test touches. The registry functions at the
 * end can stand in for the real create and open calls to refuse keys named "locked".
 */
#include "test_support.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "framework/app.h"

namespace test {

ScratchKey::ScratchKey(const std::wstring& name) {
    // The process id keeps test runs running side by side apart; deleting first drops what a
    // crashed earlier run left under the same name.
    subkey_ = L"Software\\TarvexTest\\" + std::to_wstring(::GetCurrentProcessId()) + L"\\" + name;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    ::RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key_, nullptr);
}

ScratchKey::~ScratchKey() {
    // The handle is closed before the tree is deleted below it.
    if (key_) ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    // Leave no empty parents behind (they fail to delete while other tests use them).
    std::wstring parent = L"Software\\TarvexTest\\" + std::to_wstring(::GetCurrentProcessId());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, parent.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TarvexTest");
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    // The counter is shared by all folders of the process and only goes up, so a name taken by an
    // earlier folder or a leftover directory is skipped on the next try.
    static int counter = 0;
    for (;;) {
        path_ = std::wstring(base) + L"tarvex-test-" + std::to_wstring(::GetCurrentProcessId()) +
                L"-" + std::to_wstring(++counter);
        if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

TempFolder::~TempFolder() { DeleteTree(path_); }

void DeleteTree(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    // Recurses depth first, so each folder is empty by the time RemoveDirectoryW runs on it;
    // failures are ignored.
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
            // Read-only files refuse DeleteFileW, so their attributes are cleared first.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteTree(full);
            else {
                ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(full.c_str());
            }
        } while (::FindNextFileW(find, &fd));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.c_str());
}

bool WriteTextFile(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates a file that is already there.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    // A short write counts as failure even when WriteFile reports success.
    return ok && written == bytes.size();
}

std::string ReadTextFile(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing or locked file gives an empty string, the same as an empty file.
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // Only files are listed, never folders, in the order the system finds them; a missing
        // folder gives none.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    return names;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    // A folder at the path is not a file, so this gives false for it.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool KeyExists(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    // Opened for reading, so a key the user may not read counts as missing.
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

bool CreateKey(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    // RegCreateKeyExW also opens a key that already exists, so this is true for it too.
    if (::RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

bool ReadValue(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD& type, Bytes& data) {
    // RegQueryValueExW, not RegGetValueW: the latter cannot ask for custom types.
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    LONG rc = ERROR_MORE_DATA;
    // Each pass asks the size, sizes the buffer and reads; only ERROR_MORE_DATA starts another
    // pass, and any other failure ends the loop.
    while (rc == ERROR_MORE_DATA) {
        DWORD size = 0;
        rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) break;
        data.resize(size);
        // The value may grow between the two calls: then the size is asked again.
        rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (rc == ERROR_SUCCESS) data.resize(size);
    }
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool ReadDword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD& value) {
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a value of any other type fail, so a REG_SZ "1" gives false.
    return ::RegGetValueW(root, subkey.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                          &size) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    // With no buffer only presence is checked, for a value of any type.
    return ::RegGetValueW(root, subkey.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& subkey) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        // 16384 characters hold the longest value name the registry allows plus its terminator.
        wchar_t name[16384];
        DWORD length = 16384;
        // The loop ends on the first failure, which is normally ERROR_NO_MORE_ITEMS past the last
        // value.
        if (::RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // The returned length is used, so names are taken whole, embedded nulls included.
        names.emplace_back(name, length);
    }
    ::RegCloseKey(key);
    return names;
}

bool SetValue(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD type, const Bytes& data) {
    Bytes buffer = data;
    buffer.insert(buffer.end(), {'X', 0});
    // An empty subkey sets the value on the root handle itself.
    return ::RegSetKeyValueW(root, subkey.empty() ? nullptr : subkey.c_str(), name.c_str(), type,
                             data.empty() ? nullptr : buffer.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool SetDword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD value) {
    // The DWORD's bytes are stored in memory order, as REG_DWORD holds them.
    return SetValue(root, subkey, name, REG_DWORD, Bytes(reinterpret_cast<BYTE*>(&value),
                                                          reinterpret_cast<BYTE*>(&value) + sizeof(value)));
}

bool SetText(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text,
             DWORD type) {
    // The terminator is added, so "ab" is stored as six bytes: a, b and a null, two bytes each.
    return SetValue(root, subkey, name, type, WideBytes(text + L'\0'));
}

KeyRef::KeyRef(const std::wstring& path) {
    static const struct {
        const wchar_t* name;
        HKEY key;
    } roots[] = {
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKEY_USERS", HKEY_USERS},               {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    // The first segment is the root: "HKEY_CURRENT_USER\Software\X" gives HKEY_CURRENT_USER and
    // "Software\X", and a bare root name gives subkey "".
    const size_t slash = path.find(L'\\');
    const std::wstring root = path.substr(0, slash);
    for (const auto& r : roots) {
        // Names match exactly and only in full: "HKCU" or a lower-case name sets nothing, so Root
        // stays as it started and ValueIs reports it.
        if (root == r.name) {
            root_ = r.key;
            subkey_ = slash == std::wstring::npos ? L"" : path.substr(slash + 1);
        }
    }
}

namespace {

std::string Narrow(const std::wstring& text) {
    std::string out;
    // Each character outside ASCII becomes one '?', so failure messages stay plain.
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// For example type 4 with bytes 1,0,0,0 reads "type 4, 4 bytes: 01 00 00 00".
std::string Described(DWORD type, const Bytes& data) {
    std::ostringstream out;
    out << "type " << type << ", " << data.size() << " bytes";
    static const char digits[] = "0123456789abcdef";
    // At most 48 bytes are shown in hex, then " ..." marks the rest.
    for (size_t i = 0; i < data.size() && i < 48; ++i)
        out << (i ? " " : ": ") << digits[data[i] >> 4] << digits[data[i] & 15];
    if (data.size() > 48) out << " ...";
    return out.str();
}

}  // namespace

::testing::AssertionResult ValueIs(const char* keyText, const char*, const char*, const char*, const KeyRef& key,
                                   const std::wstring& name, DWORD type, const Bytes& data) {
    // The four text arguments are gtest's spelling of the call's expressions; only the key's is
    // used in messages.
    if (!key.Root()) return ::testing::AssertionFailure() << keyText << " names no registry root";
    const std::string which = "The value \"" + Narrow(name) + "\" of " + keyText;
    DWORD storedType = 0;
    Bytes stored;
    if (!ReadValue(key.Root(), key.Subkey(), name, storedType, stored))
        return ::testing::AssertionFailure() << which << " is missing; expected " << Described(type, data);
    // Type and bytes must both match: a REG_SZ holding the bytes of a REG_EXPAND_SZ still fails.
    if (storedType != type || stored != data)
        return ::testing::AssertionFailure() << which << " holds " << Described(storedType, stored)
                                             << "\n  expected " << Described(type, data);
    return ::testing::AssertionSuccess();
}

bool PrivilegeEnabled(const wchar_t* name) {
    LUID luid{};
    if (!::LookupPrivilegeValueW(nullptr, name, &luid)) return false;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool read = size && ::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size);
    ::CloseHandle(token);
    if (!read) return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
        // LUIDs are compared part by part; a privilege the token does not hold at all also gives
        // false.
        if (p.Luid.LowPart == luid.LowPart && p.Luid.HighPart == luid.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    // The subtraction is unsigned, so the timeout holds across the tick counter wrapping.
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > ms) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        // done is checked before each message, so the pump stops as soon as the condition holds.
        while (!done() && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

MessageWindow::MessageWindow(std::function<bool(UINT, WPARAM, LPARAM)> handle) : handle_(std::move(handle)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarvexTestMessageWindow";
    ::RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window: never shown, and not found by EnumWindows.
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow() {
    ::DestroyWindow(hwnd_);
}

LRESULT CALLBACK MessageWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<MessageWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // this is stored only after creation, so messages sent during CreateWindowExW have no self and
    // go to DefWindowProcW; a true from the handler answers 0.
    if (self && self->handle_ && self->handle_(msg, wp, lp)) return 0;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// Writes a shortcut file to `target` as the shell does.
bool MakeShortcut(const std::wstring& file, const std::wstring& target) {
    // CoUninitialize runs only when this call succeeded, S_FALSE included, so a thread already in
    // another apartment mode is left as it was.
    HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->SetPath(target.c_str())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            // TRUE makes the saved file the link's current file.
            saved = SUCCEEDED(persist->Save(file.c_str(), TRUE));
            persist->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
    return saved;
}

std::string Utf8(const std::wstring& text) {
    // The first call only measures; empty text or a failed conversion gives an empty string.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

std::vector<BYTE> WideBytes(const std::wstring& text) {
    // Raw UTF-16 bytes with no terminator of their own: "ab" gives four bytes.
    std::vector<BYTE> bytes(text.size() * sizeof(wchar_t));
    if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

HMODULE UseLanguageLibrary() {
    // The lambda runs once per process, so the controls are set up and the library loaded once;
    // the module is set as the resource module on every call.
    static HMODULE module = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                                  ICC_USEREX_CLASSES};
        ::InitCommonControlsEx(&icc);
        return ::LoadLibraryW((std::wstring(kDistFolder) + L"\\lang\\rcenu.dll").c_str());
    }();
    fw::SetResourceModule(module);
    return module;
}

namespace {
// A thread timer's callback gets only the timer id, so the id maps back to its watcher.
std::map<UINT_PTR, ModalWatcher*>& Watchers() {
    static std::map<UINT_PTR, ModalWatcher*> map;
    return map;
}
}  // namespace

ModalWatcher::ModalWatcher(std::function<bool(HWND)> handle) : handle_(std::move(handle)) {
    // The timer has no window, so ticks come only while the thread pumps messages, such as inside
    // a dialog's modal loop.
    timer_ = ::SetTimer(nullptr, 0, 50, &ModalWatcher::Tick);
    Watchers()[timer_] = this;
}

ModalWatcher::~ModalWatcher() {
    ::KillTimer(nullptr, timer_);
    Watchers().erase(timer_);
}

void CALLBACK ModalWatcher::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Watchers().find(id);
    // After the handler has succeeded once, later ticks do nothing until the watcher is destroyed.
    if (it == Watchers().end() || it->second->done_) return;
    ModalWatcher* self = it->second;
    std::vector<HWND> dialogs;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lp) -> BOOL {
            wchar_t cls[64] = {};
            ::GetClassNameW(hwnd, cls, 64);
            // "#32770" is the system's dialog class; hidden dialogs are passed over.
            if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
        // Visible dialogs are offered in enumeration order until the handler reports one answered.
        if (self->handle_(dialog)) {
            self->done_ = true;
            break;
        }
    }
}

std::wstring WindowText(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    // One more character for the terminator GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

std::wstring ListText(HWND list, int row, int column) {
    // Cells longer than 511 characters come back cut short.
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

::testing::AssertionResult EndLabelEdit(HWND control, const wchar_t* text) {
    wchar_t cls[64] = {};
    ::GetClassNameW(control, cls, 64);
    // Tree and list views each have their own message for the open label editor.
    const UINT ask = ::lstrcmpiW(cls, WC_TREEVIEWW) == 0 ? TVM_GETEDITCONTROL : LVM_GETEDITCONTROL;
    HWND edit = reinterpret_cast<HWND>(::SendMessageW(control, ask, 0, 0));
    if (!edit) return ::testing::AssertionFailure() << "no label editor is open";
    if (text) ::SetWindowTextW(edit, text);
    ::SendMessageW(edit, WM_KEYDOWN, text ? VK_RETURN : VK_ESCAPE, 0);
    return ::testing::AssertionSuccess();
}

ChildProcess::~ChildProcess() {
    if (pi_.hProcess) {
        // A run still going is ended with exit code 99, then given up to 5 seconds to go.
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(pi_.hProcess, 99);
            ::WaitForSingleObject(pi_.hProcess, 5000);
        }
        ::CloseHandle(pi_.hProcess);
        ::CloseHandle(pi_.hThread);
    }
}

bool ChildProcess::Start(const std::wstring& program, const std::wstring& arguments) {
    // The program path is quoted so a folder name with spaces stays one argument.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // commandLine.data() is writable, as CreateProcessW requires of its command line.
    return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &si, &pi_) != 0;
}

HWND ChildProcess::WaitForWindow(const std::wstring& className, DWORD ms) {
    struct Search {
        DWORD pid;
        const std::wstring* cls;
        HWND found;
    };
    DWORD start = ::GetTickCount();
    for (;;) {
        Search search{pi_.dwProcessId, &className, nullptr};
        ::EnumWindows(
            [](HWND hwnd, LPARAM lp) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hwnd, &pid);
                // Only visible windows of this run count; an empty class name takes the first of
                // them.
                if (pid != s->pid || !::IsWindowVisible(hwnd)) return TRUE;
                wchar_t cls[128] = {};
                ::GetClassNameW(hwnd, cls, 128);
                if (!s->cls->empty() && *s->cls != cls) return TRUE;
                s->found = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        // The window is looked for before the exit check, so a window found on the last pass is
        // still returned.
        if (search.found) return search.found;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) return nullptr;
        // Polls every 50 ms until a window shows, the run ends, or ms have passed.
        if (::GetTickCount() - start > ms) return nullptr;
        ::Sleep(50);
    }
}

DWORD ChildProcess::WaitForExit(DWORD ms) {
    if (::WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    ::GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

RunResult RunConsole(const std::wstring& program, const std::wstring& arguments,
                     const std::wstring& currentFolder, DWORD timeoutMs, Errors errors) {
    RunResult result;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    // Read ends are made not inheritable, so the child gets only the write ends.
    if (!::CreatePipe(&outRead, &outWrite, &sa, 0)) return result;
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    if (errors == Errors::Apart) {
        if (!::CreatePipe(&errRead, &errWrite, &sa, 0)) {
            ::CloseHandle(outRead);
            ::CloseHandle(outWrite);
            return result;
        }
        ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outWrite;
    // With errors not kept apart, the error stream shares the output pipe and result.errors stays
    // empty.
    si.hStdError = errors == Errors::Apart ? errWrite : outWrite;
    si.hStdInput = nullptr;
    PROCESS_INFORMATION pi{};
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    result.started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr,
                                      currentFolder.empty() ? nullptr : currentFolder.c_str(), &si,
                                      &pi) != 0;
    ::CloseHandle(outWrite);
    // The parent's write ends are closed at once, so reads see the pipe end when the child and
    // whatever inherited from it are gone.
    if (errWrite) ::CloseHandle(errWrite);
    if (result.started) {
        // Read while waiting, so a program that wrongly stays ends the wait, not the test.
        auto drain = [](HANDLE pipe, std::string& into) {
            char buffer[4096];
            DWORD got = 0;
            while (::ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) into.append(buffer, got);
        };
        // A thread per pipe keeps both drained, so the child never blocks on a full pipe while the
        // test waits.
        std::thread outReader(drain, outRead, std::ref(result.output));
        std::thread errReader;
        if (errRead) errReader = std::thread(drain, errRead, std::ref(result.errors));
        if (::WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(pi.hProcess, &result.exitCode);
        else
            ::TerminateProcess(pi.hProcess, 99);
        // The readers end when the pipes close, which the ended child causes.
        outReader.join();
        if (errReader.joinable()) errReader.join();
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
    }
    ::CloseHandle(outRead);
    // The read ends are closed whether or not the child started.
    if (errRead) ::CloseHandle(errRead);
    return result;
}

void ExpectResourceLock(const char* name) {
    const char* held = std::getenv("TARVEX_TEST_LOCKS");
    // Without the variable no lock is checked, so runs outside ctest pass.
    if (!held) return;
    std::string list = ",", wanted = ",";
    list.append(held).append(",");
    // Both sides are wrapped in commas to match whole names only: "a,program_keys" becomes
    // ",a,program_keys," and holds ",program_keys,", but "program_keys_x" would not.
    wanted.append(name).append(",");
    if (list.find(wanted) == std::string::npos)
        ADD_FAILURE() << "This test uses what the ctest resource lock \"" << name
                      << "\" guards but does not hold it (it holds: " << held
                      << "). Add its name to that lock in tests/CMakeLists.txt.";
}

SavedProfileValue::SavedProfileValue(HKEY root, std::wstring subkey, std::wstring name)
    : root_(root), subkey_(std::move(subkey)), name_(std::move(name)) {
    ExpectResourceLock("program_keys");
    DWORD size = 0;
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ as stored, so the same text is written back.
    if (::RegGetValueW(root_, subkey_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                       nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = ::RegGetValueW(root_, subkey_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                                  &type_, data_.data(), &size) == ERROR_SUCCESS;
    }
}

SavedProfileValue::~SavedProfileValue() {
    // A value that existed is written back with its old type and bytes; one that did not is
    // deleted.
    if (existed_) {
        ::RegSetKeyValueW(root_, subkey_.c_str(), name_.c_str(), type_, data_.data(),
                          static_cast<DWORD>(data_.size()));
    } else {
        ::RegDeleteKeyValueW(root_, subkey_.c_str(), name_.c_str());
    }
}

// Records whether the program's key existed in each hive before the test.
ProgramKeys::ProgramKeys()
    : userExisted_(KeyExists(HKEY_CURRENT_USER, L"Software\\Ulvar")),
      machineExisted_(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Ulvar")) {
    ExpectResourceLock("program_keys");
}

ProgramKeys::~ProgramKeys() {
    // Only a key the test created is removed; one that existed before is left as the test left it.
    if (!userExisted_) ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Ulvar");
    if (!machineExisted_) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Ulvar");
}

namespace {
bool LastNameIsLocked(LPCWSTR sub) {
    // A null subkey counts as empty, so it is never locked.
    std::wstring path = sub ? sub : L"";
    for (auto& c : path) c = static_cast<wchar_t>(towlower(c));
    // Matching ignores case and takes the last name only: "a\Locked" is refused, "unlocked" is
    // not, since its last seven characters are "nlocked".
    return path == L"locked" || (path.size() > 7 && path.compare(path.size() - 7, 7, L"\\locked") == 0);
}
}  // namespace

// Takes RegCreateKeyExW's parameters so it can stand in for it, refusing a key whose last name is
// "locked" before touching the registry.
LONG WINAPI CreateKeyDenyingLocked(HKEY parent, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options,
                                   REGSAM sam, const LPSECURITY_ATTRIBUTES sa, PHKEY result,
                                   LPDWORD disposition) {
    if (LastNameIsLocked(sub)) return ERROR_ACCESS_DENIED;
    return ::RegCreateKeyExW(parent, sub, reserved, cls, options, sam, sa, result, disposition);
}

LONG WINAPI OpenKeyDenyingLocked(HKEY parent, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY result) {
    // The out handle is cleared on refusal, as it is after a failed open.
    if (LastNameIsLocked(sub)) {
        *result = nullptr;
        return ERROR_ACCESS_DENIED;
    }
    return ::RegOpenKeyExW(parent, sub, options, sam, result);
}

}  // namespace test
