// The hex editor's geometry and text without a window: the width of the address column, how
// many bytes a line holds, the text of one line, the byte under a point and the scale of the
// scroll bar. Plain C++.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace editors {

// The smallest number of hexadecimal digits from 4 to 16 that holds `length`.
int AddressDigits(uint64_t length);
// Bytes per line for a client `columns` characters wide; 0 when that is fewer than 2 bytes
// (the layout is then left as it was).
uint64_t BytesPerLine(int columns, int digits);
uint64_t LineCount(uint64_t length, uint64_t perLine);
// One line: the address in `digits` upper-case digits and two blanks, each byte as two digits
// and a blank (three blanks after the end of the data), one blank, then each byte as its
// character (bytes below 0x20 as "."; blanks after the end). `count` bytes of the line exist.
std::wstring FormatLine(uint64_t address, int digits, const uint8_t* bytes, size_t count, uint64_t perLine);

// What a point falls on, given in text columns and rows from the top left of the client.
struct HexHit {
    int column;        // 0 address, 1 hexadecimal, 2 character column
    uint32_t state;    // 1 high digit, 2 low digit, 0 the blank after a byte, 3 a character
    uint64_t position; // the byte; the data's length for a point after its end
};
HexHit HitTest(int textColumn, int row, int digits, uint64_t perLine, uint64_t topLine, uint64_t length);

// Scroll bar positions are ints: with more lines than an int holds, positions count lines in
// steps of this scale (a power of two).
uint64_t ScrollScale(uint64_t lines);

}  // namespace editors
