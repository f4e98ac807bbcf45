/*
 * Walks registry keys depth first and tests key names, value names and value data against one
 * search text, handing each hit to a callback. Search turns the start path into roots with
 * SearchRoots, opens each one and runs a single Walker over it. The Walker keeps the current key
 * path in one string and reuses its readers and expansion buffer across all roots. TextMatcher
 * does every comparison, folding case through a table built once.
 */
#include "search/search.h"

#include <algorithm>

#include "registry/enumeration.h"
#include "registry/locations.h"
#include "registry/reg_api.h"

namespace search {
namespace {

// Enough to list subkeys and read values; the walk never writes.
constexpr REGSAM kReadAccess = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// Upper case of every UTF-16 unit, taken one unit at a time so surrogates stay as they are.
const wchar_t* FoldTable() {
    // Built on first use and kept for the life of the process; a function-local static is
    // initialised only once, even when several threads reach it together.
    static const std::vector<wchar_t> table = [] {
        std::vector<wchar_t> t(65536);
        for (size_t i = 0; i < t.size(); ++i) {
            wchar_t c = static_cast<wchar_t>(i);
            // Passing the unit in the low word of a pointer makes CharUpperW convert that one
            // character. Surrogate halves and 0 stay as they are; 0 would otherwise be passed as a
            // null pointer.
            t[i] = (c >= 0xD800 && c <= 0xDFFF) || c == 0
                       ? c
                       : static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(
                             ::CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
        }
        return t;
    }();
    return table.data();
}

// Items that cannot be read are passed over: a search shows what it can.
reg::EnumOptions Passing(bool data) {
    reg::EnumOptions options;
    options.data = data;
    options.unreadable = reg::Unreadable::Skip;
    return options;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Holds the options, the flag and the callback by reference, so they must outlive it, as they do
// inside Search.
class Walker {
public:
    Walker(const SearchOptions& options, const std::atomic<bool>& running,
           const std::function<void(const Hit&)>& onHit)
        : options_(options), running_(running), onHit_(onHit),
          matcher_(options.text, options.matchCase, options.wholeText), subkeys_(Passing(false)),
          values_(Passing(options.valueData)) {}

    void Run(HKEY key, const SearchRoot& root) {
        path_ = root.shownPath;
        SearchKey(key, 0, root.ownNameCounts);
    }

private:
    void Report(HitKind kind, std::wstring_view name, DWORD type) {
        Hit hit;
        hit.kind = kind;
        hit.keyPath = path_;
        hit.name = name;
        hit.type = type;
        onHit_(hit);
    }

    // The counts and longest lengths size the readers. A key whose info cannot be read is skipped
    // together with all its subkeys.
    void SearchKey(HKEY key, size_t depth, bool ownNameCounts) {
        DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, largestData = 0;
        FILETIME written{};
        if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr,
                               &values, &longestName, &largestData, nullptr,
                               &written) != ERROR_SUCCESS)
            return;

        // At kMaxDepth the key's own values and name are still searched; only its subkeys are left
        // out.
        if (depth < kMaxDepth) SearchSubkeys(key, depth, subkeys, longestSubkey);

        // The date bounds apply to this key's own values and name; its subkeys had their turn.
        const ULONGLONG time = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
        // Compares UTC file times in 100-nanosecond units. A key outside a bound reports nothing
        // of its own, but its subkeys were already searched above, each against its own time.
        if ((options_.dateBounds & kLowerBoundGiven) && time < options_.lowerBound) return;
        if ((options_.dateBounds & kUpperBoundGiven) && time > options_.upperBound) return;

        if (options_.valueNames || options_.valueData) SearchValues(key, values, longestName, largestData);

        if (options_.keyNames && ownNameCounts && running_) {
            std::wstring_view path = path_;
            size_t slash = path.rfind(L'\\');
            // The own name is the text after the last backslash, so
            // "HKEY_LOCAL_MACHINE\Software\Classes" gives "Classes".
            std::wstring_view own = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
            if (matcher_.Matches(own)) Report(HitKind::KeyName, own, 0);
        }
    }

    void SearchSubkeys(HKEY key, size_t depth, DWORD count, DWORD longest) {
        if (!running_) return;
        subkeys_.Reserve(longest);
        subkeys_.Enumerate(key, [&](const reg::SubkeyItem& item) -> LONG {
            reg::Key sub;
            if (reg::OpenChild(key, item.name.data(), kReadAccess, sub) == ERROR_SUCCESS) {
                const size_t mark = path_.size();
                path_ += L'\\';
                path_.append(item.name);
                SearchKey(sub.get(), depth + 1, true);
                // Cutting path_ back to its length before the descent removes the backslash and
                // the name whatever the subkey appended.
                path_.resize(mark);
            }
            // Returning ERROR_NO_MORE_ITEMS instead of success once running turns false ends the
            // enumeration early.
            return running_ ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
        }, count);
    }

    void SearchValues(HKEY key, DWORD count, DWORD longestName, DWORD largestData) {
        if (!running_) return;
        values_.Reserve(longestName, largestData);
        values_.Enumerate(key, [&](const reg::ValueItem& value) -> LONG {
            // A value gives one hit: a match in its data leaves its name unexamined.
            if (options_.valueData && DataMatches(value.type, value.text, value.size)) {
                Report(HitKind::ValueData, value.name, value.type);
            } else if (options_.valueNames && matcher_.Matches(value.name)) {
                Report(HitKind::ValueName, value.name, value.type);
            }
            return running_ ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
        }, count);
    }

    // DWORD data is never searched, and REG_BINARY only with binaryData; every other type is read
    // as UTF-16 text.
    bool DataMatches(DWORD type, const wchar_t* text, DWORD size) {
        if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) return false;
        if (type == REG_BINARY && !options_.binaryData) return false;
        // The size is in bytes, halved to UTF-16 units. A REG_SZ "abc" stored with its terminator
        // is 8 bytes, which gives 4 units, trimmed to 3.
        size_t length = size / 2;
        // The terminators of text data are not part of the text, so whole-text matching can
        // find it.
        if (IsStringType(type))
            while (length > 0 && text[length - 1] == L'\0') --length;
        if (type == REG_EXPAND_SZ && options_.expand) {
            std::wstring source(text, length);
            // The buffer starts at 256 units and only grows. ExpandEnvironmentStringsW returns the
            // units it needs, terminator included, so a count above the buffer size means one
            // retry at exactly that size.
            if (expanded_.size() < 256) expanded_.resize(256);
            DWORD n = ::ExpandEnvironmentStringsW(source.c_str(), expanded_.data(), static_cast<DWORD>(expanded_.size()));
            if (n > expanded_.size()) {
                expanded_.resize(n);
                n = ::ExpandEnvironmentStringsW(source.c_str(), expanded_.data(), static_cast<DWORD>(expanded_.size()));
            }
            // Text that does not expand is matched as stored.
            if (n > 0 && n <= expanded_.size()) {
                text = expanded_.data();
                // The count includes the terminator, hence n - 1.
                length = n - 1;
                while (length > 0 && text[length - 1] == L'\0') --length;
            }
        }
        return matcher_.Matches(text, length);
    }

