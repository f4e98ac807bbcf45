#include "report/report_tool.h"

#include <vector>

#include "framework/handles.h"

namespace report {
namespace {

// The pipe is read in pieces of this size; the pieces are only joined, never decoded alone.
constexpr DWORD kReadPiece = 4094;

}  // namespace

std::wstring DecodeToolOutput(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), n);
    return text;
}

ToolReport RunReportTool(const std::wstring& program) {
    ToolReport result;
    // Only the write end is inherited: the read end stays ours, so the pipe ends when the
    // tool does.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    fw::Handle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0) ||
        !::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        result.startError = ::GetLastError();
        return result;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // The program is named twice, both times by its full path: as the file to run, so no
    // search takes place, and quoted as the command line's first word, so a folder with blanks
    // cannot be read as a program and its arguments.
    std::wstring commandLine = L"\"" + program + L"\"";
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &started)) {
        result.startError = ::GetLastError();
        if (result.startError == 0) result.startError = ERROR_FILE_NOT_FOUND;
        return result;
    }
    fw::Handle process(started.hProcess), thread(started.hThread);
    writeEnd.reset();

    std::string bytes;
    char piece[kReadPiece];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(readEnd.get(), piece, kReadPiece, &got, nullptr)) {
            DWORD error = ::GetLastError();
            if (error != ERROR_BROKEN_PIPE) result.readError = error;  // a broken pipe is its end
            break;
        }
        if (got == 0) break;
        bytes.append(piece, got);
    }
    readEnd.reset();
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.get(), &code)) result.exitCode = code;
    result.text = DecodeToolOutput(bytes);
    return result;
}

}  // namespace report
