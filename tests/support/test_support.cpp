#include "test_support.h"

#include <commctrl.h>

#include <cstring>
#include <cwctype>
#include <fstream>
#include <map>

#include "framework/app.h"

namespace test {

ScratchKey::ScratchKey(const std::wstring& name) {
    subkey_ = L"Software\\TarvexTest\\" + std::to_wstring(::GetCurrentProcessId()) + L"\\" + name;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    ::RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key_, nullptr);
}

ScratchKey::~ScratchKey() {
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
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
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
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    return ok && written == bytes.size();
}

std::string ReadTextFile(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadDword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD& value) {
    DWORD size = sizeof(value);
    return ::RegGetValueW(root, subkey.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                          &size) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    return ::RegGetValueW(root, subkey.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& subkey) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD length = 16384;
        if (::RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    ::RegCloseKey(key);
    return names;
}

std::vector<BYTE> WideBytes(const std::wstring& text) {
    std::vector<BYTE> bytes(text.size() * sizeof(wchar_t));
    if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

HMODULE UseLanguageLibrary() {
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
std::map<UINT_PTR, ModalWatcher*>& Watchers() {
    static std::map<UINT_PTR, ModalWatcher*> map;
    return map;
}
}  // namespace

ModalWatcher::ModalWatcher(std::function<bool(HWND)> handle) : handle_(std::move(handle)) {
    timer_ = ::SetTimer(nullptr, 0, 50, &ModalWatcher::Tick);
    Watchers()[timer_] = this;
}

ModalWatcher::~ModalWatcher() {
    ::KillTimer(nullptr, timer_);
    Watchers().erase(timer_);
}

void CALLBACK ModalWatcher::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Watchers().find(id);
    if (it == Watchers().end() || it->second->done_) return;
    ModalWatcher* self = it->second;
    std::vector<HWND> dialogs;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lp) -> BOOL {
            wchar_t cls[64] = {};
            ::GetClassNameW(hwnd, cls, 64);
            if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
        if (self->handle_(dialog)) {
            self->done_ = true;
            break;
        }
    }
}

std::wstring WindowText(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

ChildProcess::~ChildProcess() {
    if (pi_.hProcess) {
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(pi_.hProcess, 99);
            ::WaitForSingleObject(pi_.hProcess, 5000);
        }
        ::CloseHandle(pi_.hProcess);
        ::CloseHandle(pi_.hThread);
    }
}

bool ChildProcess::Start(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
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
                if (pid != s->pid || !::IsWindowVisible(hwnd)) return TRUE;
                wchar_t cls[128] = {};
                ::GetClassNameW(hwnd, cls, 128);
                if (!s->cls->empty() && *s->cls != cls) return TRUE;
                s->found = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) return nullptr;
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
                     const std::wstring& currentFolder, DWORD timeoutMs) {
    RunResult result;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = nullptr;
    PROCESS_INFORMATION pi{};
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    result.started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr,
                                      currentFolder.empty() ? nullptr : currentFolder.c_str(), &si,
                                      &pi) != 0;
    ::CloseHandle(writeEnd);
    if (!result.started) {
        ::CloseHandle(readEnd);
        return result;
    }
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        result.output.append(buffer, got);
    ::CloseHandle(readEnd);
    if (::WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(pi.hProcess, &result.exitCode);
    else
        ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    return result;
}

SavedProfileValue::SavedProfileValue(HKEY root, std::wstring subkey, std::wstring name)
    : root_(root), subkey_(std::move(subkey)), name_(std::move(name)) {
    DWORD size = 0;
    if (::RegGetValueW(root_, subkey_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                       nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = ::RegGetValueW(root_, subkey_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                                  &type_, data_.data(), &size) == ERROR_SUCCESS;
    }
}

SavedProfileValue::~SavedProfileValue() {
    if (existed_) {
        ::RegSetKeyValueW(root_, subkey_.c_str(), name_.c_str(), type_, data_.data(),
                          static_cast<DWORD>(data_.size()));
    } else {
        ::RegDeleteKeyValueW(root_, subkey_.c_str(), name_.c_str());
    }
}

namespace {
bool ProgramKeyExists(HKEY root) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, L"Software\\Ulvar", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}
}  // namespace

ProgramKeys::ProgramKeys()
    : userExisted_(ProgramKeyExists(HKEY_CURRENT_USER)), machineExisted_(ProgramKeyExists(HKEY_LOCAL_MACHINE)) {}

ProgramKeys::~ProgramKeys() {
    if (!userExisted_) ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Ulvar");
    if (!machineExisted_) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Ulvar");
}

LONG WINAPI CreateKeyDenyingLocked(HKEY parent, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options,
                                   REGSAM sam, const LPSECURITY_ATTRIBUTES sa, PHKEY result,
                                   LPDWORD disposition) {
    std::wstring path = sub ? sub : L"";
    for (auto& c : path) c = static_cast<wchar_t>(towlower(c));
    bool locked = path == L"locked" || (path.size() > 7 && path.compare(path.size() - 7, 7, L"\\locked") == 0);
    if (locked) return ERROR_ACCESS_DENIED;
    return ::RegCreateKeyExW(parent, sub, reserved, cls, options, sam, sa, result, disposition);
}

}  // namespace test
