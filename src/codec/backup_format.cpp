#include "codec/backup_format.h"

#include <cstdio>
#include <set>

namespace codec {
namespace {

void AppendLine(std::string& out, std::u16string_view line) {
    for (char16_t c : line) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    out += '\n';
    out += '\0';
}

std::u16string Units(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Decimal(uint64_t value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The header's lines, one at a time, from the file's first bytes.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    enum Result { Line, End, TooLong };
    Result Next(std::u16string& line) {
        line.clear();
        while (pos_ + 1 < bytes_.size()) {
            char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                               static_cast<unsigned char>(bytes_[pos_ + 1]) << 8);
            pos_ += 2;
            if (c == u'\n') return Line;
            // No valid line is longer than a name: stop early on a file with no line feeds.
            if (line.size() >= kHiveNameChars) return TooLong;
            line += c;
        }
        return End;
    }
    size_t Position() const { return pos_; }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// Decimal digits only (as the writer prints them), at most `limit`.
bool ParseNumber(std::u16string_view text, uint64_t limit, uint64_t& value) {
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
    }
    return value <= limit;
}

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualNoCase(std::wstring_view a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(a[i]) != b[i]) return false;
    return i == a.size() && !b[i];
}

// Letter case folded the way the writer's names can differ (ASCII); other letters that a file
// system folds are caught when the restore creates each file as a new one.
std::wstring Folded(std::wstring_view name) {
    std::wstring out(name);
    for (wchar_t& c : out) c = Lower(c);
    return out;
}

}  // namespace

std::string BackupHeaderBytes(const std::vector<BackupEntry>& entries) {
    std::string out;
    AppendLine(out, Decimal(entries.size()));
    for (const BackupEntry& e : entries) {
        AppendLine(out, Units(e.name));
        AppendLine(out, Decimal(e.size));
    }
    return out;
}

BackupHeaderError ParseBackupHeader(std::string_view prefix, uint64_t fileLength, BackupHeader& header) {
    header = {};
    if (prefix.size() > fileLength) prefix = prefix.substr(0, static_cast<size_t>(fileLength));
    LineReader lines(prefix);
    std::u16string line;
    uint64_t count = 0;
    LineReader::Result got = lines.Next(line);
    if (got != LineReader::Line) return got == LineReader::End ? BackupHeaderError::Truncated : BackupHeaderError::BadCount;
    if (!ParseNumber(line, kMaxBackupEntries, count)) return BackupHeaderError::BadCount;
    std::vector<BackupEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    std::set<std::wstring> seen;
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        got = lines.Next(line);
        if (got != LineReader::Line) return got == LineReader::End ? BackupHeaderError::Truncated : BackupHeaderError::BadName;
        std::wstring name(line.begin(), line.end());
        if (!IsSafeHiveFileName(name)) return BackupHeaderError::BadName;
        if (!seen.insert(Folded(name)).second) return BackupHeaderError::DuplicateName;
        got = lines.Next(line);
        if (got != LineReader::Line) return got == LineReader::End ? BackupHeaderError::Truncated : BackupHeaderError::BadSize;
        uint64_t size = 0;
        if (!ParseNumber(line, kMaxHiveFileBytes, size)) return BackupHeaderError::BadSize;
        total += size;
        entries.push_back({std::move(name), static_cast<uint32_t>(size)});
    }
    const uint64_t offset = lines.Position();
    // The entries fill the rest of the file exactly: more would read past its end, less
    // means the file is not what its header says.
    if (offset > fileLength || total != fileLength - offset) return BackupHeaderError::SizeMismatch;
    header.entries = std::move(entries);
    header.dataOffset = offset;
    return BackupHeaderError::None;
}

bool IsSafeHiveFileName(std::wstring_view name) {
    if (name.size() > kHiveNameChars) return false;
    const size_t dot = name.find(L'.');
    if (dot == std::wstring_view::npos) return false;
    std::wstring_view root = name.substr(0, dot), key = name.substr(dot + 1);
    if (!EqualNoCase(root, L"hku") && !EqualNoCase(root, L"hklm") && !EqualNoCase(root, L"hkcu")) return false;
    if (key.empty() || key == L"." || key == L"..") return false;
    for (wchar_t c : key) {
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        case L'\\': case L'/': case L':': case L'*': case L'?': case L'"': case L'<': case L'>': case L'|':
            return false;
        default:
            break;
        }
    }
    // The file system drops a trailing dot or space: the file would not have the key's name.
    if (key.back() == L'.' || key.back() == L' ') return false;
    return !(key.size() >= 4 && EqualNoCase(key.substr(key.size() - 4), L".bkp"));
}

std::wstring BackupTimeName(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute, second,
                  milliseconds);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace codec
