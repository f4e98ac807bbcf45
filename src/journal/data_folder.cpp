#include "journal/data_folder.h"

#include <cwctype>
#include <new>
#include <string_view>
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

// Removes a file; gone already counts as removed.
DWORD Remove(const std::wstring& file) {
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (::DeleteFileW(file.c_str())) return ERROR_SUCCESS;
    const DWORD rc = ::GetLastError();
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// Makes the new `target` hold what `source` holds, on disk before the setting that names its
// folder is stored: a second link to the same data where the volume allows, else a copy. The
// target is made only where no file has that name; `made` tells whether a file of this move
// stands there now (one whose partial copy could not be removed again). 0, or why not, with
// `failed` the file it concerns.
DWORD Duplicate(const std::wstring& source, const std::wstring& target, bool& made, std::wstring& failed) {
    made = false;
    failed = target;
    if (FileCalls().CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
        made = true;
        return ERROR_SUCCESS;
    }
    // Made anew, so a read-only source gives a copy that takes the flush, and nobody's file
    // is ever replaced.
    fw::File in(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!in) {
        failed = source;
        return ::GetLastError();
    }
    fw::File out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return ::GetLastError();
    made = true;
    DWORD rc = ERROR_SUCCESS;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            rc = ::GetLastError();
            failed = source;
            break;
        }
        if (got == 0) break;
        rc = fw::WriteAll(out.get(), std::string_view(buffer.data(), got), FileCalls().WriteFile);
        if (rc != ERROR_SUCCESS) break;
    }
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(out.get())) rc = ::GetLastError();
    out.reset();
    // A partial copy is this move's own: it goes at once.
    if (rc != ERROR_SUCCESS && Remove(target) == ERROR_SUCCESS) made = false;
    return rc;
}

}  // namespace

std::wstring TrimFolder(const std::wstring& folder) {
    std::wstring trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == L'\\') trimmed.pop_back();
    return trimmed;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) { return Lower(TrimFolder(a)) == Lower(TrimFolder(b)); }

DWORD PrepareDataFolder(const std::wstring& given, PreparedFolder* prepared) {
    PreparedFolder ignored;
    PreparedFolder& done = prepared ? *prepared : ignored;
    const std::wstring folder = TrimFolder(given);
    if (folder.size() > kMaxDataFolderChars) return ERROR_FILENAME_EXCED_RANGE;
    if (!IsFullPath(folder + L"\\")) return ERROR_BAD_PATHNAME;
    // Each missing level, from the top down.
    const size_t first = folder[0] == L'\\' ? folder.find(L'\\', folder.find(L'\\', 2) + 1) : 2;
    for (size_t at = first; at != std::wstring::npos && at < folder.size();) {
        const size_t next = folder.find(L'\\', at + 1);
        const std::wstring level = folder.substr(0, next);
        if (::CreateDirectoryW(level.c_str(), nullptr)) {
            done.created.push_back(level);
        } else {
            const DWORD rc = ::GetLastError();
            if (rc != ERROR_ALREADY_EXISTS && rc != ERROR_ACCESS_DENIED) return rc;
        }
        at = next;
    }
    const std::wstring probed = FolderToProbe(folder);
    const DWORD attributes = ::GetFileAttributesW(probed.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
    // A folder that takes no file cannot hold the journal.
    wchar_t probe[MAX_PATH + 16] = {};
    if (!::GetTempFileNameW(probed.c_str(), L"uvt", 0, probe)) return ::GetLastError();
    if (const DWORD rc = Remove(probe)) done.left.push_back({probe, rc});
    return ERROR_SUCCESS;
}

std::vector<FileLeft> RemoveCreatedFolders(const std::vector<std::wstring>& created) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        // A level that stays (something else is in it) keeps every level above it too.
        if (::RemoveDirectoryW(it->c_str())) continue;
        const DWORD rc = ::GetLastError();
        if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) return {{*it, rc}};
    }
    return {};
}

std::wstring FolderToProbe(const std::wstring& folder) {
    if (folder.size() == 2 && std::iswalpha(folder[0]) && folder[1] == L':') return folder + L"\\";
    return folder;
}

DataFolderMove::DataFolderMove(const std::wstring& from, const std::wstring& to)
    : from_(TrimFolder(from)), to_(TrimFolder(to)) {}

DWORD DataFolderMove::Fail(const std::wstring& file, DWORD rc) {
    failed_ = file;
    return rc;
}

