#include "framework/app.h"
#include "journal/journal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include <cwchar>

#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "framework/kill_point.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/snapshot_file.h"

namespace journal {
namespace {

// Snapshot and group files are read in pieces of this size.
constexpr size_t kChunkBytes = 1 << 16;

DWORD WriteWholeFile(HANDLE h, std::string_view bytes) { return fw::WriteAll(h, bytes, FileCalls().WriteFile); }

// Writes `bytes` at `offset` of a file opened for synchronous writing (the offset goes in with
// the write, so no file pointer is moved).
DWORD WriteAt(HANDLE h, uint64_t offset, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!FileCalls().WriteFile(h, bytes.data() + done, chunk, &written, &at)) return ::GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        done += written;
    }
    return ERROR_SUCCESS;
}

std::string CountBytes(uint32_t n) {
    const char b[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    return std::string(b, 4);
}

// True when the key holds a value `name` of exactly this type and data.
bool HoldsValue(HKEY key, const std::wstring& name, uint32_t type, const std::vector<uint8_t>& data) {
    DWORD storedType = 0, size = 0;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &storedType, nullptr, &size) != ERROR_SUCCESS) return false;
    if (storedType != type || size != data.size()) return false;
    std::vector<BYTE> stored(size + 2);
    DWORD got = size;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &storedType, stored.data(), &got) != ERROR_SUCCESS) return false;
    return got == data.size() && std::equal(data.begin(), data.end(), stored.begin());
}

// Snapshot lines put back under a key, one at a time.
class Restorer {
public:
    explicit Restorer(HKEY root) : root_(root), current_(root) {}
    void Line(std::wstring_view text) {
        codec::SnapshotLine parsed = codec::ParseSnapshotLine(text);
        if (parsed.kind == codec::SnapshotLine::Kind::Blank) return;
        if (parsed.kind == codec::SnapshotLine::Kind::Bad) {
            Fail(ERROR_INVALID_DATA);
            return;
        }
        if (parsed.kind == codec::SnapshotLine::Kind::Key) {
            OpenKey(parsed.name);
            return;
        }
        if (!current_) return;  // values of a key that could not be made
        LONG r = writable_ ? reg::WriteValueBytes(current_, parsed.name, parsed.type, parsed.data.data(),
                                                  parsed.data.size())
                           : ERROR_ACCESS_DENIED;
        // What is there already needs no writing.
        if (r != ERROR_SUCCESS && !HoldsValue(current_, parsed.name, parsed.type, parsed.data)) Fail(r);
    }
    DWORD First() const { return first_; }

private:
    void OpenKey(const std::wstring& name) {
        opened_.reset();
        current_ = nullptr;
        writable_ = true;
        LONG r = reg::CreateChild(root_, name.c_str(), KEY_WRITE | KEY_READ, opened_);
        if (r == ERROR_ACCESS_DENIED) {
            // A key left in place (a deletion stopped at it) may deny writing: its values are
            // compared instead.
            writable_ = false;
            if (reg::OpenChild(root_, name.c_str(), KEY_READ, opened_) != ERROR_SUCCESS) {
                Fail(r);
                return;
            }
        } else if (r != ERROR_SUCCESS) {
            Fail(r);
            return;
        }
        current_ = opened_.get();
    }
    void Fail(LONG rc) {
        if (first_ == ERROR_SUCCESS) first_ = static_cast<DWORD>(rc);
    }
    HKEY root_;
    HKEY current_;
    reg::Key opened_;
    bool writable_ = true;
    DWORD first_ = ERROR_SUCCESS;
};

