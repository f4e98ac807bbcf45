#include "registry/export_import.h"

#include <cwchar>
#include <vector>

#include "framework/app.h"
#include "journal/archive.h"
#include "journal/journal.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/reg_file.h"
#include "registry/value_text.h"

namespace reg {
namespace {

// Buffered writes to a file; the first failure is kept.
class FileSink {
public:
    explicit FileSink(const std::wstring& file)
        : h_(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (h_ == INVALID_HANDLE_VALUE) error_ = ::GetLastError();
    }
    ~FileSink() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    void Put(const std::string& bytes) {
        buffer_ += bytes;
        if (buffer_.size() > (1u << 20)) Flush();
    }
    DWORD Finish() {
        Flush();
        return error_;
    }

private:
    void Flush() {
        if (error_ || buffer_.empty()) {
            buffer_.clear();
            return;
        }
        DWORD written = 0;
        if (!::WriteFile(h_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &written, nullptr) ||
            written != buffer_.size())
            error_ = ::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT;
        buffer_.clear();
    }
    HANDLE h_;
    DWORD error_ = ERROR_SUCCESS;
    std::string buffer_;
};

DWORD ExportKey(HKEY key, const std::wstring& path, FileSink& sink) {
    sink.Put(RegFileWriter::KeyLine(path));
    DWORD longestName = 0, longestData = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                       &longestData, nullptr, nullptr);
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(longestData + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        LONG rc = ::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS) {
            sink.Put(RegFileWriter::BlankLine());
            break;
        }
        if (rc == ERROR_MORE_DATA) {
            name.resize(16384);
            data.resize(data.size() * 2 + kValueReadStep);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        sink.Put(RegFileWriter::ValueLine(std::wstring_view(name.data(), nameLength), type,
                                          RegBytes(data.begin(), data.begin() + size)));
    }
    std::vector<wchar_t> child(16384);
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(child.size());
        LONG rc = ::RegEnumKeyExW(key, i, child.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        std::wstring childName(child.data(), length);
        HKEY sub = nullptr;
        rc = ::RegOpenKeyExW(key, childName.c_str(), 0, KEY_READ, &sub);
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        DWORD r = ExportKey(sub, path + L"\\" + childName, sink);
        ::RegCloseKey(sub);
        if (r != ERROR_SUCCESS) return r;
    }
}

}  // namespace

FileKind KindOfFile(const std::wstring& file) {
    auto endsWith = [&](const wchar_t* ext) {
        size_t n = wcslen(ext);
        return file.size() >= n && EqualNoCase(std::wstring_view(file).substr(file.size() - n), ext);
    };
    if (endsWith(L".reg")) return FileKind::Reg;
    if (endsWith(L".rxp")) return FileKind::Script;
    return FileKind::Hive;
}

