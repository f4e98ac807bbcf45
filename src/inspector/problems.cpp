/*
 * Sorts problem codes into key, shortcut and value problems, builds the default scan options, and
 * writes a finding as a semicolon-separated line, either plain or escaped for scripts.
 */
#include "inspector/problems.h"

#include "codec/bytes.h"

namespace inspector {

ProblemKind KindOf(int code) {
    switch (code) {
    case BadInterfaceKey:
    case DeadUninstallEntry:
    case EmptySoftwareKey:
    case DeadMenuOrderEntry:
    case EmptyKey:
    case KeyWithoutValue:
        return ProblemKind::Key;
    case ShortcutTargetMissing:
        return ProblemKind::Shortcut;
    default:
        return ProblemKind::Value;
    }
}

ScanOptions DefaultScanOptions() {
    ScanOptions options;
    for (int g = 0; g < kGroupCount; ++g) options.bytes[static_cast<size_t>(g)] = 1;
    // The defaults also set the page byte, which ParseInspectArguments never sets for named
    // groups.
    options.bytes[kPageByte] = 1;
    return options;
}

namespace {

template <typename AppendField>
std::wstring JoinFields(const Finding& f, AppendField append) {
    std::wstring line = std::to_wstring(f.level);
    line += L';';
    append(line, f.key);
    line += L';';
    append(line, f.valueName);
    line += L';';
    append(line, f.data);
    // Shortcut lines carry no type field and so end after the data: level;key;value name;data.
    if (f.Kind() != ProblemKind::Shortcut) {
        line += L';';
        line += std::to_wstring(f.type);
    }
    return line;
}

}  // namespace

std::wstring Finding::Line() const {
    // The plain line joins the fields unchanged, so a field that holds ";" cannot be split back
    // apart; ScriptLine instead passes each field to AppendLineEscaped with ";" as the character
    // to escape.
    return JoinFields(*this, [](std::wstring& line, const std::wstring& field) { line += field; });
}

std::wstring ScriptLine(const Finding& finding) {
    return JoinFields(finding, [](std::wstring& line, const std::wstring& field) {
        codec::AppendLineEscaped(line, field, L";");
    });
}

}  // namespace inspector