    // A Hit handed to onHit_ points into path_ and the current value, so it is valid only during
    // the call.
    const SearchOptions& options_;
    const std::atomic<bool>& running_;
    const std::function<void(const Hit&)>& onHit_;
    TextMatcher matcher_;
    std::wstring path_;  // grows by a backslash and a name on descent, shrinks on return
    // Shared by the whole walk.
    reg::SubkeyReader subkeys_;
    reg::ValueReader values_;
    std::vector<wchar_t> expanded_;
};

}  // namespace

// With case ignored the text is folded once here, so Matches has to fold only the candidate.
TextMatcher::TextMatcher(std::wstring_view text, bool matchCase, bool wholeText)
    : text_(text), matchCase_(matchCase), wholeText_(wholeText) {
    if (!matchCase_) {
        const wchar_t* fold = FoldTable();
        for (wchar_t& c : text_) c = fold[static_cast<unsigned short>(c)];
    }
}

bool TextMatcher::Matches(const wchar_t* candidate, size_t length) const {
    const size_t m = text_.size();
    // A whole-text match needs equal lengths, and a partial match needs a candidate at least as
    // long as the text: "run" is never found in "ru".
    if (wholeText_ ? length != m : length < m) return false;
    if (m == 0) return true;  // the empty text occurs in everything
    const wchar_t* pattern = text_.data();
    const wchar_t* end = candidate + length;
    if (matchCase_)
        return wholeText_ ? std::equal(candidate, end, pattern)
                          : std::search(candidate, end, pattern, pattern + m) != end;
    const wchar_t* fold = FoldTable();
    // Each folded candidate unit is compared with the already folded pattern unit, so "Run"
    // matches "RUN" and "run" alike.
    auto same = [fold](wchar_t a, wchar_t p) { return fold[static_cast<unsigned short>(a)] == p; };
    return wholeText_ ? std::equal(candidate, end, pattern, same)
                      : std::search(candidate, end, pattern, pattern + m, same) != end;
}

