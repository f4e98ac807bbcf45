// The search as a command: "/find TEXT [KEY] [/k] [/v] [/d] [/b] [/c] [/w]" turned into search
// options, and each hit turned into one line of text. Where the lines go is the caller's.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "search/search.h"

namespace search {

// Fills `options` from the words that follow "/find". The first word is the text, whatever it
// begins with; the next word that is not a switch is the key (none: the whole registry).
// Switches, "/" or "-" and one letter in any case: k key names, v value names, d data (with
// none of the three, all three), b binary data too, c match case, w whole text.
// ERROR_INVALID_PARAMETER for a missing text, a second key or any other switch.
LONG ParseFindArguments(const std::vector<std::wstring>& words, SearchOptions& options);

// The first column of a hit's line: "key" (a key's name), "value" (a value's name), "data".
const wchar_t* KindWord(HitKind kind);

// A hit as one line without its line end: kind word, key path and name, separated by tabs. In
// the path and the name, "%", control characters and lone surrogates are written as "%XX" or
// "%uXXXX" (hexadecimal code), so each hit stays on one line and reads back exactly.
std::wstring HitLine(const Hit& hit);

// Runs the search and hands each hit's line to `write`, which returns 0 or an error code that
// ends the search. The result: that error or the search's own, else 0 when something was found
// and 1 when nothing was.
DWORD RunFind(const SearchOptions& options, const std::function<DWORD(const std::wstring& line)>& write);

}  // namespace search
