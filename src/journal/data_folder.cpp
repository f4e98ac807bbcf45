#include "journal/data_folder.h"

#include <cwctype>
#include <utility>
#include <vector>

#include "framework/app.h"
#include "framework/handles.h"

namespace journal {
namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// True when the file lies directly in the folder.
bool InFolder(const std::wstring& file, const std::wstring& folder) {
    const size_t slash = file.find_last_of(L'\\');
    return slash != std::wstring::npos && SameFolder(file.substr(0, slash), folder);
}

std::wstring FileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFullPath(const std::wstring& path) {
    const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' &&
                       path[2] != L'.' && path[2] != L'?' && path.find(L'\\', 2) != std::wstring::npos;
    if (!drive && !share) return false;
    // The characters no file name may hold; a colon only after the drive letter.
    for (size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c < 32 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*' || c == L'/')
            return false;
        if (c == L':' && !(drive && i == 1)) return false;
    }
    return path.find(L"\\\\", 2) == std::wstring::npos;
}

// The moves of one change of folder, each undone again in reverse order on a failure.
class Mover {
public:
    Mover(const std::wstring& from, const std::wstring& to) : from_(from), to_(to) {}

    // Moves the file into the new folder when it lies in the old one, and points `path` at
    // its new place. A file that is gone already keeps its name: its undo says so.
    DWORD Move(std::wstring& path) {
        if (path.empty() || !InFolder(path, from_)) return ERROR_SUCCESS;
        for (const auto& m : moved_) {
            if (Lower(m.first) == Lower(path)) {
                path = m.second;  // named by two records
                return ERROR_SUCCESS;
            }
        }
        if (!Exists(path)) return ERROR_SUCCESS;
        const std::wstring target = to_ + L"\\" + FileName(path);
        if (!::MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
            failed_ = path;
            return ::GetLastError();
        }
        moved_.emplace_back(path, target);
        path = target;
        return ERROR_SUCCESS;
    }

    // A group file: its members' snapshots move, and the file is written anew in the new
    // folder with their new paths; the old one goes once the whole change has worked.
    DWORD MoveGroup(std::wstring& path) {
        if (path.empty() || !InFolder(path, from_) || !Exists(path)) return ERROR_SUCCESS;
        std::string bytes;
        std::vector<CLogAction> members;
        // A group file that cannot be read moves as it is: its members keep their places.
        if (!ReadWholeFile(path, bytes) || !DecodeActions(bytes, members, fw::AnsiText)) return Move(path);
        for (CLogAction& m : members)
            if (DWORD rc = Move(m.snapshotFile)) return rc;
        const std::wstring target = to_ + L"\\" + FileName(path);
        fw::File h(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) {
            failed_ = path;
            return ::GetLastError();
        }
        written_.push_back(target);
        DWORD rc = fw::WriteAll(h.get(), EncodeActions(members));
        if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
        if (rc != ERROR_SUCCESS) {
            failed_ = path;
            return rc;
        }
        replacedGroups_.push_back(path);
        path = target;
        return ERROR_SUCCESS;
    }

