/*
 * Builds and reads the lines of snapshot and registry script files, "[path]" for a key and
 * "name=type:hex" for a value, and turns their text into lines and into UTF-16 LE bytes and back,
 * low byte first. The hex data is written in lowercase but read in either case. ParseSnapshotLine
 * reads back every line KeyLine and ValueLine make, without their CRLF, which SplitLines strips.
 */
#include "journal/snapshot_lines.h"

namespace journal {

std::wstring KeyLine(std::wstring_view path) { return L"[" + std::wstring(path) + L"]\r\n"; }

std::wstring ValueLine(std::wstring_view name, uint32_t type, const uint8_t* data, size_t size) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring line(name);
    line += L'=';
    line += std::to_wstring(type);
    line += L':';
    // Two hex digits per byte plus the CRLF; for example name "a", type 4 and the byte 0x1f give
    // "a=4:1f\r\n".
    line.reserve(line.size() + size * 2 + 2);
    for (size_t i = 0; i < size; ++i) {
        line += digits[data[i] >> 4];
        line += digits[data[i] & 15];
    }
    line += L"\r\n";
    return line;
}

namespace {
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}
}  // namespace

SnapshotLine ParseSnapshotLine(std::wstring_view line) {
    SnapshotLine result;
    if (line.empty()) {
        result.kind = SnapshotLine::Kind::Blank;
        return result;
    }
    // The last colon is taken because hex data never holds one, while a name may hold ":" and "=".
    size_t colon = line.rfind(L':');
    if (colon != std::wstring_view::npos) {
        std::wstring_view hex = line.substr(colon + 1);
        // An odd count of digits makes the line no value line; no digits at all is a value with no
        // data.
        bool hexOk = hex.size() % 2 == 0;
        for (wchar_t c : hex) hexOk = hexOk && HexDigit(c) >= 0;
        size_t digitsStart = colon;
        while (digitsStart > 0 && line[digitsStart - 1] >= L'0' && line[digitsStart - 1] <= L'9') --digitsStart;
        // One to ten type digits, right after "=", so the name is the text before that "=" and may
        // be empty.
        bool typeOk = digitsStart < colon && colon - digitsStart <= 10 && digitsStart > 0 &&
                      line[digitsStart - 1] == L'=';
        if (hexOk && typeOk) {
            unsigned long long type = 0;
            for (size_t i = digitsStart; i < colon; ++i) type = type * 10 + static_cast<unsigned>(line[i] - L'0');
            // Ten digits can go past 32 bits: "x=4294967296:" is no value line and falls through
            // to the key check.
            if (type <= 0xFFFFFFFFull) {
                result.kind = SnapshotLine::Kind::Value;
                result.name = line.substr(0, digitsStart - 1);
                result.type = static_cast<uint32_t>(type);
                result.data.reserve(hex.size() / 2);
                for (size_t i = 0; i < hex.size(); i += 2)
                    result.data.push_back(static_cast<uint8_t>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
                return result;
            }
        }
    }
    // A line that is neither a value nor a bracketed key keeps the default kind, Bad.
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
        result.kind = SnapshotLine::Kind::Key;
        result.name = line.substr(1, line.size() - 2);
        return result;
    }
    return result;
}

std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        size_t stop = end;
        // A CR is dropped only right before an LF. Text that ends in LF adds no empty last line,
        // and empty text gives no lines.
        if (stop > start && text[stop - 1] == L'\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

std::wstring FromUtf16Bytes(std::string_view bytes) {
    // An odd last byte is dropped.
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                       (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return text;
}

std::string ToUtf16Bytes(std::wstring_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((text[i] >> 8) & 0xFF);
    }
    return bytes;
}

}  // namespace journal
