// A problem entry: one problem of a finished scan as the problem page shows it, with the places
// where the replacement search found something of the sought name. Made from the structured
// finding, never from its line text, so names and data that hold ";" stay whole.
#pragma once
#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "inspector/problems.h"

namespace inspector {

constexpr int kCandidateSlots = 12;
// Texts longer than this are not kept as a sought name or a candidate.
constexpr size_t kEntryTextChars = 20474;
// The score of a candidate of an entry that has nothing to score it against.
constexpr int kUnscored = 20476;
// The value type an entry shows for key problems and for shortcuts.
constexpr DWORD kKeyEntryType = 13;
constexpr DWORD kShortcutEntryType = 12;

// Which of an entry's texts its candidates are scored against.
enum class Scoring { None, Data, KeyPath, ValueName };

struct CErrorLog {
    bool matched = false;       // the replacement search found a folder of the sought folder's name
    DWORD valueType = 0;        // the registry type; kKeyEntryType or kShortcutEntryType
    int candidateCount = 0;
    int code = 0;
    int level = 0;
    std::wstring soughtName;    // the file name the replacement search looks for; may be empty
    std::wstring keyPath;       // for a shortcut, the shortcut file's full path
    std::wstring valueName;     // for a shortcut, the shortcut file's name
    std::wstring data;          // for a shortcut, its target
    Scoring scoring = Scoring::None;
    std::array<int, kCandidateSlots> scores{};
    std::array<std::wstring, kCandidateSlots> candidates;

    ProblemKind Kind() const { return KindOf(code); }
};

// The entry for a finding: its fields, its sought name and its scoring reference.
CErrorLog MakeErrorLog(const Finding& finding);

// The sought name of a text: the part after the last backslash that lies before the text's
// last "." (or after the last backslash when there is no "."), or the whole text when it has
// no backslash; empty when it would be longer than kEntryTextChars.
std::wstring SoughtName(std::wstring_view text);

// Whether the replacement search works on entries of this code.
bool Searchable(int code);
// Whether an entry of this code misses a folder rather than a file.
bool MissesFolder(int code);
// The part of a sought name after the file name that a candidate carries on: from the last
// ",", else from the last "/", else from a second double quote; empty when there is none.
std::wstring_view CandidateSuffix(std::wstring_view sought);
// What may follow a file's name in the text it was taken from: a resource number, a switch,
// a closing quote or the program's arguments.
bool EndsAFileName(wchar_t c);

// Stores `path` in the next slot with its score (how far its length is from the scoring
// reference's); false when all slots are taken or the path is too long.
bool AddCandidate(CErrorLog& entry, std::wstring_view path);
// index -1: sorts the candidates by ascending score and returns the first; an index below the
// count returns that candidate; otherwise (or with no candidates) an empty text.
std::wstring SortedCandidate(CErrorLog& entry, int index);

}  // namespace inspector
