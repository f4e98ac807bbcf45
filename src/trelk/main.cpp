// trelk: writes the machine diagnostics report to standard output, or with
// "send EMAIL [MESSAGE]" uploads it to the report server.
#include <windows.h>

#include <cstdio>
#include <string>

#include "report/upload.h"
#include "report/wininet_transport.h"
#include "trelk/output.h"
#include "trelk/report_writer.h"

namespace {

constexpr const wchar_t* kTempFile = L"./~uvrep.tmp";

// False when the file could not be read to its end.
bool ReadAll(FILE* file, std::string& bytes) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
    return !std::ferror(file);
}

std::wstring LastErrorText() { return trelk::SystemMessageText(::GetLastError()); }

int Send(const std::wstring& email, const std::wstring& message) {
    trelk::StdOutput console;
    report::ReportServer server;
    if (!report::ReadReportServer(server)) {
        console.Write(std::wstring(L"trelk: no report server is set. Set the text value \"") +
                      report::kReportServerValue + L"\" (host or host:port) of HKEY_CURRENT_USER\\" +
                      report::kProfileKey + L".\n");
        return 1;
    }
    FILE* file = _wfopen(kTempFile, L"w+b");
    if (!file) {
        console.Write(std::wstring(L"trelk: cannot create the temporary file ") + kTempFile +
                      L": " + LastErrorText() + L"\n");
        return 1;
    }
    // The tool reads the file back itself: UTF-8 carries every character of the report.
    trelk::FileOutput out(file, CP_UTF8);
    trelk::WriteReport(out);
    std::string bytes;
    bool whole = out.Finish();
    DWORD error = out.Error();
    if (whole) {
        std::rewind(file);
        whole = ReadAll(file, bytes);
        if (!whole) error = ::GetLastError();
    }
    std::fclose(file);
    ::DeleteFileW(kTempFile);
    // A report that lost a piece on its way through the file is not sent.
    if (!whole) {
        console.Write(std::wstring(L"trelk: cannot write the report to the temporary file ") + kTempFile + L": " +
                      trelk::SystemMessageText(error ? error : ERROR_WRITE_FAULT) + L"\n");
        return 1;
    }
    // Text mode: each line end arrives as a single line feed.
    report::TextReportSource source(trelk::DecodeLines(bytes, CP_UTF8));

    report::WinInetTransport transport(server);
    report::ConsoleUploadText events([&](const std::wstring& text) { console.Write(text); });
    report::UploadClient client{L"Trelk", L"Kep", true};
    report::UploadResult result =
        report::CReportUploader::Send(source, email, message, client, transport, events);
    return result == report::UploadResult::Completed ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 1) {
        trelk::StdOutput out;
        trelk::WriteReport(out);
        return out.Good() ? 0 : static_cast<int>(out.Error());  // a reader that got half a report is told
    }
    // A message left out travels as the text "(null)".
    if (argc >= 3 && std::wstring(argv[1]) == L"send")
        return Send(argv[2], argc >= 4 ? argv[3] : L"(null)");
    trelk::StdOutput out;
    trelk::WriteUsage(out);
    return 0;
}
