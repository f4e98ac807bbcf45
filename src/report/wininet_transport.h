// The upload's HTTP client over WinINet, and the report server setting.
#pragma once
#include <windows.h>
#include <wininet.h>

#include <string>

#include "report/upload.h"

namespace report {

// The report server is a setting: the text value "report server" ("host" or "host:port") of
// the program's profile key HKEY_CURRENT_USER\Software\Ulvar\UVTarvex.
constexpr const wchar_t* kProfileKey = L"Software\\Ulvar\\UVTarvex";
constexpr const wchar_t* kReportServerValue = L"report server";

struct ReportServer {
    std::wstring host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};
// False when the setting is missing or not of the form host[:port].
bool ParseReportServer(const std::wstring& text, ReportServer& server);
bool ReadReportServer(ReportServer& server);

class WinInetTransport : public HttpTransport {
public:
    explicit WinInetTransport(ReportServer server) : server_(std::move(server)) {}
    ~WinInetTransport() override;

    bool Open(const std::wstring& userAgent, std::wstring& error) override;
    bool OpenRequest(const std::string& target, std::wstring& error) override;
    bool SendRequest(std::wstring& error) override;
    bool StatusCode(unsigned& code) override;
    std::wstring StatusText() override;
    void CloseRequest() override;
    void Close() override;
    std::wstring HostName() const override { return server_.host; }

private:
    ReportServer server_;
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
};

// The text of a WinINet or system error code.
std::wstring InternetErrorText(DWORD code);

}  // namespace report
