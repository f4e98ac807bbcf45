/*
 * Builds the GET targets of the upload: the request path, the session id and packet number, and
 * then the percent-encoded values. Data targets carry one chunk. The final target carries the
 * e-mail, the message, the software tag and last=1. FinalRequestFits measures that final target
 * before anything is sent.
 */
#include "report/upload_query.h"

#include <climits>
#include <cstdio>

#include "codec/bytes.h"

namespace report {
namespace {

// With two ints of at most 11 characters each, the format strings used here stay well inside the
// 64-byte buffer.
std::string Format(const char* format, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

}  // namespace

// Only the unreserved characters A-Z, a-z, 0-9 and "-", "_", ".", "~" pass as they are. Every
// other UTF-8 byte becomes "%XX" in upper case: a space becomes %20, and é (bytes C3 A9) becomes
// %C3%A9. The reserve covers the case where every byte is encoded.
std::string EncodeQueryValue(std::wstring_view value) {
    const std::string utf8 = codec::Utf8Bytes(value);
    std::string out;
    out.reserve(utf8.size() * 3);
    for (unsigned char b : utf8) {
        bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                     b == '-' || b == '_' || b == '.' || b == '~';
        if (plain) {
            out += static_cast<char>(b);
        } else {
            out += '%';
            codec::AppendHex(out, b, 2, codec::HexCase::Upper);
        }
    }
    return out;
}

std::string DataTarget(int session, int packet, std::wstring_view chunk) {
    return std::string(kRequestPath) + Format("sesion=%d&packet=%d&data=", session, packet) +
           EncodeQueryValue(chunk);
}

std::string FinalTarget(int session, int packet, std::wstring_view email,
                        std::wstring_view message, std::wstring_view software) {
    return std::string(kRequestPath) + Format("sesion=%d&packet=%d", session, packet) +
           "&email=" + EncodeQueryValue(email) + "&message=" + EncodeQueryValue(message) +
           "&software=" + EncodeQueryValue(software) + "&last=1";
}

// INT_MAX gives the longest decimal form for both numbers, so a line that fits here also fits for
// any real session id and packet number. The 4 and 11 characters counted around the target are
// added to its length, and the sum must not exceed kMaxRequestLine (8192).
bool FinalRequestFits(std::wstring_view email, std::wstring_view message, std::wstring_view software) {
    // The largest session id and packet number a request can carry.
    const size_t line = 4 + FinalTarget(INT_MAX, INT_MAX, email, message, software).size() + 11;  // "GET " ... " HTTP/1.1"
    return line <= kMaxRequestLine;
}

}  // namespace report
