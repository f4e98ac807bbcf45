// INI lines: how a line reads, that an untouched file is written back byte for byte in every
// encoding, and that an edit changes its own line only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/bytes.h"
#include "codec/ini_lines.h"

namespace {

using codec::IniEncoding;
using codec::IniLine;
using Kind = codec::IniLine::Kind;

std::string Utf16BeBytes(std::wstring_view text) {
    std::string bytes = codec::Utf16Bytes(text);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

std::string Write(const codec::IniText& text) {
    std::string bytes;
    EXPECT_TRUE(codec::WriteIni(text, bytes));
    return bytes;
}

TEST(IniLinesTest, LinesReadAsSectionsAndRows) {
    struct Case {
        std::wstring line;
        Kind kind;
        std::wstring label;
        bool checked;
        std::wstring tail;
    };
    const std::wstring longRow = L"Key=" + std::wstring(296, L'x');
    const Case cases[] = {
        {L"[Setup]", Kind::Section, L"Setup", true, L""},
        {L";[Old]", Kind::Section, L"Old", false, L""},
        {L"[Setup] ; the first one", Kind::Section, L"Setup", true, L" ; the first one"},
        {L"Path=x[1]", Kind::Row, L"Path=x[1]", true, L""},
        {L"Key=1 ; a note", Kind::Row, L"Key=1 ; a note", true, L""},
        {L";Key=1 ; a note", Kind::Row, L"Key=1 ; a note", false, L""},
        {L"  ; indented comment", Kind::Row, L" indented comment", false, L""},
        {L"a.b.c=1", Kind::Row, L"a.b.c=1", true, L""},
        {longRow, Kind::Row, longRow, true, L""},
    };
    for (const Case& c : cases) {
        IniLine line = codec::ParseIniLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(line.label, c.label);
        EXPECT_EQ(line.checked, c.checked);
        EXPECT_EQ(line.tail, c.tail);
        // Written anew, each line comes back as it was.
        EXPECT_EQ(codec::IniLineText(line), c.line);
    }
}

// One file with every line the editor must not disturb, in each encoding it keeps.
TEST(IniLinesTest, AnUntouchedFileIsWrittenBackByteForByte) {
    const std::wstring body = L"; header comment\r\n\r\n[Setup] ; trailing\r\nPath=C:\\x[1]\r\n;Key=1 ; note\r\n"
                              L"\t\r\n;[Old]\r\nrow=under old\r\n[Long]\r\nK=" +
                              std::wstring(300, L'y') + L"\r\nname.with.dots=\u00e9\r\n\r\n";
    std::string ansi;
    for (wchar_t c : body) ansi += static_cast<char>(c);
    std::string lfOnly;
    for (char c : codec::Utf8Bytes(body))
        if (c != '\r') lfOnly += c;
    const struct {
        const char* name;
        std::string bytes;
        IniEncoding encoding;
    } files[] = {
        {"ansi", ansi, IniEncoding::Ansi},
        {"utf-8, LF, no final line end", lfOnly.substr(0, lfOnly.size() - 2), IniEncoding::Utf8},
        {"utf-8 signed", "\xEF\xBB\xBF" + codec::Utf8Bytes(body), IniEncoding::Utf8Signed},
        {"utf-16 signed", std::string("\xFF\xFE", 2) + codec::Utf16Bytes(body), IniEncoding::Utf16Signed},
        {"utf-16 BE signed", std::string("\xFE\xFF", 2) + Utf16BeBytes(body), IniEncoding::Utf16BeSigned},
        {"utf-16 without signature", codec::Utf16Bytes(body), IniEncoding::Utf16},
        {"utf-16 BE without signature", Utf16BeBytes(body), IniEncoding::Utf16Be},
    };
    for (const auto& f : files) {
        codec::IniText text = codec::ReadIni(f.bytes);
        EXPECT_EQ(text.encoding, f.encoding) << f.name;
        ASSERT_EQ(text.lines.size(), 9u) << f.name;
        EXPECT_EQ(text.lines[1].label, L"Setup") << f.name;
        EXPECT_EQ(text.lines[8].label, L"name.with.dots=\u00e9") << f.name;
        EXPECT_EQ(Write(text), f.bytes) << f.name;
    }
}

TEST(IniLinesTest, AnEditRewritesItsOwnLineOnly) {
    codec::IniText text = codec::ReadIni("[A] ; keep me\nKey=1 ; note\n;Off=2 ; note\n\n[B]\nx=1");
    ASSERT_EQ(text.lines.size(), 5u);
    // Unchecking a row with a trailing comment puts one ";" in front; checking a commented one
    // takes the leading ";" only.
    text.lines[1].checked = false;
    text.lines[2].checked = true;
    text.lines[0].label = L"Renamed";
    EXPECT_EQ(Write(text), "[Renamed] ; keep me\n;Key=1 ; note\nOff=2 ; note\n\n[B]\nx=1");
    // Checked back, the row is its old line again.
    text.lines[1].checked = true;
    EXPECT_EQ(Write(text), "[Renamed] ; keep me\nKey=1 ; note\nOff=2 ; note\n\n[B]\nx=1");
}

TEST(IniLinesTest, NewAndMovedLinesTakeTheFilesLineEnd) {
    codec::IniText text = codec::ReadIni("[A]\na=1\n\n[B]\nb=1");
    IniLine added;
    added.label = L"new=1";
    // b=1, the last line without a line end, moves up; the new row ends the file.
    std::swap(text.lines[1], text.lines[3]);
    text.lines.push_back(added);
    EXPECT_EQ(Write(text), "[A]\nb=1\n\n[B]\na=1\nnew=1\n");

    codec::IniText utf16 = codec::ReadIni(std::string("\xFF\xFE", 2) + codec::Utf16Bytes(L"[S]\r\n"));
    utf16.lines.push_back(added);
    EXPECT_EQ(Write(utf16), std::string("\xFF\xFE", 2) + codec::Utf16Bytes(L"[S]\r\nnew=1\r\n"));

    // A big-endian file's new lines are big-endian too.
    codec::IniText be = codec::ReadIni(std::string("\xFE\xFF", 2) + Utf16BeBytes(L"[S]\n"));
    ASSERT_EQ(be.encoding, IniEncoding::Utf16BeSigned);
    be.lines.push_back(added);
    EXPECT_EQ(Write(be), std::string("\xFE\xFF", 2) + Utf16BeBytes(L"[S]\nnew=1\n"));
}

// An odd last byte of a UTF-16 file is no character: it adds no line end to a last line
// that had none, and stays where it was.
TEST(IniLinesTest, TheOddLastByteOfAUtf16FileStaysAsItWas) {
    for (const std::wstring& body : {std::wstring(L"[S]\r\nk=1"), std::wstring(L"[S]\r\nk=1\r\n\r\n")}) {
        const std::string bytes = std::string("\xFF\xFE", 2) + codec::Utf16Bytes(body) + "\x41";
        codec::IniText text = codec::ReadIni(bytes);
        ASSERT_EQ(text.lines.size(), 2u);
        EXPECT_EQ(text.lines[1].label, L"k=1");
        EXPECT_EQ(Write(text), bytes);
        text.lines[1].label = L"k=2";
        std::wstring changed = body;
        changed.replace(changed.find(L"k=1"), 3, L"k=2");
        EXPECT_EQ(Write(text), std::string("\xFF\xFE", 2) + codec::Utf16Bytes(changed) + "\x41");
    }
}

// Zero bytes in no UTF-16 pattern: the lines still show, an untouched file writes back as it
// was, and a changed line cannot be written.
TEST(IniLinesTest, AFileOfUnknownEncodingIsNeverWrittenAnew) {
    const std::string bytes("[S]\r\nk=\0\x01\0\0x\r\n", 14);
    codec::IniText text = codec::ReadIni(bytes);
    EXPECT_EQ(text.encoding, IniEncoding::Unknown);
    EXPECT_FALSE(codec::IniEncodingKnown(text.encoding));
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0].label, L"S");
    EXPECT_EQ(Write(text), bytes);
    text.lines[0].label = L"T";
    std::string out;
    EXPECT_FALSE(codec::WriteIni(text, out));
}

