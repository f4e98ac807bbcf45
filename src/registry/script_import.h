// Reading a registry script (.rxp: "[full key path]" and "name=type:hex" lines, UTF-16) into
// the registry, journaled like any other change. Also what every import shares: reading a
// file twice in pieces (first the check, then the writes) and the target that writes keys and
// values and records what the import changed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/change_recorder.h"
#include "framework/handles.h"
#include "registry/reg_api.h"

namespace reg {

struct ImportResult {
    // 0; the file's error; ERROR_INVALID_DATA for a file refused by its check; or the first
    // failed write.
    DWORD code = ERROR_SUCCESS;
    size_t keys = 0, values = 0;
    size_t badLine = 0;          // the line that made the check refuse the file (from 1), or 0
    std::wstring why;            // and what is wrong with it
    size_t failedLine = 0;       // the line of the first write that failed, or 0
    size_t failedWrites = 0;     // keys and values that could not be written
    size_t skippedValues = 0;    // values of keys that could not be opened
    bool groupLost = false;      // the journal could not keep the import as one record
};

// `machine` empty, "localhost" or "127.0.0.1": this computer; otherwise the remote machine the
// user is at. Key lines of the file go to that machine only, whatever machine they name. The
// whole file is checked before anything is written: a damaged file changes nothing. A key that
// cannot be opened is reported and its values are left out; the rest is still imported.
ImportResult ImportScript(ChangeRecorder* recorder, const std::wstring& file, const std::wstring& machine);

// A text for the user: the system's message for the result and, when something was left out,
// which line and why.
std::wstring ImportResultText(const ImportResult& result);

// A file opened for an import: others may read it but not change it while it is read twice.
class ImportFileReader {
public:
    explicit ImportFileReader(const std::wstring& file);
    ImportFileReader(const ImportFileReader&) = delete;
    ImportFileReader& operator=(const ImportFileReader&) = delete;
    ImportFileReader(ImportFileReader&&) = default;
    ImportFileReader& operator=(ImportFileReader&&) = default;
    DWORD OpenError() const { return openError_; }
    // The file from its start, a piece at a time; `piece` returns false to stop. 0, or the
    // error that stopped the reading.
    DWORD ReadAll(const std::function<bool(std::string_view)>& piece);

private:
    fw::File h_;
    DWORD openError_ = ERROR_SUCCESS;
    std::vector<char> buffer_;
};

// Where an import writes. Keys are opened one level at a time below the last key, so a file
// in tree order costs one registry call per key, and the import knows which keys it made:
// only the topmost key it made is recorded (undoing its creation removes all below it), values
// in made keys are not recorded at all, new values elsewhere are recorded as creations and
// values that existed are saved in a snapshot first.
class ImportTarget {
public:
    ImportTarget(ChangeRecorder* recorder, ImportResult& result) : recorder_(recorder), result_(result) {}
    // Opens or creates the key (a full path, local or "\\machine\..."); false when it cannot
    // be, which is counted and kept as the first failure when it is one.
    bool Key(const std::wstring& path, size_t line);
    // A value in the key of the last successful Key(); skipped after a failed one.
    void Value(const std::wstring& name, DWORD type, const uint8_t* data, size_t size, size_t line);
    void DeleteKey(const std::wstring& path, size_t line);
    void DeleteValue(const std::wstring& path, const std::wstring& name, size_t line);
    // Closes every key the import holds.
    void Close();
    // The end of the import: closes its keys and ends the recorder's group. Members a group file
    // could not take stay ordinary records; the result says so.
    void Finish();
    void Fail(LONG rc, size_t line);

private:
    struct Level {
        std::wstring name;
        reg::Key key;
        bool made = false;  // made by this import
    };
    std::wstring CurrentPath() const;
    ChangeRecorder* recorder_;
    ImportResult& result_;
    std::wstring base_;  // the root of the open levels, as in the file ("HKEY_..." or "\\m\HKEY_...")
    reg::Key root_;
    std::vector<Level> levels_;
    bool haveKey_ = false;
};

}  // namespace reg
