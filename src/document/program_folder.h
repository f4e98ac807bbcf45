// What the document keeps in and around the program's folder, and the privileges it holds.
#pragma once
#include <string>

namespace document {

// In the program's folder: "update.dll" left by the update program replaces "update.exe".
// True when a swap was made.
bool SwapUpdateProgram(const std::wstring& programFolder);

// Creates "backups" beside the program (an existing folder is no error); the folder's path.
std::wstring EnsureBackupsFolder(const std::wstring& programFolder);

// The full path of the diagnostics tool, trelk.exe, beside the program; the folder may end
// with a backslash or not.
std::wstring ReportToolPath(const std::wstring& programFolder);

// The privileges the program holds on while the document lives.
extern const wchar_t* const kDocumentPrivileges[4];

}  // namespace document
