/*
 * Imports a registry script in two passes over one open file: ImportFileReader hands the file out
 * in pieces to a line reader, the first pass only checks each line and refuses the file at the
 * first bad one, and the second writes each key and value through ImportTarget. ImportTarget keeps
 * the chain of keys opened for the last key line, so the next key line opens only the levels that
 * differ, and it decides for each key and value what the recorder keeps for undo. Failed writes
 * are counted in the ImportResult the target shares with ImportScript, and the import goes on
 * after them. The recorder's group begins only once the check has passed, and ImportTarget::Finish
 * ends it.
 */
#include "registry/script_import.h"

#include "codec/snapshot_lines.h"
#include "framework/app.h"
#include "framework/kill_point.h"
#include "ids.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/script_path.h"

namespace reg {
namespace {

// 1u << 20 is 1,048,576 bytes; the buffer is allocated once and reused by both passes.
constexpr size_t kReadPiece = 1u << 20;

}  // namespace

ImportFileReader::ImportFileReader(const std::wstring& file) : buffer_(kReadPiece) {
    h_.reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // A failed open that sets no error code still gets ERROR_OPEN_FAILED, so OpenError never reads
    // as success for a file that did not open.
    if (!h_) openError_ = ::GetLastError() ? ::GetLastError() : ERROR_OPEN_FAILED;
}

DWORD ImportFileReader::ReadAll(const std::function<bool(std::string_view)>& piece) {
    if (!h_) return openError_;
    LARGE_INTEGER zero{};
    // Rewinding lets the write pass read the whole file again after the check pass.
    if (!::SetFilePointerEx(h_.get(), zero, nullptr, FILE_BEGIN)) return ::GetLastError();
    for (;;) {
        DWORD got = 0;
        if (!Calls().ReadFile(h_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
            // A failed read returns the system's error, or ERROR_READ_FAULT when none was set.
            DWORD error = ::GetLastError();
            return error ? error : ERROR_READ_FAULT;
        }
        if (got == 0) return ERROR_SUCCESS;
        // A stop asked for by `piece` is not an error; the caller learns from its own state why it
        // stopped.
        if (!piece(std::string_view(buffer_.data(), got))) return ERROR_SUCCESS;
    }
}

void ImportTarget::Fail(LONG rc, size_t line) {
    ++result_.failedWrites;
    if (result_.code == ERROR_SUCCESS) {
        result_.code = static_cast<DWORD>(rc);
        result_.failedLine = line;
    }
}

// For example, base "HKEY_CURRENT_USER" with levels "Software" and "X" gives
// "HKEY_CURRENT_USER\Software\X".
std::wstring ImportTarget::CurrentPath() const {
    std::wstring path = base_;
    for (const Level& level : levels_) path += L"\\" + level.name;
    return path;
}

void ImportTarget::Close() {
    levels_.clear();
    root_.reset();
    base_.clear();
    // Until the next successful Key, every Value is skipped.
    haveKey_ = false;
}

void ImportTarget::Finish() {
    Close();
    // A group that cannot be ended marks the result but replaces its code only when no write
    // failed before.
    if (DWORD grouped = recorder_ ? recorder_->EndGroup() : DWORD(ERROR_SUCCESS)) {
        result_.groupLost = true;
        if (result_.code == ERROR_SUCCESS) result_.code = grouped;
    }
}

bool ImportTarget::Key(const std::wstring& path, size_t line) {
    // Cleared first, so that values after a key that fails are skipped rather than written into
    // the previous key.
    haveKey_ = false;
    // The machine and root ("HKEY_..." or "\\m\HKEY_..."), then the key names below it.
    size_t rootAt = 0;
    // For "\\m\HKEY_..." the root starts after the machine's name; with no backslash after it,
    // rootAt is the end and the root name is empty.
    if (path.compare(0, 2, L"\\\\") == 0) {
        size_t slash = path.find(L'\\', 2);
        rootAt = slash == std::wstring::npos ? path.size() : slash + 1;
    }
    size_t rootEnd = path.find(L'\\', rootAt);
    if (rootEnd == std::wstring::npos) rootEnd = path.size();
    if (!IsRootName(std::wstring_view(path).substr(rootAt, rootEnd - rootAt))) {
        Fail(ERROR_INVALID_PARAMETER, line);
        return false;
    }
    std::wstring base = path.substr(0, rootEnd);
    std::vector<std::wstring> names;
    // Empty parts are dropped: "HKEY_CURRENT_USER\A\\B\" gives the names A and B.
    for (size_t at = rootEnd; at < path.size();) {
        size_t next = path.find(L'\\', at + 1);
        if (next == std::wstring::npos) next = path.size();
        if (next > at + 1) names.push_back(path.substr(at + 1, next - at - 1));
        at = next;
    }
    // A different root (compared without case) closes every level, since they all belong to the
    // old root.
    if (!root_ || !EqualNoCase(base, base_)) {
        Close();
        LONG rc = OpenKeyByPath(base, KEY_ALL_ACCESS, root_);
        if (rc != ERROR_SUCCESS) {
            Fail(rc, line);
            return false;
        }
        base_ = base;
    }
    // The levels shared with the last key stay open: with A\B\C open, A\B\D keeps A and B, closes
    // C and opens only D.
    size_t same = 0;
    while (same < levels_.size() && same < names.size() && EqualNoCase(levels_[same].name, names[same])) ++same;
    levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(same), levels_.end());
    for (size_t i = same; i < names.size(); ++i) {
        HKEY parent = levels_.empty() ? root_.get() : levels_.back().key.get();
        bool parentMade = !levels_.empty() && levels_.back().made;
        Level level;
        level.name = names[i];
        // Only the topmost key this import makes is recorded (undoing it removes all below),
        // and before it is made.
        bool recorded = false;
        // Below a key this import made, no record is needed, since removing that key removes this
        // one.
        if (recorder_ && !parentMade) {
            reg::Key probe;
            // Only ERROR_FILE_NOT_FOUND counts as missing; any other result leaves the key
            // unrecorded and CreateChild decides.
            if (OpenChild(parent, names[i].c_str(), KEY_READ, probe) == ERROR_FILE_NOT_FOUND) {
                std::wstring made = CurrentPath() + L"\\" + names[i];
                DWORD kept = recorder_->RecordAction({.kind = ChangeKind::Create, .object = ChangeObject::Key,
                                                      .keyPath = made, .secondKeyPath = made});
                if (kept != ERROR_SUCCESS) {
                    Fail(static_cast<LONG>(kept), line);
                    return false;
                }
                recorded = true;
            }
        }
        DWORD disposition = 0;
        LONG rc = CreateChild(parent, names[i].c_str(), KEY_ALL_ACCESS, level.key, 0, nullptr, &disposition);
        // A key that came meanwhile from elsewhere is not this import's to remove. Should its
        // record stay, undoing the import would remove it: nothing is written into it then.
        if (recorded && (rc != ERROR_SUCCESS || disposition != REG_CREATED_NEW_KEY) && !recorder_->Retract() &&
            rc == ERROR_SUCCESS)
            rc = ERROR_WRITE_FAULT;
        // This covers a key that already existed whose record could not be withdrawn: rc was set
        // to ERROR_WRITE_FAULT, so nothing is written into it.
        if (rc != ERROR_SUCCESS) {
            Fail(rc, line);
            return false;
        }
        // Values below a key go unrecorded only where the key's own record takes them away.
        level.made = parentMade || (recorded && disposition == REG_CREATED_NEW_KEY);
        // Once one level is made, every level below it counts as made too.
        levels_.push_back(std::move(level));
        fw::KillPoint("import-key");
    }
    // The key counts only once every level is open.
    haveKey_ = true;
    ++result_.keys;
    return true;
}

void ImportTarget::Value(const std::wstring& name, DWORD type, const uint8_t* data, size_t size, size_t line) {
    if (!haveKey_) {
        // These values are counted as skipped, not as failed writes.
        ++result_.skippedValues;
        return;
    }
    // With no levels below the root, the value goes into the root key itself.
    HKEY key = levels_.empty() ? root_.get() : levels_.back().key.get();
    bool made = !levels_.empty() && levels_.back().made;
    LONG rc;
    if (!recorder_ || made) {
        // A key this import made loses nothing, and undoing its creation takes its values.
        rc = WriteValueBytes(key, name, type, data, size);
    } else if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
        // A new value is recorded as a creation before it is written.
        std::wstring path = CurrentPath();
        rc = static_cast<LONG>(recorder_->RecordAction({.kind = ChangeKind::Create, .object = ChangeObject::Value,
                                                        .valueType = type, .keyPath = path, .secondKeyPath = path,
                                                        .valueName = name, .secondValueName = name}));
        if (rc == ERROR_SUCCESS) {
            rc = WriteValueBytes(key, name, type, data, size);
            if (rc != ERROR_SUCCESS) recorder_->Retract();  // a record that stays undoes nothing
        }
    } else {
        // What the value held goes into a snapshot first.
        rc = SetValue(recorder_, CurrentPath(), name, type, std::vector<BYTE>(data, data + size));
    }
    if (rc != ERROR_SUCCESS) {
        Fail(rc, line);
        return;
    }
    ++result_.values;
    fw::KillPoint("import-value");
}

