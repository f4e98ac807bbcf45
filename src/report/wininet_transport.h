// The upload's HTTP client over WinINet, and the report server setting.
#pragma once
#include <windows.h>
#include <wininet.h>

#include <mutex>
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

// How long the client waits, in milliseconds, to connect, to send a request and to receive
// its answer, before the request fails as a client error.
struct Timeouts {
    DWORD connect = 30000;
    DWORD send = 30000;
    DWORD receive = 30000;
};

// Requests are never sent on to where a redirect points: an answer other than 200 is a refusal.
class WinInetTransport : public HttpTransport {
public:
    explicit WinInetTransport(ReportServer server, Timeouts timeouts = {})
        : server_(std::move(server)), timeouts_(timeouts) {}
    ~WinInetTransport() override;

    bool Open(const std::wstring& userAgent, std::wstring& error) override;
    bool OpenRequest(const std::string& target, std::wstring& error) override;
    bool SendRequest(std::wstring& error) override;
    bool StatusCode(unsigned& code) override;
    std::wstring StatusText() override;
    void CloseRequest() override;
    void Close() override;
    std::wstring HostName() const override { return server_.host; }
    void Abort() override;

private:
    // The handles are taken under the lock and used outside it: Abort, from another thread,
    // closes them while a call may be waiting on one, and that call then fails.
    bool SetTimeouts(HINTERNET handle, std::wstring& error) const;
    HINTERNET Connection();
    HINTERNET Request();

    ReportServer server_;
    Timeouts timeouts_;
    std::mutex lock_;
    bool aborted_ = false;
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
};

// The text of a WinINet or system error code.
std::wstring InternetErrorText(DWORD code);

}  // namespace report
