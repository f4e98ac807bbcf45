// A folder of component libraries for the registration tests, and the folder their
// DllRegisterServer leaves its markers in (named after the library's file name).
#pragma once
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace test {

class RegistFolder {
public:
    RegistFolder() { ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", markers.Path().c_str()); }
    ~RegistFolder() { ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", nullptr); }
    RegistFolder(const RegistFolder&) = delete;
    RegistFolder& operator=(const RegistFolder&) = delete;

    // A copy of a built library under `name` (a path below the folder): kind "marker",
    // "fails", "plain" (no DllRegisterServer) or "gate" (see RegistGate).
    bool Add(const std::wstring& kind, const std::wstring& name) const {
        const std::wstring built = std::wstring(kRegistLibraries) + L"\\regist_" + kind + L".dll";
        return ::CopyFileW(built.c_str(), (files / name).c_str(), FALSE) != FALSE;
    }
    // Whether the copy named `name` (file name only) had its DllRegisterServer run to its end.
    bool Registered(const std::wstring& name) const { return FileExists(markers / (name + L".registered")); }

    TempFolder files;
    TempFolder markers;
};

// What the "gate" libraries need: the log they write "enter NAME" and "leave NAME" lines to, and
// the event their DllRegisterServer waits at between the two (closed until Open; a library
// waits 20 s at most). A call held at the gate shows a run caught inside a registration.
class RegistGate {
public:
    RegistGate()
        : name_(L"TarvexRegistGate" + std::to_wstring(::GetCurrentProcessId())),
          event_(::CreateEventW(nullptr, TRUE, FALSE, name_.c_str())) {
        ::SetEnvironmentVariableW(L"TARVEX_REGIST_LOG", (folder_ / L"calls.log").c_str());
        ::SetEnvironmentVariableW(L"TARVEX_REGIST_GATE", name_.c_str());
    }
    ~RegistGate() {
        Open();
        ::SetEnvironmentVariableW(L"TARVEX_REGIST_LOG", nullptr);
        ::SetEnvironmentVariableW(L"TARVEX_REGIST_GATE", nullptr);
        if (event_) ::CloseHandle(event_);
    }
    RegistGate(const RegistGate&) = delete;
    RegistGate& operator=(const RegistGate&) = delete;

    bool Ready() const { return event_ != nullptr; }
    void Open() const { ::SetEvent(event_); }
    // The log's lines so far, in order.
    std::vector<std::string> Lines() const {
        // Shared for writing too: a library may be appending while the test looks.
        std::string bytes;
        HANDLE file = ::CreateFileW((folder_ / L"calls.log").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD got = 0;
            while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
            ::CloseHandle(file);
        }
        std::vector<std::string> lines;
        std::istringstream in(bytes);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // True when the calls never overlapped: each "enter X" is followed at once by "leave X".
    static bool OneAtATime(const std::vector<std::string>& lines) {
        if (lines.size() % 2) return false;
        for (size_t i = 0; i < lines.size(); i += 2)
            if (lines[i].rfind("enter ", 0) != 0 || lines[i + 1] != "leave " + lines[i].substr(6)) return false;
        return true;
    }

private:
    TempFolder folder_;
    std::wstring name_;
    HANDLE event_;
};

}  // namespace test
