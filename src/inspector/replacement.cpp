#include "inspector/replacement.h"

#include <memory>
#include <new>
#include <string_view>

#include "framework/worker.h"
#include "inspector/context.h"

namespace inspector {

namespace {

bool LooksForFile(int code) { return Searchable(code) && !MissesFolder(code); }

// The data writes "?" for a drive's colon; a candidate follows it.
void FollowDriveMark(const CErrorLog& entry, std::wstring& candidate) {
    if (entry.data.size() > 1 && entry.data[1] == L'?' && candidate.size() > 1) candidate[1] = L'?';
}

std::wstring_view LastName(std::wstring_view path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// A folder path as the find functions take it: past MAX_PATH only in its "\\?\" form.
std::wstring FindPattern(const std::wstring& folder) {
    std::wstring pattern = folder + L'*';
    if (pattern.size() < MAX_PATH) return pattern;
    if (pattern.size() > 2 && pattern[0] == L'\\' && pattern[1] == L'\\') {
        if (pattern.size() > 3 && (pattern[2] == L'?' || pattern[2] == L'.')) return pattern;  // already a device path
        return L"\\\\?\\UNC\\" + pattern.substr(2);
    }
    return L"\\\\?\\" + pattern;
}

struct FindCloser {
    void operator()(HANDLE h) const {
        if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
    }
};

// Walks `folder` (ending with a backslash). Returns false when the flag was cleared.
bool WalkFolder(const std::vector<CErrorLog*>& list, const std::wstring& folder, const std::wstring* excluded,
                bool descend, bool matchFiles, const std::atomic<bool>& running) {
    WIN32_FIND_DATAW found;
    HANDLE raw = ::FindFirstFileExW(FindPattern(folder).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (raw == INVALID_HANDLE_VALUE) return running.load();
    std::unique_ptr<void, FindCloser> find(raw);
    do {
        if (!running.load()) return false;
        const std::wstring_view name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!descend || name == L"." || name == L"..") continue;
            // A junction or link can lead back above itself; what it points at is walked
            // where it really lies.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            std::wstring sub = folder;
            sub += name;
            sub += L'\\';
            if (excluded && EqualNoCase(sub, *excluded)) continue;
            MatchFolder(list, sub);
            if (!WalkFolder(list, sub, excluded, true, true, running)) return false;
        } else if (matchFiles) {
            MatchFile(list, folder, name);
        }
    } while (::FindNextFileW(raw, &found));
    return running.load();
}

std::wstring WithBackslash(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

fw::Worker& SearchWorker() {
    static fw::Worker worker(kReplacementStopOrder);
    return worker;
}

}  // namespace

ReplacementPlaces ReplacementPlaces::OfThisMachine() {
    ReplacementPlaces places;
    std::wstring buffer(MAX_PATH + 1, L'\0');
    UINT n = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n > 0 && n < buffer.size()) places.systemFolder.assign(buffer.data(), n);
    n = ::GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n > 0 && n < buffer.size()) places.windowsFolder.assign(buffer.data(), n);
    for (std::wstring* folder : {&places.systemFolder, &places.windowsFolder})
        while (folder->size() > 3 && folder->back() == L'\\') folder->pop_back();
    // Each root is "X:\" and its terminator; the list ends with an empty string.
    DWORD size = ::GetLogicalDriveStringsW(0, nullptr);
    if (size > 0) {
        std::wstring drives(size + 1, L'\0');
        DWORD got = ::GetLogicalDriveStringsW(size, drives.data());
        if (got > 0 && got < size + 1)
            for (const wchar_t* p = drives.c_str(); *p; p += wcslen(p) + 1)
                if (::GetDriveTypeW(p) == DRIVE_FIXED) places.fixedDrives.emplace_back(p);
    }
    return places;
}

