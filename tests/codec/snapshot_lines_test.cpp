// Snapshot and registry script lines: the exact text written, names with line feeds,
// carriage returns, "%", "[" and "@", and the line reader that reads such files in pieces.
#include "codec/snapshot_lines.h"

#include <gtest/gtest.h>

#include "codec/bytes.h"

namespace {

using K = codec::SnapshotLine::Kind;

// Cuts the last two characters, the "\r\n" that every ValueLine and KeyLine text ends with, since
// ParseSnapshotLine takes a line without its end; only writer output is passed in.
std::wstring WithoutLineEnd(const std::wstring& line) { return line.substr(0, line.size() - 2); }

// Pins the written text first, then checks that every awkward name written as a value line, and as
// a key line where it is not empty, parses back to the same name, type and data.
TEST(SnapshotNames, EveryNameReadsBackAndOrdinaryLinesStayAsTheyWere) {
    const uint8_t data[] = {0x61, 0x00};
    // The exact text: ordinary names as always, a line feed or carriage return in the escaped form.
    EXPECT_EQ(codec::ValueLine(L"a%0ab", 1, data, 2), L"a%0ab=1:6100\r\n");
    // The escaped form is marked by "%" right after the "=" that precedes the type.
    EXPECT_EQ(codec::ValueLine(L"x\ny", 1, data, 2), L"x%0ay=%1:6100\r\n");
    // Inside the escaped form "%" itself is escaped, so "100%\r\n" becomes "100%25%0d%0a"; a data
    // length of 0 leaves nothing after ":".
    EXPECT_EQ(codec::ValueLine(L"100%\r\n", 4, data, 0), L"100%25%0d%0a=%4:\r\n");
    EXPECT_EQ(codec::KeyLine(L"HKEY_CURRENT_USER\\a%b"), L"[HKEY_CURRENT_USER\\a%b]\r\n");
    // A key name needing escapes gets "%" in front of the "[".
    EXPECT_EQ(codec::KeyLine(L"HKEY_CURRENT_USER\\a\nb"), L"%[HKEY_CURRENT_USER\\a%0ab]\r\n");

    // Names that imitate the markers ("=%1:", "[k]", "%[k]", "a=b:c") or hold escapes, so a reader
    // that splits or unescapes in the wrong place would return a different name.
    const wchar_t* const names[] = {
        L"", L"@", L"x\ny", L"\n", L"\r", L"a\r\nb", L"tail\r", L"%", L"%0a", L"=%1:", L"[k]", L"[k]=1:00",
        L"%[k]", L"a=b:c", L"\n[k]\n",
    };
    for (const wchar_t* name : names) {
        codec::SnapshotLine value = codec::ParseSnapshotLine(WithoutLineEnd(codec::ValueLine(name, 3, data, 2)));
        EXPECT_EQ(value.kind, K::Value) << name;
        EXPECT_EQ(value.name, name);
        EXPECT_EQ(value.type, 3u) << name;
        EXPECT_EQ(value.data, std::vector<uint8_t>(data, data + 2)) << name;
        // The empty name is checked only as a value; the key round trip is skipped for it.
        if (!*name) continue;
        codec::SnapshotLine key = codec::ParseSnapshotLine(WithoutLineEnd(codec::KeyLine(name)));
        EXPECT_EQ(key.kind, K::Key) << name;
        EXPECT_EQ(key.name, name);
    }
}

// Lines without escapes must keep their plain reading, and a malformed escaped line is Bad with an
// empty name.
TEST(SnapshotNames, LinesOfEarlierFilesKeepTheirMeaning) {
    struct Case {
        const wchar_t* line;
        K kind;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"a%0ab=1:00", K::Value, L"a%0ab"},     // "%" in a plain line is itself
        {L"a=%=1:00", K::Value, L"a=%"},
        {L"[a%0ab]", K::Key, L"a%0ab"},
        {L"[x]=1:00", K::Value, L"[x]"},         // a value whose name starts with "["
        {L"x%zz=%1:00", K::Bad, L""},            // escaped form with a broken escape
        {L"x%0=%1:00", K::Bad, L""},
        {L"%[a%0]", K::Bad, L""},
        {L"%[a]x", K::Bad, L""},
        {L"x=%%1:00", K::Bad, L""},
    };
    for (const Case& c : cases) {
        codec::SnapshotLine parsed = codec::ParseSnapshotLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        EXPECT_EQ(parsed.name, c.name) << c.line;
    }
}

