// The journal's archive encoding and its records. Plain C++ over bytes: no Windows header.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/bytes.h"

namespace journal {

// A change the program made, with what it needs to be undone.
struct CLogAction {
    int64_t time = 0;        // seconds since 1970, UTC
    uint32_t kind = 0;       // 1 rename, 2 delete, 3 change of data, 4 create, 255 group
    uint32_t object = 0;     // 1 key, 2 value
    uint32_t valueType = 0;  // 12 for a key
    std::wstring snapshotFile, user, secondValueName, valueName, secondKeyPath, keyPath;
    bool operator==(const CLogAction&) const = default;
};

struct CLogBookmark {
    std::wstring treePath, keyPath, description;
    bool operator==(const CLogBookmark&) const = default;
};

struct CLogBackup {
    int64_t time = 0;
    std::wstring user, backupFile, description;
    bool operator==(const CLogBackup&) const = default;
};

enum : uint32_t {
    kKindRename = 1,
    kKindDelete = 2,
    kKindChange = 3,
    kKindCreate = 4,
    kKindGroup = 255,
    kObjectKey = 1,
    kObjectValue = 2,
    kKeyType = 12,
};

struct JournalLists {
    std::vector<CLogAction> actions;
    std::vector<CLogBookmark> bookmarks;
    std::vector<CLogBackup> backups;
};

class ArchiveWriter {
public:
    void U32(uint32_t v);
    void I64(int64_t v);
    void Text(std::wstring_view text);  // UTF-16 form with the 0xFFFE marker
    void Time(int64_t seconds);
    void Action(const CLogAction& a);
    void Bookmark(const CLogBookmark& b);
    void Backup(const CLogBackup& b);
    const std::string& Bytes() const { return bytes_; }

private:
    void U8(uint8_t v) { bytes_ += static_cast<char>(v); }
    void U16(uint16_t v);
    std::string bytes_;
};

// Decodes 8-bit texts (the form without the marker) in the system's code page; without one,
// each byte is the character of that number.
using ByteDecoder = std::function<std::wstring(std::string_view)>;

class ArchiveReader {
public:
    ArchiveReader(std::string_view bytes, ByteDecoder decode = codec::Latin1Text)
        : data_(bytes), decode_(std::move(decode)) {}
    // The reader keeps a view of the bytes: a temporary string would be gone before the first
    // read.
    ArchiveReader(std::string&&, ByteDecoder = codec::Latin1Text) = delete;
    bool U32(uint32_t& v);
    bool I64(int64_t& v);
    bool Text(std::wstring& text);
    bool Time(int64_t& seconds);
    bool Action(CLogAction& a);
    bool Bookmark(CLogBookmark& b);
    bool Backup(CLogBackup& b);
    size_t Position() const { return pos_; }

private:
    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool Take(size_t n, std::string_view& out);
    std::string_view data_;
    size_t pos_ = 0;
    ByteDecoder decode_;
};

std::string EncodeJournal(const JournalLists& lists);
// Reads as far as the bytes make sense; true when all three lists were read whole. Bytes after
// the lists (left by an older, longer journal) are not read.
bool DecodeJournal(std::string_view bytes, JournalLists& lists, ByteDecoder decode = codec::Latin1Text);

// A group file: a count and that many action records.
std::string EncodeActions(const std::vector<CLogAction>& actions);
bool DecodeActions(std::string_view bytes, std::vector<CLogAction>& actions, ByteDecoder decode = codec::Latin1Text);

}  // namespace journal
