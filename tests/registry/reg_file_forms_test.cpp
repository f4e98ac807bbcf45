// Writing and reading .reg files, checked on the bytes and the events alone. Plain C++: also
// built natively. (reg_file_test.cpp puts files into the registry and through the system's
// editor.)
#include "registry/reg_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "codec/bytes.h"
#include "codec/value_types.h"
#include "reg_file_forms.h"

namespace {

using reg::RegBytes;
using reg_file_test::Narrow;
using reg_file_test::Text;
using reg_file_test::WideFile;
using reg_file_test::Written;
using Event = reg::RegFileEvent;

// The events of a file read whole; 8-bit text needs no code page here.
std::vector<Event> Parse(const std::string& bytes, reg::RegFileError& error) {
    std::vector<Event> events;
    error = reg::ParseRegFile(bytes, [&](const Event& e) {
        events.push_back(e);
        return true;
    });
    return events;
}

// Text of an odd number of bytes gets its end mark after the last whole UTF-16 unit. (The
// registry functions under Wine change such data as it is stored, and Wine's editor crashes on
// one byte of text and drops the odd byte of three: checked here on the events.)
TEST(RegFile, OddSizedTextGetsItsEndMark) {
    reg::RegFileError error;
    std::vector<Event> events = Parse(WideFile("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\k]\r\n"
                                               "\"a\"=hex(1):41\r\n\"b\"=hex(2):41,00,42\r\n\"c\"=hex(7):41,00,00\r\n"),
                                      error);
    ASSERT_EQ(error.line, 0u);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].data, (RegBytes{0x41, 0, 0}));
    EXPECT_EQ(events[2].data, (RegBytes{0x41, 0, 0x42, 0, 0}));
    EXPECT_EQ(events[3].data, (RegBytes{0x41, 0, 0, 0, 0}));
}

// A root line names the root itself, and the event path is the text of the line.
TEST(RegFile, RootKeyLines) {
    std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(L"HKEY_CURRENT_USER") +
                       reg::RegFileWriter::ValueLine(L"v", codec::kTypeDword, {1, 0, 0, 0}) +
                       codec::Utf16Bytes(L"[hkey_local_machine]\r\n[-HKEY_USERS]\r\n[HKEY_CLASSES_ROOT\\]\r\n");
    reg::RegFileError error;
    std::vector<Event> events = Parse(file, error);
    ASSERT_EQ(error.line, 0u) << Narrow(error.what);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].path, L"HKEY_CURRENT_USER");
    EXPECT_EQ(events[1].path, L"HKEY_CURRENT_USER");
    EXPECT_EQ(events[1].name, L"v");
    EXPECT_EQ(events[2].path, L"hkey_local_machine");
    EXPECT_EQ(events[3].kind, Event::Kind::DeleteKey);
    EXPECT_EQ(events[3].path, L"HKEY_USERS");
    EXPECT_EQ(events[4].path, L"HKEY_CLASSES_ROOT\\");
}

