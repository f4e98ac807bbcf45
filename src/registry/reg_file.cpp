#include "registry/reg_file.h"

#include <cstdio>

namespace reg {
namespace {

constexpr uint32_t kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7;
constexpr size_t kWrapColumn = 80;

std::string Utf16(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

std::wstring Escaped(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    return out;
}

// Text data the string form can carry: UTF-16 units ending with one NUL and no NUL before.
bool PlainString(const RegBytes& data, std::wstring& text) {
    if (data.size() < 2 || data.size() % 2 || data[data.size() - 1] || data[data.size() - 2]) return false;
    text.clear();
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) return false;
        text += c;
    }
    return true;
}

std::wstring HexList(std::wstring prefix, const RegBytes& data) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out = prefix;
    size_t column = prefix.size();
    for (size_t i = 0; i < data.size(); ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
        column += 2;
        if (i + 1 < data.size()) {
            out += L',';
            ++column;
            if (column > kWrapColumn - 4) {
                out += L"\\\r\n  ";
                column = 2;
            }
        }
    }
    return out;
}

// 8-bit text when no code page is given: each byte is the character of that number.
std::wstring Latin1Text(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes) text += static_cast<wchar_t>(c);
    return text;
}

std::wstring Trim(std::wstring_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == L' ' || s[a] == L'\t')) ++a;
    while (b > a && (s[b - 1] == L' ' || s[b - 1] == L'\t' || s[b - 1] == L'\r')) --b;
    return std::wstring(s.substr(a, b - a));
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// "12,ab, 00" into bytes; false on a bad pair.
bool ParseHexList(std::wstring_view text, RegBytes& out) {
    out.clear();
    std::wstring t = Trim(text);
    if (t.empty()) return true;
    size_t i = 0;
    for (;;) {
        while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
        if (i >= t.size()) return false;  // a comma with nothing after it
        int hi = i < t.size() ? HexValue(t[i]) : -1;
        int lo = i + 1 < t.size() ? HexValue(t[i + 1]) : -1;
        if (hi < 0) return false;
        if (lo < 0) {
            // One digit alone is a byte too, as the system's editor takes it.
            if (i + 1 < t.size() && t[i + 1] != L',' && t[i + 1] != L' ') return false;
            out.push_back(static_cast<uint8_t>(hi));
            i += 1;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
        }
        while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
        if (i == t.size()) return true;
        if (t[i] != L',') return false;
        ++i;
    }
}

// A quoted string from `at` (on the opening quote); the position after the closing quote.
bool ParseQuoted(const std::wstring& line, size_t& at, std::wstring& out) {
    if (at >= line.size() || line[at] != L'"') return false;
    out.clear();
    for (size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] == L'\\' && i + 1 < line.size()) {
            out += line[++i];
            continue;
        }
        if (line[i] == L'"') {
            at = i + 1;
            return true;
        }
        out += line[i];
    }
    return false;
}

RegBytes WideBytes(const std::wstring& text, bool terminate) {
    RegBytes b;
    for (wchar_t c : text) {
        b.push_back(static_cast<uint8_t>(c & 0xFF));
        b.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    if (terminate) {
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

}  // namespace

std::string RegFileWriter::Header() {
    return std::string("\xFF\xFE", 2) + Utf16(L"Windows Registry Editor Version 5.00\r\n\r\n");
}

std::string RegFileWriter::KeyLine(std::wstring_view path) { return Utf16(L"[" + std::wstring(path) + L"]\r\n"); }

std::string RegFileWriter::BlankLine() { return Utf16(L"\r\n"); }

std::wstring RegFileWriter::ValueText(std::wstring_view name, uint32_t type, const RegBytes& data) {
    std::wstring line = name.empty() ? L"@=" : L"\"" + Escaped(name) + L"\"=";
    std::wstring text;
    if (type == kSz && PlainString(data, text)) return line + L"\"" + Escaped(text) + L"\"\r\n";
    if (type == kDword && data.size() == 4) {
        wchar_t number[16];
        std::swprintf(number, 16, L"dword:%08x",
                      static_cast<unsigned>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<unsigned>(data[3]) << 24)));
        return line + number + L"\r\n";
    }
    if (type == kBinary) return HexList(line + L"hex:", data) + L"\r\n";
    wchar_t prefix[24];
    std::swprintf(prefix, 24, L"hex(%x):", static_cast<unsigned>(type));
    return HexList(line + prefix, data) + L"\r\n";
}

