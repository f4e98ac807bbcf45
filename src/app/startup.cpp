#include "app/startup.h"

#include <shellapi.h>

#include "registry/locations.h"

namespace app {

const wchar_t* const kDocumentPrivileges[4] = {L"SeSecurityPrivilege", L"SeAuditPrivilege",
                                               L"SeMachineAccountPrivilege",
                                               L"SeTakeOwnershipPrivilege"};
const wchar_t* const kExitPrivileges[6] = {
    L"SeTakeOwnershipPrivilege", L"SeAuditPrivilege", L"SeMachineAccountPrivilege",
    L"SeSecurityPrivilege",      L"SeRestorePrivilege", L"SeBackupPrivilege"};

bool ReadFileVersion(const std::wstring& file, FileVersion& version) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        !info || length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD)
        return false;
    version.ms = info->dwFileVersionMS;
    version.ls = info->dwFileVersionLS;
    return true;
}

namespace {
LONG WriteVersionPair(HKEY key, const FileVersion& version) {
    LONG rc = ::RegSetValueExW(key, L"Version ML", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&version.ls), sizeof(DWORD));
    LONG rc2 = ::RegSetValueExW(key, L"Version MS", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&version.ms), sizeof(DWORD));
    return rc != ERROR_SUCCESS ? rc : rc2;
}
}  // namespace

LONG WriteVersionValues(const fw::Profile& profile, const std::wstring& machineKeyPath,
                        const FileVersion& version) {
    reg::Key user;
    LONG rc = reg::CreateKeyByPath(profile.Path(), 0, KEY_WRITE, user);
    if (rc == ERROR_SUCCESS) rc = WriteVersionPair(user.get(), version);
    reg::Key machine;
    if (reg::CreateKeyByPath(machineKeyPath, 0, KEY_WRITE, machine) == ERROR_SUCCESS)
        WriteVersionPair(machine.get(), version);
    return rc;
}

bool SwapUpdateProgram(const std::wstring& programFolder) {
    const std::wstring fresh = programFolder + L"\\update.dll";
    const std::wstring program = programFolder + L"\\update.exe";
    HANDLE probe = ::CreateFileW(fresh.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(probe);
    // Replace in one step, so a failure never leaves the folder without an update program.
    return ::MoveFileExW(fresh.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::wstring EnsureBackupsFolder(const std::wstring& programFolder) {
    std::wstring folder = programFolder + L"\\backups";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void SwitchPrivileges(const wchar_t* const* names, size_t count, bool enable) {
    for (size_t i = 0; i < count; ++i) reg::SetProcessPrivilege(names[i], enable);
}

CommandLine ParseCommandLine(const wchar_t* commandLine) {
    CommandLine result;
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine, &argc);
    if (!argv) return result;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (!arg.empty() && (arg[0] == L'-' || arg[0] == L'/')) {
            result.flags.push_back(arg.substr(1));
        } else {
            if (result.address.empty()) result.address = arg;
            result.arguments.push_back(arg);
        }
    }
    ::LocalFree(argv);
    return result;
}

}  // namespace app
