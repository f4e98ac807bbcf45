// How the text and number editors turn value data into what they show and back. No windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace editors {

// REG_MULTI_SZ data as lines: one string per line.
std::wstring MultiStringToText(const std::vector<BYTE>& data);
// The lines of the editor as strings. Empty lines are dropped: a REG_MULTI_SZ cannot hold an
// empty string, and a line break never becomes part of a string.
std::vector<std::wstring> SplitMultiStringText(const std::wstring& text);
std::vector<BYTE> MultiStringBytes(const std::vector<std::wstring>& strings);
// Text data up to its first NUL (or its length), and back with its terminator.
std::wstring StringDataToText(const std::vector<BYTE>& data);
std::vector<BYTE> StringBytes(const std::wstring& text);

// The first four bytes in the machine's byte order; shorter data counts as zero-filled.
DWORD NumberFromData(const std::vector<BYTE>& data);
std::vector<BYTE> NumberBytes(DWORD n);
// Decimal text of 0..4294967295; false for anything else (never wrapped).
bool ParseDecimal32(const std::wstring& text, DWORD& n);
// Hexadecimal text: at most the first eight characters count.
DWORD ParseHex32(const std::wstring& text);
std::wstring HexText(DWORD n);

}  // namespace editors