// A group file holding `members`, written under a new name and put in place of `file`.
DWORD ReplaceGroupFile(const std::wstring& file, const std::vector<CLogAction>& members) {
    const std::wstring fresh = file + L".new";
    fw::File h(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return ::GetLastError();
    DWORD rc = WriteWholeFile(h.get(), EncodeActions(members));
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
    h.reset();
    if (rc == ERROR_SUCCESS && !::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        rc = ::GetLastError();
    if (rc != ERROR_SUCCESS) ::DeleteFileW(fresh.c_str());
    return rc;
}

std::atomic<unsigned> g_snapshotCounter{0};

}  // namespace

FileApi& FileCalls() {
    static FileApi table;
    return table;
}

bool ReadWholeFile(const std::wstring& file, std::string& bytes, DWORD* error) {
    fw::File h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
        if (error) *error = ::GetLastError();
        return false;
    }
    bytes.clear();
    std::vector<char> buffer(kChunkBytes);
    DWORD got = 0;
    BOOL ok;
    while ((ok = ::ReadFile(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) && got > 0)
        bytes.append(buffer.data(), got);
    if (error) *error = ok ? ERROR_SUCCESS : ::GetLastError();
    return ok != FALSE;
}

DWORD LoadJournal(const std::wstring& file, JournalLists& lists, std::wstring* damagedCopy) try {
    fw::File h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return ::GetLastError();
    h.reset();
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    std::string bytes;
    DWORD rc = 0;
    if (!ReadWholeFile(file, bytes, &rc)) return rc;
    if (bytes.empty()) return ERROR_SUCCESS;  // a new journal
    if (!DecodeJournal(bytes, lists, fw::AnsiText) && damagedCopy) {
        // Keep the file as it was before it is written again. Without a copy, what could not
        // be read would be lost at the next save: then the journal counts as unread.
        DWORD copied = ERROR_FILE_EXISTS;
        for (int n = 1; n < 1000; ++n) {
            std::wstring copy = file + L".damaged" + (n > 1 ? std::to_wstring(n) : std::wstring());
            if (::CopyFileW(file.c_str(), copy.c_str(), TRUE)) {
                *damagedCopy = copy;
                copied = ERROR_SUCCESS;
                break;
            }
            copied = ::GetLastError();
            if (copied != ERROR_FILE_EXISTS && copied != ERROR_ALREADY_EXISTS && copied != ERROR_ACCESS_DENIED) break;
        }
        return copied;
    }
    return ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

DWORD SaveJournal(const std::wstring& file, const JournalLists& lists) try {
    const std::string bytes = EncodeJournal(lists);
    const std::wstring fresh = file + L".new";
    fw::File h(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!h) return ::GetLastError();
    fw::KillPoint("journal-save-created");
    DWORD rc = WriteWholeFile(h.get(), bytes);
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
    h.reset();
    fw::KillPoint("journal-save-written");
    if (rc == ERROR_SUCCESS) {
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        fw::KillPoint("journal-save-unhidden");
        if (!::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            rc = ::GetLastError();
    }
    if (rc != ERROR_SUCCESS) ::DeleteFileW(fresh.c_str());
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    return rc;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

std::wstring NewSnapshotName(const std::wstring& folder) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
        SYSTEMTIME t;
        ::GetLocalTime(&t);
        unsigned counter = ++g_snapshotCounter % 1000;
        wchar_t name[40];
        std::swprintf(name, 40, L"%04d%02d%02d%02d%02d%02d%03d%03u", t.wYear, t.wMonth, t.wDay,
                      t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, counter);
        std::wstring path = folder + L"\\" + name;
        fw::File created(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (created) return path;
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return path;  // the write that follows reports why the folder cannot take it
    }
    return {};
}

void RemoveLeftTemporaries(const std::wstring& folder, std::vector<std::pair<std::wstring, DWORD>>& failed) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.new*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::wcsstr(found.cFileName, L".new")) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (::DeleteFileW(path.c_str())) continue;
        const DWORD why = ::GetLastError();
        if (why != ERROR_SHARING_VIOLATION && why != ERROR_FILE_NOT_FOUND) failed.emplace_back(path, why);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

DWORD RestoreSnapshot(HKEY key, const std::wstring& file) try {
    fw::File h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h) return ::GetLastError();
    Restorer restorer(key);
    std::vector<char> chunk(kChunkBytes);
    std::wstring text, line;
    int oddByte = -1;  // the first byte of a character split between two reads
    uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
            DWORD rc = ::GetLastError();
            return restorer.First() != ERROR_SUCCESS ? restorer.First() : rc;
        }
        if (got == 0) break;
        total += got;
        text.clear();
        size_t i = 0;
        if (oddByte >= 0) {
            text += static_cast<wchar_t>(oddByte | (static_cast<uint8_t>(chunk[0]) << 8));
            oddByte = -1;
            i = 1;
        }
        for (; i + 1 < got; i += 2)
            text += codec::Utf16Unit(chunk.data() + i);
        if (i < got) oddByte = static_cast<uint8_t>(chunk[i]);
        // Lines end at a line feed, with the carriage return before it taken off.
        size_t start = 0;
        for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
            line.append(text, start, end - start);
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            restorer.Line(line);
            line.clear();
        }
        line.append(text, start, std::wstring::npos);
    }
    if (total == 0) return 1;
    if (!line.empty()) restorer.Line(line);  // the last line, without its end
    return restorer.First();
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