// Trailing backslashes are trimmed first, so "HKEY_USERS\" gives the same root as "HKEY_USERS".
std::vector<SearchRoot> SearchRoots(std::wstring_view start) {
    while (!start.empty() && start.back() == L'\\') start.remove_suffix(1);
    if (start.empty())
        return {{L"HKEY_LOCAL_MACHINE", L"HKEY_LOCAL_MACHINE", false},
                {L"HKEY_USERS", L"HKEY_USERS", false}};

    const bool local = reg::StartsWithNoCase(start, L"HKEY");
    std::wstring_view afterMachine = reg::StripMachinePrefix(start);
    size_t slash = afterMachine.find(L'\\');
    // A path that does not begin with HKEY and has no backslash after its machine part names a
    // machine only.
    if (!local && slash == std::wstring_view::npos) {
        // A machine, named alone or as "\\name": its two roots, as the key tree names them.
        std::wstring machine(start);
        return {{machine + L"\\HKEY_LOCAL_MACHINE", machine + L"\\HKEY_LOCAL_MACHINE", false},
                {machine + L"\\HKEY_USERS", machine + L"\\HKEY_USERS", false}};
    }

    // Where the root name begins: at the start, or after the machine and its backslash.
    const size_t rootAt = local ? 0 : (start.size() - afterMachine.size()) + slash + 1;
    std::wstring_view rest = start.substr(rootAt);
    SearchRoot root;
    root.shownPath = std::wstring(start);
    // Only a start key below a root can match by its own name.
    root.ownNameCounts = rest.find(L'\\') != std::wstring_view::npos;
    constexpr std::wstring_view kClasses = L"HKEY_CLASSES_ROOT";
    // The name must end there or be followed by a backslash, so "HKEY_CLASSES_ROOT\.txt" opens
    // "HKEY_LOCAL_MACHINE\Software\Classes\.txt" while its hits keep showing the first path.
    if (reg::StartsWithNoCase(rest, kClasses) && (rest.size() == kClasses.size() || rest[kClasses.size()] == L'\\')) {
        root.openPath = std::wstring(start.substr(0, rootAt)) + L"HKEY_LOCAL_MACHINE\\Software\\Classes" +
                        std::wstring(rest.substr(kClasses.size()));
    } else {
        root.openPath = root.shownPath;
    }
    return {root};
}

LONG Search(const SearchOptions& options, const std::atomic<bool>& running,
            const std::function<void(const Hit&)>& onHit) {
    Walker walker(options, running, onHit);
    LONG first = ERROR_SUCCESS;
    for (const SearchRoot& root : SearchRoots(options.startPath)) {
        if (!running) break;
        reg::Key key;
        LONG rc = reg::OpenKeyByPath(root.openPath, kReadAccess, key);
        if (rc != ERROR_SUCCESS) {
            // Only the first open failure is kept, and the later roots are still searched.
            if (first == ERROR_SUCCESS) first = rc;
            continue;
        }
        walker.Run(key.get(), root);
    }
    return first;
}

bool FileTimeFromLocal(const SYSTEMTIME& local, ULONGLONG& utc, const TIME_ZONE_INFORMATION* zone) {
    SYSTEMTIME universal{};
    FILETIME ft{};
    if (!::TzSpecificLocalTimeToSystemTime(zone, &local, &universal) ||
        !::SystemTimeToFileTime(&universal, &ft))
        return false;
    // Joins the two halves into one 100-nanosecond count; utc is left untouched when either
    // conversion fails.
    utc = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return true;
}

}  // namespace search
