// Running the diagnostics tool (trelk) for its report: started hidden with no arguments, its
// standard output read through a pipe to the end and decoded once.
#pragma once
#include <windows.h>

#include <string>

namespace report {

struct ToolReport {
    // The tool could not be started (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND: it is not
    // there); 0 when it ran.
    DWORD startError = 0;
    // Its output could not be read to the end; 0 when it was.
    DWORD readError = 0;
    // What the tool ended with: not 0 when it could not write its whole report.
    DWORD exitCode = 0;
    // The report as the tool wrote it (line ends CR LF).
    std::wstring text;
};

// The tool is named by its full path and given nothing else: no text of the caller's ever
// reaches its command line. Blocks until the tool has ended.
ToolReport RunReportTool(const std::wstring& program);

// The bytes a tool wrote to a pipe, in the ANSI code page, as text: decoded in one piece, so a
// character whose bytes arrived in two reads is never split.
std::wstring DecodeToolOutput(const std::string& bytes);

}  // namespace report
