/*
 * Writes a key's own values, one value, or its whole subtree as snapshot lines to a file.
 * WriteSnapshot opens the key and picks an unused name beside the target with FreeNameBeside. It
 * streams lines through a LineSink, which writes its buffer out each time the buffer reaches the
 * chunk size, then flushes, closes and moves the file over the target. PutSubtree recurses depth
 * first, writing each child's key line, then its values through PutValues, then its children. All
 * levels share one SnapshotReaders so the read buffers are reused, and once the file is created
 * any failure deletes it again.
 */
#include "registry/snapshot_file.h"

#include <string_view>
#include <vector>

#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "framework/handles.h"
#include "framework/kill_point.h"
#include "registry/enumeration.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace reg {
namespace {

// Snapshot files are written in pieces of this size.
constexpr size_t kChunkBytes = 1 << 16;

// Snapshot lines on their way to a file: gathered in a buffer that is written whenever it
// passes the chunk size.
class LineSink {
public:
    // Room for a full chunk plus half again, since one line can push the buffer past kChunkBytes
    // before Put writes it out; a longer line just grows the string.
    explicit LineSink(HANDLE file) : file_(file) { buffer_.reserve(kChunkBytes + kChunkBytes / 2); }
    DWORD Put(std::wstring_view line) {
        codec::AppendUtf16Bytes(buffer_, line);
        // Example: a buffer holding 65,500 bytes that takes a 100-byte line reaches 65,600, which
        // is at least 65,536, so the whole buffer is written and cleared.
        return buffer_.size() >= kChunkBytes ? Flush() : ERROR_SUCCESS;
    }
    DWORD Flush() {
        DWORD rc = fw::WriteAll(file_, buffer_);
        // Cleared even when the write failed; the failure is reported only through the returned
        // code.
        buffer_.clear();
        return rc;
    }

private:
    HANDLE file_;
    std::string buffer_;
};

// Buffers shared by one snapshot's walk.
struct SnapshotReaders {
    ValueReader values;
    SubkeyReader subkeys;
};

// Values of one open key as snapshot lines.
DWORD PutValues(HKEY key, ValueReader& values, LineSink& out) {
    // The key's longest name and data sizes are handed to Reserve so the reader's buffers are
    // sized before enumerating this key.
    DWORD longestName = 0, longestData = 0;
    LONG rc = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &longestName, &longestData, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    values.Reserve(longestName, longestData);
    return static_cast<DWORD>(values.Enumerate(key, [&](const ValueItem& value) {
        return out.Put(codec::ValueLine(value.name, value.type, value.data, value.size));
    }));
}

DWORD PutSubtree(HKEY key, const std::wstring& relative, const std::wstring& fullPrefix,
                 bool fullPaths, SnapshotReaders& readers, LineSink& out) {
    return static_cast<DWORD>(readers.subkeys.Enumerate(key, [&](const SubkeyItem& item) -> DWORD {
        std::wstring child(item.name);
        // The relative path grows by one level per call: "" at the top, then "A", then "A\\B".
        std::wstring rel = relative.empty() ? child : relative + L"\\" + child;
        Key sub;
        // A child that cannot be opened returns its error before any line of it is written.
        LONG rc = OpenChild(key, child.c_str(), KEY_READ, sub);
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
        // With fullPaths the line is the starting key's path joined to the relative one, such as
        // "HKEY_USERS\\S" plus "A\\B"; otherwise it is just "A\\B".
        DWORD r = out.Put(codec::KeyLine(fullPaths ? fullPrefix + L"\\" + rel : rel));
        if (r == ERROR_SUCCESS) r = PutValues(sub.get(), readers.values, out);
        fw::KillPoint("snapshot-key");
        if (r == ERROR_SUCCESS) r = PutSubtree(sub.get(), rel, fullPrefix, fullPaths, readers, out);
        return r;
    }));
}

}  // namespace

std::wstring FreeNameBeside(const std::wstring& file) {
    // Tries "file.new", then "file.new1" up to "file.new999". A name counts as free only when the
    // attribute lookup fails with file-not-found, so other errors such as access denied also move
    // on to the next number.
    for (int n = 0; n < 1000; ++n) {
        std::wstring name = file + L".new" + (n ? std::to_wstring(n) : std::wstring());
        if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND)
            return name;
    }
    return {};
}

DWORD WriteSnapshot(const std::wstring& keyPath, const std::wstring& file,
                    const std::wstring* valueName, bool subtree, bool fullPaths) try {
    // A single value and a subtree cannot be asked for together.
    if (valueName && subtree) return ERROR_INVALID_PARAMETER;
    if (file.empty()) return ERROR_INVALID_NAME;
    Key key;
    LONG rc = OpenKeyByPath(keyPath, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    // Written under a new name and put in place only when complete: a process ended half-way
    // leaves the file as it was (an earlier export, or the empty file that holds a snapshot's
    // name), never half a file under its name.
    const std::wstring target = FreeNameBeside(file);
    if (target.empty()) return ERROR_FILE_EXISTS;
    // CREATE_NEW fails instead of overwriting if the name was taken after FreeNameBeside checked
    // it.
    fw::File h(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h) return ::GetLastError();
    DWORD w = ERROR_SUCCESS;
    try {
        LineSink out(h.get());
        // Single-value mode reads the whole value with no size hint and writes one value line with
        // no key line.
        if (valueName) {
            ValueData value;
            rc = ReadValue(key.get(), *valueName, 0, value);
            w = rc != ERROR_SUCCESS
                    ? static_cast<DWORD>(rc)
                    : out.Put(codec::ValueLine(*valueName, value.type, value.data.data(), value.data.size()));
        } else {
            // Only a full-path subtree starts with the key's own line; otherwise its own values
            // come first without one.
            if (subtree && fullPaths) w = out.Put(codec::KeyLine(keyPath));
            SnapshotReaders readers;
            if (w == ERROR_SUCCESS) w = PutValues(key.get(), readers.values, out);
            if (w == ERROR_SUCCESS && subtree) w = PutSubtree(key.get(), L"", keyPath, fullPaths, readers, out);
        }
        if (w == ERROR_SUCCESS) w = out.Flush();
    } catch (const std::bad_alloc&) {
        w = ERROR_NOT_ENOUGH_MEMORY;
    }
    // The data is forced to disk before the rename, so the bytes are stored before the name
    // switches over.
    if (w == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) w = ::GetLastError();
    // The handle is closed before the move, because the file was opened with no sharing.
    h.reset();
    fw::KillPoint("snapshot-written");
    if (w == ERROR_SUCCESS &&
        !::MoveFileExW(target.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        w = ::GetLastError();
    // On any failure, including a failed move, the temporary file is deleted and the target keeps
    // its old contents.
    if (w != ERROR_SUCCESS) ::DeleteFileW(target.c_str());
    return w;
} catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace reg