Journal::~Journal() {
    if (groupOpen_) EndGroup();
}

DWORD Journal::TakeSnapshot(const std::wstring& keyPath, const std::wstring* valueName, std::wstring& file) {
    file = NewSnapshotName(folder_);
    DWORD rc = reg::WriteSnapshot(keyPath, file, valueName, valueName == nullptr, false);
    if (rc != ERROR_SUCCESS) {
        ::DeleteFileW(file.c_str());
        file.clear();
    }
    return rc;
}

DWORD Journal::RecordAction(const reg::ChangeRecord& change) try {
    last_ = Last::None;  // a record that fails leaves nothing for Retract to take
    CLogAction a;
    switch (change.kind) {
    case reg::ChangeKind::Rename: a.kind = kKindRename; break;
    case reg::ChangeKind::Delete: a.kind = kKindDelete; break;
    case reg::ChangeKind::Change: a.kind = kKindChange; break;
    case reg::ChangeKind::Create: a.kind = kKindCreate; break;
    }
    const bool key = change.object == reg::ChangeObject::Key;
    a.object = key ? kObjectKey : kObjectValue;
    a.valueType = key ? uint32_t{kKeyType} : change.valueType;
    a.keyPath = change.keyPath;
    a.secondKeyPath = change.secondKeyPath;
    a.valueName = change.valueName;
    a.secondValueName = change.secondValueName;
    a.snapshotFile = change.snapshotFile;
    return Append(std::move(a));
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

DWORD Journal::Append(CLogAction a) try {
    a.time = static_cast<int64_t>(std::time(nullptr));
    a.user = user_;
    if (groupOpen_ && groupError_ == ERROR_SUCCESS) {
        DWORD rc = WriteMember(a);
        if (rc == ERROR_SUCCESS) {
            ++groupMembers_;
            last_ = Last::GroupFile;
            fw::KillPoint("group-member");
            return ERROR_SUCCESS;
        }
        AbandonGroupFile(rc);  // this member and all after it go to the list
    }
    lists_.actions.push_back(std::move(a));
    if (groupOpen_) {
        // Without its file, a group's member is on the disk before its change is made, or the
        // change is not made.
        if (DWORD kept = Keep()) {
            lists_.actions.pop_back();
            return kept;
        }
        ++groupMembers_;
    }
    last_ = Last::List;
    return ERROR_SUCCESS;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

// The member after the last one, then the count that takes it in: until the count is written,
// a reader sees the members before it, a whole group file either way. The member's bytes reach
// the disk before the count that names them.
DWORD Journal::WriteMember(const CLogAction& a) {
    ArchiveWriter w;
    w.Action(a);
    const std::string& bytes = w.Bytes();
    DWORD rc = WriteAt(group_.get(), groupBytes_, bytes);
    if (rc == ERROR_SUCCESS && !FileCalls().FlushFileBuffers(group_.get())) rc = ::GetLastError();
    if (rc == ERROR_SUCCESS) rc = WriteAt(group_.get(), 0, CountBytes(groupWritten_ + 1));
    if (rc != ERROR_SUCCESS) return rc;
    lastMemberAt_ = groupBytes_;
    groupBytes_ += bytes.size();
    ++groupWritten_;
    return ERROR_SUCCESS;
}

bool Journal::Retract() {
    const Last last = last_;
    last_ = Last::None;
    if (last == Last::List && !lists_.actions.empty()) {
        CLogAction taken = std::move(lists_.actions.back());
        lists_.actions.pop_back();
        // A group's member in the list went to the disk at once: it leaves the disk the same way.
        if (groupOpen_ && Keep() != ERROR_SUCCESS) {
            lists_.actions.push_back(std::move(taken));
            return false;
        }
        if (groupOpen_ && groupMembers_ > 0) --groupMembers_;
        return true;
    }
    if (last != Last::GroupFile || !group_ || groupWritten_ == 0) return false;
    // Should the smaller count not be written, the member stays: undoing a change that was
    // not made puts back what is there anyway.
    if (WriteAt(group_.get(), 0, CountBytes(groupWritten_ - 1)) != ERROR_SUCCESS) return false;
    --groupMembers_;
    --groupWritten_;
    groupBytes_ = lastMemberAt_;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(groupBytes_);
    if (::SetFilePointerEx(group_.get(), at, nullptr, FILE_BEGIN)) ::SetEndOfFile(group_.get());
    return true;
}

DWORD Journal::BeginGroup(const std::wstring& description) {
    if (groupOpen_) return ERROR_SUCCESS;
    groupDescription_ = description;
    groupWritten_ = groupMembers_ = 0;
    groupBytes_ = lastMemberAt_ = 0;
    groupError_ = ERROR_SUCCESS;
    last_ = Last::None;
    listMark_ = lists_.actions.size();
    groupFile_ = NewSnapshotName(folder_);
    group_.reset(::CreateFileW(groupFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    // The count comes first and is written again with every member: the file on disk is
    // always a whole group file of the members written so far.
    DWORD rc = group_ ? WriteAt(group_.get(), 0, CountBytes(0)) : ::GetLastError();
    groupOpen_ = true;
    if (rc != ERROR_SUCCESS) {
        AbandonGroupFile(rc);  // the members go to the list, each kept as it comes
        return ERROR_SUCCESS;
    }
    groupBytes_ = 4;
    CLogAction group;
    group.time = static_cast<int64_t>(std::time(nullptr));
    group.user = user_;
    group.kind = kKindGroup;
    group.valueName = group.secondValueName = groupDescription_;
    group.snapshotFile = groupFile_;
    lists_.actions.push_back(std::move(group));
    if (DWORD kept = Keep()) {
        // A record not on the disk would leave the group's changes beyond undo: none are made.
        lists_.actions.pop_back();
        group_.reset();
        ::DeleteFileW(groupFile_.c_str());
        groupOpen_ = false;
        return kept;
    }
    return ERROR_SUCCESS;
}

bool Journal::DropGroupRecord(size_t* at, CLogAction* record) {
    for (size_t i = lists_.actions.size(); i-- > 0;) {
        if (lists_.actions[i].kind == kKindGroup && lists_.actions[i].snapshotFile == groupFile_) {
            *at = i;
            *record = std::move(lists_.actions[i]);
            lists_.actions.erase(lists_.actions.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// A group with no member needs no record. Its file goes only once the journal on the disk no
// longer names it; else record and file stay, an empty group that undoes nothing.
void Journal::ForgetEmptyGroupFile() {
    size_t at = 0;
    CLogAction record;
    if (DropGroupRecord(&at, &record) && Keep() != ERROR_SUCCESS) {
        lists_.actions.insert(lists_.actions.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
        return;
    }
    ::DeleteFileW(groupFile_.c_str());
}

void Journal::AbandonGroupFile(DWORD error) {
    groupError_ = error;
    group_.reset();
    // The members the file holds stay one record; those that follow become ordinary records
    // after it.
    if (groupWritten_ == 0) ForgetEmptyGroupFile();
}

DWORD Journal::EndGroup() try {
    if (!groupOpen_) return ERROR_INVALID_FUNCTION;
    groupOpen_ = false;
    last_ = Last::None;
    DWORD rc = ERROR_SUCCESS;
    if (groupError_ != ERROR_SUCCESS) {
        // The members are in the list; with none, the file's failure cost nothing.
        if (groupMembers_ > 0) rc = groupError_;
    } else {
        // Every member is in the file; a failed flush to the disk is said, the record still kept.
        if (!FileCalls().FlushFileBuffers(group_.get())) rc = ::GetLastError();
        group_.reset();
        if (groupWritten_ == 0) ForgetEmptyGroupFile();
    }
    fw::KillPoint("group-ended");
    return rc;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

namespace {
// True when the file cannot be opened for reading (gone, or held by another program).
bool Unreadable(const std::wstring& file) {
    fw::File h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return !h;
}
}  // namespace

bool Journal::DropGroup() try {
    if (!groupOpen_) return false;
    last_ = Last::None;
    if (groupError_ == ERROR_SUCCESS) {
        // A count of 0 takes every member back at once.
        if (groupWritten_ > 0 && WriteAt(group_.get(), 0, CountBytes(0)) != ERROR_SUCCESS) {
            EndGroup();
            return false;
        }
        LARGE_INTEGER at;
        at.QuadPart = 4;
        if (::SetFilePointerEx(group_.get(), at, nullptr, FILE_BEGIN)) ::SetEndOfFile(group_.get());
        groupWritten_ = groupMembers_ = 0;
        groupOpen_ = false;
        group_.reset();
        ForgetEmptyGroupFile();
        return true;
    }
    // The file failed part-way: what it took stays a group.
    if (groupWritten_ > 0) {
        EndGroup();
        return false;
    }
    // The members are in the list after the mark (with an empty group's record, should it
    // have stayed): they go, from the disk as well.
    const auto mark = lists_.actions.begin() + static_cast<std::ptrdiff_t>(std::min(listMark_, lists_.actions.size()));
    std::vector<CLogAction> taken(std::make_move_iterator(mark), std::make_move_iterator(lists_.actions.end()));
    lists_.actions.erase(mark, lists_.actions.end());
    groupOpen_ = false;
    if (Keep() != ERROR_SUCCESS) {
        for (CLogAction& a : taken) lists_.actions.push_back(std::move(a));
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

DWORD Journal::UndoOne(const CLogAction& a, std::wstring* unreadFile) {
    switch (a.kind) {
    case kKindRename:
        return static_cast<DWORD>(a.object == kObjectKey
                                      ? reg::RenameKey(nullptr, a.keyPath, a.secondKeyPath, false)
                                      : reg::RenameValue(nullptr, a.keyPath, a.secondValueName, a.valueName, false));
    case kKindDelete:
    case kKindChange: {
        reg::Key key;
        LONG opened = reg::CreateKeyByPath(a.keyPath, 0, KEY_WRITE | KEY_READ, key);
        if (opened != ERROR_SUCCESS) return static_cast<DWORD>(opened);
        DWORD rc = RestoreSnapshot(key.get(), a.snapshotFile);
        if (rc != ERROR_SUCCESS && rc != 1 && unreadFile && unreadFile->empty() && Unreadable(a.snapshotFile))
            *unreadFile = a.snapshotFile;
        if (rc != 1) return rc;
        // A deleted key that held nothing has an empty snapshot: making the key again is all.
        // Any other change's snapshot holds what it lost; empty, it cannot give that back.
        return a.kind == kKindDelete && a.object == kObjectKey ? ERROR_SUCCESS : ERROR_INVALID_DATA;
    }
    case kKindCreate: {
        // What was made and is gone already needs no undoing.
        LONG rc = a.object == kObjectKey
                      ? reg::DeleteKey(nullptr, a.secondKeyPath, false)
                      : reg::DeleteValue(nullptr, a.secondKeyPath, a.secondValueName, a.valueType, false);
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(rc);
    }
    default:
        return ERROR_SUCCESS;
    }
}

namespace {
// Removes a snapshot whose change is undone; one that stays is named in the result.
void RemoveSnapshot(const std::wstring& file, UndoResult& result) {
    if (file.empty() || ::DeleteFileW(file.c_str())) return;
    const DWORD rc = ::GetLastError();
    if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) result.filesLeft.push_back({file, rc});
}
}  // namespace

DWORD Journal::UndoGroup(const CLogAction& group, bool* partly, UndoResult& result) {
    std::wstring* unreadFile = &result.unreadFile;
    *partly = false;
    std::string bytes;
    std::vector<CLogAction> members;
    DWORD read = ERROR_SUCCESS;
    if (!ReadWholeFile(group.snapshotFile, bytes, &read)) {
        *unreadFile = group.snapshotFile;
        return read != ERROR_SUCCESS ? read : ERROR_READ_FAULT;
    }
    if (!DecodeActions(bytes, members, fw::AnsiText)) return ERROR_INVALID_DATA;
    bytes.clear();
    bytes.shrink_to_fit();
    // Newest first: a value goes before the key that was made for it.
    std::vector<bool> undone(members.size(), false);
    size_t done = 0;
    DWORD first = ERROR_SUCCESS;  // the first member that could not be undone
    for (size_t i = members.size(); i-- > 0;) {
        DWORD rc = UndoOne(members[i], first == ERROR_SUCCESS ? unreadFile : nullptr);
        undone[i] = rc == ERROR_SUCCESS;
        if (undone[i]) ++done;
        else if (first == ERROR_SUCCESS) first = rc;
    }
    if (members.empty()) return ERROR_SUCCESS;
    if (done == 0) return first;
    bool whole = done == members.size();
    if (!whole) {
        // The file keeps exactly the members still to undo, in their order. Should it not
        // take them, it stays as it was, with every snapshot: undoing a member again puts
        // back the same.
        *partly = true;
        std::vector<CLogAction> left;
        for (size_t i = 0; i < members.size(); ++i)
            if (!undone[i]) left.push_back(members[i]);
        if (ReplaceGroupFile(group.snapshotFile, left) != ERROR_SUCCESS) return first;
    }
    for (size_t i = 0; i < members.size(); ++i)
        if (undone[i]) RemoveSnapshot(members[i].snapshotFile, result);
    return first;
}

UndoResult Journal::UndoAction(size_t index) try {
    UndoResult result;
    if (index >= lists_.actions.size()) {
        result.error = ERROR_INVALID_PARAMETER;
        return result;
    }
    const CLogAction a = lists_.actions[index];
    bool partly = false;
    result.error = a.kind == kKindGroup ? UndoGroup(a, &partly, result) : UndoOne(a, &result.unreadFile);
    if (result.error != ERROR_SUCCESS) {
        if (partly) {
            result.kind = Undone::Group;
            result.description = a.secondValueName;
        }
        return result;
    }
    RemoveSnapshot(a.snapshotFile, result);
    lists_.actions.erase(lists_.actions.begin() + static_cast<std::ptrdiff_t>(index));
    result.key = a.object == kObjectKey;
    switch (a.kind) {
    case kKindRename:
        result.kind = Undone::Rename;
        if (result.key) {
            result.keyPath = a.keyPath;
            result.renamedFrom = a.secondKeyPath;
        } else {
            result.keyPath = a.secondKeyPath;
            result.valueName = a.valueName;
            result.renamedFrom = a.secondValueName;
        }
        break;
    case kKindDelete:
    case kKindChange:
        result.kind = a.kind == kKindDelete ? Undone::Delete : Undone::Change;
        result.keyPath = a.keyPath;
        if (!result.key) result.valueName = a.valueName;
        break;
    case kKindCreate:
        result.kind = Undone::Create;
        result.keyPath = result.key ? a.secondKeyPath : a.keyPath;
        if (!result.key) result.valueName = a.secondValueName;
        break;
    default:
        // A group, or a record of no kind this program makes (only taken off the list).
        result.kind = a.kind == kKindGroup ? Undone::Group : Undone::Nothing;
        result.description = a.secondValueName;
        break;
    }
    return result;
} catch (const std::bad_alloc&) {
    UndoResult failed;
    failed.error = ERROR_NOT_ENOUGH_MEMORY;
    return failed;
}

bool Journal::ForgetAction(size_t index) try {
    if (index >= lists_.actions.size()) return false;
    CLogAction a = lists_.actions[index];
    if (a.kind == kKindGroup) {
        std::string bytes;
        std::vector<CLogAction> members;
        if (ReadWholeFile(a.snapshotFile, bytes)) DecodeActions(bytes, members, fw::AnsiText);
        for (const CLogAction& m : members)
            if (!m.snapshotFile.empty()) ::DeleteFileW(m.snapshotFile.c_str());
    }
    lists_.actions.erase(lists_.actions.begin() + static_cast<std::ptrdiff_t>(index));
    if (!a.snapshotFile.empty()) ::DeleteFileW(a.snapshotFile.c_str());
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

}  // namespace journal
