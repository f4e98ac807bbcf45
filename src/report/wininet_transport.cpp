/*
 * Implements HttpTransport over WinINet and reads the report server setting from the registry. A
 * session handle is opened first, then a connection to the server and then one request at a time,
 * all held under lock_. Each call copies its handle under the lock and uses it outside, so Abort
 * from another thread can close the handles while a call waits. Once aborted_ is set, Open and
 * OpenRequest store no new handle and report a cancelled operation. A caller runs Open, then
 * OpenRequest, SendRequest, StatusCode, StatusText and CloseRequest for each request, and finally
 * Close.
 */
#include "report/wininet_transport.h"

#include <cwchar>

namespace report {

// The text is trimmed at both ends, and the last colon splits off the port. The port needs 1 to 5
// digits in the range 1..65535: the digit count check keeps wcstoul far from overflow, and the
// range check rejects 0 and 99999. The host must be non-empty and free of "/", "\", "?", "#", "@"
// and spaces. " host:8080 " gives host and 8080, "host" keeps the default HTTP port 80, and
// "host:" fails.
bool ParseReportServer(const std::wstring& text, ReportServer& server) {
    std::wstring host = text;
    while (!host.empty() && iswspace(host.back())) host.pop_back();
    while (!host.empty() && iswspace(host.front())) host.erase(host.begin());
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    size_t colon = host.rfind(L':');
    if (colon != std::wstring::npos) {
        std::wstring digits = host.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of(L"0123456789") != std::wstring::npos)
            return false;
        unsigned long n = std::wcstoul(digits.c_str(), nullptr, 10);
        if (n == 0 || n > 65535) return false;
        port = static_cast<INTERNET_PORT>(n);
        host.resize(colon);
    }
    if (host.empty() || host.find_first_of(L"/\\?#@ ") != std::wstring::npos) return false;
    server.host = host;
    server.port = port;
    return true;
}

// RRF_RT_REG_SZ accepts only a string value, and the size is given in bytes (512 wide characters).
// A missing value, a value of another type or a value longer than the buffer makes the call fail
// and this function return false.
bool ReadReportServer(ReportServer& server) {
    wchar_t text[512] = {};
    DWORD bytes = sizeof(text);
    if (::RegGetValueW(HKEY_CURRENT_USER, kProfileKey, kReportServerValue, RRF_RT_REG_SZ, nullptr,
                       text, &bytes) != ERROR_SUCCESS)
        return false;
    return ParseReportServer(text, server);
}

// A code in the WinINet range is looked up first in wininet.dll's message table, and any other
// code, or one found there without text, in the system's. The text is capped at kClientErrorChars
// characters and stripped of its trailing line ends. A code with no text at all becomes "Error "
// and its number.
std::wstring InternetErrorText(DWORD code) {
    wchar_t buffer[kClientErrorChars + 1] = {};
    DWORD n = 0;
    if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST)
        n = ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                             ::GetModuleHandleW(L"wininet.dll"), code, 0, buffer,
                             kClientErrorChars, nullptr);
    if (n == 0)
        n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, kClientErrorChars, nullptr);
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    if (text.empty()) text = L"Error " + std::to_wstring(code);
    return text;
}

// Closes whatever handles are still open.
WinInetTransport::~WinInetTransport() { Close(); }

HINTERNET WinInetTransport::Connection() {
    std::lock_guard<std::mutex> guard(lock_);
    return connection_;
}

HINTERNET WinInetTransport::Request() {
    std::lock_guard<std::mutex> guard(lock_);
    return request_;
}

// The three time-outs are set in turn; the first that fails gives the error text and stops the
// rest.
bool WinInetTransport::SetTimeouts(HINTERNET handle, std::wstring& error) const {
    for (auto [option, value] : {std::pair<DWORD, DWORD>{INTERNET_OPTION_CONNECT_TIMEOUT, timeouts_.connect},
                                 {INTERNET_OPTION_SEND_TIMEOUT, timeouts_.send},
                                 {INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts_.receive}}) {
        if (!::InternetSetOptionW(handle, option, &value, sizeof(value))) {
            error = InternetErrorText(::GetLastError());
            return false;
        }
    }
    return true;
}

