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

std::string ReadAll(FILE* file) {
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
    return bytes;
}

std::wstring LastErrorText() {
    wchar_t buffer[261] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               ::GetLastError(), 0, buffer, 260, nullptr);
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return text;
}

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
    {
        trelk::FileOutput out(file);
        trelk::WriteReport(out);
    }
    std::fflush(file);
    std::rewind(file);
    // Text mode: each line end arrives as a single line feed.
    report::TextReportSource source(trelk::DecodeLines(ReadAll(file), trelk::OutputCodePage()));
    std::fclose(file);
    ::DeleteFileW(kTempFile);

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
        return 0;
    }
    if (argc >= 3 && std::wstring(argv[1]) == L"send")
        return Send(argv[2], argc >= 4 ? argv[3] : L"");
    trelk::StdOutput out;
    trelk::WriteUsage(out);
    return 0;
}
