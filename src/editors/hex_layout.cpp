/*
 * Pure functions for the hex control's text geometry, counted in character cells. FormatLine and
 * HitTest use the same column plan: the address digits, two blanks, three cells per byte, one
 * blank, then one cell per byte.
 */
#include "editors/hex_layout.h"

#include <algorithm>

namespace editors {

int AddressDigits(uint64_t length) {
    // The digits must hold the length itself, not the last position: 0xFFFF takes 4 digits and
    // 0x10000 takes 5.
    int digits = 4;
    while (digits < 16 && (length >> (4 * digits)) != 0) ++digits;
    return digits;
}

uint64_t BytesPerLine(int columns, int digits) {
    // Each byte needs three hex cells and one character cell, and the 3 are the two blanks after
    // the address and the one before the characters. For 80 columns and 4 digits, (80 - 4 - 3) / 4
    // = 18.
    int per = (columns - digits - 3) / 4;
    return per >= 2 ? static_cast<uint64_t>(per) : 0;
}

uint64_t LineCount(uint64_t length, uint64_t perLine) {
    // Rounds up, so a partial last line counts: 33 bytes at 16 per line are 3 lines.
    return perLine ? length / perLine + (length % perLine != 0) : 0;
}

std::wstring FormatLine(uint64_t address, int digits, const uint8_t* bytes, size_t count, uint64_t perLine) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(static_cast<size_t>(digits) + 4 * perLine + 4);
    // Digits beyond the sixteenth print as 0, since a 64-bit address has only 16.
    for (int i = digits - 1; i >= 0; --i) text += kDigits[i < 16 ? (address >> (4 * i)) & 15 : 0];
    text += L"  ";
    std::wstring chars;
    for (uint64_t i = 0; i < perLine; ++i) {
        if (i < count) {
            uint8_t b = bytes[i];
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
            text += L' ';
            chars += b < 0x20 ? L'.' : static_cast<wchar_t>(b);
        } else {
            text += L"   ";
            chars += L' ';
        }
    }
    return text + L' ' + chars;
}

HexHit HitTest(int textColumn, int row, int digits, uint64_t perLine, uint64_t topLine, uint64_t length) {
    const int col = std::max(0, textColumn);
    const uint64_t line = topLine + static_cast<uint64_t>(std::max(0, row));
    const int hexEnd = digits + 3 * static_cast<int>(perLine) + 2;
    HexHit hit{0, 1, 0};
    uint64_t index = 0;
    if (col < digits + 2) {
        hit = {0, 1, 0};
    } else if (col <= hexEnd) {
        int cell = col - digits - 2;
        if (static_cast<uint64_t>(cell) >= 3 * perLine) {
            // The gap before the characters counts as the blank after the line's last byte.
            index = perLine - 1;
            hit = {1, 0, 0};
        } else {
            index = static_cast<uint64_t>(cell / 3);
            // For 4 digits and 16 per line, column 10 is cell 4, which is byte 1 and its low
            // digit.
            hit = {1, cell % 3 == 0 ? 1u : cell % 3 == 1 ? 2u : 0u, 0};
        }
    } else {
        index = std::min<uint64_t>(static_cast<uint64_t>(col - hexEnd - 1), perLine - 1);
        hit = {2, 3, 0};
    }
    hit.position = std::min(line * perLine + index, length);
    return hit;
}

uint64_t ScrollScale(uint64_t lines) {
    uint64_t scale = 1;
    while (lines / scale > 0x7FFFFFFF) scale <<= 1;
    return scale;
}

}  // namespace editors