void ImportTarget::DeleteKey(const std::wstring& path, size_t line) {
    Close();
    // Every open level is closed first, so no handle stays on the deleted key and the next Key
    // opens again from the root.
    LONG rc = reg::DeleteKey(recorder_, path, recorder_ != nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(rc, line);  // what is not there is gone
}

void ImportTarget::DeleteValue(const std::wstring& path, const std::wstring& name, size_t line) {
    reg::Key key;
    DWORD type = 0;
    LONG rc = OpenKeyByPath(path, KEY_READ, key);
    // The type is read first to go into the record; a missing key or value yields
    // ERROR_FILE_NOT_FOUND, which is not a failure.
    if (rc == ERROR_SUCCESS) rc = ::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, nullptr);
    // The read handle is closed before the deletion.
    key.reset();
    if (rc == ERROR_SUCCESS) rc = reg::DeleteValue(recorder_, path, name, type, recorder_ != nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(rc, line);
}

ImportResult ImportScript(ChangeRecorder* recorder, const std::wstring& file, const std::wstring& machine) {
    ImportResult result;
    ImportFileReader input(file);
    if (input.OpenError() != ERROR_SUCCESS) {
        result.code = input.OpenError();
        return result;
    }
    // Returns false so the line callback stops at the first bad line.
    auto refuse = [&](size_t line, const wchar_t* why) {
        result.badLine = line;
        result.why = why;
        result.code = ERROR_INVALID_DATA;
        return false;
    };

    // First the whole file is checked; nothing is written unless all of it makes sense.
    {
        bool haveKey = false;
        codec::LineReader lines([&](std::wstring_view text, size_t number) {
            codec::SnapshotLine line = codec::ParseSnapshotLine(text);
            switch (line.kind) {
            case codec::SnapshotLine::Kind::Blank: return true;
            case codec::SnapshotLine::Kind::Bad: return refuse(number, L"neither a key line nor a value line");
            case codec::SnapshotLine::Kind::Key:
                // An empty path from ScriptKeyPath means the line names no root key.
                if (ScriptKeyPath(line.name, machine).empty()) return refuse(number, L"a key line that names no root key");
                haveKey = true;
                return true;
            case codec::SnapshotLine::Kind::Value:
                return haveKey ? true : refuse(number, L"a value line before the first key line");
            }
            return true;
        });
        DWORD rc = input.ReadAll([&](std::string_view piece) { return lines.Feed(piece); });
        if (rc != ERROR_SUCCESS) {
            // A read error discards any refusal and reports only the file's error.
            result = ImportResult();
            result.code = rc;
            return result;
        }
        // A refusal stopped the reading early; nothing has been written.
        if (result.badLine) return result;
        bool oddByte = false;
        if (!lines.Finish(&oddByte)) {
            if (oddByte) refuse(lines.Lines() ? lines.Lines() : 1, L"the file ends inside a character");
            return result;
        }
    }

    // Then it is written, as one undo step, once the step is kept where it outlives the process.
    fw::KillPoint("import-begin");
    if (recorder) {
        // When the group cannot be kept, the import ends before any write.
        if (DWORD kept = recorder->BeginGroup(L"Import " + PathLastPart(file))) {
            result.code = kept;
            return result;
        }
    }
    ImportTarget target(recorder, result);
    codec::LineReader lines([&](std::wstring_view text, size_t number) {
        codec::SnapshotLine line = codec::ParseSnapshotLine(text);
        // A failed Key is already counted; it needs no handling here, because the values after it
        // are skipped.
        if (line.kind == codec::SnapshotLine::Kind::Key) target.Key(ScriptKeyPath(line.name, machine), number);
        else if (line.kind == codec::SnapshotLine::Kind::Value)
            target.Value(line.name, line.type, line.data.data(), line.data.size(), number);
        // Always true, so one failed write never stops the rest of the import.
        return true;
    });
    DWORD rc = input.ReadAll([&](std::string_view piece) { return lines.Feed(piece); });
    if (rc == ERROR_SUCCESS) lines.Finish();
    else if (result.code == ERROR_SUCCESS) result.code = rc;
    // Runs even after a read error, so the keys are closed and the group is ended.
    target.Finish();
    return result;
}

std::wstring ImportResultText(const ImportResult& result) {
    std::wstring text = fw::SystemMessage(result.code);
    auto fill = [](std::wstring pattern, size_t n, const std::wstring& what) {
        size_t at = pattern.find(L"%u");
        if (at != std::wstring::npos) pattern.replace(at, 2, std::to_wstring(n));
        at = pattern.find(L"%s");
        if (at != std::wstring::npos) pattern.replace(at, 2, what);
        return pattern;
    };
    if (result.badLine) text += L"\n" + fill(fw::LoadText(IDS_IMPORT_REFUSED), result.badLine, result.why);
    if (result.failedWrites) text += L"\n" + fill(fw::LoadText(IDS_IMPORT_FAILED_WRITES), result.failedWrites, L"");
    if (result.failedLine) text += L"\n" + fill(fw::LoadText(IDS_IMPORT_FIRST_FAILURE), result.failedLine, L"");
    if (result.skippedValues)
        text += L"\n" + fill(fw::LoadText(IDS_IMPORT_SKIPPED_VALUES), result.skippedValues, L"");
    if (result.groupLost) text += L"\n" + fw::LoadText(IDS_IMPORT_GROUP_LOST);
    return text;
}

}  // namespace reg
