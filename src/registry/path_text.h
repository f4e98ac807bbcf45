// Text helpers for registry paths and names. Plain C++: no Windows header.
#pragma once
#include <string>
#include <string_view>

namespace reg {

// Registry names compare without regard to case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
// The part after the last backslash (the whole path when there is none), and the part before.
std::wstring PathLastPart(std::wstring_view path);
std::wstring PathParent(std::wstring_view path);

// The name without its two leading backslashes.
std::wstring_view StripMachinePrefix(std::wstring_view name);

}  // namespace reg