std::string RegFileWriter::ValueLine(std::wstring_view name, uint32_t type, const RegBytes& data) {
    return Utf16(ValueText(name, type, data));
}

RegFileReader::RegFileReader(std::function<bool(const RegFileEvent&)> event, AnsiDecoder decode)
    : event_(std::move(event)), decode_(std::move(decode)) {}

bool RegFileReader::Fail(size_t line, const wchar_t* what) {
    error_.line = line;
    error_.what = what;
    stopped_ = true;
    return false;
}

bool RegFileReader::Emit(const RegFileEvent& e) {
    if (!event_(e)) stopped_ = true;
    return !stopped_;
}

bool RegFileReader::Feed(std::string_view bytes) {
    if (stopped_) return false;
    pending_.append(bytes.data(), bytes.size());
    if (!encodingKnown_) {
        if (pending_.size() < 2) return true;
        wide_ = static_cast<uint8_t>(pending_[0]) == 0xFF && static_cast<uint8_t>(pending_[1]) == 0xFE;
        if (wide_) pending_.erase(0, 2);
        encodingKnown_ = true;
    }
    if (wide_) {
        size_t units = pending_.size() / 2;
        for (size_t i = 0; i < units; ++i) {
            wchar_t c = static_cast<wchar_t>(static_cast<uint8_t>(pending_[2 * i]) |
                                             (static_cast<uint8_t>(pending_[2 * i + 1]) << 8));
            if (c == L'\n') {
                if (!Line(std::move(partial_))) return false;
                partial_.clear();
            } else {
                partial_ += c;
            }
        }
        pending_.erase(0, units * 2);
        return true;
    }
    size_t start = 0;
    for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string_view raw(pending_.data() + start, nl - start);
        std::wstring line = decode_ ? decode_(raw) : Latin1Text(raw);
        if (!Line(std::move(line))) return false;
    }
    pending_.erase(0, start);
    return true;
}

RegFileError RegFileReader::Finish() {
    if (stopped_) return error_;
    if (!encodingKnown_) {
        encodingKnown_ = true;
        wide_ = false;
    }
    if (!wide_ && !pending_.empty()) {
        partial_ = decode_ ? decode_(pending_) : Latin1Text(pending_);
        pending_.clear();
    }
    if (!partial_.empty() && !Line(std::move(partial_))) return error_;
    partial_.clear();
    if (!continued_.empty() && !Statement(continued_, continuedLine_)) return error_;
    continued_.clear();
    if (!headerSeen_) Fail(1, L"the file is empty");
    return error_;
}

bool RegFileReader::Line(std::wstring raw) {
    ++lineNo_;
    if (!raw.empty() && raw.back() == L'\r') raw.pop_back();
    std::wstring line = Trim(raw);
    if (!headerSeen_) {
        if (line.empty()) return true;
        version5_ = line == L"Windows Registry Editor Version 5.00";
        if (!version5_ && line != L"REGEDIT4") return Fail(lineNo_, L"unknown header");
        headerSeen_ = true;
        return true;
    }
    // A line ending in a backslash goes on in the next one.
    if (!continued_.empty()) {
        continued_ += line;
    } else {
        continued_ = line;
        continuedLine_ = lineNo_;
    }
    if (!continued_.empty() && continued_.back() == L'\\' && continued_[0] != L';') {
        continued_.pop_back();
        return true;
    }
    std::wstring statement = std::move(continued_);
    continued_.clear();
    return Statement(statement, continuedLine_);
}