    // Everything back where it was. A file that cannot go back is named in `stuck` with its
    // new place, so the records can follow it.
    void RollBack(std::vector<std::pair<std::wstring, std::wstring>>& stuck) {
        for (const std::wstring& file : written_) ::DeleteFileW(file.c_str());
        for (auto it = moved_.rbegin(); it != moved_.rend(); ++it)
            if (!::MoveFileExW(it->second.c_str(), it->first.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
                stuck.push_back(*it);
    }

    void Commit() {
        for (const std::wstring& file : replacedGroups_) ::DeleteFileW(file.c_str());
    }

    const std::wstring& Failed() const { return failed_; }

private:
    std::wstring from_, to_;
    std::vector<std::pair<std::wstring, std::wstring>> moved_;
    std::vector<std::wstring> written_, replacedGroups_;
    std::wstring failed_;
};

}  // namespace

std::wstring TrimFolder(const std::wstring& folder) {
    std::wstring trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == L'\\') trimmed.pop_back();
    return trimmed;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) { return Lower(TrimFolder(a)) == Lower(TrimFolder(b)); }

DWORD PrepareDataFolder(const std::wstring& given) {
    const std::wstring folder = TrimFolder(given);
    if (folder.size() > kMaxDataFolderChars) return ERROR_FILENAME_EXCED_RANGE;
    if (!IsFullPath(folder + L"\\")) return ERROR_BAD_PATHNAME;
    // Each missing level, from the top down.
    const size_t first = folder[0] == L'\\' ? folder.find(L'\\', folder.find(L'\\', 2) + 1) : 2;
    for (size_t at = first; at != std::wstring::npos && at < folder.size();) {
        const size_t next = folder.find(L'\\', at + 1);
        const std::wstring level = folder.substr(0, next);
        if (!::CreateDirectoryW(level.c_str(), nullptr)) {
            const DWORD rc = ::GetLastError();
            if (rc != ERROR_ALREADY_EXISTS && rc != ERROR_ACCESS_DENIED) return rc;
        }
        at = next;
    }
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
    // A folder that takes no file cannot hold the journal.
    wchar_t probe[MAX_PATH + 16] = {};
    if (!::GetTempFileNameW(folder.c_str(), L"uvt", 0, probe)) return ::GetLastError();
    ::DeleteFileW(probe);
    return ERROR_SUCCESS;
}

DWORD MoveDataFolder(const std::wstring& fromGiven, const std::wstring& toGiven, JournalLists& lists,
                     std::wstring* failedFile) try {
    const std::wstring from = TrimFolder(fromGiven), to = TrimFolder(toGiven);
    if (SameFolder(from, to)) return ERROR_SUCCESS;
    const std::wstring newJournal = to + L"\\" + kJournalFileName;
    if (Exists(newJournal)) {
        if (failedFile) *failedFile = newJournal;
        return ERROR_FILE_EXISTS;
    }
    JournalLists moved = lists;
    Mover mover(from, to);
    DWORD rc = ERROR_SUCCESS;
    for (CLogAction& a : moved.actions) {
        rc = a.kind == kKindGroup ? mover.MoveGroup(a.snapshotFile) : mover.Move(a.snapshotFile);
        if (rc != ERROR_SUCCESS) break;
    }
    for (size_t i = 0; rc == ERROR_SUCCESS && i < moved.backups.size(); ++i) rc = mover.Move(moved.backups[i].backupFile);
    std::wstring failed = mover.Failed();
    if (rc == ERROR_SUCCESS) {
        rc = SaveJournal(newJournal, moved);
        if (rc != ERROR_SUCCESS) failed = newJournal;
    }
    if (rc != ERROR_SUCCESS) {
        ::SetFileAttributesW(newJournal.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(newJournal.c_str());
        std::vector<std::pair<std::wstring, std::wstring>> stuck;
        mover.RollBack(stuck);
        // What could not go back is named by its new place, so no record loses its file.
        for (const auto& s : stuck) {
            for (CLogAction& a : lists.actions)
                if (a.snapshotFile == s.first) a.snapshotFile = s.second;
            for (CLogBackup& b : lists.backups)
                if (b.backupFile == s.first) b.backupFile = s.second;
        }
        if (failedFile) *failedFile = failed;
        return rc;
    }
    mover.Commit();
    const std::wstring oldJournal = from + L"\\" + kJournalFileName;
    ::SetFileAttributesW(oldJournal.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(oldJournal.c_str());
    lists = std::move(moved);
    return ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

size_t ForgetActionsBefore(Journal& journal, int64_t cutoff) {
    size_t forgotten = 0;
    auto& actions = journal.Actions();
    for (size_t i = 0; i < actions.size();) {
        // A record without a time (0 or less) has no age to judge: it stays.
        if (actions[i].time > 0 && actions[i].time < cutoff && journal.ForgetAction(i)) ++forgotten;
        else ++i;
    }
    return forgotten;
}

}  // namespace journal