DWORD DataFolderMove::CopyOne(std::wstring& path) {
    if (path.empty() || !InFolder(path, from_)) return ERROR_SUCCESS;
    for (const auto& c : copied_) {
        if (Lower(c.first) == Lower(path)) {
            path = c.second;  // named by two records
            return ERROR_SUCCESS;
        }
    }
    // A file that is gone already keeps its name: its undo says so.
    if (!Exists(path)) return ERROR_SUCCESS;
    const std::wstring target = to_ + L"\\" + FileName(path);
    // A name taken in the new folder is someone else's file: it is never replaced.
    if (Exists(target)) return Fail(target, ERROR_FILE_EXISTS);
    bool made = false;
    std::wstring failed;
    const DWORD rc = Duplicate(path, target, made, failed);
    // Only a file this move made is ever removed again.
    if (made) written_.push_back(target);
    if (rc != ERROR_SUCCESS) return Fail(failed, rc);
    copied_.emplace_back(path, target);
    path = target;
    return ERROR_SUCCESS;
}

DWORD DataFolderMove::CopyGroup(std::wstring& path) {
    if (path.empty() || !InFolder(path, from_) || !Exists(path)) return ERROR_SUCCESS;
    std::string bytes;
    std::vector<CLogAction> members;
    // A group file that cannot be read is copied as it is: its members keep their places.
    if (!ReadWholeFile(path, bytes) || !DecodeActions(bytes, members, fw::AnsiText)) return CopyOne(path);
    for (CLogAction& m : members)
        if (const DWORD rc = CopyOne(m.snapshotFile)) return rc;
    const std::wstring target = to_ + L"\\" + FileName(path);
    fw::File h(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return Fail(target, ::GetLastError());
    written_.push_back(target);
    DWORD rc = fw::WriteAll(h.get(), EncodeActions(members), FileCalls().WriteFile);
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
    if (rc != ERROR_SUCCESS) return Fail(target, rc);
    copied_.emplace_back(path, target);
    path = target;
    return ERROR_SUCCESS;
}

DWORD DataFolderMove::Copy(const JournalLists& lists) try {
    moved_ = lists;
    if (SameFolder(from_, to_)) return ERROR_SUCCESS;
    const std::wstring newJournal = to_ + L"\\" + kJournalFileName;
    if (Exists(newJournal)) return Fail(newJournal, ERROR_FILE_EXISTS);
    for (CLogAction& a : moved_.actions)
        if (const DWORD rc = a.kind == kKindGroup ? CopyGroup(a.snapshotFile) : CopyOne(a.snapshotFile)) return rc;
    for (CLogBackup& b : moved_.backups)
        if (const DWORD rc = CopyOne(b.backupFile)) return rc;
    // Made anew: a journal someone put there meanwhile is refused, never replaced, and only a
    // journal this move made is ever removed again.
    fw::File h(::CreateFileW(newJournal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!h) {
        const DWORD rc = ::GetLastError();
        return Fail(newJournal, rc == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : rc);
    }
    written_.push_back(newJournal);
    DWORD rc = fw::WriteAll(h.get(), EncodeJournal(moved_), FileCalls().WriteFile);
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
    if (rc != ERROR_SUCCESS) return Fail(newJournal, rc);
    return ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

std::vector<FileLeft> DataFolderMove::Abandon() {
    std::vector<FileLeft> left;
    for (auto it = written_.rbegin(); it != written_.rend(); ++it)
        if (const DWORD rc = Remove(*it)) left.push_back({*it, rc});
    written_.clear();
    copied_.clear();
    return left;
}

std::vector<FileLeft> DataFolderMove::Commit() {
    std::vector<FileLeft> left;
    if (SameFolder(from_, to_)) return left;
    // The old journal first: an interrupted clean-up leaves no journal naming files that went.
    // One that stays keeps every file it names, so it can still be read whole.
    const std::wstring oldJournal = from_ + L"\\" + kJournalFileName;
    if (const DWORD rc = Remove(oldJournal)) {
        left.push_back({oldJournal, rc});
        for (const auto& c : copied_) left.push_back({c.first, ERROR_SUCCESS});
        copied_.clear();
    }
    for (const auto& c : copied_)
        if (const DWORD rc = Remove(c.first)) left.push_back({c.first, rc});
    written_.clear();
    copied_.clear();
    return left;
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