bool RegFileReader::Statement(const std::wstring& line, size_t lineNo) {
    if (line.empty() || line[0] == L';') return true;
    if (line[0] == L'[') {
        size_t close = line.rfind(L']');
        if (close == std::wstring::npos) return Fail(lineNo, L"a key line without its closing bracket");
        RegFileEvent e;
        e.line = lineNo;
        if (line.size() > 1 && line[1] == L'-') {
            e.kind = RegFileEvent::Kind::DeleteKey;
            e.path = line.substr(2, close - 2);
            haveKey_ = false;
        } else {
            e.kind = RegFileEvent::Kind::Key;
            e.path = line.substr(1, close - 1);
            key_ = e.path;
            haveKey_ = true;
        }
        return Emit(e);
    }
    if (!haveKey_) return Fail(lineNo, L"a value before any key");
    RegFileEvent e;
    e.line = lineNo;
    e.path = key_;
    size_t at = 0;
    if (line[0] == L'@') {
        at = 1;
    } else if (!ParseQuoted(line, at, e.name)) {
        return Fail(lineNo, L"a value name without its closing quote");
    }
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
    if (at >= line.size() || line[at] != L'=') return Fail(lineNo, L"no \"=\" after the value name");
    ++at;
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
    std::wstring rest = line.substr(at);
    if (rest == L"-") {
        e.kind = RegFileEvent::Kind::DeleteValue;
    } else if (!rest.empty() && rest[0] == L'"') {
        size_t p = 0;
        std::wstring value;
        if (!ParseQuoted(rest, p, value) || !Trim(rest.substr(p)).empty()) return Fail(lineNo, L"a string without its closing quote");
        e.kind = RegFileEvent::Kind::Value;
        e.type = kSz;
        e.data = WideBytes(value, true);
    } else if (rest.compare(0, 6, L"dword:") == 0) {
        std::wstring digits = Trim(rest.substr(6));
        if (digits.empty() || digits.size() > 8) return Fail(lineNo, L"a dword that is not 1 to 8 hex digits");
        uint32_t n = 0;
        for (wchar_t c : digits) {
            int d = HexValue(c);
            if (d < 0) return Fail(lineNo, L"a dword that is not 1 to 8 hex digits");
            n = n * 16 + static_cast<uint32_t>(d);
        }
        e.kind = RegFileEvent::Kind::Value;
        e.type = kDword;
        e.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    } else if (rest.compare(0, 3, L"hex") == 0) {
        size_t colon = rest.find(L':');
        if (colon == std::wstring::npos) return Fail(lineNo, L"hex data without \":\"");
        uint32_t type = kBinary;
        if (colon > 3) {
            if (rest[3] != L'(' || rest[colon - 1] != L')' || colon - 5 == 0 || colon - 5 > 8)
                return Fail(lineNo, L"a bad hex(type)");
            type = 0;
            for (size_t i = 4; i < colon - 1; ++i) {
                int d = HexValue(rest[i]);
                if (d < 0) return Fail(lineNo, L"a bad hex(type)");
                type = type * 16 + static_cast<uint32_t>(d);
            }
        }
        e.kind = RegFileEvent::Kind::Value;
        e.type = type;
        if (!ParseHexList(rest.substr(colon + 1), e.data)) return Fail(lineNo, L"a bad hex pair");
        // The 8-bit form keeps text types in the code page: they become UTF-16 here.
        if (!version5_ && (type == kExpandSz || type == kMultiSz || type == kSz)) {
            std::string narrow(e.data.begin(), e.data.end());
            std::wstring wideText = decode_ ? decode_(narrow) : Latin1Text(narrow);
            e.data = WideBytes(wideText, false);
        }
    } else {
        return Fail(lineNo, L"a value of no known form");
    }
    return Emit(e);
}

RegFileError ParseRegFile(std::string_view bytes, const std::function<bool(const RegFileEvent&)>& event,
                          const AnsiDecoder& decode) {
    RegFileReader reader(event, decode);
    reader.Feed(bytes);
    return reader.Finish();
}

}  // namespace reg
