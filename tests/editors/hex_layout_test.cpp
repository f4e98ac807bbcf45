#include "editors/hex_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One table over the pieces of the hex editor's layout: each row names what it checks.
TEST(HexLayout, Table) {
    // Address digits: 4 up to 0xFFFF bytes, then one more per hexadecimal digit, at most 16.
    const struct {
        uint64_t length;
        int digits;
    } widths[] = {{0, 4}, {65535, 4}, {65536, 5}, {0xFFFFFFFFFull, 9}, {0x1000000000ull, 10}, {~0ull, 16}};
    for (const auto& w : widths) EXPECT_EQ(editors::AddressDigits(w.length), w.digits) << w.length;

    // Lines: the address in the current digits (high part, then the low eight), two blanks,
    // bytes, one blank, characters; bytes below 0x20 show as "." and missing bytes as blanks.
    const uint8_t bytes[] = {0x00, 0x1F, 0x20, 0x41, 0xFF};
    const struct {
        uint64_t address;
        int digits;
        size_t count;
        uint64_t perLine;
        std::wstring text;
    } lines[] = {
        {0x10, 4, 5, 5, L"0010  00 1F 20 41 FF  .. A\u00ff"},
        {0x10000, 5, 2, 4, L"10000  00 1F " + std::wstring(7, L' ') + L"..  "},
        {0x123456789ull, 9, 1, 2, L"123456789  00 " + std::wstring(4, L' ') + L". "},
        {0xFEDCBA9876543210ull, 16, 0, 2, L"FEDCBA9876543210" + std::wstring(11, L' ')},
    };
    for (const auto& l : lines)
        EXPECT_EQ(editors::FormatLine(l.address, l.digits, bytes, l.count, l.perLine), l.text) << l.digits;

    // Bytes per line: (characters across - digits - 3) / 4, and none below two.
    const struct {
        int columns, digits;
        uint64_t perLine;
    } rules[] = {{75, 4, 17}, {83, 4, 19}, {84, 5, 19}, {15, 4, 2}, {14, 4, 0}, {0, 16, 0}};
    for (const auto& r : rules) EXPECT_EQ(editors::BytesPerLine(r.columns, r.digits), r.perLine) << r.columns;
    EXPECT_EQ(editors::LineCount(33, 16), 3u);
    EXPECT_EQ(editors::LineCount(32, 16), 2u);

    // Hit test on 4 digits, 16 bytes a line, top line 2, 100 bytes: columns 0-5 are the address,
    // 6 the first byte's high digit, 7 its low digit, 8 its blank, 53 the last byte's blank, 54
    // the gap before the characters (taken as that blank), 55 the first character.
    const struct {
        int column, row;
        int hitColumn;
        uint32_t state;
        uint64_t position;
    } hits[] = {
        {0, 0, 0, 1, 32}, {6, 0, 1, 1, 32}, {7, 0, 1, 2, 32}, {8, 0, 1, 0, 32}, {9, 1, 1, 1, 49},
        {52, 0, 1, 2, 47}, {53, 0, 1, 0, 47}, {54, 0, 1, 0, 47},
        {55, 0, 2, 3, 32}, {70, 0, 2, 3, 47}, {500, 0, 2, 3, 47}, {6, 9, 1, 1, 100},  // after the data
    };
    for (const auto& h : hits) {
        editors::HexHit hit = editors::HitTest(h.column, h.row, 4, 16, 2, 100);
        EXPECT_EQ(hit.column, h.hitColumn) << h.column << "," << h.row;
        EXPECT_EQ(hit.state, h.state) << h.column << "," << h.row;
        EXPECT_EQ(hit.position, h.position) << h.column << "," << h.row;
    }

    // Scroll scale: positions stay ints; above 2^31 lines they count lines in powers of two.
    const struct {
        uint64_t lines, scale;
    } scales[] = {{0, 1}, {0x7FFFFFFF, 1}, {0x80000000ull, 2}, {0xFFFFFFFFull, 2}, {1ull << 40, 1ull << 10},
                  {~0ull, 1ull << 33}};
    for (const auto& sc : scales) {
        EXPECT_EQ(editors::ScrollScale(sc.lines), sc.scale) << sc.lines;
        EXPECT_LE(sc.lines / editors::ScrollScale(sc.lines), 0x7FFFFFFFu) << sc.lines;
    }
}

}  // namespace
