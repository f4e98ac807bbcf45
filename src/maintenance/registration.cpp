#include "maintenance/registration.h"

#include <objbase.h>

#include <cwctype>

#include "framework/handles.h"
#include "framework/worker.h"

namespace maintenance {
namespace {

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// Libraries whose registration is known to do harm or to hang when called out of their setup.
constexpr std::wstring_view kSkipped[] = {L"mfcclwz.dll", L"mfcapwz.dll", L"pqfeatur.dll", L"nsodbc.dll",
                                          L"rrsec.dll",   L"ssvb.dll",    L"msxml.dll"};

constexpr wchar_t kPattern[] = L"*.*";

bool IsAbsolute(const std::wstring& path) {
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return true;  // UNC
    // "C:" alone is the drive's root here (a backslash is appended); "C:dir" would be relative.
    return path.size() >= 2 && std::iswalpha(path[0]) && path[1] == L':' && (path.size() == 2 || path[2] == L'\\');
}

using RegisterFn = HRESULT(STDAPICALLTYPE*)();

fw::Worker& RegistrationWorker() {
    static fw::Worker worker(kRegistrationStopOrder);
    return worker;
}

}  // namespace

bool IsComponentFile(std::wstring_view name) {
    if (name.size() < 4) return false;
    const std::wstring_view extension = name.substr(name.size() - 4);
    return EqualNoCase(extension, L".dll") || EqualNoCase(extension, L".ocx");
}

bool IsSkippedComponent(std::wstring_view name) {
    for (std::wstring_view skipped : kSkipped)
        if (EqualNoCase(name, skipped)) return true;
    return false;
}

DWORD RegistrationFolder(const std::wstring& typed, std::wstring& folder) {
    folder.clear();
    if (typed.empty() || !IsAbsolute(typed)) return ERROR_BAD_PATHNAME;
    std::wstring path = typed;
    if (path.back() != L'\\') path += L'\\';
    if (path.size() + wcslen(kPattern) >= kRegistrationPathChars) return ERROR_FILENAME_EXCED_RANGE;
    // A file named with a backslash after it reads as a missing folder: ask without it.
    const DWORD attributes = ::GetFileAttributesW(typed.size() == 2 ? path.c_str() : typed.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND : error;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
    folder = std::move(path);
    return ERROR_SUCCESS;
}

ComponentFile RegisterComponent(const std::wstring& folder, const std::wstring& name) {
    ComponentFile file;
    file.name = name;
    file.path = folder + name;
    if (IsSkippedComponent(name)) {
        file.result = RegistrationResult::Skipped;
        return file;
    }
    if (file.path.size() >= kRegistrationPathChars) {
        file.result = RegistrationResult::Failed;
        file.code = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        return file;
    }
    // The full path, and the library's own folder first for what it loads in turn: never the
    // current folder's copy of a dependency.
    fw::Module library(::LoadLibraryExW(file.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) {
        file.result = RegistrationResult::Failed;
        // A loader that gives no reason must not read as success.
        const DWORD error = ::GetLastError();
        file.code = HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        return file;
    }
    auto registerServer = reinterpret_cast<RegisterFn>(::GetProcAddress(library.get(), "DllRegisterServer"));
    if (!registerServer) {
        file.result = RegistrationResult::NoEntryPoint;
        return file;
    }
    file.code = registerServer();
    file.result = SUCCEEDED(file.code) ? RegistrationResult::Registered : RegistrationResult::Failed;
    return file;
}

bool RunRegistration(const std::wstring& folder, const std::atomic<bool>& running, const ComponentFn& onFile,
                     RegistrationTotals& totals) {
    if (!running.load()) return false;
    WIN32_FIND_DATAW found{};
    fw::FindHandle find(::FindFirstFileW((folder + kPattern).c_str(), &found));
    if (!find) {
        // Only an empty drive root lists nothing at all; any other folder has "." and "..".
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) totals.error = error;
        return running.load();
    }
    do {
        if (!running.load()) return false;
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        ++totals.files;
        if (!IsComponentFile(name)) continue;
        ++totals.components;
        const ComponentFile file = RegisterComponent(folder, name);
        if (file.result == RegistrationResult::Registered) ++totals.registered;
        if (onFile) onFile(file);
    } while (::FindNextFileW(find.get(), &found));
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) totals.error = error;
    return running.load();
}

DWORD StartRegistration(const std::wstring& typedFolder, ComponentFn onFile, TotalsFn onEnd) {
    std::wstring folder;
    if (DWORD rc = RegistrationFolder(typedFolder, folder)) return rc;
    RegistrationWorker().Start([folder, onFile = std::move(onFile), onEnd = std::move(onEnd)](
                                   const std::atomic<bool>& running) {
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE);
        // A library that misses a dependency fails its load; no box waits for the user.
        ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
        // Registration functions may create COM objects (type libraries, categories).
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        RegistrationTotals totals;
        const bool finished = RunRegistration(folder, running, onFile, totals);
        if (SUCCEEDED(com)) ::CoUninitialize();
        if (finished && running.load() && onEnd) onEnd(totals);
    });
    return ERROR_SUCCESS;
}

DWORD StopRegistration() { return RegistrationWorker().Stop(); }

bool RegistrationRunning() { return RegistrationWorker().Running(); }

}  // namespace maintenance
