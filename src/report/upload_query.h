// The request targets of the report upload protocol. Plain C++: no Windows header.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace report {

constexpr const char* kRequestPath = "/cgi-bin/reports.svr?";
// The longest request line ("GET target HTTP/1.1") a report server is expected to take. The
// final request grows with the e-mail and the message; one that would be longer is refused
// before anything is sent.
constexpr size_t kMaxRequestLine = 8192;

// Query values travel percent-encoded as UTF-8, so that line ends, "&", "=", "%", "#" and
// text in any language arrive as they were written.
std::string EncodeQueryValue(std::wstring_view value);
std::string DataTarget(int session, int packet, std::wstring_view chunk);
std::string FinalTarget(int session, int packet, std::wstring_view email,
                        std::wstring_view message, std::wstring_view software);

// True when the final request of these values fits in kMaxRequestLine, whatever the session
// id and packet number.
bool FinalRequestFits(std::wstring_view email, std::wstring_view message, std::wstring_view software);

}  // namespace report
