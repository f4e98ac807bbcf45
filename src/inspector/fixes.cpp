#include "inspector/fixes.h"

#include <cwctype>
#include <string_view>

#include "inspector/context.h"
#include "registry/key_ops.h"
#include "registry/locations.h"

namespace inspector {

namespace {

RecycleCall& Recycle() {
    static RecycleCall call = ::SHFileOperationW;
    return call;
}

bool FileThere(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Only a whole path of one file goes to the shell: a relative one would be taken from the
// current folder, and "*" or "?" would take every file they match.
bool PlainFullPath(const std::wstring& path) {
    if (path.find_first_of(L"*?") != std::wstring::npos || path.find(L'\0') != std::wstring::npos) return false;
    const bool drive = path.size() > 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    // "\\server\share\...", never a device path ("\\.\", "\\?\").
    const bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'.';
    return drive || share;
}

LONG RecycleFile(const std::wstring& path) {
    if (!PlainFullPath(path)) return ERROR_INVALID_NAME;
    if (!FileThere(path)) return ERROR_FILE_NOT_FOUND;
    std::wstring from = path;
    from.push_back(L'\0');  // the list of names ends with a second terminator
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI;
    Recycle()(&op);
    // The shell's codes are its own, and a 0 alone proves nothing: the file being gone does.
    // A file still there stays there: it is never deleted past the recycle bin.
    if (!FileThere(path)) return ERROR_SUCCESS;
    return op.fAnyOperationsAborted ? ERROR_CANCELLED : ERROR_ACCESS_DENIED;
}

bool DriveAt(std::wstring_view text, size_t at) {
    return at + 2 < text.size() && std::iswalpha(text[at]) && (text[at + 1] == L':' || text[at + 1] == L'?') &&
           text[at + 2] == L'\\';
}

// Where the path that ends in the file name at `name` starts: the last drive, share or
// environment variable before it, or after a quote that comes later; failing those, where the
// word that holds the name starts.
size_t ReferenceStart(std::wstring_view data, size_t name) {
    size_t start = std::wstring_view::npos;
    for (size_t at = 0; at < name; ++at) {
        const bool share = data[at] == L'\\' && at + 1 < name && data[at + 1] == L'\\' &&
                           (at == 0 || data[at - 1] != L'\\');
        const bool variable = data[at] == L'%' && (at == 0 || data[at - 1] == L' ' || data[at - 1] == L'"' ||
                                                   data[at - 1] == L'\t' || data[at - 1] == L'=');
        if (DriveAt(data, at) || share || variable) start = at;
        if (data[at] == L'"') start = at + 1;
    }
    if (start != std::wstring_view::npos) return start;
    size_t at = name;
    while (at > 0 && data[at - 1] != L' ' && data[at - 1] != L'\t' && data[at - 1] != L',' && data[at - 1] != L'=')
        --at;
    return at;
}

// Where `name` stands in `data` as a file's name: after a backslash (or at the start of a
// word) and followed by the end or by what may follow a name.
size_t FindFileName(std::wstring_view data, std::wstring_view name) {
    if (name.empty()) return std::wstring_view::npos;
    for (size_t at = 0; at + name.size() <= data.size(); ++at) {
        if (!EqualNoCase(data.substr(at, name.size()), name)) continue;
        const wchar_t before = at == 0 ? L' ' : data[at - 1];
        if (before != L'\\' && before != L' ' && before != L'"' && before != L'\t' && before != L'=') continue;
        const size_t end = at + name.size();
        if (end == data.size() || EndsAFileName(data[end])) return at;
    }
    return std::wstring_view::npos;
}

bool IsRoot(std::wstring_view folder) {
    return folder.size() == 3 && (folder[1] == L':' || folder[1] == L'?') && folder[2] == L'\\';
}

}  // namespace

RecycleCall SetRecycleCall(RecycleCall call) {
    RecycleCall before = Recycle();
    Recycle() = call ? call : ::SHFileOperationW;
    return before;
}

bool RemovesKey(const CErrorLog& entry) {
    return entry.Kind() == ProblemKind::Key || entry.code == ExtensionWithoutMeaning;
}

LONG RemoveProblem(reg::ChangeRecorder* recorder, const CErrorLog& entry) {
    if (RemovesKey(entry)) return reg::DeleteKey(recorder, entry.keyPath, true);
    switch (entry.Kind()) {
    case ProblemKind::Key:
        return reg::DeleteKey(recorder, entry.keyPath, true);
    case ProblemKind::Value:
        return reg::DeleteValue(recorder, entry.keyPath, entry.valueName, entry.valueType, true);
    case ProblemKind::Shortcut:
        return RecycleFile(entry.keyPath);
    }
    return ERROR_INVALID_PARAMETER;
}

std::vector<LONG> RemoveProblems(reg::ChangeRecorder* recorder, const std::vector<const CErrorLog*>& entries,
                                 const std::wstring& description, DWORD* groupError) {
    std::vector<LONG> results;
    results.reserve(entries.size());
    // A step the journal could not keep on the disk is not taken at all.
    if (DWORD kept = recorder ? recorder->BeginGroup(description) : DWORD(ERROR_SUCCESS)) {
        results.assign(entries.size(), static_cast<LONG>(kept));
        if (groupError) *groupError = kept;
        return results;
    }
    for (const CErrorLog* entry : entries) results.push_back(entry ? RemoveProblem(recorder, *entry) : ERROR_INVALID_PARAMETER);
    // A group that cannot be kept whole keeps its changes singly: nothing is lost either way,
    // but the caller says so.
    const DWORD kept = recorder ? recorder->EndGroup() : ERROR_SUCCESS;
    if (groupError) *groupError = kept;
    return results;
}

bool Repairable(const CErrorLog& entry) {
    if (entry.Kind() != ProblemKind::Value) return false;
    if (entry.valueType != REG_SZ && entry.valueType != REG_EXPAND_SZ) return false;
    // These name the missing thing in the value's name, not in its data.
    switch (entry.code) {
    case FileInNameMissing:
    case FolderInNameMissing:
    case SharedFileMissing:
        return false;
    default:
        return true;
    }
}

std::wstring RepairedData(const CErrorLog& entry, const std::wstring& candidate) {
    if (MissesFolder(entry.code)) {
        std::wstring folder = candidate;
        const bool slash = !entry.data.empty() && entry.data.back() == L'\\';
        if (slash) {
            if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
        } else {
            while (folder.size() > 1 && folder.back() == L'\\' && !IsRoot(folder)) folder.pop_back();
        }
        return folder;
    }
    std::wstring_view path = candidate;
    const std::wstring_view suffix = CandidateSuffix(entry.soughtName);
    if (!suffix.empty() && path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix)
        path.remove_suffix(suffix.size());
    const size_t slash = path.rfind(L'\\');
    const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    const std::wstring_view data = entry.data;
    const size_t at = FindFileName(data, name);
    // Data that does not name the candidate's file is taken over whole.
    if (at == std::wstring_view::npos) return candidate;
    const size_t start = ReferenceStart(data, at);
    std::wstring repaired(data.substr(0, start));
    repaired += path;
    repaired += data.substr(at + name.size());
    return repaired;
}

LONG RepairProblem(reg::ChangeRecorder* recorder, const CErrorLog& entry, const std::wstring& candidate) {
    if (!Repairable(entry) || candidate.empty()) return ERROR_INVALID_PARAMETER;
    reg::Key key;
    LONG rc = reg::OpenKeyByPath(entry.keyPath, KEY_QUERY_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    ValueData value;
    if (!ReadValue(key.get(), entry.valueName.c_str(), value)) return ERROR_FILE_NOT_FOUND;
    key.reset();
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // The entry's data may be the whole value, the part of it the check looked at, or its
    // expanded text; a value that holds none of them has changed since the scan and is left
    // alone.
    std::wstring current = StoredOf(value);
    size_t at = current.find(entry.data);
    if (entry.data.empty() || at == std::wstring::npos) {
        current = TextOf(value);
        at = entry.data.empty() ? std::wstring::npos : current.find(entry.data);
    }
    if (at == std::wstring::npos) return ERROR_INVALID_DATA;
    std::wstring text = current.substr(0, at) + RepairedData(entry, candidate) + current.substr(at + entry.data.size());
    const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
    std::vector<BYTE> bytes(first, first + (text.size() + 1) * sizeof(wchar_t));
    return reg::SetValue(recorder, entry.keyPath, entry.valueName, value.type, bytes);
}

}  // namespace inspector