// Feeds the same UTF-16 bytes in pieces of every size from one byte to the whole file, so pieces
// end mid-character or between "\r" and "\n", and each time expects the lines of SplitLines with
// numbers counted from 1: a blank line counts, a bare "\n" ends "lone", and "last" has no line
// end.
TEST(SnapshotNames, LineReaderGivesTheSameLinesHoweverTheBytesArrive) {
    const std::wstring text = L"[k]\r\nv=1:6100\r\n\r\nlone\nlast";
    const std::string bytes = codec::Utf16Bytes(text);
    const std::vector<std::wstring> expected = codec::SplitLines(text);
    for (size_t piece = 1; piece <= bytes.size(); ++piece) {
        std::vector<std::wstring> lines;
        std::vector<size_t> numbers;
        codec::LineReader reader([&](std::wstring_view line, size_t n) {
            lines.emplace_back(line);
            numbers.push_back(n);
            return true;
        });
        for (size_t at = 0; at < bytes.size(); at += piece) reader.Feed(std::string_view(bytes).substr(at, piece));
        // "last" has no line end, so only Finish can give it out; true means no bytes were left
        // over.
        EXPECT_TRUE(reader.Finish());
        EXPECT_EQ(lines, expected) << piece;
        EXPECT_EQ(numbers, (std::vector<size_t>{1, 2, 3, 4, 5}));
    }
    // A file that ends inside a character, and a sink that stops the reading.
    codec::LineReader odd([](std::wstring_view, size_t) { return true; });
    // One extra byte leaves half a character at the end: Finish returns false and sets oddByte.
    odd.Feed(bytes + "x");
    bool oddByte = false;
    EXPECT_FALSE(odd.Finish(&oddByte));
    EXPECT_TRUE(oddByte);
    size_t seen = 0;
    // The sink returns false on its second line, so Feed stops there, returns false and never
    // delivers the third.
    codec::LineReader stopping([&](std::wstring_view, size_t) { return ++seen < 2; });
    EXPECT_FALSE(stopping.Feed(bytes));
    EXPECT_EQ(seen, 2u);
}

// Data is written as two lowercase hex digits per byte, so {0x25, 0x00, 0xAB} becomes "2500ab".
TEST(SnapshotLines, ValueAndKeyLines) {
    const uint8_t data[] = {0x25, 0x00, 0xAB};
    EXPECT_EQ(codec::ValueLine(L"Path", 2, data, 3), L"Path=2:2500ab\r\n");
    EXPECT_EQ(codec::KeyLine(L"sub\\deeper"), L"[sub\\deeper]\r\n");

    struct Case {
        const wchar_t* line;
        codec::SnapshotLine::Kind kind;
        const wchar_t* name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    using K = codec::SnapshotLine::Kind;
    // The type is a decimal number of any size, as 131072 shows; a name may hold "=" and ":";
    // "[name]=3:00" is a value, while a bracketed line ending in "]" is a key even when it holds
    // "=1:".
    const Case cases[] = {
        {L"Path=2:2500ab", K::Value, L"Path", 2, {0x25, 0x00, 0xab}},
        {L"=1:", K::Value, L"", 1, {}},
        {L"a=b:c=4:0a000000", K::Value, L"a=b:c", 4, {10, 0, 0, 0}},
        {L"x=10:ff", K::Value, L"x", 10, {0xff}},
        {L"q=11:0100000000000000", K::Value, L"q", 11, {1, 0, 0, 0, 0, 0, 0, 0}},
        {L"custom=131072:", K::Value, L"custom", 131072, {}},
        {L"[name]=3:00", K::Value, L"[name]", 3, {0}},
        {L"[HKEY_CURRENT_USER\\a=1:b]", K::Key, L"HKEY_CURRENT_USER\\a=1:b", 0, {}},
        {L"[sub]", K::Key, L"sub", 0, {}},
        {L"", K::Blank, L"", 0, {}},
        {L"x=1:abc", K::Bad, L"", 0, {}},   // odd hex
        {L"x=1:zz", K::Bad, L"", 0, {}},    // not hex
        {L"x=:00", K::Bad, L"", 0, {}},     // no type
        {L"x1:00", K::Bad, L"", 0, {}},     // no "="
        {L"just text", K::Bad, L"", 0, {}},
    };
    for (const Case& c : cases) {
        codec::SnapshotLine parsed = codec::ParseSnapshotLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        // Names are compared only for Value and Key results; for Blank and Bad only the kind is
        // checked here.
        if (parsed.kind == K::Value || parsed.kind == K::Key) {
            EXPECT_EQ(parsed.name, c.name) << c.line;
        }
        if (parsed.kind == K::Value) {
            EXPECT_EQ(parsed.type, c.type) << c.line;
            EXPECT_EQ(parsed.data, c.data) << c.line;
        }
    }
    // SplitLines ends a line at "\r\n" and at a bare "\n" alike.
    EXPECT_EQ(codec::SplitLines(L"a\r\nb\nc"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

}  // namespace