// A session created while Abort ran is closed here and not stored, so Abort's Close cannot have
// missed it.
bool WinInetTransport::Open(const std::wstring& userAgent, std::wstring& error) {
    HINTERNET session = ::InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) {
        error = InternetErrorText(::GetLastError());
        return false;
    }
    // Set on the session, the time-outs hold for its connection and every request.
    if (!SetTimeouts(session, error)) {
        ::InternetCloseHandle(session);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (aborted_) {
            ::InternetCloseHandle(session);
            error = InternetErrorText(ERROR_INTERNET_OPERATION_CANCELLED);
            return false;
        }
        session_ = session;
    }
    HINTERNET connection = ::InternetConnectW(session, server_.host.c_str(), server_.port, nullptr, nullptr,
                                              INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) {
        error = InternetErrorText(::GetLastError());
        // The session stays in session_, where Close releases it.
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (aborted_) {
        error = InternetErrorText(ERROR_INTERNET_OPERATION_CANCELLED);
        return false;  // the session, and with it this connection, is closed already
    }
    connection_ = connection;
    return true;
}

// A null connection, before Open or after Abort, fails as a cancelled operation. Widening char by
// char is exact for the ASCII produced by percent-encoding. The flags keep the connection alive,
// always fetch from the server, write nothing to the cache and leave redirects unfollowed, so a
// 3xx comes back as a status.
bool WinInetTransport::OpenRequest(const std::string& target, std::wstring& error) {
    HINTERNET connection = Connection();
    std::wstring wide(target.begin(), target.end());  // the target is plain ASCII
    HINTERNET request = connection ? ::HttpOpenRequestW(connection, L"GET", wide.c_str(), nullptr, nullptr, nullptr,
                                                        INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD |
                                                            INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                                            INTERNET_FLAG_NO_AUTO_REDIRECT,
                                                        0)
                                   : nullptr;
    if (!request) {
        error = InternetErrorText(connection ? ::GetLastError() : ERROR_INTERNET_OPERATION_CANCELLED);
        return false;
    }
    // Again on the request: not every client passes the session's time-outs on to it.
    if (!SetTimeouts(request, error)) {
        ::InternetCloseHandle(request);
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (aborted_) {
        error = InternetErrorText(ERROR_INTERNET_OPERATION_CANCELLED);
        return false;
    }
    request_ = request;
    return true;
}

// After Abort the request handle is null, and the failure reads as a cancelled operation.
bool WinInetTransport::SendRequest(std::wstring& error) {
    HINTERNET request = Request();
    if (request && ::HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return true;
    error = InternetErrorText(request ? ::GetLastError() : ERROR_INTERNET_OPERATION_CANCELLED);
    return false;
}

// HTTP_QUERY_FLAG_NUMBER makes WinINet return the status as a DWORD, not as text.
bool WinInetTransport::StatusCode(unsigned& code) {
    HINTERNET request = Request();
    DWORD value = 0, size = sizeof(value);
    if (!request ||
        !::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr))
        return false;
    code = value;
    return true;
}

std::wstring WinInetTransport::StatusText() {
    HINTERNET request = Request();
    wchar_t text[650] = {};  // 1300 bytes
    // The size is in bytes and leaves out one character, so the zeroed last character keeps the
    // text terminated.
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (!request || !::HttpQueryInfoW(request, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr)) return {};
    return text;
}

// The handle is swapped out under the lock, so this call and a concurrent Close or Abort never
// both close the same handle.
void WinInetTransport::CloseRequest() {
    HINTERNET request;
    {
        std::lock_guard<std::mutex> guard(lock_);
        request = request_;
        request_ = nullptr;
    }
    if (request) ::InternetCloseHandle(request);
}

// The handles are closed child first: request, then connection, then session.
void WinInetTransport::Close() {
    HINTERNET handles[3];
    {
        std::lock_guard<std::mutex> guard(lock_);
        handles[0] = request_;
        handles[1] = connection_;
        handles[2] = session_;
        request_ = connection_ = session_ = nullptr;
    }
    for (HINTERNET h : handles)
        if (h) ::InternetCloseHandle(h);
}

// aborted_ is set before the close, so an Open or OpenRequest running at this moment stores no new
// handle afterwards.
void WinInetTransport::Abort() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        aborted_ = true;
    }
    Close();
}

}  // namespace report
