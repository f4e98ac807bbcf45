#include "registry/export_import.h"

#include <cwchar>
#include <vector>

#include "framework/app.h"
#include "framework/handles.h"
#include "framework/kill_point.h"
#include "registry/enumeration.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/reg_file.h"
#include "registry/script_path.h"
#include "registry/snapshot_file.h"
#include "registry/value_text.h"

namespace reg {
namespace {

// Buffered writes to a new file beside the target; the first failure is kept. Only a complete
// file takes the target's place, so a failed export never destroys an earlier file.
class FileSink {
public:
    explicit FileSink(const std::wstring& file) : file_(file), temp_(FreeNameBeside(file)) {
        if (temp_.empty()) {
            error_ = ERROR_FILE_EXISTS;
        } else {
            h_.reset(::CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!h_) error_ = ::GetLastError();
        }
        buffer_.reserve(kFlushAt + 65536);
    }
    ~FileSink() { Discard(); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    void Put(const std::string& bytes) {
        buffer_ += bytes;
        if (buffer_.size() > kFlushAt) Flush();
    }
    // Puts the file in place when `rc` and every write succeeded; the result is the first error.
    DWORD Finish(DWORD rc) {
        Flush();
        if (rc == ERROR_SUCCESS) rc = error_;
        if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h_.get())) rc = ::GetLastError();
        h_.reset();
        if (rc == ERROR_SUCCESS &&
            !::MoveFileExW(temp_.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            rc = ::GetLastError();
        if (rc != ERROR_SUCCESS) Discard();
        temp_.clear();
        return rc;
    }

private:
    static constexpr size_t kFlushAt = 1u << 20;
    void Flush() {
        if (error_ || buffer_.empty()) {
            buffer_.clear();
            return;
        }
        error_ = fw::WriteAll(h_.get(), buffer_);
        buffer_.clear();
    }
    void Discard() {
        h_.reset();
        if (!temp_.empty()) ::DeleteFileW(temp_.c_str());
        temp_.clear();
    }
    std::wstring file_, temp_;
    fw::File h_;
    DWORD error_ = ERROR_SUCCESS;
    std::string buffer_;
};

// Writes a subtree as .reg text. The readers are shared by the whole walk and grow when a
// name or data does not fit, so a key costs only the calls a bare enumeration makes.
class RegExporter {
public:
    explicit RegExporter(FileSink& sink) : sink_(sink) {}