void MatchFile(const std::vector<CErrorLog*>& list, std::wstring_view folder, std::wstring_view fileName) {
    if (fileName.empty()) return;
    for (CErrorLog* entry : list) {
        if (!LooksForFile(entry->code)) continue;
        const std::wstring& sought = entry->soughtName;
        // The whole file name, then nothing or a separator: "to" is no match for "tool.exe".
        if (sought.size() < fileName.size() || !EqualNoCase(std::wstring_view(sought).substr(0, fileName.size()), fileName))
            continue;
        if (sought.size() > fileName.size() && !EndsAFileName(sought[fileName.size()])) continue;
        std::wstring candidate;
        candidate.reserve(folder.size() + fileName.size() + 8);
        candidate += folder;
        candidate += fileName;
        candidate += CandidateSuffix(sought);
        FollowDriveMark(*entry, candidate);
        AddCandidate(*entry, candidate);
    }
}

void MatchFolder(const std::vector<CErrorLog*>& list, std::wstring_view folder) {
    std::wstring_view trimmed = folder;
    if (!trimmed.empty() && trimmed.back() == L'\\') trimmed.remove_suffix(1);
    const std::wstring_view name = LastName(trimmed);
    if (name.empty()) return;
    for (CErrorLog* entry : list) {
        if (!MissesFolder(entry->code)) continue;
        // Data that ends with a backslash names the folder before it.
        std::wstring_view data = entry->data;
        while (!data.empty() && data.back() == L'\\') data.remove_suffix(1);
        if (!EqualNoCase(LastName(data), name)) continue;
        std::wstring candidate(folder);
        FollowDriveMark(*entry, candidate);
        AddCandidate(*entry, candidate);
        entry->matched = true;
    }
    // Until a folder of the name turns up, the deepest folder on the data's way stands in for it:
    // the walk descends, so each deeper one takes the place of the one above it.
    for (CErrorLog* entry : list) {
        if (!MissesFolder(entry->code) || entry->matched) continue;
        std::wstring candidate(folder);
        FollowDriveMark(*entry, candidate);
        const std::wstring& data = entry->data;
        bool contained = false;
        for (size_t at = 0; !contained && at + candidate.size() <= data.size(); ++at)
            contained = EqualNoCase(std::wstring_view(data).substr(at, candidate.size()), candidate);
        if (!contained) continue;
        if (entry->candidateCount > 0) {
            --entry->candidateCount;
            auto last = static_cast<size_t>(entry->candidateCount);
            entry->candidates[last].clear();
            entry->scores[last] = 0;
        }
        AddCandidate(*entry, candidate);
    }
}

bool RunReplacementSearch(const std::vector<CErrorLog*>& list, const ReplacementPlaces& places,
                          const std::atomic<bool>& running) {
    const std::wstring system = WithBackslash(places.systemFolder);
    const std::wstring windows = WithBackslash(places.windowsFolder);
    if (!places.systemFolder.empty() && !WalkFolder(list, system, nullptr, false, true, running)) return false;
    if (!places.windowsFolder.empty()) {
        const std::wstring* skip = places.systemFolder.empty() ? nullptr : &system;
        if (!WalkFolder(list, windows, skip, true, true, running)) return false;
    }
    // Its own files were matched first; now only what lies below them.
    if (!places.systemFolder.empty() && !WalkFolder(list, system, nullptr, true, false, running)) return false;
    for (const std::wstring& drive : places.fixedDrives) {
        if (drive.empty()) continue;
        const std::wstring* skip = places.windowsFolder.empty() ? nullptr : &windows;
        if (!WalkFolder(list, WithBackslash(drive), skip, true, true, running)) return false;
    }
    return running.load();
}

void StartReplacementSearch(HWND window, std::vector<CErrorLog*> list) {
    StartReplacementSearch(window, std::move(list), ReplacementPlaces::OfThisMachine());
}

void StartReplacementSearch(HWND window, std::vector<CErrorLog*> list, const ReplacementPlaces& places) {
    SearchWorker().Start([window, list = std::move(list), places](const std::atomic<bool>& running) {
        bool finished = false;
        try {
            finished = RunReplacementSearch(list, places, running);
        } catch (const std::bad_alloc&) {
            // Out of memory part-way: what was found stands, and the window hears of the end.
            finished = running.load();
        }
        if (finished && running.load()) ::SendMessageW(window, kMsgReplacementFinished, 0, 0);
    });
}

void StopReplacementSearch() {
    SearchWorker().Stop();
}

bool ReplacementSearchRunning() {
    return SearchWorker().Running();
}

}  // namespace inspector
