// Names with line feeds, carriage returns, "%", "[" and "@" in snapshot and script lines, and
// the line reader that reads such files in pieces.
#include <gtest/gtest.h>

#include "journal/journal.h"
#include "journal/snapshot_lines.h"
#include "registry/key_ops.h"
#include "test_support.h"

namespace {

using K = journal::SnapshotLine::Kind;

std::wstring WithoutLineEnd(const std::wstring& line) { return line.substr(0, line.size() - 2); }

TEST(SnapshotNames, EveryNameReadsBackAndOrdinaryLinesStayAsTheyWere) {
    const uint8_t data[] = {0x61, 0x00};
    // The exact text: ordinary names as always, a line feed or carriage return in the escaped form.
    EXPECT_EQ(journal::ValueLine(L"a%0ab", 1, data, 2), L"a%0ab=1:6100\r\n");
    EXPECT_EQ(journal::ValueLine(L"x\ny", 1, data, 2), L"x%0ay=%1:6100\r\n");
    EXPECT_EQ(journal::ValueLine(L"100%\r\n", 4, data, 0), L"100%25%0d%0a=%4:\r\n");
    EXPECT_EQ(journal::KeyLine(L"HKEY_CURRENT_USER\\a%b"), L"[HKEY_CURRENT_USER\\a%b]\r\n");
    EXPECT_EQ(journal::KeyLine(L"HKEY_CURRENT_USER\\a\nb"), L"%[HKEY_CURRENT_USER\\a%0ab]\r\n");

    const wchar_t* const names[] = {
        L"", L"@", L"x\ny", L"\n", L"\r", L"a\r\nb", L"tail\r", L"%", L"%0a", L"=%1:", L"[k]", L"[k]=1:00",
        L"%[k]", L"a=b:c", L"\n[k]\n",
    };
    for (const wchar_t* name : names) {
        journal::SnapshotLine value = journal::ParseSnapshotLine(WithoutLineEnd(journal::ValueLine(name, 3, data, 2)));
        EXPECT_EQ(value.kind, K::Value) << name;
        EXPECT_EQ(value.name, name);
        EXPECT_EQ(value.type, 3u) << name;
        EXPECT_EQ(value.data, std::vector<uint8_t>(data, data + 2)) << name;
        if (!*name) continue;
        journal::SnapshotLine key = journal::ParseSnapshotLine(WithoutLineEnd(journal::KeyLine(name)));
        EXPECT_EQ(key.kind, K::Key) << name;
        EXPECT_EQ(key.name, name);
    }
}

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
        journal::SnapshotLine parsed = journal::ParseSnapshotLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        EXPECT_EQ(parsed.name, c.name) << c.line;
    }
}

TEST(SnapshotNames, LineReaderGivesTheSameLinesHoweverTheBytesArrive) {
    const std::wstring text = L"[k]\r\nv=1:6100\r\n\r\nlone\nlast";
    const std::string bytes = journal::ToUtf16Bytes(text);
    const std::vector<std::wstring> expected = journal::SplitLines(text);
    for (size_t piece = 1; piece <= bytes.size(); ++piece) {
        std::vector<std::wstring> lines;
        std::vector<size_t> numbers;
        journal::LineReader reader([&](std::wstring_view line, size_t n) {
            lines.emplace_back(line);
            numbers.push_back(n);
            return true;
        });
        for (size_t at = 0; at < bytes.size(); at += piece) reader.Feed(std::string_view(bytes).substr(at, piece));
        EXPECT_TRUE(reader.Finish());
        EXPECT_EQ(lines, expected) << piece;
        EXPECT_EQ(numbers, (std::vector<size_t>{1, 2, 3, 4, 5}));
    }
    // A file that ends inside a character, and a sink that stops the reading.
    journal::LineReader odd([](std::wstring_view, size_t) { return true; });
    odd.Feed(bytes + "x");
    bool oddByte = false;
    EXPECT_FALSE(odd.Finish(&oddByte));
    EXPECT_TRUE(oddByte);
    size_t seen = 0;
    journal::LineReader stopping([&](std::wstring_view, size_t) { return ++seen < 2; });
    EXPECT_FALSE(stopping.Feed(bytes));
    EXPECT_EQ(seen, 2u);
}

// Undoing the deletion of a value or key named with a line feed brings back exactly that
// value or key, and touches nothing else.
TEST(SnapshotNames, UndoOfNamesWithLineFeeds) {
    test::ScratchKey scratch(L"names");
    test::TempFolder folder;
    journal::Journal journal;
    journal.SetFolder(folder.Path());
    test::SetDword(scratch.Handle(), L"", L"x\ny", 1);
    test::SetDword(scratch.Handle(), L"", L"y", 2);
    test::SetDword(scratch.Handle(), L"k\nl", L"v\nw", 1);

    ASSERT_EQ(reg::DeleteValue(&journal, scratch.Path(), L"x\ny", REG_DWORD, true), ERROR_SUCCESS);
    ASSERT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\k\nl", true), ERROR_SUCCESS);
    ASSERT_TRUE(journal.UndoAction(1, nullptr));
    ASSERT_TRUE(journal.UndoAction(0, nullptr));

    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"x\ny", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"y", value));
    EXPECT_EQ(value, 2u);  // not overwritten
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\k\nl", L"v\nw", value));
    EXPECT_EQ(test::ValueNames(HKEY_CURRENT_USER, scratch.Subkey()).size(), 2u);
}

}  // namespace