TEST(RegFile, WrittenForms) {
    EXPECT_EQ(reg::RegFileWriter::Header(), std::string("\xFF\xFE", 2) + codec::Utf16Bytes(L"Windows Registry Editor Version 5.00\r\n\r\n"));
    struct Case {
        const wchar_t* name;
        uint32_t type;
        RegBytes data;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"", codec::kTypeSz, Text(std::wstring(L"a\"b\\c\0", 6)), L"@=\"a\\\"b\\\\c\"\r\n"},
        {L"q\"uote", codec::kTypeDword, {0x0a, 0, 0, 0}, L"\"q\\\"uote\"=dword:0000000a\r\n"},
        {L"bin", codec::kTypeBinary, {0, 0xff}, L"\"bin\"=hex:00,ff\r\n"},
        {L"x", codec::kTypeExpandSz, {0x25, 0}, L"\"x\"=hex(2):25,00\r\n"},
        {L"q", codec::kTypeQword, {1, 0, 0, 0, 0, 0, 0, 0}, L"\"q\"=hex(b):01,00,00,00,00,00,00,00\r\n"},
        {L"c", 0x20000, {7}, L"\"c\"=hex(20000):07\r\n"},
        {L"n", codec::kTypeNone, {}, L"\"n\"=hex(0):\r\n"},
        {L"short", codec::kTypeDword, {1, 2}, L"\"short\"=hex(4):01,02\r\n"},                 // not a whole dword
        {L"inner", codec::kTypeSz, Text(std::wstring(L"a\0b\0", 4)), L"\"inner\"=hex(1):61,00,00,00,62,00,00,00\r\n"},
        // Line breaks: escaped in names, text holding one is written as hex.
        {L"a\nb\rc", codec::kTypeSz, Text(std::wstring(L"x\0", 2)), L"\"a\\nb\\rc\"=\"x\"\r\n"},
        {L"lf", codec::kTypeSz, Text(std::wstring(L"x\ny\0", 4)), L"\"lf\"=hex(1):78,00,0a,00,79,00,00,00\r\n"},
        {L"cr", codec::kTypeSz, Text(std::wstring(L"\r\0", 2)), L"\"cr\"=hex(1):0d,00,00,00\r\n"},
        {L"@", codec::kTypeSz, Text(std::wstring(L"\0", 1)), L"\"@\"=\"\"\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(reg::RegFileWriter::ValueText(c.name, c.type, c.data), c.text) << Narrow(c.name);
    // Long data is wrapped with continuation lines no wider than 80 characters.
    std::wstring text = reg::RegFileWriter::ValueText(L"long", codec::kTypeBinary, RegBytes(100, 0x11));
    size_t start = 0, widest = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        widest = std::max(widest, end - start);
    EXPECT_LE(widest, 80u);
    EXPECT_NE(text.find(L",\\\r\n  11"), std::wstring::npos);
}

TEST(RegFile, ReadsBackEveryFormItWrites) {
    const std::vector<Written> values = reg_file_test::EveryWrittenForm();
    for (const wchar_t* key : {L"HKEY_CURRENT_USER\\a\\[b]", L"HKEY_CURRENT_USER"}) {
        std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(key);
        for (const Written& v : values) file += reg::RegFileWriter::ValueLine(v.name, v.type, v.data);
        file += reg::RegFileWriter::BlankLine();
        reg::RegFileError error;
        std::vector<Event> events = Parse(file, error);
        EXPECT_EQ(error.line, 0u) << Narrow(error.what);
        ASSERT_EQ(events.size(), values.size() + 1);
        EXPECT_EQ(events[0].path, key);
        for (size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(Narrow(values[i].name));
            EXPECT_EQ(events[i + 1].path, key);
            EXPECT_EQ(events[i + 1].name, values[i].name);
            EXPECT_EQ(events[i + 1].type, values[i].type);
            EXPECT_EQ(events[i + 1].data, values[i].data);
        }
    }
    // Text without its end mark can only be written as the system's tools read it: they add it.
    std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(L"HKEY_CURRENT_USER\\k") +
                       reg::RegFileWriter::ValueLine(L"open", codec::kTypeSz, Text(L"ab")) +
                       reg::RegFileWriter::ValueLine(L"odd", codec::kTypeExpandSz, {0x41, 0, 0x42});
    reg::RegFileError error;
    std::vector<Event> events = Parse(file, error);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].data, Text(std::wstring(L"ab\0", 3)));
    EXPECT_EQ(events[2].data, (RegBytes{0x41, 0, 0x42, 0, 0}));
}

// Reading stops when the event asks, and nothing more is reported.
TEST(RegFile, AnEventStopsTheReading) {
    std::string file = "REGEDIT4\r\n[HKEY_CURRENT_USER\\k]\r\n\"a\"=dword:1\r\n\"b\"=dword:2\r\n";
    size_t seen = 0;
    reg::RegFileReader reader([&](const Event& e) {
        ++seen;
        return e.kind != Event::Kind::Value;
    });
    EXPECT_FALSE(reader.Feed(file));
    EXPECT_FALSE(reader.Feed("\"c\"=dword:3\r\n"));
    EXPECT_EQ(reader.Finish().line, 0u);
    EXPECT_EQ(seen, 2u);
}

// A UTF-16 file cut after an odd number of bytes ends inside a character: it is refused, so
// nothing of a cut file is applied.
TEST(RegFile, AFileEndingInsideACharacterIsRefused) {
    std::string file = WideFile("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\k]\r\n\"v\"=dword:00000001\r\n");
    reg::RegFileError error;
    Parse(file, error);
    ASSERT_EQ(error.line, 0u);
    file += 'x';
    Parse(file, error);
    EXPECT_NE(error.line, 0u);
}

}  // namespace
