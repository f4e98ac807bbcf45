// The registry search: what to look for, what a hit is, and the walk that finds the hits.
// The walk is a plain function that reports each hit to a callback; the search worker, the
// command line and the tests all drive it.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// Bits of SearchOptions::dateBounds.
constexpr WORD kLowerBoundGiven = 1;
constexpr WORD kUpperBoundGiven = 2;

// Keys deeper than this below the start key are passed over: the system allows no deeper keys,
// and a cycle of registry links must not recurse without end.
constexpr size_t kMaxDepth = 512;

struct SearchOptions {
    bool keyNames = true;     // look at key names
    bool valueNames = true;   // look at value names
    bool valueData = true;    // look at value data
    bool binaryData = false;  // with valueData: include data of type REG_BINARY
    bool matchCase = false;   // compare with regard to case
    bool wholeText = false;   // the name or data must equal the text
    bool expand = false;      // expand environment variables in REG_EXPAND_SZ data first
    WORD dateBounds = 0;      // kLowerBoundGiven | kUpperBoundGiven
    std::wstring text;         // the text to look for
    std::wstring replacement;  // carried for the result pane; the search does not use it
    std::wstring startPath;    // the key to search below; a machine name; empty for all
    // Last-write bounds of the keys whose own values and name may match, as UTC file times.
    ULONGLONG upperBound = 0;
    ULONGLONG lowerBound = 0;
};

enum class HitKind : DWORD { KeyName = 1, ValueName = 2, ValueData = 3 };

// One hit; the texts are valid only during the report.
struct Hit {
    HitKind kind = HitKind::KeyName;
    std::wstring_view keyPath;  // full path, root name first, as the search was started
    std::wstring_view name;     // the value's name (empty: default value); the key's own name
    DWORD type = 0;             // the value's registry type; 0 for a key-name hit
};

// A key the search starts from: the path it is opened by and the path its hits show.
struct SearchRoot {
    std::wstring openPath;
    std::wstring shownPath;
    bool ownNameCounts = false;  // false for a root key, whose name is never a hit
};

// The keys a start path stands for: the key itself ("HKEY..." or any path with a backslash
// below a machine's root), a machine's HKEY_LOCAL_MACHINE and HKEY_USERS (a bare name or
// "\\name"), or the local HKEY_LOCAL_MACHINE and HKEY_USERS (empty). A path whose root is
// HKEY_CLASSES_ROOT is opened as HKEY_LOCAL_MACHINE\Software\Classes but keeps its name.
std::vector<SearchRoot> SearchRoots(std::wstring_view startPath);

// Compares names and data with the text under the options' case and whole-text rules.
class TextMatcher {
public:
    TextMatcher(std::wstring_view text, bool matchCase, bool wholeText);
    bool Matches(const wchar_t* candidate, size_t length) const;
    bool Matches(std::wstring_view candidate) const { return Matches(candidate.data(), candidate.size()); }

private:
    std::wstring text_;  // folded to upper case when case is ignored
    bool matchCase_;
    bool wholeText_;
};

// Walks the keys of the options' start path, reporting each hit as it is found: the hits of a
// key's subkeys first, then those of its own values (data before name, one hit per value), then
// its own name. Stops when `running` turns false. Keys and values that cannot be read are
// passed over. Returns 0, or the error of the first start key that could not be opened.
LONG Search(const SearchOptions& options, const std::atomic<bool>& running,
            const std::function<void(const Hit&)>& onHit);

// The UTC file time of a date and time given in local time, by the given time zone (the
// system's current one when null); false when the time does not convert.
bool FileTimeFromLocal(const SYSTEMTIME& local, ULONGLONG& utc,
                       const TIME_ZONE_INFORMATION* zone = nullptr);

}  // namespace search
