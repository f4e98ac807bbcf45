/*
 * Turns a scan finding into a problem entry and keeps the replacement candidates found for it.
 * MakeErrorLog copies the finding's fields, derives a sought name for the codes that name a file,
 * and chooses the text that candidates are scored against. AddCandidate then fills fixed slots,
 * storing each path with how far its length is from that text, and SortedCandidate orders the
 * slots by score when asked. The remaining functions classify codes and take sought names apart.
 */
#include "inspector/problem_entry.h"

#include <cstdlib>

namespace inspector {

// For "C:\Apps\tool.exe,1" the last dot is found first, then the last backslash before it, giving
// "tool.exe,1"; a backslash after the dot is ignored, so "C:\a.b\c" gives "a.b\c".
std::wstring SoughtName(std::wstring_view text) {
    size_t dot = text.rfind(L'.');
    size_t slash = dot == std::wstring_view::npos ? text.rfind(L'\\') : text.rfind(L'\\', dot);
    std::wstring_view name = slash == std::wstring_view::npos ? text : text.substr(slash + 1);
    if (name.size() > kEntryTextChars) return {};
    return std::wstring(name);
}

bool Searchable(int code) {
    switch (code) {
    case FileMissing:
    case FolderMissing:
    case FileInNameMissing:
    case FontFileMissing:
    case HelpFileMissing:
    case ShortcutTargetMissing:
    case AppPathProgramMissing:
    case AppPathFolderMissing:
    case ServerFileMissing:
    case SharedFileMissing:
    case StartupProgramMissing:
    case UninstallProgramMissing:
        return true;
    default:
        return false;
    }
}

bool MissesFolder(int code) {
    return code == FolderMissing || code == AppPathFolderMissing;
}

// For "tool.exe,1" the suffix is ",1"; a quoted name with neither a comma nor a slash has a suffix
// that starts at its closing quote.
std::wstring_view CandidateSuffix(std::wstring_view sought) {
    size_t at = sought.rfind(L',');
    if (at == std::wstring_view::npos) at = sought.rfind(L'/');
    if (at == std::wstring_view::npos) {
        size_t first = sought.find(L'"');
        if (first != std::wstring_view::npos) at = sought.find(L'"', first + 1);
    }
    return at == std::wstring_view::npos ? std::wstring_view{} : sought.substr(at);
}

bool EndsAFileName(wchar_t c) {
    return c == L',' || c == L'/' || c == L' ' || c == L'"' || c == L'\t';
}

namespace {

// Codes whose missing thing appears in the data score against the data, the two interface codes
// score against the key path, the shared-file code scores against the value name, and all other
// codes are unscored.
Scoring ScoringOf(int code) {
    switch (code) {
    case FileMissing:
    case FolderMissing:
    case FolderInNameMissing:
    case FileInNameMissing:
    case ClassIdMissing:
    case AppIdMissing:
    case ProgIdMissing:
    case ClassKeyMissing:
    case TypeLibMissing:
    case FontFileMissing:
    case HelpFileMissing:
    case AppPathProgramMissing:
    case AppPathFolderMissing:
    case StartupProgramMissing:
    case UninstallProgramMissing:
    case UninstallFileMissing:
        return Scoring::Data;
    case BadInterfaceKey:
    case BadBaseInterface:
        return Scoring::KeyPath;
    case SharedFileMissing:
        return Scoring::ValueName;
    default:
        return Scoring::None;
    }
}

const std::wstring* Reference(const CErrorLog& entry) {
    switch (entry.scoring) {
    case Scoring::Data: return &entry.data;
    case Scoring::KeyPath: return &entry.keyPath;
    case Scoring::ValueName: return &entry.valueName;
    case Scoring::None: break;
    }
    return nullptr;
}

}  // namespace

CErrorLog MakeErrorLog(const Finding& finding) {
    CErrorLog entry;
    entry.code = finding.code;
    entry.level = finding.level;
    entry.keyPath = finding.key;
    entry.valueName = finding.valueName;
    entry.data = finding.data;
    switch (finding.Kind()) {
    // Key and shortcut problems have no registry type of their own, so the entry carries the
    // marker types instead.
    case ProblemKind::Key: entry.valueType = kKeyEntryType; break;
    case ProblemKind::Shortcut: entry.valueType = kShortcutEntryType; break;
    case ProblemKind::Value: entry.valueType = finding.type; break;
    }
    // Only these codes take a sought name from the data; the app path program code takes it from
    // the key path, and every other code leaves it empty.
    switch (finding.code) {
    case FileMissing:
    case FontFileMissing:
    case HelpFileMissing:
    case ShortcutTargetMissing:
    case ServerFileMissing:
    case StartupProgramMissing:
    case UninstallProgramMissing:
        entry.soughtName = SoughtName(finding.data);
        break;
    case AppPathProgramMissing:
        entry.soughtName = SoughtName(finding.key);
        break;
    default:
        break;
    }
    entry.scoring = ScoringOf(finding.code);
    return entry;
}

bool AddCandidate(CErrorLog& entry, std::wstring_view path) {
    // A full entry or a path that is too long is refused before anything changes, so
    // candidateCount never exceeds kCandidateSlots.
    if (entry.candidateCount >= kCandidateSlots || path.size() > kEntryTextChars) return false;
    const std::wstring* reference = Reference(entry);
    const auto slot = static_cast<size_t>(entry.candidateCount);
    entry.candidates[slot] = path;
    // For example, a 20-character reference and an 18-character path score 2; an entry with no
    // reference gives every candidate kUnscored, so all of its candidates tie.
    entry.scores[slot] = reference ? std::abs(static_cast<int>(reference->size()) - static_cast<int>(path.size()))
                                   : kUnscored;
    ++entry.candidateCount;
    return true;
}

std::wstring SortedCandidate(CErrorLog& entry, int index) {
    if (entry.candidateCount <= 0) return {};
    if (index == -1) {
        const auto count = static_cast<size_t>(entry.candidateCount);
        // The pairwise swaps keep each score paired with its path and reorder the entry itself, so
        // later lookups by index see the sorted order.
        for (size_t at = 0; at < count; ++at)
            for (size_t later = at + 1; later < count; ++later)
                if (entry.scores[later] < entry.scores[at]) {
                    std::swap(entry.scores[later], entry.scores[at]);
                    std::swap(entry.candidates[later], entry.candidates[at]);
                }
        return entry.candidates[0];
    }
    // Any index other than -1 reads the slots in their current order without sorting; other
    // negative indexes give an empty text.
    if (index >= 0 && index < entry.candidateCount) return entry.candidates[static_cast<size_t>(index)];
    return {};
}

}  // namespace inspector
