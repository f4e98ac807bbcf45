#include "registry/reg_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using reg::RegBytes;
using Event = reg::RegFileEvent;

std::string Utf16(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

RegBytes Bytes(const std::vector<BYTE>& b) { return RegBytes(b.begin(), b.end()); }

std::vector<Event> Parse(const std::string& bytes, reg::RegFileError& error) {
    std::vector<Event> events;
    error = reg::ParseRegFile(bytes, [&](const Event& e) {
        events.push_back(e);
        return true;
    });
    return events;
}

TEST(RegFile, WrittenForms) {
    EXPECT_EQ(reg::RegFileWriter::Header(), std::string("\xFF\xFE", 2) + Utf16(L"Windows Registry Editor Version 5.00\r\n\r\n"));
    struct Case {
        const wchar_t* name;
        uint32_t type;
        RegBytes data;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"", REG_SZ, Bytes(test::WideBytes(std::wstring(L"a\"b\\c\0", 6))), L"@=\"a\\\"b\\\\c\"\r\n"},
        {L"q\"uote", REG_DWORD, {0x0a, 0, 0, 0}, L"\"q\\\"uote\"=dword:0000000a\r\n"},
        {L"bin", REG_BINARY, {0, 0xff}, L"\"bin\"=hex:00,ff\r\n"},
        {L"x", REG_EXPAND_SZ, {0x25, 0}, L"\"x\"=hex(2):25,00\r\n"},
        {L"q", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, L"\"q\"=hex(b):01,00,00,00,00,00,00,00\r\n"},
        {L"c", 0x20000, {7}, L"\"c\"=hex(20000):07\r\n"},
        {L"n", REG_NONE, {}, L"\"n\"=hex(0):\r\n"},
        {L"short", REG_DWORD, {1, 2}, L"\"short\"=hex(4):01,02\r\n"},                 // not a whole dword
        {L"inner", REG_SZ, Bytes(test::WideBytes(std::wstring(L"a\0b\0", 4))), L"\"inner\"=hex(1):61,00,00,00,62,00,00,00\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(reg::RegFileWriter::ValueText(c.name, c.type, c.data), c.text) << c.name;
    // Long data is wrapped with continuation lines no wider than 80 characters.
    std::wstring text = reg::RegFileWriter::ValueText(L"long", REG_BINARY, RegBytes(100, 0x11));
    size_t start = 0, widest = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        widest = std::max(widest, end - start);
    EXPECT_LE(widest, 80u);
    EXPECT_NE(text.find(L",\\\r\n  11"), std::wstring::npos);
}

TEST(RegFile, ReadsWhatItWritesWithAwkwardNamesAndData) {
    struct V {
        std::wstring name;
        uint32_t type;
        RegBytes data;
    };
    const std::vector<V> values = {
        {L"", REG_SZ, Bytes(test::WideBytes(std::wstring(L"default\0", 8)))},
        {L"a=b:c[d]", REG_BINARY, {1, 2, 3}},
        {L"quote\"and\\back", REG_SZ, Bytes(test::WideBytes(std::wstring(L"x\"y\\z\0", 6)))},
        {L"\u00e9t\u00e9 \u03a9", REG_MULTI_SZ, Bytes(test::WideBytes(std::wstring(L"\u20ac\0\0", 3)))},
        {L"empty", REG_BINARY, {}},
        {L"huge", REG_BINARY, RegBytes(20000, 0x5a)},
        {L"dw", REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
        {L"custom", 0x12345, {9}},
    };
    std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(L"HKEY_CURRENT_USER\\a\\[b]");
    for (const V& v : values) file += reg::RegFileWriter::ValueLine(v.name, v.type, v.data);
    reg::RegFileError error;
    std::vector<Event> events = Parse(file, error);
    EXPECT_EQ(error.line, 0u) << std::string(error.what.begin(), error.what.end());
    ASSERT_EQ(events.size(), values.size() + 1);
    EXPECT_EQ(events[0].path, L"HKEY_CURRENT_USER\\a\\[b]");
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(events[i + 1].name, values[i].name);
        EXPECT_EQ(events[i + 1].type, values[i].type) << i;
        EXPECT_EQ(events[i + 1].data, values[i].data) << i;
    }
}

TEST(RegFile, OlderFormDeletionsCommentsAndContinuations) {
    std::string file =
        "REGEDIT4\r\n\r\n; a comment\r\n[HKEY_CURRENT_USER\\k]\r\n"
        "\"s\"=\"caf\xE9\"\r\n\"x\"=hex(2):25,54,45,4d,50,25,00\r\n\"b\"=hex:01,\\\r\n  02,03\r\n"
        "\"gone\"=-\r\n[-HKEY_CURRENT_USER\\old]\r\n";
    reg::RegFileError error;
    std::vector<Event> events = Parse(file, error);
    ASSERT_EQ(error.line, 0u) << std::string(error.what.begin(), error.what.end());
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[1].data, Bytes(test::WideBytes(std::wstring(L"caf\u00e9\0", 5))));
    EXPECT_EQ(events[2].data, Bytes(test::WideBytes(std::wstring(L"%TEMP%\0", 7))));  // 8-bit text becomes UTF-16
    EXPECT_EQ(events[3].data, (RegBytes{1, 2, 3}));
    EXPECT_EQ(events[4].kind, Event::Kind::DeleteValue);
    EXPECT_EQ(events[5].kind, Event::Kind::DeleteKey);
    EXPECT_EQ(events[5].path, L"HKEY_CURRENT_USER\\old");
}

TEST(RegFile, DamagedInputSaysWhereAndStops) {
    struct Case {
        std::string file;
        size_t line;
    };
    const std::string head = "REGEDIT4\r\n[HKEY_CURRENT_USER\\k]\r\n\"ok\"=dword:00000001\r\n";
    const Case cases[] = {
        {head + "\"b\"=hex:01,zz\r\n\"after\"=dword:2\r\n", 4},       // a bad hex pair
        {head + "\"t\"=\"no end\r\n", 4},                               // a string cut off
        {head + "\"d\"=dword:123456789\r\n", 4},                        // too many digits
        {"Not a registry file\r\n[HKEY_CURRENT_USER]\r\n", 1},         // an unknown header
        {"REGEDIT4\r\n\"v\"=dword:1\r\n", 2},                           // a value before any key
        {head + "[HKEY_CURRENT_USER\\cut", 4},                          // truncated key line
    };
    for (const Case& c : cases) {
        reg::RegFileError error;
        std::vector<Event> events = Parse(c.file, error);
        EXPECT_EQ(error.line, c.line) << c.file;
        EXPECT_FALSE(error.what.empty());
        for (const Event& e : events) EXPECT_LT(e.line, c.line) << c.file;  // nothing from there on
    }
}

// Files written by Wine's own reg.exe read back as the registry holds them.
TEST(RegFile, ReadsWhatWinesRegExportWrites) {
    test::ScratchKey scratch(L"regexport");
    ::RegSetKeyValueW(HKEY_CURRENT_USER, scratch.Subkey().c_str(), L"text", REG_SZ, L"va\"l\\ue", 16);
    DWORD n = 0x12345678;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, scratch.Subkey().c_str(), L"num", REG_DWORD, &n, 4);
    BYTE bin[3] = {0, 0x80, 0xff};
    ::RegSetKeyValueW(HKEY_CURRENT_USER, (scratch.Subkey() + L"\\sub").c_str(), L"bin", REG_BINARY, bin, 3);
    test::TempFolder folder;
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    test::RunResult run = test::RunConsole(std::wstring(system) + L"\\reg.exe",
                                           L"export \"" + scratch.Path() + L"\" \"" + (folder / L"out.reg") + L"\" /y");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    reg::RegFileError error;
    std::vector<Event> events = Parse(test::ReadTextFile(folder / L"out.reg"), error);
    ASSERT_EQ(error.line, 0u) << std::string(error.what.begin(), error.what.end());
    auto find = [&](const std::wstring& name) -> const Event* {
        for (const Event& e : events)
            if (e.kind == Event::Kind::Value && e.name == name) return &e;
        return nullptr;
    };
    ASSERT_NE(find(L"text"), nullptr);
    EXPECT_EQ(find(L"text")->data, Bytes(test::WideBytes(std::wstring(L"va\"l\\ue\0", 8))));
    ASSERT_NE(find(L"num"), nullptr);
    EXPECT_EQ(find(L"num")->data, (RegBytes{0x78, 0x56, 0x34, 0x12}));
    ASSERT_NE(find(L"bin"), nullptr);
    EXPECT_EQ(find(L"bin")->path, scratch.Path() + L"\\sub");
    EXPECT_EQ(find(L"bin")->data, (RegBytes{0, 0x80, 0xff}));
}

}  // namespace