TEST(IniLinesTest, ACharacterTheCodePageLacksFailsTheWrite) {
    codec::IniText text = codec::ReadIni("[A]\r\n");
    text.lines[0].label = L"\u0416";
    std::string bytes;
    EXPECT_FALSE(codec::WriteIni(text, bytes));
    // A UTF-8 file takes it.
    codec::IniText utf8 = codec::ReadIni("\xEF\xBB\xBF[A]\r\n");
    utf8.lines[0].label = L"\u0416";
    ASSERT_TRUE(codec::WriteIni(utf8, bytes));
    EXPECT_EQ(bytes, "\xEF\xBB\xBF[\xD0\x96]\r\n");
}

TEST(IniLinesTest, LabelsThatWouldReadBackAsSomethingElseAreRefused) {
    EXPECT_TRUE(codec::IniLabelAllowed(Kind::Row, L"Path=x[1]"));
    EXPECT_TRUE(codec::IniLabelAllowed(Kind::Section, L"Strings"));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L""));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L"   "));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L"[x]=1"));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L";[x]"));
    // The comment mark belongs to the check box.
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L";x=1"));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L" \t;x=1"));
    EXPECT_TRUE(codec::IniLabelAllowed(Kind::Row, L"x=1 ; note"));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Section, L"a]b"));
    EXPECT_FALSE(codec::IniLabelAllowed(Kind::Row, L"a\nb"));
}

TEST(IniLinesTest, Utf8IsDecodedStrictly) {
    std::wstring text;
    EXPECT_TRUE(codec::DecodeUtf8("a\xC3\xA9\xF0\x9F\x98\x80", text));
    EXPECT_EQ(text, std::wstring(L"a\u00e9") + static_cast<wchar_t>(0xD83D) + static_cast<wchar_t>(0xDE00));
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xE9t\xE9"}) EXPECT_FALSE(codec::DecodeUtf8(bad, text)) << bad;
    // Latin-1 text that is no UTF-8 reads as the system's code page.
    EXPECT_EQ(codec::ReadIni("caf\xE9=1\r\n").encoding, IniEncoding::Ansi);
}

}  // namespace
