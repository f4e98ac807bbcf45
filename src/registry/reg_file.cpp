#include "registry/reg_file.h"

#include <cstdio>

#include "codec/bytes.h"
#include "codec/value_types.h"

namespace reg {
namespace {

using codec::HexDigitValue;
using codec::Utf16Bytes;
constexpr size_t kWrapColumn = 80;

// A quoted name or text: a line break inside it is written as the escape "\n" or "\r".
std::wstring Escaped(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else {
            if (c == L'\\' || c == L'"') out += L'\\';
            out += c;
        }
    }
    return out;
}

// Text data the string form can carry: UTF-16 units ending with one NUL and no NUL before, and
// no line break (text holding one is written as hex, which every reader takes as it is).
bool PlainString(const RegBytes& data, std::wstring& text) {
    if (data.size() < 2 || data.size() % 2 || data[data.size() - 1] || data[data.size() - 2]) return false;
    text.clear();
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        wchar_t c = codec::Utf16Unit(&data[i]);
        if (c == 0 || c == L'\n' || c == L'\r') return false;
        text += c;
    }
    return true;
}

std::wstring HexList(std::wstring prefix, const RegBytes& data) {
    std::wstring out = prefix;
    size_t column = prefix.size();
    for (size_t i = 0; i < data.size(); ++i) {
        codec::AppendHex(out, data[i], 2);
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

bool Space(wchar_t c) { return c == L' ' || c == L'\t'; }

size_t SkipSpace(const std::wstring& s, size_t at) {
    while (at < s.size() && Space(s[at])) ++at;
    return at;
}

// Nothing but spaces and an optional ";" comment from `at` to the end of the line.
bool RestIsEmpty(const std::wstring& s, size_t at) {
    at = SkipSpace(s, at);
    return at == s.size() || s[at] == L';';
}

// 1 to 8 hex digits from `at`; `at` is left after them.
bool HexNumber(const std::wstring& s, size_t& at, uint32_t& n) {
    size_t first = at;
    n = 0;
    while (at < s.size() && HexDigitValue(s[at]) >= 0) {
        if (at - first == 8) return false;
        n = n * 16 + static_cast<uint32_t>(HexDigitValue(s[at++]));
    }
    return at > first;
}

// A quoted string from `at` (on the opening quote), with the escapes "\\", "\"", "\n" and "\r";
// `at` is left after the closing quote. Returns null, or what is wrong with the string.
const wchar_t* Quoted(const std::wstring& line, size_t& at, std::wstring& out) {
    out.clear();
    for (size_t i = at + 1; i < line.size(); ++i) {
        wchar_t c = line[i];
        if (c == L'"') {
            at = i + 1;
            return nullptr;
        }
        if (c != L'\\') {
            out += c;
            continue;
        }
        if (++i == line.size()) break;
        switch (line[i]) {
        case L'\\': out += L'\\'; break;
        case L'"': out += L'"'; break;
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        default: return L"an unknown escape in a quoted string";
        }
    }
    return L"a quoted string without its closing quote";
}

RegBytes WideBytes(std::wstring_view text) {
    RegBytes b;
    b.reserve(text.size() * 2 + 2);
    codec::AppendUtf16Bytes(b, text);
    b.push_back(0);
    b.push_back(0);
    return b;
}

// The roots a key line may name.
bool KnownRoot(std::wstring_view root) {
    static const wchar_t* const roots[] = {L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",        L"HKEY_CLASSES_ROOT",
                                           L"HKEY_CURRENT_USER",  L"HKEY_CURRENT_CONFIG", L"HKEY_DYN_DATA"};
    for (const wchar_t* r : roots) {
        std::wstring_view name(r);
        if (name.size() != root.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            wchar_t c = root[i];
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
            same = c == name[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

std::string RegFileWriter::Header() {
    return std::string("\xFF\xFE", 2) + Utf16Bytes(L"Windows Registry Editor Version 5.00\r\n\r\n");
}

std::string RegFileWriter::KeyLine(std::wstring_view path) { return Utf16Bytes(L"[" + std::wstring(path) + L"]\r\n"); }

std::string RegFileWriter::BlankLine() { return Utf16Bytes(L"\r\n"); }

std::wstring RegFileWriter::ValueText(std::wstring_view name, uint32_t type, const RegBytes& data) {
    std::wstring line = name.empty() ? L"@=" : L"\"" + Escaped(name) + L"\"=";
    std::wstring text;
    if (type == codec::kTypeSz && PlainString(data, text)) return line + L"\"" + Escaped(text) + L"\"\r\n";
    if (type == codec::kTypeDword && data.size() == 4) {
        wchar_t number[16];
        std::swprintf(number, 16, L"dword:%08x",
                      static_cast<unsigned>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<unsigned>(data[3]) << 24)));
        return line + number + L"\r\n";
    }
    if (type == codec::kTypeBinary) return HexList(line + L"hex:", data) + L"\r\n";
    wchar_t prefix[24];
    std::swprintf(prefix, 24, L"hex(%x):", static_cast<unsigned>(type));
    return HexList(line + prefix, data) + L"\r\n";
}

std::string RegFileWriter::ValueLine(std::wstring_view name, uint32_t type, const RegBytes& data) {
    return Utf16Bytes(ValueText(name, type, data));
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
    if (wide_) return DecodeWide();
    // 8-bit text: a line is cut out at CR or LF and then decoded (no code page uses those bytes
    // inside a character).
    size_t start = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
        char c = pending_[i];
        if (c != '\r' && c != '\n') continue;
        bool lfOfCrLf = c == '\n' && afterCr_ && i == start;
        afterCr_ = c == '\r';
        if (!lfOfCrLf) {
            std::string_view raw(pending_.data() + start, i - start);
            partial_ = decode_ ? decode_(raw) : codec::Latin1Text(raw);
            if (!Line(partial_)) return false;
            partial_.clear();
        }
        start = i + 1;
    }
    if (start < pending_.size()) afterCr_ = false;
    pending_.erase(0, start);
    return true;
}

bool RegFileReader::DecodeWide() {
    size_t units = pending_.size() / 2;
    const char* bytes = pending_.data();
    auto unit = [bytes](size_t i) { return codec::Utf16Unit(bytes + 2 * i); };
    for (size_t i = 0; i < units;) {
        wchar_t c = unit(i);
        if (c == L'\r' || c == L'\n') {
            bool lfOfCrLf = c == L'\n' && afterCr_ && partial_.empty();
            afterCr_ = c == L'\r';
            ++i;
            if (!lfOfCrLf) {
                if (!Line(partial_)) return false;
                partial_.clear();
            }
            continue;
        }
        afterCr_ = false;
        size_t end = i;
        while (end < units && (c = unit(end)) != L'\r' && c != L'\n') ++end;
        size_t at = partial_.size();
        partial_.resize(at + (end - i));
        for (; i < end; ++i) partial_[at++] = unit(i);
    }
    pending_.erase(0, units * 2);
    return true;
}

RegFileError RegFileReader::Finish() {
    if (stopped_) return error_;
    if (!encodingKnown_) {
        encodingKnown_ = true;
        wide_ = false;
    }
    // The last line needs no line end. A lone odd byte of UTF-16 text is no character: the
    // file was cut off, and a cut file is never half-applied.
    if (wide_ && !pending_.empty()) {
        Fail(lineNo_ + 1, L"the file ends inside a character");
        return error_;
    }
    if (!wide_ && !pending_.empty()) partial_ = decode_ ? decode_(pending_) : codec::Latin1Text(pending_);
    pending_.clear();
    if (!partial_.empty() && !Line(partial_)) return error_;
    partial_.clear();
    if (form_ == Form::Unknown) Fail(1, L"no registry file header");
    else if (more_) Fail(lineNo_, L"the file ends inside a continued hex list");
    return error_;
}

bool RegFileReader::Header(const std::wstring& line) {
    std::wstring_view text(line);
    text.remove_prefix(SkipSpace(line, 0));
    if (text == L"Windows Registry Editor Version 5.00") form_ = Form::Version5;
    else if (text == L"REGEDIT4") form_ = Form::Version4;
    else if (text == L"REGEDIT") form_ = Form::Windows31;
    else return Fail(lineNo_, L"no registry file header");
    return true;
}

bool RegFileReader::Line(const std::wstring& line) {
    ++lineNo_;
    if (form_ == Form::Unknown) return Header(line);
    if (form_ == Form::Windows31) return OldFormLine(line);
    size_t at = SkipSpace(line, 0);
    if (more_) {
        // Blank and comment lines may stand between the parts of a hex list.
        if (at == line.size() || line[at] == L';' || line[at] == L'#') return true;
        return HexPart(line, at, true);
    }
    if (at == line.size()) return true;
    switch (line[at]) {
    case L'[': return KeyLine(line, at);
    case L'"':
    case L'@': return ValueLine(line, at);
    case L'\\':
        if (SkipSpace(line, at + 1) == line.size()) return Fail(lineNo_, L"a line continued from nothing");
        return true;
    default: return true;  // comments and any other text
    }
}

bool RegFileReader::KeyLine(const std::wstring& line, size_t at) {
    RegFileEvent e;
    e.line = lineNo_;
    size_t close = line.rfind(L']');
    if (close == std::wstring::npos || close < at) return Fail(lineNo_, L"a key line without its closing bracket");
    size_t from = at + 1;
    bool remove = from < close && line[from] == L'-';
    if (remove) ++from;
    std::wstring path = line.substr(from, close - from);
    if (path.compare(0, 2, L"\\\\") == 0) return Fail(lineNo_, L"a key line naming another computer");
    if (!KnownRoot(std::wstring_view(path).substr(0, path.find(L'\\')))) return Fail(lineNo_, L"a key line with an unknown root");
    e.kind = remove ? RegFileEvent::Kind::DeleteKey : RegFileEvent::Kind::Key;
    e.path = path;
    haveKey_ = true;
    keyDeleted_ = remove;
    key_ = std::move(path);
    return Emit(e);
}

bool RegFileReader::ValueLine(const std::wstring& line, size_t at) {
    if (!haveKey_) return Fail(lineNo_, L"a value line before any key line");
    RegFileEvent e;
    e.line = lineNo_;
    e.path = key_;
    if (line[at] == L'@') {
        ++at;
    } else if (const wchar_t* wrong = Quoted(line, at, e.name)) {
        return Fail(lineNo_, wrong);
    }
    at = SkipSpace(line, at);
    if (at == line.size() || line[at] != L'=') return Fail(lineNo_, L"a value name without \"=\"");
    at = SkipSpace(line, at + 1);
    std::wstring_view rest = std::wstring_view(line).substr(at);
    // Value lines below a deleted key are read for their form but go nowhere, as the system's
    // tools do with them.
    bool use = !keyDeleted_;
    if (!rest.empty() && rest[0] == L'-') {
        if (!RestIsEmpty(line, at + 1)) return Fail(lineNo_, L"text after \"-\"");
        e.kind = RegFileEvent::Kind::DeleteValue;
        return !use || Emit(e);
    }
    if (!rest.empty() && rest[0] == L'"') {
        std::wstring text;
        if (const wchar_t* wrong = Quoted(line, at, text)) return Fail(lineNo_, wrong);
        if (!RestIsEmpty(line, at)) return Fail(lineNo_, L"text after the closing quote");
        e.kind = RegFileEvent::Kind::Value;
        e.type = codec::kTypeSz;
        e.data = WideBytes(text);
        return !use || Emit(e);
    }
    if (rest.substr(0, 6) == L"dword:") {
        size_t p = SkipSpace(line, at + 6);
        uint32_t n = 0;
        if (!HexNumber(line, p, n) || !RestIsEmpty(line, p)) return Fail(lineNo_, L"a dword that is not 1 to 8 hex digits");
        e.kind = RegFileEvent::Kind::Value;
        e.type = codec::kTypeDword;
        e.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                  static_cast<uint8_t>(n >> 24)};
        return !use || Emit(e);
    }
    if (rest.substr(0, 3) == L"hex") {
        size_t p = at + 3;
        uint32_t type = codec::kTypeBinary;
        if (p < line.size() && line[p] == L'(') {
            ++p;
            if (!HexNumber(line, p, type) || p >= line.size() || line[p] != L')') return Fail(lineNo_, L"a bad hex(type)");
            ++p;
        }
        if (p >= line.size() || line[p] != L':') return Fail(lineNo_, L"hex data without \":\"");
        e.kind = RegFileEvent::Kind::Value;
        e.type = type;
        hex_ = std::move(e);
        if (!use) hex_.line = 0;  // read, not reported
        return HexPart(line, p + 1, false);
    }
    return Fail(lineNo_, L"a value of no known form");
}

// Pairs of hex digits separated by commas, spaces and tabs allowed around them; a comma may end
// the list; "\" after a comma continues it in the next line, and a ";" comment may follow.
bool RegFileReader::HexPart(const std::wstring& line, size_t at, bool continuation) {
    // What the last thing read was: the start of the list, a comma, or a byte.
    enum { Start, Comma, Byte } last = continuation ? Comma : Start;
    bool any = false;
    more_ = false;
    for (;;) {
        at = SkipSpace(line, at);
        if (at == line.size() || line[at] == L';') break;
        wchar_t c = line[at];
        if (c == L',') {
            if (last != Byte) return Fail(lineNo_, L"a comma without a hex byte before it");
            last = Comma;
            ++at;
        } else if (c == L'\\') {
            if (last != Comma || (continuation && !any)) return Fail(lineNo_, L"a \"\\\" that does not follow a comma");
            if (!RestIsEmpty(line, at + 1)) return Fail(lineNo_, L"text after \"\\\"");
            more_ = true;
            return true;
        } else {
            int hi = HexDigitValue(c), lo = at + 1 < line.size() ? HexDigitValue(line[at + 1]) : -1;
            if (last == Byte || hi < 0 || lo < 0 || (at + 2 < line.size() && HexDigitValue(line[at + 2]) >= 0))
                return Fail(lineNo_, L"a hex byte that is not two hex digits after a comma");
            hex_.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
            last = Byte;
            any = true;
            at += 2;
        }
    }
    return EndHexValue();
}

bool RegFileReader::EndHexValue() {
    RegFileEvent e = std::move(hex_);
    hex_ = RegFileEvent();
    if (e.type == codec::kTypeSz || e.type == codec::kTypeExpandSz || e.type == codec::kTypeMultiSz) {
        // Text in an 8-bit file is in the system's code page.
        if (!wide_) {
            std::string narrow(e.data.begin(), e.data.end());
            std::wstring text = decode_ ? decode_(narrow) : codec::Latin1Text(narrow);
            e.data.clear();
            codec::AppendUtf16Bytes(e.data, text);
        }
        // Text without its end mark gets one, as the system's tools add it: a NUL unit when the
        // last whole UTF-16 unit is not one.
        size_t units = e.data.size() / 2;
        bool ended = units > 0 && e.data[2 * units - 1] == 0 && e.data[2 * units - 2] == 0;
        if (!e.data.empty() && !ended) {
            e.data.push_back(0);
            e.data.push_back(0);
        }
    }
    return e.line == 0 || Emit(e);
}

// "HKEY_CLASSES_ROOT\path = text": the key and its unnamed value. Other lines are ignored.
bool RegFileReader::OldFormLine(const std::wstring& line) {
    static const std::wstring root = L"HKEY_CLASSES_ROOT";
    if (line.compare(0, root.size(), root) != 0) return true;
    size_t end = 0;
    while (end < line.size() && !Space(line[end])) ++end;
    std::wstring path = line.substr(0, end);
    if (path.substr(0, path.find(L'\\')) != root) return Fail(lineNo_, L"a key line with an unknown root");
    size_t at = SkipSpace(line, end);
    if (at < line.size() && line[at] == L'=') {
        ++at;
        if (at < line.size() && line[at] == L' ') ++at;
    }
    RegFileEvent key;
    key.kind = RegFileEvent::Kind::Key;
    key.path = path;
    key.line = lineNo_;
    if (!Emit(key)) return false;
    RegFileEvent value;
    value.kind = RegFileEvent::Kind::Value;
    value.path = std::move(path);
    value.type = codec::kTypeSz;
    value.data = WideBytes(std::wstring_view(line).substr(at));
    value.line = lineNo_;
    return Emit(value);
}

RegFileError ParseRegFile(std::string_view bytes, const std::function<bool(const RegFileEvent&)>& event,
                          const AnsiDecoder& decode) {
    RegFileReader reader(event, decode);
    reader.Feed(bytes);
    return reader.Finish();
}

}  // namespace reg
