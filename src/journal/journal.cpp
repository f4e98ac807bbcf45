#include "framework/app.h"
#include "journal/journal.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "journal/snapshot_lines.h"
#include "registry/key_ops.h"
#include "registry/value_text.h"
#include "registry/locations.h"

namespace journal {
namespace {

DWORD WriteWholeFile(HANDLE h, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return ::GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        done += written;
    }
    return ERROR_SUCCESS;
}

// Values of one open key as snapshot lines.
DWORD AppendValues(HKEY key, std::wstring& out) {
    DWORD count = 0, longestName = 0, longestData = 0;
    LONG rc = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                 &longestName, &longestData, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(longestData + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size()), type = 0;
        rc = ::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc == ERROR_MORE_DATA) {
            // The key changed since it was measured: measure again and read this index again.
            DWORD needName = 0, needData = 0;
            ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &needName, &needData, nullptr, nullptr);
            name.resize(needName + 2 > name.size() ? needName + 2 : name.size() * 2);
            data.resize(needData + 2 > data.size() ? needData + 2 : data.size() * 2);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        out += ValueLine(std::wstring_view(name.data(), nameLength), type, data.data(), size);
    }
}

DWORD AppendSubtree(HKEY key, const std::wstring& relative, const std::wstring& fullPrefix,
                    bool fullPaths, std::wstring& out) {
    std::vector<wchar_t> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(name.size());
        LONG rc = ::RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        std::wstring child(name.data(), length);
        std::wstring rel = relative.empty() ? child : relative + L"\\" + child;
        HKEY sub = nullptr;
        rc = ::RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub);
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        out += KeyLine(fullPaths ? fullPrefix + L"\\" + rel : rel);
        DWORD r = AppendValues(sub, out);
        if (r == ERROR_SUCCESS) r = AppendSubtree(sub, rel, fullPrefix, fullPaths, out);
        ::RegCloseKey(sub);
        if (r != ERROR_SUCCESS) return r;
    }
}

std::atomic<unsigned> g_snapshotCounter{0};

}  // namespace

bool ReadWholeFile(const std::wstring& file, std::string& bytes, DWORD* error) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = ::GetLastError();
        return false;
    }
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ::ReadFile(h, buffer, sizeof(buffer), &got, nullptr)) && got > 0) bytes.append(buffer, got);
    DWORD rc = ok ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(h);
    if (error) *error = rc;
    return ok != FALSE;
}

DWORD LoadJournal(const std::wstring& file, JournalLists& lists, std::wstring* damagedCopy) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(h);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    std::string bytes;
    DWORD rc = 0;
    if (!ReadWholeFile(file, bytes, &rc)) return rc;
    if (bytes.empty()) return ERROR_SUCCESS;  // a new journal
    if (!DecodeJournal(bytes, lists, fw::AnsiText) && damagedCopy) {
        // Keep the file as it was before it is written again.
        for (int n = 1; n < 1000; ++n) {
            std::wstring copy = file + L".damaged" + (n > 1 ? std::to_wstring(n) : std::wstring());
            if (::CopyFileW(file.c_str(), copy.c_str(), TRUE)) {
                *damagedCopy = copy;
                break;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
    }
    return ERROR_SUCCESS;
}

DWORD SaveJournal(const std::wstring& file, const JournalLists& lists) {
    const std::string bytes = EncodeJournal(lists);
    const std::wstring fresh = file + L".new";
    HANDLE h = ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    DWORD rc = WriteWholeFile(h, bytes);
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h)) rc = ::GetLastError();
    ::CloseHandle(h);
    if (rc == ERROR_SUCCESS) {
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            rc = ::GetLastError();
    }
    if (rc != ERROR_SUCCESS) ::DeleteFileW(fresh.c_str());
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    return rc;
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
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return path;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return path;  // the write that follows reports why the folder cannot take it
    }
    return {};
}

