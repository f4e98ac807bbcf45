/*
 * Writes and reads the lines of snapshot and registry script text. KeyLine and ValueLine build
 * "[path]" and "name=type:hex" lines and switch to the "%" escaped form only when a name holds a
 * line break; ParseSnapshotLine reads either form back into a SnapshotLine. SplitLines cuts text
 * that is already decoded into lines. LineReader instead decodes UTF-16 LE bytes chunk by chunk
 * and hands each complete line to its sink, keeping an unfinished line and a lone byte of a split
 * character between Feed calls. Finish must come last to hand out a final line that has no line
 * feed.
 */
#include "codec/snapshot_lines.h"

#include "codec/bytes.h"

namespace codec {
namespace {

using codec::HexDigitValue;

// Only line breaks force the escaped form: a "%" alone does not, since an unescaped name is read
// back exactly as written.
bool NeedsEscape(std::wstring_view text) { return text.find_first_of(L"\r\n") != std::wstring_view::npos; }

// Line feed, carriage return and the escape character itself as "%xx".
void AppendEscaped(std::wstring& out, std::wstring_view text) {
    // Each escaped character becomes "%" and two hex digits, so "a\nb" is written "a%0ab".
    for (wchar_t c : text) {
        if (c == L'\n' || c == L'\r' || c == L'%') {
            out += L'%';
            codec::AppendHex(out, static_cast<uint32_t>(c), 2);
        } else {
            out += c;
        }
    }
}

// The text of an escaped name; false for a "%" that is not followed by two hex digits.
bool Unescape(std::wstring_view text, std::wstring& out) {
    // On failure `out` keeps what was decoded so far; ParseSnapshotLine clears the name after a
    // failed unescape.
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            out += text[i];
            continue;
        }
        // The two digits must be at indexes i+1 and i+2, so "ab%0" (one digit) fails.
        if (i + 2 >= text.size()) return false;
        int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        // Two digits give at most 0xFF, enough for the three characters AppendEscaped writes.
        out += static_cast<wchar_t>(high * 16 + low);
        i += 2;
    }
    return true;
}

}  // namespace

// A path with a line break gets the "%[" mark and its escapes: "a\nb" becomes "%[a%0ab]\r\n"; any
// other path is written as it is.
std::wstring KeyLine(std::wstring_view path) {
    std::wstring line;
    if (NeedsEscape(path)) {
        line = L"%[";
        AppendEscaped(line, path);
    } else {
        line = L"[";
        line += path;
    }
    line += L"]\r\n";
    return line;
}

std::wstring ValueLine(std::wstring_view name, uint32_t type, const uint8_t* data, size_t size) {
    std::wstring line;
    // Two hex digits per byte, plus room for "=", the type digits and the line end.
    line.reserve(name.size() + size * 2 + 16);
    bool escaped = NeedsEscape(name);
    if (escaped) AppendEscaped(line, name);
    else line += name;
    // The "%" after "=" marks the name as escaped. For example name "x", type 4 and bytes 01 00 00
    // 00 give "x=4:01000000\r\n".
    line += escaped ? L"=%" : L"=";
    line += std::to_wstring(type);
    line += L':';
    for (size_t i = 0; i < size; ++i) codec::AppendHex(line, data[i], 2);
    line += L"\r\n";
    return line;
}

