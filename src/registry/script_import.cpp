#include "registry/script_import.h"

#include "framework/app.h"
#include "journal/journal.h"
#include "journal/snapshot_lines.h"
#include "registry/key_ops.h"
#include "registry/locations.h"

namespace reg {
namespace {

constexpr UINT kTextImportStopped = 61905;
constexpr UINT kTextImportFailedWrites = 61906;

std::wstring KeyPathFor(std::wstring path, const std::wstring& machine) {
    if (machine.empty()) return path;
    if (!StartsWithNoCase(path, L"HKEY")) {
        size_t slash = path.find(L'\\');
        if (slash == std::wstring::npos) return {};
        path = path.substr(slash + 1);
    }
    if (EqualNoCase(machine, L"localhost") || machine == L"127.0.0.1") return path;
    return L"\\\\" + std::wstring(StripMachinePrefix(machine)) + L"\\" + path;
}

}  // namespace

ImportResult ImportScript(journal::Journal* journal, const std::wstring& file, const std::wstring& machine) {
    ImportResult result;
    std::string bytes;
    DWORD error = 0;
    if (!journal::ReadWholeFile(file, bytes, &error)) {
        result.code = error;
        return result;
    }
    std::vector<std::wstring> lines = journal::SplitLines(journal::FromUtf16Bytes(bytes));
    // One undo step for the whole import.
    struct Group {
        journal::Journal* j;
        Group(journal::Journal* journal, const std::wstring& file) : j(journal) {
            if (j) j->BeginGroup(L"Import " + PathLastPart(file));
        }
        // A group file that could not take every member is a failure of the import too.
        void End(ImportResult& r) {
            DWORD rc = j ? j->EndGroup() : ERROR_SUCCESS;
            if (rc != ERROR_SUCCESS && r.code == ERROR_SUCCESS) r.code = rc;
            j = nullptr;
        }
        ~Group() {
            if (j) j->EndGroup();
        }
    } group(journal, file);
    std::wstring current;  // the key the values go into; empty before the first key line
    bool haveKey = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        journal::SnapshotLine line = journal::ParseSnapshotLine(lines[i]);
        if (line.kind == journal::SnapshotLine::Kind::Blank) continue;
        if (line.kind == journal::SnapshotLine::Kind::Bad ||
            (line.kind == journal::SnapshotLine::Kind::Value && !haveKey)) {
            // What follows cannot be trusted: stop here and say where.
            result.badLine = i + 1;
            result.code = ERROR_INVALID_DATA;
            group.End(result);
            return result;
        }
        if (line.kind == journal::SnapshotLine::Kind::Key) {
            current = KeyPathFor(line.name, machine);
            haveKey = !current.empty();
            if (!haveKey) continue;
            LONG rc = CreateKey(journal, current);
            if (rc != ERROR_SUCCESS) {
                ++result.failedWrites;
                if (result.code == ERROR_SUCCESS) result.code = static_cast<DWORD>(rc);
                haveKey = false;
                continue;
            }
            ++result.keys;
            continue;
        }
        std::wstring name = line.name == L"@" ? std::wstring() : line.name;
        LONG rc = SetValue(journal, current, name, line.type, line.data);
        if (rc != ERROR_SUCCESS) {
            ++result.failedWrites;
            if (result.code == ERROR_SUCCESS) result.code = static_cast<DWORD>(rc);
            continue;
        }
        ++result.values;
    }
    group.End(result);
    return result;
}

std::wstring ImportResultText(const ImportResult& result) {
    std::wstring text = fw::SystemMessage(result.code);
    auto fill = [](std::wstring pattern, size_t n) {
        size_t at = pattern.find(L"%u");
        if (at != std::wstring::npos) pattern.replace(at, 2, std::to_wstring(n));
        return pattern;
    };
    if (result.badLine) text += L"\n" + fill(fw::LoadText(kTextImportStopped), result.badLine);
    if (result.failedWrites) text += L"\n" + fill(fw::LoadText(kTextImportFailedWrites), result.failedWrites);
    return text;
}

}  // namespace reg
