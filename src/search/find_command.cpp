/*
 * Turns the words after "/find" into search options and runs the search, writing each hit through
 * the caller's function as one tab-separated line. The write function's error stops the search
 * through the running flag that Search watches.
 */
#include "search/find_command.h"

#include <cwctype>

#include "codec/bytes.h"

namespace search {

// Options are reset first, so settings no switch names keep the SearchOptions defaults. An empty
// word counts as the key, not as a switch. A switch must be exactly two characters, so "/kv" is
// refused. For example, {"foo", "HKCU\\Software", "/V", "-c"} gives text foo, that start key,
// value names only and a case-sensitive match.
LONG ParseFindArguments(const std::vector<std::wstring>& words, SearchOptions& options) {
    if (words.empty()) return ERROR_INVALID_PARAMETER;
    options = SearchOptions{};
    options.text = words[0];
    bool keyNames = false, valueNames = false, valueData = false, haveKey = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        if (word.empty() || (word[0] != L'/' && word[0] != L'-')) {
            if (haveKey) return ERROR_INVALID_PARAMETER;
            options.startPath = word;
            haveKey = true;
            continue;
        }
        if (word.size() != 2) return ERROR_INVALID_PARAMETER;
        switch (std::towlower(word[1])) {
        case L'k': keyNames = true; break;
        case L'v': valueNames = true; break;
        case L'd': valueData = true; break;
        case L'b': options.binaryData = true; break;
        case L'c': options.matchCase = true; break;
        case L'w': options.wholeText = true; break;
        default: return ERROR_INVALID_PARAMETER;
        }
    }
    // Without any of k, v or d, the three flags keep their defaults.
    if (keyNames || valueNames || valueData) {
        options.keyNames = keyNames;
        options.valueNames = valueNames;
        options.valueData = valueData;
    }
    return ERROR_SUCCESS;
}

const wchar_t* KindWord(HitKind kind) {
    switch (kind) {
    case HitKind::KeyName: return L"key";
    case HitKind::ValueName: return L"value";
    case HitKind::ValueData: return L"data";
    }
    // Reached only for a value outside the three enumerators.
    return L"?";
}

std::wstring HitLine(const Hit& hit) {
    std::wstring line = KindWord(hit.kind);
    line += L'\t';
    codec::AppendLineEscaped(line, hit.keyPath);
    line += L'\t';
    codec::AppendLineEscaped(line, hit.name);
    return line;
}

DWORD RunFind(const SearchOptions& options, const std::function<DWORD(const std::wstring& line)>& write) {
    std::atomic<bool> running{true};
    DWORD writeError = ERROR_SUCCESS;
    bool found = false;
    // The write result is kept and, on an error, running is cleared so Search stops.
    LONG rc = Search(options, running, [&](const Hit& hit) {
        found = true;
        writeError = write(HitLine(hit));
        if (writeError != ERROR_SUCCESS) running = false;
    });
    // A write error takes precedence over Search's own result.
    if (writeError != ERROR_SUCCESS) return writeError;
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    return found ? 0 : 1;
}

}  // namespace search
