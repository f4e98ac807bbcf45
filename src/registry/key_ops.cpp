/*
 * Key and value edits on the registry, each of which can be journaled through a ChangeRecorder. A
 * journaled edit runs in a fixed order: open and check, save what it will lose as a snapshot file,
 * record the action, then change the registry. When the change fails before altering anything, the
 * record is retracted and the snapshot deleted. Key renames are built from copying and deleting
 * subtrees; a rename that differs only in letter case goes through a temporary sibling. Deletion
 * counts the keys it removed, so callers can tell a deletion that stopped part-way from one that
 * changed nothing.
 */
#include "registry/key_ops.h"

#include <cwctype>
#include <functional>

#include "registry/enumeration.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace reg {
namespace {

// Queries with no buffers; any result other than ERROR_SUCCESS, access denied included, counts as
// absent.
bool ValueExists(HKEY key, const std::wstring& name) {
    return ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

LONG Write(HKEY key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
    return WriteValueBytes(key, name, type, data.data(), data.size());
}

// A sibling name for a temporary copy that does not exist yet.
std::wstring FreeSiblingName(HKEY parent, const std::wstring& base) {
    // Tries base, base1, base2 and so on up to base9999. A name counts as free only when opening
    // it reports ERROR_FILE_NOT_FOUND, so a name that exists but cannot be read is skipped. With
    // tempkey and tempkey1 present, the result is tempkey2. When all 10000 names are taken it
    // returns an empty string.
    for (int n = 0; n < 10000; ++n) {
        std::wstring name = n == 0 ? base : base + std::to_wstring(n);
        Key probe;
        if (OpenChild(parent, name.c_str(), KEY_READ, probe) == ERROR_FILE_NOT_FOUND) return name;
    }
    return {};
}

// Saves what a change is about to lose: one value, or with no name the key's whole subtree.
// Nothing is saved without a recorder; `file` stays empty then.
LONG TakeSnapshot(ChangeRecorder* recorder, const std::wstring& path, const std::wstring* valueName,
                  std::wstring& file) {
    // Cleared first, so no stale path survives an early return.
    file.clear();
    if (!recorder) return ERROR_SUCCESS;
    return static_cast<LONG>(recorder->TakeSnapshot(path, valueName, file));
}

}  // namespace

LONG WriteValueBytes(HKEY key, const std::wstring& name, DWORD type, const BYTE* data, size_t size) {
    // RegSetValueExW takes a DWORD length, so a larger size is refused instead of being cut down
    // by the cast.
    if (size > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
    if (size == 0) return ::RegSetValueExW(key, name.c_str(), 0, type, nullptr, 0);
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return ::RegSetValueExW(key, name.c_str(), 0, type, data, static_cast<DWORD>(size));
    // A text that does not end with its NUL is passed with a non-NUL character after it.
    std::vector<BYTE> guarded(data, data + size);
    // The length passed stays `size`, so the guard bytes are never stored. Three bytes keep the
    // wide character after the end nonzero whether `size` is odd or even. With size 5, bytes 4 and
    // 5 form data[4] plus 0xFF, and bytes 6 and 7 are 0xFF 0xFF.
    guarded.insert(guarded.end(), {0xFF, 0xFF, 0xFF});
    return ::RegSetValueExW(key, name.c_str(), 0, type, guarded.data(), static_cast<DWORD>(size));
}

// A case-insensitive prefix match that must end at a backslash. "HKCU\Software" is not below
// "HKCU\Soft" because the next character is 'w'.
bool IsSameOrBelow(const std::wstring& path, const std::wstring& ancestor) {
    if (path.size() < ancestor.size()) return false;
    if (!EqualNoCase(path.substr(0, ancestor.size()), ancestor)) return false;
    return path.size() == ancestor.size() || path[ancestor.size()] == L'\\';
}

// Checked before a rename or delete so the change does not stop half-way on a key that cannot be
// opened. The subkey count is read first and compared with the number actually visited. A failure
// deeper down is turned into ERROR_ACCESS_DENIED, so the callback returns an error.
bool TreeFullyOpenable(HKEY key, REGSAM access) {
    DWORD count = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    DWORD seen = 0;
    LONG rc = EnumerateSubkeys(key, [&](const SubkeyItem& item) -> LONG {
        ++seen;
        Key sub;
        LONG open = OpenChild(key, item.name.data(), access, sub);
        if (open != ERROR_SUCCESS) return open;
        return TreeFullyOpenable(sub.get(), access) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }, {}, count);
    // Fewer subkeys than counted: one of them could not be listed.
    return rc == ERROR_SUCCESS && seen == count;
}

// Names are enumerated without data, and each value is then read in full by name. The first read
// or write error is what the callback returns.
LONG CopyValues(HKEY source, HKEY destination) {
    EnumOptions names;
    names.data = false;
    return EnumerateValues(source, [&](const ValueItem& item) {
        ValueData value;
        std::wstring valueName(item.name);
        LONG rc = ReadValue(source, valueName, 0, value);
        if (rc != ERROR_SUCCESS) return rc;
        return Write(destination, valueName, value.type, value.data);
    }, names);
}

// The key's class goes with the copy. A class length of 0 passes null, meaning no class. The copy
// is depth first, and a failure leaves a partial copy under destParent that callers remove.
LONG CopyKeyTree(HKEY source, HKEY destParent, const std::wstring& name) {
    wchar_t keyClass[257] = {};
    DWORD classLength = 257;
    ::RegQueryInfoKeyW(source, keyClass, &classLength, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr);
    Key dest;
    LONG rc = CreateChild(destParent, name.c_str(), KEY_ALL_ACCESS, dest, 0, classLength ? keyClass : nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = CopyValues(source, dest.get());
    if (rc != ERROR_SUCCESS) return rc;
    return EnumerateSubkeys(source, [&](const SubkeyItem& item) {
        std::wstring childName(item.name);
        Key sub;
        LONG open = OpenChild(source, childName.c_str(), KEY_READ, sub);
        if (open != ERROR_SUCCESS) return open;
        return CopyKeyTree(sub.get(), dest.get(), childName);
    });
}

// Copies source to tempParent\tempkeyN, runs `between` on that name, then copies the temporary key
// to destParent\name. If `between` fails, the temporary copy is left for `between` to deal with,
// since it may be the only copy of the data.
LONG CopyThroughTemporaryKey(HKEY source, HKEY tempParent, HKEY destParent, const std::wstring& name,
                             const std::function<LONG(const std::wstring& temp)>& between) {
    const std::wstring temp = FreeSiblingName(tempParent, L"tempkey");
    if (temp.empty()) return ERROR_ALREADY_EXISTS;
    LONG rc = CopyKeyTree(source, tempParent, temp);
    if (rc != ERROR_SUCCESS) {
        DeleteKeyTree(tempParent, temp);
        return rc;
    }
    if (between) {
        rc = between(temp);
        if (rc != ERROR_SUCCESS) return rc;
    }
    Key copy;
    // Reopened by name, because `between` may have changed what sits around the temporary key.
    rc = OpenChild(tempParent, temp.c_str(), KEY_READ, copy);
    if (rc == ERROR_SUCCESS) rc = CopyKeyTree(copy.get(), destParent, name);
    // Closed before the temporary tree is deleted, so no handle stays open inside the tree being
    // removed.
    copy.reset();
    // Once `between` has run the source may be gone: then the temporary copy is only removed
    // when the data is safe again.
    if (rc == ERROR_SUCCESS || !between) DeleteKeyTree(tempParent, temp);
    return rc;
}

namespace {

// Deletes parent\name and below, depth first; `deleted` counts the keys that went, so a
// caller can tell a deletion that stopped part-way from one that changed nothing.
LONG DeleteTree(HKEY parent, const std::wstring& name, size_t& deleted) {
    // Full access is needed both to read the subkeys and to delete beneath this key.
    Key key;
    LONG rc = OpenChild(parent, name.c_str(), KEY_ALL_ACCESS, key);
    if (rc != ERROR_SUCCESS) return rc;
    // Always the first subkey: each one is gone before the next is read.
    SubkeyReader subkeys;
    while ((rc = subkeys.Read(key.get(), 0)) == ERROR_SUCCESS) {
        rc = DeleteTree(key.get(), std::wstring(subkeys.Item().name), deleted);
        if (rc != ERROR_SUCCESS) return rc;
    }
    // Only ERROR_NO_MORE_ITEMS means every child went; any other code stops the deletion with this
    // key still present.
    if (rc != ERROR_NO_MORE_ITEMS) return rc;
    // The handle is closed before the key itself is deleted.
    key.reset();
    rc = Calls().DeleteKey(parent, name.c_str());
    if (rc == ERROR_SUCCESS) ++deleted;
    return rc;
}

// Records a change before it is made. Not 0: the change must not go ahead, and the snapshot
// taken for it goes.
LONG RecordFirst(ChangeRecorder* recorder, const ChangeRecord& change) {
    // Returns the recorder's code. A nonzero code stops the caller before anything changes.
    DWORD rc = recorder->RecordAction(change);
    if (rc != ERROR_SUCCESS && !change.snapshotFile.empty()) ::DeleteFileW(change.snapshotFile.c_str());
    return static_cast<LONG>(rc);
}

// The change failed before it changed anything: its record goes, and the snapshot with it. A
// record that could not go keeps the snapshot it names.
void TakeBack(ChangeRecorder* recorder, const std::wstring& snapshot) {
    // With no recorder there is no record to keep, so the snapshot is deleted. If Retract fails,
    // the file stays because the record still names it.
    const bool gone = !recorder || recorder->Retract();
    if (gone && !snapshot.empty()) ::DeleteFileW(snapshot.c_str());
}

}  // namespace

// With a null parent, `subkey` is a full path split at its last backslash: "HKEY_CURRENT_USER\A\B"
// gives parent "HKEY_CURRENT_USER\A" and name "B". A path with no backslash is refused.
LONG DeleteKeyTree(HKEY parent, const std::wstring& subkey, bool* changed) {
    if (changed) *changed = false;
    Key ownedParent;
    std::wstring name = subkey;
    if (!parent) {
        size_t slash = subkey.find_last_of(L'\\');
        if (slash == std::wstring::npos) return ERROR_INVALID_PARAMETER;
        LONG rc = OpenKeyByPath(subkey.substr(0, slash), KEY_WRITE | KEY_READ, ownedParent);
        if (rc != ERROR_SUCCESS) return rc;
        parent = ownedParent.get();
        name = subkey.substr(slash + 1);
    }
    size_t deleted = 0;
    LONG rc = DeleteTree(parent, name, deleted);
    if (changed) *changed = deleted > 0;
    return rc;
}

LONG CreateKey(ChangeRecorder* recorder, const std::wstring& path) {
    // Refuses a root key and a path whose last part is empty, such as one ending in a backslash.
    if (PathLastPart(path).empty() || path.find(L'\\') == std::wstring::npos) return ERROR_INVALID_PARAMETER;
    Key existing;
    // A key that already exists is success without a record, so an undo never removes a key this
    // call did not create.
    if (OpenKeyByPath(path, KEY_ALL_ACCESS, existing) == ERROR_SUCCESS) return ERROR_SUCCESS;
    if (recorder) {
        LONG kept = RecordFirst(recorder, {.kind = ChangeKind::Create, .object = ChangeObject::Key, .keyPath = path,
                                           .secondKeyPath = path});
        if (kept != ERROR_SUCCESS) return kept;
    }
    Key created;
    LONG rc = CreateKeyByPath(path, 0, KEY_ALL_ACCESS, created);
    if (rc != ERROR_SUCCESS && recorder) TakeBack(recorder, L"");
    return rc;
}

LONG RenameKey(ChangeRecorder* recorder, const std::wstring& newPath, const std::wstring& oldPath,
               bool record) {
    const std::wstring newParentPath = PathParent(newPath), newName = PathLastPart(newPath);
    if (newParentPath.empty() || newName.empty() || PathParent(oldPath).empty())
        return ERROR_INVALID_PARAMETER;
    // Key names compare case-insensitively, so for a case-only rename the old key occupies the
    // target name.
    bool caseOnly = EqualNoCase(newPath, oldPath);
    // A key cannot move into its own subtree.
    if (!caseOnly && IsSameOrBelow(newPath, oldPath)) return ERROR_INVALID_PARAMETER;
    Key old;
    LONG rc = OpenKeyByPath(oldPath, KEY_ALL_ACCESS, old);
    if (rc != ERROR_SUCCESS) return rc;
    // Checked before anything changes; the old subtree must be fully deletable once it has been
    // copied.
    if (!TreeFullyOpenable(old.get(), KEY_ALL_ACCESS)) return ERROR_ACCESS_DENIED;
    Key newParent;
    rc = OpenKeyByPath(newParentPath, KEY_ALL_ACCESS, newParent);
    if (rc != ERROR_SUCCESS) return rc;

    // Puts what was deleted of the old key back from a complete copy: the copy is merged onto
    // what is left. The copy goes only once that worked; otherwise it stays, holding the data.
    auto putBack = [&](HKEY copyParent, const std::wstring& copyName) {
        Key oldParent;
        if (OpenKeyByPath(PathParent(oldPath), KEY_ALL_ACCESS, oldParent) != ERROR_SUCCESS) return false;
        Key copy;
        if (OpenChild(copyParent, copyName.c_str(), KEY_READ, copy) != ERROR_SUCCESS) return false;
        LONG back = CopyKeyTree(copy.get(), oldParent.get(), PathLastPart(oldPath));
        copy.reset();
        return back == ERROR_SUCCESS && DeleteKeyTree(copyParent, copyName) == ERROR_SUCCESS;
    };

    if (caseOnly) {
        // Identical spelling: nothing to do and nothing recorded.
        if (newPath == oldPath) return ERROR_SUCCESS;
        // Through a temporary sibling: copy, delete the old spelling, copy back, delete the copy.
        rc = CopyThroughTemporaryKey(old.get(), newParent.get(), newParent.get(), newName,
                                     [&](const std::wstring& temp) {
            // The old handle must be closed before its key can be deleted. A case-only rename has
            // the same parent, so the old spelling is deleted under newParent. For "HKCU\Foo"
            // renamed to "HKCU\FOO", a tempkey is made under HKCU, "Foo" is deleted, and the
            // tempkey is copied back as "FOO".
            old.reset();
            bool changed = false;
            LONG deleted = DeleteKeyTree(newParent.get(), PathLastPart(oldPath), &changed);
            if (deleted != ERROR_SUCCESS) {
                // The temporary copy is all that holds what was deleted.
                if (!changed) DeleteKeyTree(newParent.get(), temp);
                else putBack(newParent.get(), temp);
            }
            return deleted;
        });
        // A failure after `between` succeeded leaves the temporary key in place, holding the data.
        if (rc != ERROR_SUCCESS) return rc;
    } else {
        Key probe;
        // The target name is taken: nothing is changed.
        if (OpenChild(newParent.get(), newName.c_str(), KEY_READ, probe) == ERROR_SUCCESS)
            return ERROR_ALREADY_EXISTS;
        rc = CopyKeyTree(old.get(), newParent.get(), newName);
        if (rc != ERROR_SUCCESS) {
            DeleteKeyTree(newParent.get(), newName);  // the partial copy; the old key stays
            return rc;
        }
        old.reset();
        bool changed = false;
        // Deleted by full path, because `old` was closed and DeleteKeyTree opens the parent
        // itself.
        rc = DeleteKeyTree(nullptr, oldPath, &changed);
        if (rc != ERROR_SUCCESS) {
            // Nothing of the old key went, so the new copy is removed and the registry is as
            // before.
            if (!changed) {
                DeleteKeyTree(newParent.get(), newName);
            } else if (!putBack(newParent.get(), newName) && record && recorder) {
                // Both halves stay; the new copy is recorded so that it can be undone.
                recorder->RecordAction({.kind = ChangeKind::Create, .object = ChangeObject::Key, .keyPath = newPath,
                                        .secondKeyPath = newPath});
            }
            return rc;
        }
    }
    // A rename is recorded only after it succeeded, unlike creation and deletion, which record
    // first.
    if (record && recorder)
        recorder->RecordAction({.kind = ChangeKind::Rename, .object = ChangeObject::Key, .keyPath = oldPath,
                                .secondKeyPath = newPath});
    return ERROR_SUCCESS;
}

LONG DeleteKey(ChangeRecorder* recorder, const std::wstring& path, bool record) {
    // A path with no backslash names a root key, which is refused.
    if (path.find(L'\\') == std::wstring::npos) return ERROR_INVALID_PARAMETER;  // a root
    Key key;
    LONG rc = OpenKeyByPath(path, KEY_ALL_ACCESS, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (!TreeFullyOpenable(key.get(), KEY_ALL_ACCESS)) return ERROR_ACCESS_DENIED;
    // Closed before the snapshot is taken and the tree deleted.
    key.reset();
    std::wstring snapshot;
    // The snapshot is taken only when the change is recorded; otherwise `snapshot` stays empty.
    rc = TakeSnapshot(record ? recorder : nullptr, path, nullptr, snapshot);
    if (rc != ERROR_SUCCESS) return rc;
    // Also a deletion that stopped part-way keeps its record: its snapshot holds what went.
    if (record && recorder) {
        rc = RecordFirst(recorder, {.kind = ChangeKind::Delete, .object = ChangeObject::Key, .keyPath = path,
                                    .secondKeyPath = path, .snapshotFile = snapshot});
        if (rc != ERROR_SUCCESS) return rc;
    }
    bool changed = false;
    rc = DeleteKeyTree(nullptr, path, &changed);
    if (rc != ERROR_SUCCESS && !changed) TakeBack(record ? recorder : nullptr, snapshot);
    return rc;
}

LONG CreateValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& name,
                 DWORD type, const std::vector<BYTE>& data) {
    Key key;
    LONG rc = OpenKeyByPath(path, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    // Refuses to overwrite. SetValue is the call for replacing a value.
    if (ValueExists(key.get(), name)) return ERROR_ALREADY_EXISTS;
    if (recorder) {
        rc = RecordFirst(recorder, {.kind = ChangeKind::Create, .object = ChangeObject::Value, .valueType = type,
                                    .keyPath = path, .secondKeyPath = path, .valueName = name,
                                    .secondValueName = name});
        if (rc != ERROR_SUCCESS) return rc;
    }
    rc = Write(key.get(), name, type, data);
    if (rc != ERROR_SUCCESS && recorder) TakeBack(recorder, L"");
    return rc;
}

LONG SetValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& name,
              DWORD type, const std::vector<BYTE>& data) {
    Key key;
    LONG rc = OpenKeyByPath(path, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    // A missing value becomes a creation, recorded as such, so undoing it deletes the value
    // instead of restoring a snapshot.
    if (!ValueExists(key.get(), name)) {
        key.reset();
        return CreateValue(recorder, path, name, type, data);
    }
    std::wstring snapshot;
    rc = TakeSnapshot(recorder, path, &name, snapshot);
    if (rc != ERROR_SUCCESS) return rc;
    if (recorder) {
        rc = RecordFirst(recorder, {.kind = ChangeKind::Change, .object = ChangeObject::Value, .valueType = type,
                                    .keyPath = path, .secondKeyPath = path, .valueName = name,
                                    .secondValueName = name, .snapshotFile = snapshot});
        if (rc != ERROR_SUCCESS) return rc;
    }
    rc = Write(key.get(), name, type, data);
    // Without a recorder, TakeBack still runs; the snapshot is empty then, so nothing is deleted.
    if (rc != ERROR_SUCCESS) TakeBack(recorder, snapshot);
    return rc;
}

LONG RenameValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& oldName,
                 const std::wstring& newName, bool record) {
    Key key;
    LONG rc = OpenKeyByPath(path, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    ValueData value;
    // Read first, both to fail when the old value is missing and to keep its type and data for the
    // rewrite.
    rc = ReadValue(key.get(), oldName, 0, value);
    if (rc != ERROR_SUCCESS) return rc;
    // An exact match changes nothing and records nothing.
    if (oldName == newName) return ERROR_SUCCESS;
    // Another value of the new name would be overwritten and lost.
    if (!EqualNoCase(oldName, newName) && ValueExists(key.get(), newName)) return ERROR_ALREADY_EXISTS;
    // Value names are case-insensitive, so writing the new spelling would only overwrite the same
    // value. The old value is deleted first and rewritten under the new spelling. If that write
    // fails, the old name and data are written back.
    if (EqualNoCase(oldName, newName)) {
        rc = ::RegDeleteValueW(key.get(), oldName.c_str());
        if (rc != ERROR_SUCCESS) return rc;
        rc = Write(key.get(), newName, value.type, value.data);
        if (rc != ERROR_SUCCESS) {
            Write(key.get(), oldName, value.type, value.data);
            return rc;
        }
    } else {
        // The new value is written before the old one is deleted, so a failure in between still
        // leaves the data under one of the names; the new one is removed if the delete fails.
        rc = Write(key.get(), newName, value.type, value.data);
        if (rc != ERROR_SUCCESS) return rc;
        rc = ::RegDeleteValueW(key.get(), oldName.c_str());
        if (rc != ERROR_SUCCESS) {
            ::RegDeleteValueW(key.get(), newName.c_str());
            return rc;
        }
    }
    if (record && recorder)
        recorder->RecordAction({.kind = ChangeKind::Rename, .object = ChangeObject::Value, .valueType = value.type,
                                .keyPath = path, .secondKeyPath = path, .valueName = oldName,
                                .secondValueName = newName});
    return ERROR_SUCCESS;
}

LONG DeleteValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& name,
                 DWORD type, bool record) {
    Key key;
    LONG rc = OpenKeyByPath(path, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    std::wstring snapshot;
    // As in DeleteKey, the snapshot is taken only when the change is recorded.
    rc = TakeSnapshot(record ? recorder : nullptr, path, &name, snapshot);
    if (rc != ERROR_SUCCESS) return rc;
    if (record && recorder) {
        rc = RecordFirst(recorder, {.kind = ChangeKind::Delete, .object = ChangeObject::Value, .valueType = type,
                                    .keyPath = path, .secondKeyPath = path, .valueName = name,
                                    .secondValueName = name, .snapshotFile = snapshot});
        if (rc != ERROR_SUCCESS) return rc;
    }
    rc = ::RegDeleteValueW(key.get(), name.c_str());
    if (rc != ERROR_SUCCESS) TakeBack(record ? recorder : nullptr, snapshot);
    return rc;
}

LONG FlushKey(const std::wstring& path) {
    Key key;
    LONG rc = OpenKeyByPath(path, KEY_WRITE, key);
    if (rc != ERROR_SUCCESS) return rc;
    return ::RegFlushKey(key.get());
}

// Counts up from 1 until no existing name matches case-insensitively. With "New Key N#1" and "new
// key n#2" present, the result is "New Key N#3".
std::wstring NewKeyName(const std::vector<std::wstring>& names) {
    for (unsigned n = 1;; ++n) {
        std::wstring candidate = L"New Key N#" + std::to_wstring(n);
        bool taken = false;
        for (const std::wstring& existing : names) taken = taken || EqualNoCase(existing, candidate);
        if (!taken) return candidate;
    }
}

LONG CheckKeyName(const std::wstring& name) {
    // Empty names, names longer than 255 characters and names containing a backslash are refused.
    if (name.empty() || name.size() > 255 || name.find(L'\\') != std::wstring::npos) return ERROR_INVALID_NAME;
    return ERROR_SUCCESS;
}

}  // namespace reg
