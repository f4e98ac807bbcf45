// The journal's archive encoding against hand-written bytes. Plain C++: also built natively.
#include "journal/archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec/value_types.h"

namespace {

using Bytes = std::string;

// Builds a byte string from byte values; each int is truncated to a char, so the values run from 0
// to 255.
Bytes Hex(std::initializer_list<int> bytes) {
    Bytes b;
    for (int x : bytes) b += static_cast<char>(x);
    return b;
}

TEST(Archive, TextLengthForms) {
    {
        journal::ArchiveWriter w;
        w.Text(L"ab");
        // Two characters: the marker, length 2, then each UTF-16 unit as two little-endian bytes.
        EXPECT_EQ(w.Bytes(), Hex({0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0}));
    }
    {
        journal::ArchiveWriter w;
        w.Text(std::wstring(300, L'x'));
        Bytes head = Hex({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});  // 0xFF, then the 16-bit length 300
        EXPECT_EQ(w.Bytes().substr(0, 6), head);
        // Six header bytes plus 300 units of two bytes each.
        EXPECT_EQ(w.Bytes().size(), 6u + 600u);
    }
    {
        journal::ArchiveWriter w;
        w.Text(std::wstring(70000, L'y'));
        // At 70000 the 16-bit length is 0xFFFF and a 32-bit length follows: 70000 is 0x00011170,
        // written low byte first as 0x70 0x11 0x01 0x00.
        EXPECT_EQ(w.Bytes().substr(0, 10), Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    }
    // Lengths on both sides of 0xFF and 0xFFFF, where the length moves to a wider form, plus zero
    // and a length beyond 16 bits. A non-ASCII character checks that whole UTF-16 units
    // round-trip.
    for (size_t length : {0u, 254u, 255u, 0xFFFDu, 0xFFFEu, 0xFFFFu, 70000u}) {
        journal::ArchiveWriter w;
        std::wstring text(length, L'\u00e9');
        w.Text(text);
        journal::ArchiveReader r(w.Bytes());
        std::wstring back;
        ASSERT_TRUE(r.Text(back)) << length;
        EXPECT_EQ(back, text) << length;
        // The reader must stop exactly at the end of what was written, neither short of it nor
        // past it.
        EXPECT_EQ(r.Position(), w.Bytes().size());
    }
}

TEST(Archive, ReaderTakesOlderForms) {
    // 8-bit text without the marker, and a plain 32-bit time.
    const Bytes older = Hex({0x03, 'a', 0xE9, 'c', 0x10, 0x00, 0x00, 0x00});
    journal::ArchiveReader r(older);
    std::wstring text;
    ASSERT_TRUE(r.Text(text));
    // Without the marker, the first byte is the length in 8-bit characters, and 0xE9 is read as é.
    EXPECT_EQ(text, L"a\u00e9c");
    int64_t time = 0;
    ASSERT_TRUE(r.Time(time));
    // The four bytes after the text are read as a 32-bit little-endian time, giving 16.
    EXPECT_EQ(time, 16);
    const Bytes minusOne = Hex({0xFF, 0xFF, 0xFF, 0xFF});
    journal::ArchiveReader negative(minusOne);
    ASSERT_TRUE(negative.Time(time));
    EXPECT_EQ(time, -1);  // sign-extended
    journal::ArchiveWriter w;
    // The writer uses a wider form: a fixed four-byte prefix, then eight little-endian bytes. Here
    // 0x123456789 becomes 0x89 0x67 0x45 0x23 0x01 and three zero bytes. The whole-journal test
    // below uses this form even for the time 7.
    w.Time(0x123456789LL);
    EXPECT_EQ(w.Bytes(), Hex({0x0A, 0x00, 0x00, 0x80, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0}));
    // A length beyond the data is refused, not allocated.
    const Bytes tooLong = Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    journal::ArchiveReader lying(tooLong);
    EXPECT_FALSE(lying.Text(text));
}

// A complete action whose time and snapshot file vary with n, so that two actions can be told
// apart.
journal::CLogAction Action(int n) {
    journal::CLogAction a;
    a.time = 1700000000 + n;
    a.kind = journal::kKindDelete;
    a.object = journal::kObjectValue;
    a.valueType = codec::kTypeExpandSz;
    a.snapshotFile = L"C:\\t\\backups\\2026121415000000000" + std::to_wstring(n);
    a.user = L"root";
    a.valueName = a.secondValueName = L"Path";
    a.keyPath = a.secondKeyPath = L"HKEY_CURRENT_USER\\Environment";
    return a;
}

TEST(Archive, JournalRoundTripAndDamage) {
    journal::JournalLists lists;
    lists.actions = {Action(1), Action(2)};
    lists.bookmarks = {{L"Folder\\Run", L"HKEY_LOCAL_MACHINE\\Software\\Run", L"start-up"}};
    lists.backups = {{1700000100, L"root", L"C:\\t\\backups\\x.rbk", L"Registry restore point"}};
    std::string bytes = journal::EncodeJournal(lists);
    // The journal starts with the action count as a 32-bit little-endian number.
    EXPECT_EQ(bytes.substr(0, 4), Hex({2, 0, 0, 0}));
    // The action's fields in their order: key path first.
    journal::ArchiveWriter keyPath;
    keyPath.Text(L"HKEY_CURRENT_USER\\Environment");
    // The first field after the count is the key path, encoded exactly as a lone Text would be.
    EXPECT_EQ(bytes.substr(4, keyPath.Bytes().size()), keyPath.Bytes());

    journal::JournalLists back;
    ASSERT_TRUE(journal::DecodeJournal(bytes, back));
    // All three lists compare equal after decoding.
    EXPECT_EQ(back.actions, lists.actions);
    EXPECT_EQ(back.bookmarks, lists.bookmarks);
    EXPECT_EQ(back.backups, lists.backups);

    // Bytes after the lists (from an older, longer journal) are not read.
    journal::JournalLists tail;
    EXPECT_TRUE(journal::DecodeJournal(bytes + "leftover", tail));
    EXPECT_EQ(tail.actions.size(), 2u);

    // Cut inside the second action: the first stays, the read says it did not reach the end.
    journal::JournalLists cut;
    journal::ArchiveWriter one;
    // The count and the first action alone, to find where the second action starts.
    one.U32(2);
    one.Action(Action(1));
    // Cutting ten bytes into the second action makes decoding return false, while the first action
    // is kept.
    EXPECT_FALSE(journal::DecodeJournal(bytes.substr(0, one.Bytes().size() + 10), cut));
    ASSERT_EQ(cut.actions.size(), 1u);
    EXPECT_EQ(cut.actions[0], Action(1));
    journal::JournalLists none;
    // Two bytes are too few for the 32-bit count, so nothing is decoded.
    EXPECT_FALSE(journal::DecodeJournal(Hex({5, 0}), none));
    EXPECT_TRUE(none.actions.empty());
}

// Expected bytes written out by hand: a short text is 0xFF, 0xFFFE, its length, its UTF-16 units.
Bytes T(const char* ascii) {
    // The length is a single byte, so this helper suits only texts shorter than 255 characters.
    Bytes b = Hex({0xFF, 0xFE, 0xFF, static_cast<int>(std::strlen(ascii))});
    for (const char* p = ascii; *p; ++p) b += Hex({*p, 0});
    return b;
}

TEST(Archive, WholeJournalAgainstHandWrittenBytes) {
    journal::JournalLists lists;
    journal::CLogAction a;
    a.time = 0x0102030405LL;
    a.kind = 3;
    a.object = 2;
    a.valueType = 4;
    a.snapshotFile = L"s";
    a.user = L"u";
    a.valueName = a.secondValueName = L"v";
    a.keyPath = a.secondKeyPath = L"HKEY_USERS\\k";
    lists.actions = {a};
    lists.bookmarks = {{L"t", L"p", L"d"}};
    lists.backups = {{7, L"u", L"f", L"r"}};
    // The fields in byte order: the action count; the key path twice; the value name twice; the
    // user; value type, object and kind as 32-bit numbers; the time; and the snapshot file. Then
    // come the bookmark count and its three texts, and the backup count, its three texts and its
    // time, which is written last though it is listed first.
    Bytes expected = Hex({1, 0, 0, 0}) + T("HKEY_USERS\\k") + T("HKEY_USERS\\k") + T("v") + T("v") +
                     T("u") + Hex({4, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}) +
                     Hex({0x0A, 0, 0, 0x80, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0}) + T("s") +
                     Hex({1, 0, 0, 0}) + T("t") + T("p") + T("d") +
                     Hex({1, 0, 0, 0}) + T("u") + T("f") + T("r") +
                     Hex({0x0A, 0, 0, 0x80, 7, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(journal::EncodeJournal(lists), expected);
}

}  // namespace
