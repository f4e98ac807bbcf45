// Value type names and value data as text: the part of the value texts that is plain C++ over
// bytes (no Windows header). value_text.h adds the expansion of environment variables and
// everything that reads the registry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace reg {

// List images: the type number for 0 to 10, 11 for custom types, 12 a key, 13 an error.
enum : int { kImageCustomType = 11, kImageKey = 12, kImageError = 13 };

std::wstring ValueTypeName(uint32_t type);
int ValueTypeImage(uint32_t type);

// The data as text: the text itself for types 1, 2 and 6 (type 2 as stored, not expanded),
// 8 hex digits for types 4 and 5, the strings joined by ";" for type 7, "%02x " per byte
// otherwise. Text ends at its first NUL; an odd last byte of text is no character.
std::wstring ValueDataText(uint32_t type, const uint8_t* data, size_t size);
// "0x0000000a (10)" from the 8 hex digits of a number value.
std::wstring DwordText(std::wstring_view hexDigits);

}  // namespace reg
