// How the text and number editors turn value data into what they show and back. No windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace editors {

// REG_MULTI_SZ data as lines: one string per line.
std::wstring MultiStringToText(const std::vector<BYTE>& data);
// The lines of the editor as strings: a CR LF ends a string. Empty lines are dropped (a
// REG_MULTI_SZ cannot hold an empty string); a lone CR or LF stays inside its string.
std::vector<std::wstring> SplitMultiStringText(const std::wstring& text);
// The text to write after an edit. The text box may give back another text than it was given
// (a rich edit box turns a lone CR or LF into CR LF): `shown` is what it gave back right after
// being loaded with `original`, `edited` what it holds now. The part the user changed comes
// from `edited`; everything before and after it is taken from `original` as it was.
std::wstring MergeEdit(const std::wstring& original, const std::wstring& shown, const std::wstring& edited);
std::vector<BYTE> MultiStringBytes(const std::vector<std::wstring>& strings);
// Text data up to its first NUL (or its length), and back with its terminator.
std::wstring StringDataToText(const std::vector<BYTE>& data);
std::vector<BYTE> StringBytes(const std::wstring& text);

// The number in the first four bytes: in the machine's byte order, or most significant byte
// first for REG_DWORD_BIG_ENDIAN; shorter data counts as zero-filled. And back.
DWORD NumberFromData(const std::vector<BYTE>& data, bool bigEndian = false);
std::vector<BYTE> NumberBytes(DWORD n, bool bigEndian = false);
// Decimal text of 0..4294967295; false for anything else (never wrapped).
bool ParseDecimal32(const std::wstring& text, DWORD& n);
// Hexadecimal text: at most the first eight characters count.
DWORD ParseHex32(const std::wstring& text);
// The same, but false for an empty text or one with a character that is not a hex digit.
bool ParseHexText(const std::wstring& text, DWORD& n);
std::wstring HexText(DWORD n);

}  // namespace editors
