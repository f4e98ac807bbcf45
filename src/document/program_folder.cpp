/*
 * Works inside the program's folder: it swaps a freshly left update program into place, makes sure
 * a backups folder exists, and builds the diagnostics tool's path.
 */
#include "document/program_folder.h"

#include <windows.h>

#include "framework/handles.h"

namespace document {

const wchar_t* const kDocumentPrivileges[4] = {L"SeSecurityPrivilege", L"SeAuditPrivilege",
                                               L"SeMachineAccountPrivilege",
                                               L"SeTakeOwnershipPrivilege"};

bool SwapUpdateProgram(const std::wstring& programFolder) {
    const std::wstring fresh = programFolder + L"\\update.dll";
    const std::wstring program = programFolder + L"\\update.exe";
    {
        // The probe opens update.dll only to learn that it exists and can be read, and the handle
        // closes at the end of this block, before the move runs.
        fw::File probe(::CreateFileW(fresh.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) return false;
    }
    // Replace in one step, so a failure never leaves the folder without an update program.
    return ::MoveFileExW(fresh.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::wstring EnsureBackupsFolder(const std::wstring& programFolder) {
    std::wstring folder = programFolder + L"\\backups";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring ReportToolPath(const std::wstring& programFolder) {
    std::wstring path = programFolder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"trelk.exe";
}

}  // namespace document
