#include "registry/script_import.h"

#include "framework/app.h"
#include "journal/journal.h"
#include "journal/snapshot_lines.h"
#include "registry/key_ops.h"
#include "registry/locations.h"

namespace reg {
namespace {

constexpr UINT kTextImportRefused = 61905;
constexpr UINT kTextImportFailedWrites = 61906;
constexpr UINT kTextImportFirstFailure = 61920;
constexpr UINT kTextImportSkippedValues = 61921;
constexpr UINT kTextImportGroupLost = 61922;

constexpr size_t kReadPiece = 1u << 20;

const wchar_t* const kRootNames[] = {
    L"HKEY_LOCAL_MACHINE", L"HKEY_USERS", L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_CONFIG", L"HKEY_CURRENT_USER",
    L"HKEY_DYN_DATA", L"HKEY_PERFORMANCE_DATA", L"HKEY_PERFORMANCE_NLSTEXT", L"HKEY_PERFORMANCE_TEXT",
};

bool IsRootName(std::wstring_view name) {
    for (const wchar_t* root : kRootNames)
        if (EqualNoCase(name, root)) return true;
    return false;
}

bool IsLocalMachine(const std::wstring& machine) {
    return machine.empty() || EqualNoCase(machine, L"localhost") || machine == L"127.0.0.1";
}

}  // namespace

std::wstring ScriptKeyPath(const std::wstring& path, const std::wstring& machine) {
    std::wstring local = path;
    // A path written at another machine ("\\SERVER\HKEY_..." or "SERVER\HKEY_...") loses the
    // machine: a file never chooses which computer tarvex connects to.
    if (!StartsWithNoCase(local, L"HKEY")) {
        size_t from = local.compare(0, 2, L"\\\\") == 0 ? 2 : 0;
        size_t slash = local.find(L'\\', from);
        if (slash == std::wstring::npos) return {};
        local = local.substr(slash + 1);
    }
    if (!IsRootName(local.substr(0, local.find(L'\\')))) return {};
    if (IsLocalMachine(machine)) return local;
    return L"\\\\" + std::wstring(StripMachinePrefix(machine)) + L"\\" + local;
}

ImportFileReader::ImportFileReader(const std::wstring& file) : buffer_(kReadPiece) {
    h_.reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h_) openError_ = ::GetLastError() ? ::GetLastError() : ERROR_OPEN_FAILED;
}

DWORD ImportFileReader::ReadAll(const std::function<bool(std::string_view)>& piece) {
    if (!h_) return openError_;
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h_.get(), zero, nullptr, FILE_BEGIN)) return ::GetLastError();
    for (;;) {
        DWORD got = 0;
        if (!Calls().ReadFile(h_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
            DWORD error = ::GetLastError();
            return error ? error : ERROR_READ_FAULT;
        }
        if (got == 0) return ERROR_SUCCESS;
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

std::wstring ImportTarget::CurrentPath() const {
    std::wstring path = base_;
    for (const Level& level : levels_) path += L"\\" + level.name;
    return path;
}

void ImportTarget::Close() {
    levels_.clear();
    root_.reset();
    base_.clear();
    haveKey_ = false;
}

void ImportTarget::Finish() {
    Close();
    if (DWORD grouped = journal_ ? journal_->EndGroup() : DWORD(ERROR_SUCCESS)) {
        result_.groupLost = true;
        if (result_.code == ERROR_SUCCESS) result_.code = grouped;
    }
}

bool ImportTarget::Key(const std::wstring& path, size_t line) {
    haveKey_ = false;
    // The machine and root ("HKEY_..." or "\\m\HKEY_..."), then the key names below it.
    size_t rootAt = 0;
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
    for (size_t at = rootEnd; at < path.size();) {
        size_t next = path.find(L'\\', at + 1);
        if (next == std::wstring::npos) next = path.size();
        if (next > at + 1) names.push_back(path.substr(at + 1, next - at - 1));
        at = next;
    }
    if (!root_ || !EqualNoCase(base, base_)) {
        Close();
        LONG rc = OpenKeyByPath(base, KEY_ALL_ACCESS, root_);
        if (rc != ERROR_SUCCESS) {
            Fail(rc, line);
            return false;
        }
        base_ = base;
    }
    size_t same = 0;
    while (same < levels_.size() && same < names.size() && EqualNoCase(levels_[same].name, names[same])) ++same;
    levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(same), levels_.end());
    for (size_t i = same; i < names.size(); ++i) {
        HKEY parent = levels_.empty() ? root_.get() : levels_.back().key.get();
        bool parentMade = !levels_.empty() && levels_.back().made;
        Level level;
        DWORD disposition = 0;
        LONG rc = CreateChild(parent, names[i].c_str(), KEY_ALL_ACCESS, level.key, 0, nullptr, &disposition);
        if (rc != ERROR_SUCCESS) {
            Fail(rc, line);
            return false;
        }
        level.name = names[i];
        level.made = parentMade || disposition == REG_CREATED_NEW_KEY;
        levels_.push_back(std::move(level));
        // Only the topmost key this import made is recorded: undoing it removes all below.
        if (journal_ && !parentMade && disposition == REG_CREATED_NEW_KEY) {
            std::wstring made = CurrentPath();
            journal_->RecordAction(journal::kKindCreate, journal::kObjectKey, journal::kKeyType, made, made, L"",
                                   L"", L"");
        }
    }
    haveKey_ = true;
    ++result_.keys;
    return true;
}

void ImportTarget::Value(const std::wstring& name, DWORD type, const uint8_t* data, size_t size, size_t line) {
    if (!haveKey_) {
        ++result_.skippedValues;
        return;
    }
    HKEY key = levels_.empty() ? root_.get() : levels_.back().key.get();
    bool made = !levels_.empty() && levels_.back().made;
    LONG rc;
    if (!journal_ || made) {
        // A key this import made loses nothing, and undoing its creation takes its values.
        rc = WriteValueBytes(key, name, type, data, size);
    } else if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
        rc = WriteValueBytes(key, name, type, data, size);
        if (rc == ERROR_SUCCESS) {
            std::wstring path = CurrentPath();
            journal_->RecordAction(journal::kKindCreate, journal::kObjectValue, type, path, path, name, name, L"");
        }
    } else {
        // What the value held goes into a snapshot first.
        rc = SetValue(journal_, CurrentPath(), name, type, std::vector<BYTE>(data, data + size));
    }
    if (rc != ERROR_SUCCESS) {
        Fail(rc, line);
        return;
    }
    ++result_.values;
}