DWORD ExportHiveFile(const std::wstring& keyPath, const std::wstring& file) {
    Key key;
    LONG rc = OpenKeyByPath(keyPath, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    // The system refuses to write over a file; the user chose to replace it.
    ::DeleteFileW(file.c_str());
    SetProcessPrivilege(L"SeBackupPrivilege", true);
    rc = ::RegSaveKeyW(key.get(), file.c_str(), nullptr);
    SetProcessPrivilege(L"SeBackupPrivilege", false);
    return static_cast<DWORD>(rc);
}

DWORD ExportFile(const std::wstring& keyPath, const std::wstring& file) {
    switch (KindOfFile(file)) {
    case FileKind::Reg: return ExportRegFile(keyPath, file);
    case FileKind::Script: return ExportScriptFile(keyPath, file);
    default: return ExportHiveFile(keyPath, file);
    }
}

ImportResult ImportFile(journal::Journal* journal, const std::wstring& file, const std::wstring& keyPath) {
    switch (KindOfFile(file)) {
    case FileKind::Reg: return ImportRegFile(journal, file);
    case FileKind::Script: return ImportScript(journal, file, L"");
    default: return ImportHiveFile(file, keyPath);
    }
}

ImportResult ImportHiveFile(const std::wstring& file, const std::wstring& keyPath) {
    ImportResult result;
    Key key;
    LONG rc = OpenKeyByPath(keyPath, KEY_CREATE_SUB_KEY, key);
    if (rc == ERROR_SUCCESS) {
        SetProcessPrivilege(L"SeBackupPrivilege", true);
        SetProcessPrivilege(L"SeRestorePrivilege", true);
        rc = ::RegRestoreKeyW(key.get(), file.c_str(), REG_FORCE_RESTORE);
        SetProcessPrivilege(L"SeRestorePrivilege", false);
        SetProcessPrivilege(L"SeBackupPrivilege", false);
    }
    result.code = static_cast<DWORD>(rc);
    return result;
}

DWORD ExportRegFile(const std::wstring& keyPath, const std::wstring& file) {
    Key key;
    LONG rc = OpenKeyByPath(keyPath, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    FileSink sink(file);
    sink.Put(RegFileWriter::Header());
    DWORD r = ExportKey(key.get(), keyPath, sink);
    DWORD w = sink.Finish();
    return r != ERROR_SUCCESS ? r : w;
}

DWORD ExportScriptFile(const std::wstring& keyPath, const std::wstring& file) {
    return journal::WriteSnapshot(keyPath, file, nullptr, true, true);
}

ImportResult ImportRegFile(journal::Journal* journal, const std::wstring& file) {
    ImportResult result;
    HANDLE input = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        result.code = ::GetLastError();
        return result;
    }
    auto keep = [&](LONG rc) {
        if (rc == ERROR_SUCCESS) return;
        ++result.failedWrites;
        if (result.code == ERROR_SUCCESS) result.code = static_cast<DWORD>(rc);
    };
    // One undo step for the whole import.
    if (journal) journal->BeginGroup(L"Import " + PathLastPart(file));
    // The key the values go into stays open between its values.
    Key current;
    bool currentIsNew = false;  // a key made by this import holds no values yet
    RegFileReader reader([&](const RegFileEvent& e) {
        switch (e.kind) {
        case RegFileEvent::Kind::Key: {
            current.reset();
            DWORD disposition = 0;
            LONG rc = PathParent(e.path).empty() ? ERROR_INVALID_PARAMETER
                                                 : CreateKeyByPath(e.path, 0, KEY_ALL_ACCESS, current, &disposition);
            keep(rc);
            if (rc == ERROR_SUCCESS) {
                ++result.keys;
                currentIsNew = disposition == REG_CREATED_NEW_KEY;
                if (currentIsNew && journal)
                    journal->RecordAction(journal::kKindCreate, journal::kObjectKey, journal::kKeyType, e.path, e.path,
                                          L"", L"", L"");
            }
            break;
        }
        case RegFileEvent::Kind::DeleteKey: {
            current.reset();
            LONG rc = DeleteKey(journal, e.path, journal != nullptr);
            if (rc != ERROR_FILE_NOT_FOUND) keep(rc);  // deleting what is not there is no error
            break;
        }
        case RegFileEvent::Kind::Value: {
            LONG rc;
            if (current && (currentIsNew || ::RegQueryValueExW(current.get(), e.name.c_str(), nullptr, nullptr,
                                                                 nullptr, nullptr) == ERROR_FILE_NOT_FOUND)) {
                // A new value loses nothing: written and recorded as a creation, no snapshot.
                rc = WriteValueBytes(current.get(), e.name, e.type, e.data.data(), e.data.size());
                // In a key this import made, undoing the key's creation takes its values too.
                if (rc == ERROR_SUCCESS && journal && !currentIsNew)
                    journal->RecordAction(journal::kKindCreate, journal::kObjectValue, e.type, e.path, e.path, e.name,
                                          e.name, L"");
            } else {
                rc = SetValue(journal, e.path, e.name, e.type, std::vector<BYTE>(e.data.begin(), e.data.end()));
            }
            keep(rc);
            if (rc == ERROR_SUCCESS) ++result.values;
            break;
        }
        case RegFileEvent::Kind::DeleteValue: {
            Key key;
            DWORD type = 0;
            if (OpenKeyByPath(e.path, KEY_READ, key) == ERROR_SUCCESS &&
                ::RegQueryValueExW(key.get(), e.name.c_str(), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS) {
                key.reset();
                keep(DeleteValue(journal, e.path, e.name, type, journal != nullptr));
            }
            break;
        }
        }
        return true;
    }, fw::AnsiText);
    // The file is read a piece at a time: memory does not grow with its size.
    std::vector<char> chunk(1 << 20);
    DWORD got = 0;
    while (::ReadFile(input, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        if (!reader.Feed(std::string_view(chunk.data(), got))) break;
    ::CloseHandle(input);
    RegFileError parse = reader.Finish();
    current.reset();
    // A group file that could not take every member is a failure of the import too.
    DWORD grouped = journal ? journal->EndGroup() : ERROR_SUCCESS;
    if (grouped != ERROR_SUCCESS && result.code == ERROR_SUCCESS) result.code = grouped;
    if (parse.line) {
        result.badLine = parse.line;
        result.code = ERROR_INVALID_DATA;
    }
    return result;
}

}  // namespace reg