DWORD WriteSnapshot(const std::wstring& keyPath, const std::wstring& file,
                    const std::wstring* valueName, bool subtree, bool fullPaths) {
    if (valueName && subtree) return ERROR_INVALID_PARAMETER;
    if (file.empty()) return ERROR_INVALID_NAME;
    reg::Key key;
    LONG rc = reg::OpenKeyByPath(keyPath, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    std::wstring text;
    if (valueName) {
        reg::ValueData value;
        rc = reg::ReadValue(key.get(), *valueName, 0, value);
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        text = ValueLine(*valueName, value.type, value.data.data(), value.data.size());
    } else {
        if (subtree && fullPaths) text += KeyLine(keyPath);
        DWORD r = AppendValues(key.get(), text);
        if (r == ERROR_SUCCESS && subtree) r = AppendSubtree(key.get(), L"", keyPath, fullPaths, text);
        if (r != ERROR_SUCCESS) return r;
    }
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    DWORD w = WriteWholeFile(h, ToUtf16Bytes(text));
    if (w == ERROR_SUCCESS && !::FlushFileBuffers(h)) w = ::GetLastError();
    ::CloseHandle(h);
    if (w != ERROR_SUCCESS) ::DeleteFileW(file.c_str());
    return w;
}

DWORD RestoreSnapshot(HKEY key, const std::wstring& file) {
    std::string bytes;
    DWORD rc = 0;
    if (!ReadWholeFile(file, bytes, &rc)) return rc;
    if (bytes.empty()) return 1;
    HKEY current = key;
    HKEY opened = nullptr;
    DWORD first = ERROR_SUCCESS;
    for (const std::wstring& line : SplitLines(FromUtf16Bytes(bytes))) {
        SnapshotLine parsed = ParseSnapshotLine(line);
        if (parsed.kind == SnapshotLine::Kind::Blank) continue;
        if (parsed.kind == SnapshotLine::Kind::Bad) {
            if (first == ERROR_SUCCESS) first = ERROR_INVALID_DATA;
            continue;
        }
        if (parsed.kind == SnapshotLine::Kind::Key) {
            if (opened) ::RegCloseKey(opened);
            opened = nullptr;
            LONG r = ::RegCreateKeyExW(key, parsed.name.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_READ,
                                       nullptr, &opened, nullptr);
            if (r != ERROR_SUCCESS) {
                opened = nullptr;
                if (first == ERROR_SUCCESS) first = static_cast<DWORD>(r);
            }
            current = opened;
            continue;
        }
        if (!current) continue;  // values of a key that could not be made
        LONG r = reg::WriteValueBytes(current, parsed.name, parsed.type, parsed.data.data(), parsed.data.size());
        if (r != ERROR_SUCCESS && first == ERROR_SUCCESS) first = static_cast<DWORD>(r);
    }
    if (opened) ::RegCloseKey(opened);
    return first;
}

void Journal::RecordAction(uint32_t kind, uint32_t object, uint32_t valueType,
                           const std::wstring& keyPath, const std::wstring& secondKeyPath,
                           const std::wstring& valueName, const std::wstring& secondValueName,
                           const std::wstring& snapshotFile) {
    CLogAction a;
    a.time = static_cast<int64_t>(std::time(nullptr));
    a.kind = kind;
    a.object = object;
    a.valueType = valueType;
    a.keyPath = keyPath;
    a.secondKeyPath = secondKeyPath;
    a.valueName = valueName;
    a.secondValueName = secondValueName;
    a.snapshotFile = snapshotFile;
    a.user = user_;
    if (InGroup()) {
        ArchiveWriter w;
        w.Action(a);
        groupBuffer_ += w.Bytes();
        ++groupCount_;
        if (groupBuffer_.size() > (1u << 20)) FlushGroup();
        return;
    }
    lists_.actions.push_back(std::move(a));
}

void Journal::BeginGroup(const std::wstring& description) {
    if (InGroup()) return;
    groupFile_ = NewSnapshotName(folder_);
    groupDescription_ = description;
    groupCount_ = 0;
    groupBuffer_.assign(4, '\0');  // the count, written when the group closes
    groupFailed_ = false;
    group_ = ::CreateFileW(groupFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Journal::FlushGroup() {
    if (groupBuffer_.empty() || groupFailed_) return;
    if (WriteWholeFile(group_, groupBuffer_) != ERROR_SUCCESS) groupFailed_ = true;
    groupBuffer_.clear();
}

bool Journal::EndGroup() {
    if (!InGroup()) return false;
    FlushGroup();
    uint8_t count[4] = {static_cast<uint8_t>(groupCount_), static_cast<uint8_t>(groupCount_ >> 8),
                        static_cast<uint8_t>(groupCount_ >> 16), static_cast<uint8_t>(groupCount_ >> 24)};
    DWORD written = 0;
    bool ok = !groupFailed_ && ::SetFilePointer(group_, 0, nullptr, FILE_BEGIN) == 0 &&
              ::WriteFile(group_, count, 4, &written, nullptr) && written == 4 && ::FlushFileBuffers(group_);
    ::CloseHandle(group_);
    group_ = INVALID_HANDLE_VALUE;
    if (groupCount_ == 0) {
        ::DeleteFileW(groupFile_.c_str());
        return true;
    }
    if (!ok) {
        // The members could not be kept in their file: read back what was written is not
        // possible either, so say so; the changes themselves are made.
        ::DeleteFileW(groupFile_.c_str());
        return false;
    }
    RecordAction(kKindGroup, 0, 0, L"", L"", groupDescription_, groupDescription_, groupFile_);
    return true;
}

bool Journal::UndoOne(const CLogAction& a) {
    switch (a.kind) {
    case kKindRename:
        if (a.object == kObjectKey) return reg::RenameKey(nullptr, a.keyPath, a.secondKeyPath, false) == ERROR_SUCCESS;
        return reg::RenameValue(nullptr, a.keyPath, a.secondValueName, a.valueName, false) == ERROR_SUCCESS;
    case kKindDelete:
    case kKindChange: {
        reg::Key key;
        if (reg::CreateKeyByPath(a.keyPath, 0, KEY_WRITE | KEY_READ, key) != ERROR_SUCCESS) return false;
        DWORD rc = RestoreSnapshot(key.get(), a.snapshotFile);
        // A deleted key that held nothing has an empty snapshot: making the key again is all.
        return rc == ERROR_SUCCESS || (rc == 1 && a.kind == kKindDelete && a.object == kObjectKey);
    }
    case kKindCreate:
        if (a.object == kObjectKey) return reg::DeleteKey(nullptr, a.secondKeyPath, false) == ERROR_SUCCESS;
        return reg::DeleteValue(nullptr, a.secondKeyPath, a.secondValueName, a.valueType, false) == ERROR_SUCCESS;
    default:
        return true;
    }
}

bool Journal::UndoAction(size_t index, UndoNotice* notice) {
    if (index >= lists_.actions.size()) return false;
    CLogAction a = lists_.actions[index];
    bool done = true;
    if (a.kind == kKindGroup) {
        std::string bytes;
        std::vector<CLogAction> members;
        if (!ReadWholeFile(a.snapshotFile, bytes) || !DecodeActions(bytes, members, fw::AnsiText)) return false;
        // Newest first: a value goes before the key that was made for it.
        for (auto m = members.rbegin(); m != members.rend(); ++m) {
            if (!UndoOne(*m)) {
                done = false;
                continue;
            }
            if (!m->snapshotFile.empty()) ::DeleteFileW(m->snapshotFile.c_str());
        }
    } else {
        done = UndoOne(a);
    }
    if (!done) return false;
    if (!a.snapshotFile.empty()) ::DeleteFileW(a.snapshotFile.c_str());
    lists_.actions.erase(lists_.actions.begin() + static_cast<std::ptrdiff_t>(index));
    if (notice) {
        bool key = a.object == kObjectKey;
        switch (a.kind) {
        case kKindRename:
            *notice = key ? UndoNotice{16, a.secondKeyPath, a.keyPath, L""}
                          : UndoNotice{21, a.secondKeyPath, a.secondValueName, a.valueName};
            break;
        case kKindDelete:
            *notice = key ? UndoNotice{18, reg::PathParent(a.keyPath), reg::PathLastPart(a.keyPath), L""}
                          : UndoNotice{22, a.keyPath, a.valueName, L""};
            break;
        case kKindChange:
            *notice = UndoNotice{23, a.keyPath, a.valueName, L""};
            break;
        case kKindCreate:
            *notice = key ? UndoNotice{17, reg::PathParent(a.secondKeyPath), reg::PathLastPart(a.secondKeyPath), L""}
                          : UndoNotice{20, a.keyPath, a.secondValueName, L""};
            break;
        default:
            *notice = UndoNotice{65, L"", a.secondValueName, L""};
            break;
        }
    }
    return true;
}

bool Journal::ForgetAction(size_t index) {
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
}

}  // namespace journal
