/*
 * Compares registry path text without regard to case, by applying towupper to each character, and
 * splits paths at backslashes.
 */
#include "registry/path_text.h"

#include <cwctype>

namespace reg {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::towupper(text[i]) != std::towupper(prefix[i])) return false;
    return true;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Example: "A\B\C" gives "C" here and "A\B" from PathParent; "C" gives "C" and an empty parent.
std::wstring PathLastPart(std::wstring_view path) {
    size_t slash = path.find_last_of(L'\\');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring PathParent(std::wstring_view path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash));
}

// Exactly two backslashes are removed, so "\\\x" becomes "\x"; a name without them comes back
// unchanged.
std::wstring_view StripMachinePrefix(std::wstring_view name) {
    if (name.size() >= 2 && name[0] == L'\\' && name[1] == L'\\') name.remove_prefix(2);
    return name;
}

}  // namespace reg