SnapshotLine ParseSnapshotLine(std::wstring_view line) {
    SnapshotLine result;
    if (line.empty()) {
        result.kind = SnapshotLine::Kind::Blank;
        return result;
    }
    // The last ":" is taken, since a name may hold ":" but the hex data never does.
    size_t colon = line.rfind(L':');
    if (colon != std::wstring_view::npos) {
        std::wstring_view hex = line.substr(colon + 1);
        // An odd count of digits cannot be bytes; empty hex (a value of zero bytes) passes.
        bool hexOk = hex.size() % 2 == 0;
        for (wchar_t c : hex) hexOk = hexOk && HexDigitValue(c) >= 0;
        size_t digitsStart = colon;
        while (digitsStart > 0 && line[digitsStart - 1] >= L'0' && line[digitsStart - 1] <= L'9') --digitsStart;
        // At least one and at most 10 type digits (4294967295 has 10; the range is checked below),
        // with a character before them that can be the "=".
        bool typeOk = digitsStart < colon && colon - digitsStart <= 10 && digitsStart > 0;
        // "=" right before the type: a plain name; "=%": an escaped one.
        size_t nameEnd = std::wstring_view::npos;
        bool escaped = false;
        // For "a=b=4:00" the colon is at 5, the digits start at 4 and line[3] is "=", so the name
        // is "a=b".
        if (typeOk && line[digitsStart - 1] == L'=') {
            nameEnd = digitsStart - 1;
        } else if (typeOk && digitsStart >= 2 && line[digitsStart - 1] == L'%' && line[digitsStart - 2] == L'=') {
            nameEnd = digitsStart - 2;
            escaped = true;
        }
        if (hexOk && nameEnd != std::wstring_view::npos) {
            unsigned long long type = 0;
            // Ten decimal digits at most, so the sum cannot overflow 64 bits.
            for (size_t i = digitsStart; i < colon; ++i) type = type * 10 + static_cast<unsigned>(line[i] - L'0');
            std::wstring_view name = line.substr(0, nameEnd);
            // A type above 32 bits or an escaped name that does not unescape drops the value
            // reading and falls through to the key tests.
            if (type <= 0xFFFFFFFFull && (!escaped || Unescape(name, result.name))) {
                result.kind = SnapshotLine::Kind::Value;
                if (!escaped) result.name = name;
                result.type = static_cast<uint32_t>(type);
                result.data.reserve(hex.size() / 2);
                // hexOk has already checked every character, so each HexDigitValue here is a
                // digit.
                for (size_t i = 0; i < hex.size(); i += 2)
                    result.data.push_back(
                        static_cast<uint8_t>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1])));
                return result;
            }
            // Removes what a failed unescape left behind.
            result.name.clear();
        }
    }
    // A plain key line such as "[a]" has no ":" and lands here; "[a:b]" does too, because its
    // "hex" part "b]" fails.
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
        result.kind = SnapshotLine::Kind::Key;
        result.name = line.substr(1, line.size() - 2);
        return result;
    }
    // The escaped form "%[...]" must unescape, or the line is bad.
    if (line.size() >= 3 && line[0] == L'%' && line[1] == L'[' && line.back() == L']' &&
        Unescape(line.substr(2, line.size() - 3), result.name)) {
        result.kind = SnapshotLine::Kind::Key;
        return result;
    }
    // Neither a value nor a key: the kind stays Bad.
    result.name.clear();
    return result;
}

// Empty text gives no lines, and a final "\n" adds no empty line: "a\r\nb\n" gives {"a", "b"}.
// Blank lines inside the text stay as empty strings, and a "\r" not followed by "\n" stays in its
// line.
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
        if (stop > start && text[stop - 1] == L'\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

bool LineReader::Emit(size_t end) {
    size_t stop = end;
    // Emit serves only Finish, for the last line; a trailing carriage return is dropped as for
    // other lines.
    if (stop > 0 && partial_[stop - 1] == L'\r') --stop;
    return sink_(std::wstring_view(partial_.data(), stop), ++number_);
}

bool LineReader::Feed(std::string_view bytes) {
    // Once the sink has said stop, no more lines go out.
    if (stopped_) return false;
    size_t i = 0;
    // Complete lines were already removed, so the old rest holds no line feed and the search can
    // begin at the new units.
    const size_t scanFrom = partial_.size();
    partial_.reserve(partial_.size() + bytes.size() / 2 + 1);
    // A byte held over from the last chunk is the low byte of a unit whose high byte starts this
    // chunk.
    if (pendingByte_ >= 0 && !bytes.empty()) {
        partial_ += static_cast<wchar_t>(pendingByte_ | (static_cast<uint8_t>(bytes[0]) << 8));
        pendingByte_ = -1;
        i = 1;
    }
    // Each whole pair of bytes becomes one UTF-16 unit.
    for (; i + 1 < bytes.size(); i += 2) partial_ += codec::Utf16Unit(bytes.data() + i);
    // An odd byte left at the end waits for the next chunk: chunks of 3 and then 1 bytes give two
    // units.
    if (i < bytes.size()) pendingByte_ = static_cast<uint8_t>(bytes[i]);
    // Every complete line goes out; the rest waits for more bytes.
    size_t start = 0;
    for (size_t at = partial_.find(L'\n', scanFrom); at != std::wstring::npos; at = partial_.find(L'\n', start)) {
        size_t stop = at;
        if (stop > start && partial_[stop - 1] == L'\r') --stop;
        // The sink sees a view into partial_ that is valid only during the call; its false stops
        // the reader for good.
        if (!sink_(std::wstring_view(partial_.data() + start, stop - start), ++number_)) {
            stopped_ = true;
            return false;
        }
        start = at + 1;
    }
    // Drops the lines handed out and keeps the unfinished rest for the next Feed.
    partial_.erase(0, start);
    return true;
}

bool LineReader::Finish(bool* oddByte) {
    // Set before the stop test, so an odd final byte is reported even when the sink stopped.
    if (oddByte) *oddByte = pendingByte_ >= 0;
    if (stopped_) return false;
    // Only a non-empty rest is a line, so a file ending in a line feed adds no empty last line.
    if (!partial_.empty() && !Emit(partial_.size())) {
        stopped_ = true;
        return false;
    }
    partial_.clear();
    // A byte still waiting means the file ended inside a character; the lines have all gone out,
    // yet the result is false.
    return pendingByte_ < 0;
}

}  // namespace codec