void ImportTarget::DeleteKey(const std::wstring& path, size_t line) {
    Close();
    LONG rc = reg::DeleteKey(journal_, path, journal_ != nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(rc, line);  // what is not there is gone
}

void ImportTarget::DeleteValue(const std::wstring& path, const std::wstring& name, size_t line) {
    reg::Key key;
    DWORD type = 0;
    LONG rc = OpenKeyByPath(path, KEY_READ, key);
    if (rc == ERROR_SUCCESS) rc = ::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, nullptr);
    key.reset();
    if (rc == ERROR_SUCCESS) rc = reg::DeleteValue(journal_, path, name, type, journal_ != nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(rc, line);
}

ImportResult ImportScript(journal::Journal* journal, const std::wstring& file, const std::wstring& machine) {
    ImportResult result;
    ImportFileReader input(file);
    if (input.OpenError() != ERROR_SUCCESS) {
        result.code = input.OpenError();
        return result;
    }
    auto refuse = [&](size_t line, const wchar_t* why) {
        result.badLine = line;
        result.why = why;
        result.code = ERROR_INVALID_DATA;
        return false;
    };

    // First the whole file is checked; nothing is written unless all of it makes sense.
    {
        bool haveKey = false;
        journal::LineReader lines([&](std::wstring_view text, size_t number) {
            journal::SnapshotLine line = journal::ParseSnapshotLine(text);
            switch (line.kind) {
            case journal::SnapshotLine::Kind::Blank: return true;
            case journal::SnapshotLine::Kind::Bad: return refuse(number, L"neither a key line nor a value line");
            case journal::SnapshotLine::Kind::Key:
                if (ScriptKeyPath(line.name, machine).empty()) return refuse(number, L"a key line that names no root key");
                haveKey = true;
                return true;
            case journal::SnapshotLine::Kind::Value:
                return haveKey ? true : refuse(number, L"a value line before the first key line");
            }
            return true;
        });
        DWORD rc = input.ReadAll([&](std::string_view piece) { return lines.Feed(piece); });
        if (rc != ERROR_SUCCESS) {
            result = ImportResult();
            result.code = rc;
            return result;
        }
        if (result.badLine) return result;
        bool oddByte = false;
        if (!lines.Finish(&oddByte)) {
            if (oddByte) refuse(lines.Lines() ? lines.Lines() : 1, L"the file ends inside a character");
            return result;
        }
    }

    // Then it is written, as one undo step.
    if (journal) journal->BeginGroup(L"Import " + PathLastPart(file));
    ImportTarget target(journal, result);
    journal::LineReader lines([&](std::wstring_view text, size_t number) {
        journal::SnapshotLine line = journal::ParseSnapshotLine(text);
        if (line.kind == journal::SnapshotLine::Kind::Key) target.Key(ScriptKeyPath(line.name, machine), number);
        else if (line.kind == journal::SnapshotLine::Kind::Value)
            target.Value(line.name, line.type, line.data.data(), line.data.size(), number);
        return true;
    });
    DWORD rc = input.ReadAll([&](std::string_view piece) { return lines.Feed(piece); });
    if (rc == ERROR_SUCCESS) lines.Finish();
    else if (result.code == ERROR_SUCCESS) result.code = rc;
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
    if (result.badLine) text += L"\n" + fill(fw::LoadText(kTextImportRefused), result.badLine, result.why);
    if (result.failedWrites) text += L"\n" + fill(fw::LoadText(kTextImportFailedWrites), result.failedWrites, L"");
    if (result.failedLine) text += L"\n" + fill(fw::LoadText(kTextImportFirstFailure), result.failedLine, L"");
    if (result.skippedValues)
        text += L"\n" + fill(fw::LoadText(kTextImportSkippedValues), result.skippedValues, L"");
    if (result.groupLost) text += L"\n" + fw::LoadText(kTextImportGroupLost);
    return text;
}

}  // namespace reg