namespace {

// Bytes arriving in pieces of any size read the same as the whole file.
TEST(RegFile, ReadInPiecesLikeWhole) {
    std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(L"HKEY_CURRENT_USER\\k");
    file += reg::RegFileWriter::ValueLine(L"long", REG_BINARY, RegBytes(300, 0x42));
    file += reg::RegFileWriter::ValueLine(L"\u00e9", REG_SZ, Bytes(test::WideBytes(std::wstring(L"v\0", 2))));
    reg::RegFileError whole;
    std::vector<Event> expected = Parse(file, whole);
    ASSERT_EQ(whole.line, 0u);
    for (size_t piece : {1u, 3u, 7u, 64u}) {
        std::vector<Event> events;
        reg::RegFileReader reader([&](const Event& e) {
            events.push_back(e);
            return true;
        });
        for (size_t at = 0; at < file.size(); at += piece) reader.Feed(std::string_view(file).substr(at, piece));
        EXPECT_EQ(reader.Finish().line, 0u) << piece;
        ASSERT_EQ(events.size(), expected.size()) << piece;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].name, expected[i].name);
            EXPECT_EQ(events[i].data, expected[i].data);
        }
    }
    // A UTF-16 file without its byte-order mark is no registry file.
    reg::RegFileError error;
    Parse(file.substr(2), error);
    EXPECT_EQ(error.line, 1u);
}

}  // namespace
