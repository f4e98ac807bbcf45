#include "report/wininet_transport.h"

#include <cwchar>

namespace report {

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

bool ReadReportServer(ReportServer& server) {
    wchar_t text[512] = {};
    DWORD bytes = sizeof(text);
    if (::RegGetValueW(HKEY_CURRENT_USER, kProfileKey, kReportServerValue, RRF_RT_REG_SZ, nullptr,
                       text, &bytes) != ERROR_SUCCESS)
        return false;
    return ParseReportServer(text, server);
}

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

WinInetTransport::~WinInetTransport() { Close(); }

bool WinInetTransport::Open(const std::wstring& userAgent, std::wstring& error) {
    session_ = ::InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session_) {
        error = InternetErrorText(::GetLastError());
        return false;
    }
    connection_ = ::InternetConnectW(session_, server_.host.c_str(), server_.port, nullptr,
                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection_) {
        error = InternetErrorText(::GetLastError());
        return false;
    }
    return true;
}

bool WinInetTransport::OpenRequest(const std::string& target, std::wstring& error) {
    std::wstring wide(target.begin(), target.end());  // the target is plain ASCII
    request_ = ::HttpOpenRequestW(connection_, L"GET", wide.c_str(), nullptr, nullptr, nullptr,
                                  INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD |
                                      INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE,
                                  0);
    if (!request_) {
        error = InternetErrorText(::GetLastError());
        return false;
    }
    return true;
}

bool WinInetTransport::SendRequest(std::wstring& error) {
    if (::HttpSendRequestW(request_, nullptr, 0, nullptr, 0)) return true;
    error = InternetErrorText(::GetLastError());
    return false;
}

bool WinInetTransport::StatusCode(unsigned& code) {
    DWORD value = 0, size = sizeof(value);
    if (!::HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size,
                          nullptr))
        return false;
    code = value;
    return true;
}

std::wstring WinInetTransport::StatusText() {
    wchar_t text[650] = {};  // 1300 bytes
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (!::HttpQueryInfoW(request_, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr)) return {};
    return text;
}

void WinInetTransport::CloseRequest() {
    if (request_) ::InternetCloseHandle(request_);
    request_ = nullptr;
}

void WinInetTransport::Close() {
    CloseRequest();
    if (connection_) ::InternetCloseHandle(connection_);
    if (session_) ::InternetCloseHandle(session_);
    connection_ = session_ = nullptr;
}

}  // namespace report