    DWORD Key(HKEY key, const std::wstring& path) {
        // A key line cannot hold a line break in any form a .reg reader takes: such a key
        // cannot be exported as .reg (a registry script keeps it).
        if (path.find_first_of(L"\r\n") != std::wstring::npos) return ERROR_INVALID_NAME;
        sink_.Put(RegFileWriter::KeyLine(path));
        LONG rc = values_.Enumerate(key, [&](const ValueItem& value) {
            value_.assign(value.data, value.data + value.size);
            sink_.Put(RegFileWriter::ValueLine(value.name, value.type, value_));
        });
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        sink_.Put(RegFileWriter::BlankLine());
        return static_cast<DWORD>(subkeys_.Enumerate(key, [&](const SubkeyItem& item) -> DWORD {
            std::wstring childName(item.name);
            reg::Key sub;
            LONG open = OpenChild(key, childName.c_str(), KEY_READ, sub);
            if (open != ERROR_SUCCESS) return static_cast<DWORD>(open);
            return this->Key(sub.get(), path + L"\\" + childName);
        }));
    }

private:
    FileSink& sink_;
    ValueReader values_;
    SubkeyReader subkeys_;
    RegBytes value_;
};

bool NonEmptyFile(const std::wstring& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return ::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeLow || data.nFileSizeHigh);
}

void HivePrivileges(bool on) {
    SetProcessPrivilege(L"SeBackupPrivilege", on);
    SetProcessPrivilege(L"SeRestorePrivilege", on);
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
    // The system writes only new files: a fresh name beside the chosen one, which then takes
    // the old file's place. Until then the old file stays as it was.
    const std::wstring fresh = FreeNameBeside(file);
    if (fresh.empty()) return ERROR_FILE_EXISTS;
    SetProcessPrivilege(L"SeBackupPrivilege", true);
    rc = Calls().SaveKey(key.get(), fresh.c_str(), nullptr);
    SetProcessPrivilege(L"SeBackupPrivilege", false);
    // A reported success that left no file is no success.
    if (rc == ERROR_SUCCESS && !NonEmptyFile(fresh)) rc = ERROR_WRITE_FAULT;
    if (rc == ERROR_SUCCESS &&
        !::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        rc = static_cast<LONG>(::GetLastError());
    if (rc != ERROR_SUCCESS) ::DeleteFileW(fresh.c_str());
    return static_cast<DWORD>(rc);
}

DWORD ExportFile(const std::wstring& keyPath, const std::wstring& file) {
    switch (KindOfFile(file)) {
    case FileKind::Reg: return ExportRegFile(keyPath, file);
    case FileKind::Script: return ExportScriptFile(keyPath, file);
    default: return ExportHiveFile(keyPath, file);
    }
}

ImportResult ImportFile(ChangeRecorder* recorder, const std::wstring& file, const std::wstring& keyPath) {
    switch (KindOfFile(file)) {
    case FileKind::Reg: return ImportRegFile(recorder, file);
    case FileKind::Script: return ImportScript(recorder, file, L"");
    default: return ImportHiveFile(recorder, file, keyPath);
    }
}

ImportResult ImportDroppedFile(ChangeRecorder* recorder, const std::wstring& file) {
    if (KindOfFile(file) == FileKind::Reg) return ImportRegFile(recorder, file);
    return ImportScript(recorder, file, L"");
}

ImportResult ImportHiveFile(ChangeRecorder* recorder, const std::wstring& file, const std::wstring& keyPath) {
    ImportResult result;
    auto done = [&](LONG rc) {
        result.code = static_cast<DWORD>(rc);
        return result;
    };
    // The system reads the file itself; one it cannot open must not pass for a restore.
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return done(static_cast<LONG>(::GetLastError()));
    Key key;
    LONG rc = OpenKeyByPath(keyPath, KEY_ALL_ACCESS, key);
    if (rc != ERROR_SUCCESS) return done(rc);
    std::wstring snapshot;
    if (recorder) {
        DWORD w = recorder->TakeSnapshot(keyPath, nullptr, snapshot);
        if (w != ERROR_SUCCESS) return done(static_cast<LONG>(w));
        // Recorded before anything changes, as the key's deletion (with its snapshot) and its
        // new creation: undoing them removes what the hive brought and puts the old subtree
        // back, also after a process ended half-way.
        if (DWORD kept = recorder->BeginGroup(L"Restore " + PathLastPart(file))) {
            ::DeleteFileW(snapshot.c_str());
            return done(static_cast<LONG>(kept));
        }
        DWORD kept = recorder->RecordAction({.kind = ChangeKind::Delete, .object = ChangeObject::Key,
                                             .keyPath = keyPath, .secondKeyPath = keyPath, .snapshotFile = snapshot});
        if (kept == ERROR_SUCCESS)
            kept = recorder->RecordAction({.kind = ChangeKind::Create, .object = ChangeObject::Key, .keyPath = keyPath,
                                           .secondKeyPath = keyPath});
        if (kept != ERROR_SUCCESS) {
            if (recorder->DropGroup()) ::DeleteFileW(snapshot.c_str());
            return done(static_cast<LONG>(kept));
        }
    }
    // Nothing was restored: the records go, and the snapshot once no record names it.
    auto notRestored = [&](LONG why) {
        if (recorder && recorder->DropGroup()) ::DeleteFileW(snapshot.c_str());
        return done(why);
    };
    // A restore replaces every value of the key: a marker value that is still there afterwards
    // shows that nothing was restored, whatever the call answered.
    const std::wstring marker = L"tarvex restore check " + std::to_wstring(::GetCurrentProcessId()) + L" " +
                                std::to_wstring(::GetTickCount());
    const DWORD one = 1;
    rc = WriteValueBytes(key.get(), marker, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    if (rc != ERROR_SUCCESS) return notRestored(rc);
    HivePrivileges(true);
    rc = Calls().RestoreKey(key.get(), file.c_str(), REG_FORCE_RESTORE);
    HivePrivileges(false);
    bool replaced = ::RegQueryValueExW(key.get(), marker.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                    ERROR_FILE_NOT_FOUND;
    if (!replaced) {
        ::RegDeleteValueW(key.get(), marker.c_str());
        return notRestored(rc != ERROR_SUCCESS ? rc : ERROR_NOT_SUPPORTED);
    }
    if (recorder) {
        if (DWORD grouped = recorder->EndGroup()) {
            result.groupLost = true;
            if (rc == ERROR_SUCCESS) rc = static_cast<LONG>(grouped);
        }
    }
    return done(rc);
}

DWORD ExportRegFile(const std::wstring& keyPath, const std::wstring& file) {
    Key key;
    LONG rc = OpenKeyByPath(keyPath, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    FileSink sink(file);
    sink.Put(RegFileWriter::Header());
    RegExporter exporter(sink);
    return sink.Finish(exporter.Key(key.get(), keyPath));
}

DWORD ExportScriptFile(const std::wstring& keyPath, const std::wstring& file) {
    return WriteSnapshot(keyPath, file, nullptr, true, true);
}

ImportResult ImportRegFile(ChangeRecorder* recorder, const std::wstring& file) {
    ImportResult result;
    ImportFileReader input(file);
    if (input.OpenError() != ERROR_SUCCESS) {
        result.code = input.OpenError();
        return result;
    }

    // First the whole file is read and checked: nothing is written unless all of it makes
    // sense and every key it names is on this computer.
    {
        size_t refusedLine = 0;
        const wchar_t* refusedWhy = nullptr;
        RegFileReader check([&](const RegFileEvent& e) {
            bool keyEvent = e.kind == RegFileEvent::Kind::Key || e.kind == RegFileEvent::Kind::DeleteKey;
            if (keyEvent && !IsLocalPath(e.path)) {
                refusedLine = e.line;
                refusedWhy = StartsWithNoCase(e.path, L"\\\\") ? L"a key on another computer"
                                                                : L"a key line that names no root key";
                return false;
            }
            if (keyEvent && ScriptKeyPath(e.path, L"").empty()) {
                refusedLine = e.line;
                refusedWhy = L"a key line that names no root key";
                return false;
            }
            return true;
        }, fw::AnsiText);
        DWORD rc = input.ReadAll([&](std::string_view piece) { return check.Feed(piece); });
        if (rc != ERROR_SUCCESS) {
            result.code = rc;
            return result;
        }
        RegFileError parse = check.Finish();
        if (refusedLine) {
            result.badLine = refusedLine;
            result.why = refusedWhy;
        } else if (parse.line) {
            result.badLine = parse.line;
            result.why = parse.what;
        }
        if (result.badLine) {
            result.code = ERROR_INVALID_DATA;
            return result;
        }
    }

    // Then it is written, as one undo step, once the step is kept where it outlives the process.
    fw::KillPoint("import-begin");
    if (recorder) {
        if (DWORD kept = recorder->BeginGroup(L"Import " + PathLastPart(file))) {
            result.code = kept;
            return result;
        }
    }
    ImportTarget target(recorder, result);
    RegFileReader apply([&](const RegFileEvent& e) {
        switch (e.kind) {
        case RegFileEvent::Kind::Key: target.Key(e.path, e.line); break;
        case RegFileEvent::Kind::DeleteKey: target.DeleteKey(e.path, e.line); break;
        case RegFileEvent::Kind::Value: target.Value(e.name, e.type, e.data.data(), e.data.size(), e.line); break;
        case RegFileEvent::Kind::DeleteValue: target.DeleteValue(e.path, e.name, e.line); break;
        }
        return true;
    }, fw::AnsiText);
    DWORD rc = input.ReadAll([&](std::string_view piece) { return apply.Feed(piece); });
    if (rc == ERROR_SUCCESS) apply.Finish();
    else if (result.code == ERROR_SUCCESS) result.code = rc;
    target.Finish();
    return result;
}

DWORD UnloadHive(const std::wstring& path, const std::function<void()>& releaseKeys) {
    size_t slash = path.find(L'\\');
    bool underRoot = StartsWithNoCase(path, L"HKEY_LOCAL_MACHINE\\") || StartsWithNoCase(path, L"HKEY_USERS\\");
    if (!underRoot || slash == std::wstring::npos || path.find(L'\\', slash + 1) != std::wstring::npos ||
        slash + 1 == path.size())
        return ERROR_INVALID_PARAMETER;
    HKEY root = RootKeyFromName(path);
    if (releaseKeys) releaseKeys();
    HivePrivileges(true);
    Key probe;
    LONG rc = OpenChild(root, L"", KEY_WRITE, probe, REG_OPTION_BACKUP_RESTORE);
    if (rc == ERROR_SUCCESS) {
        probe.reset();
        rc = Calls().UnLoadKey(root, path.substr(slash + 1).c_str());
    }
    HivePrivileges(false);
    return static_cast<DWORD>(rc);
}

}  // namespace reg
