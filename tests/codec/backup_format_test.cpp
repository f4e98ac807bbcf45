// The backup file's header: written, read back, and refused when it does not fit its file.
// Plain C++: also built natively.
#include "codec/backup_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UTF-16 LE bytes of ASCII text.
std::string Wide(const std::string& text) {
    // Each char becomes a low byte with a zero high byte, so "0\n" turns into the four bytes '0',
    // 0, '\n', 0.
    std::string out;
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(BackupFormat, HeaderRoundTripsAndFitsItsData) {
    const std::vector<codec::BackupEntry> entries = {
        {L"hku..DEFAULT", 3}, {L"hklm.SOFTWARE", 0}, {L"HKCU.a b", 5}};
    // The header is the entry count, then each name and its size, one per line ended by a bare
    // line feed, all in UTF-16 LE.
    const std::string header = codec::BackupHeaderBytes(entries);
    EXPECT_EQ(header, Wide("3\nhku..DEFAULT\n3\nhklm.SOFTWARE\n0\nHKCU.a b\n5\n"));
    codec::BackupHeader read;
    // The second argument is the total file size: the sizes 3, 0 and 5 add to 8, so exactly 8 data
    // bytes fit, and data starts right after the header.
    ASSERT_EQ(codec::ParseBackupHeader(header + std::string(8, 'x'), header.size() + 8, read),
              codec::BackupHeaderError::None);
    EXPECT_EQ(read.entries, entries);
    EXPECT_EQ(read.dataOffset, header.size());

    // An empty backup is the single line "0".
    ASSERT_EQ(codec::BackupHeaderBytes({}), Wide("0\n"));
    ASSERT_EQ(codec::ParseBackupHeader(Wide("0\n"), 4, read), codec::BackupHeaderError::None);
    EXPECT_TRUE(read.entries.empty());
    // The two units of "0\n" are four bytes, so data starts at offset 4.
    EXPECT_EQ(read.dataOffset, 4u);

    // The largest size a signed 32-bit field holds is accepted (only the prefix is read).
    const std::string big = Wide("1\nhklm.big\n2147483647\n");
    // Only the header is passed, but the total size given is the header plus 0x7FFFFFFF, which the
    // single entry's size fills exactly.
    ASSERT_EQ(codec::ParseBackupHeader(big, big.size() + 0x7FFFFFFFull, read), codec::BackupHeaderError::None);
    EXPECT_EQ(read.entries[0].size, 0x7FFFFFFFu);
}

TEST(BackupFormat, DamagedHeadersAreRefused) {
    using E = codec::BackupHeaderError;
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t extra;  // bytes of data after the given ones
        E error;
    };
    // The sizes must add up to exactly the bytes after the header, one byte too many failing as
    // well; the 2 GiB case adds a matching extra so only the value itself is refused, and names
    // clash when they differ only in case.
    const Case cases[] = {
        {"empty file", "", 0, E::Truncated},
        {"count not a number", Wide("x\n"), 0, E::BadCount},
        {"signed count", Wide("-1\n"), 0, E::BadCount},
        {"count beyond the limit", Wide("4097\n"), 0, E::BadCount},
        {"count larger than the entries", Wide("2\nhku.a\n1\n") + "x", 0, E::Truncated},
        {"no line feed at all", std::string(4000, 'A'), 0, E::BadCount},
        {"carriage return", Wide("1\r\nhku.a\r\n1\r\n") + "x", 0, E::BadCount},
        {"relative path", Wide("1\n..\\x\n1\n") + "x", 0, E::BadName},
        {"path in the key name", Wide("1\nhku...\\..\\x\n1\n") + "x", 0, E::BadName},
        {"absolute name", Wide("1\nC:\\Windows\\x\n1\n") + "x", 0, E::BadName},
        {"drive in the key name", Wide("1\nhklm.C:x\n1\n") + "x", 0, E::BadName},
        {"slash", Wide("1\nhklm.a/b\n1\n") + "x", 0, E::BadName},
        {"name too long", Wide("1\nhku." + std::string(256, 'k') + "\n1\n") + "x", 0, E::BadName},
        {"size past the end", Wide("1\nhku.a\n5\n") + "xyzw", 0, E::SizeMismatch},
        {"bytes beyond the sizes", Wide("1\nhku.a\n1\n") + "xy", 0, E::SizeMismatch},
        {"size wrapped to negative", Wide("1\nhku.a\n-5\n"), 0, E::BadSize},
        {"size beyond 2 GiB", Wide("1\nhku.a\n2147483648\n"), 2147483648ull, E::BadSize},
        {"size not a number", Wide("1\nhku.a\n1x\n") + "x", 0, E::BadSize},
        {"odd byte after the count", Wide("1") + "\n", 0, E::Truncated},
        {"name twice", Wide("2\nhku.a\n1\nhku.a\n1\n") + "xy", 0, E::DuplicateName},
        {"name twice in another case", Wide("2\nhklm.Soft\n1\nHKLM.sOFT\n1\n") + "xy", 0, E::DuplicateName},
        {"another entry's previous file", Wide("2\nhku.a\n1\nhku.a.bkp\n1\n") + "xy", 0, E::BadName},
    };
    for (const Case& c : cases) {
        codec::BackupHeader read;
        // A left-over entry goes in first, so the check below proves each failed parse empties the
        // entries.
        read.entries = {{L"left over", 1}};
        EXPECT_EQ(codec::ParseBackupHeader(c.bytes, c.bytes.size() + c.extra, read), c.error) << c.what;
        EXPECT_TRUE(read.entries.empty()) << c.what;
    }
}

TEST(BackupFormat, HiveFileNames) {
    // A prefix of hku, hklm or hkcu in any case, then a dot and a key name that may hold dots and
    // spaces, even a leading one as in "hku..DEFAULT".
    for (const wchar_t* good : {L"hku..DEFAULT", L"hklm.SOFTWARE", L"HKU.S-1-5-21-1", L"hkcu.Software", L"hku.a..b",
                                L"hku.a b", L"hku.a.bkpx", L"hku.bkp"})
        EXPECT_TRUE(codec::IsSafeHiveFileName(good)) << good;
    // A ".bkp" ending is refused in any case, though ".bkpx" and a key name of just "bkp" pass.
    for (const wchar_t* bad : {L"", L"hku", L"hku.", L"hku..", L"hku...", L"hkcr.x", L"xhku.x", L".hku", L"hklm.a\\b",
                               L"hklm.a:b", L"hklm.a*", L"hklm.a?", L"hklm.a\tb", L"hklm.a.", L"hklm.a ",
                               L"hklm.a|b", L"hklm.<a>", L"backup", L"temp", L"hku.a.bkp", L"hku.a.BKP", L"hku..bkp"})
        EXPECT_FALSE(codec::IsSafeHiveFileName(bad)) << bad;
    // "hklm." plus 254 characters is 259 in all and passes; at 260 the name is refused.
    EXPECT_TRUE(codec::IsSafeHiveFileName(L"hklm." + std::wstring(254, L'k')));
    EXPECT_FALSE(codec::IsSafeHiveFileName(L"hklm." + std::wstring(255, L'k')));
}

TEST(BackupFormat, TimeNamesHaveSeventeenDigits) {
    // Year in four digits, month, day, hour, minute and second in two each, milliseconds in three,
    // all zero-padded, so 6 ms gives "006".
    EXPECT_EQ(codec::BackupTimeName(2026, 1, 2, 3, 4, 5, 6), L"20260102030405006");
    EXPECT_EQ(codec::BackupTimeName(1999, 12, 31, 23, 59, 59, 999), L"19991231235959999");
}

}  // namespace
