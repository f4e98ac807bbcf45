/*
 * Encodes journal records as little-endian bytes and reads them back. ArchiveWriter appends to its
 * own string; ArchiveReader moves a position through a borrowed view, and every read returns false
 * once too few bytes are left. A record's fields are written and read in the same fixed order, so
 * a change to one side must be made to the other. The list functions frame each list with a 32-bit
 * count.
 */
#include "journal/archive.h"

namespace journal {

void ArchiveWriter::U16(uint16_t v) {
    // Low byte first: 0x1234 is written as 34 12.
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ArchiveWriter::I64(int64_t v) {
    // Going through the unsigned type makes the shifts well defined for negative values; the
    // reader casts back to the same bits.
    uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
}

void ArchiveWriter::Text(std::wstring_view text) {
    // Texts are always written in the wide form: 0xFF, then 0xFFFE (bytes FE FF), then the length
    // in characters.
    U8(0xFF);
    U16(0xFFFE);
    uint64_t n = text.size();
    // The length grows by steps: 3 characters gives FF FE FF 03; 300 gives FF FE FF FF 2C 01; from
    // 0xFFFE on, 0xFFFF announces a 32-bit count, and 0xFFFFFFFF a 64-bit one.
    if (n < 0xFF) {
        U8(static_cast<uint8_t>(n));
    } else {
        U8(0xFF);
        if (n < 0xFFFE) {
            U16(static_cast<uint16_t>(n));
        } else {
            U16(0xFFFF);
            if (n < 0xFFFFFFFFull) {
                U32(static_cast<uint32_t>(n));
            } else {
                U32(0xFFFFFFFFu);
                I64(static_cast<int64_t>(n));
            }
        }
    }
    codec::AppendUtf16Bytes(bytes_, text);
}

void ArchiveWriter::Time(int64_t seconds) {
    // Time is always written as the marker followed by 64 bits; the reader also takes a bare
    // 32-bit value.
    U32(0x8000000Au);
    I64(seconds);
}

// The fields go out in this order, not in the struct's declaration order; the reader's Action must
// keep exactly this order.
void ArchiveWriter::Action(const CLogAction& a) {
    Text(a.keyPath);
    Text(a.secondKeyPath);
    Text(a.valueName);
    Text(a.secondValueName);
    Text(a.user);
    U32(a.valueType);
    U32(a.object);
    U32(a.kind);
    Time(a.time);
    Text(a.snapshotFile);
}

void ArchiveWriter::Bookmark(const CLogBookmark& b) {
    Text(b.treePath);
    Text(b.keyPath);
    Text(b.description);
}

void ArchiveWriter::Backup(const CLogBackup& b) {
    Text(b.user);
    Text(b.backupFile);
    Text(b.description);
    Time(b.time);
}

bool ArchiveReader::Take(size_t n, std::string_view& out) {
    // Comparing with what is left, rather than adding `n` to the position, cannot overflow; the
    // position never passes the end.
    if (n > data_.size() - pos_) return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
}

bool ArchiveReader::U8(uint8_t& v) {
    std::string_view b;
    if (!Take(1, b)) return false;
    v = static_cast<uint8_t>(b[0]);
    return true;
}

bool ArchiveReader::U16(uint16_t& v) {
    std::string_view b;
    if (!Take(2, b)) return false;
    v = static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8));
    return true;
}

bool ArchiveReader::U32(uint32_t& v) {
    std::string_view b;
    if (!Take(4, b)) return false;
    v = 0;
    // Bytes 01 02 03 04 read back as 0x04030201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    return true;
}

bool ArchiveReader::I64(int64_t& v) {
    std::string_view b;
    if (!Take(8, b)) return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    v = static_cast<int64_t>(u);
    return true;
}

bool ArchiveReader::Text(std::wstring& text) {
    uint8_t first = 0;
    if (!U8(first)) return false;
    bool wide = false;
    uint64_t length = first;
    // A first byte below 0xFF is the whole length of an 8-bit text; 0xFF means a wider length, or
    // the wide marker, follows.
    if (first == 0xFF) {
        uint16_t next = 0;
        if (!U16(next)) return false;
        if (next == 0xFFFE) {
            wide = true;
            uint8_t small = 0;
            if (!U8(small)) return false;
            length = small;
            // In the wide form a small length of 0xFF means a 16-bit length follows, just as the
            // writer emits it.
            if (small == 0xFF) {
                if (!U16(next)) return false;
                length = next;
            }
        } else {
            length = next;
        }
        // 0xFFFF here, in either form, announces a 32-bit length, and 0xFFFFFFFF after it a 64-bit
        // one; a negative 64-bit length is refused.
        if (length == 0xFFFF) {
            uint32_t n32 = 0;
            if (!U32(n32)) return false;
            length = n32;
            if (n32 == 0xFFFFFFFFu) {
                int64_t n64 = 0;
                if (!I64(n64) || n64 < 0) return false;
                length = static_cast<uint64_t>(n64);
            }
        }
    }
    // A length larger than what is left cannot be right: stop before allocating for it.
    uint64_t bytes = wide ? length * 2 : length;
    if ((wide && length > (uint64_t(1) << 62)) || bytes > data_.size() - pos_) return false;
    std::string_view raw;
    if (!Take(static_cast<size_t>(bytes), raw)) return false;
    if (!wide) {
        // 8-bit texts go through the decoder given at construction; only wide texts are taken as
        // UTF-16.
        text = decode_(raw);
        return true;
    }
    text = codec::FromUtf16Bytes(raw);
    return true;
}

bool ArchiveReader::Time(int64_t& seconds) {
    uint32_t marker = 0;
    if (!U32(marker)) return false;
    if (marker == 0x8000000Au) return I64(seconds);
    // Any other first value is itself the time, read as a signed 32-bit number so values above
    // 0x7FFFFFFF come back negative.
    seconds = static_cast<int32_t>(marker);  // an older plain 32-bit time
    return true;
}

bool ArchiveReader::Action(CLogAction& a) {
    return Text(a.keyPath) && Text(a.secondKeyPath) && Text(a.valueName) &&
           Text(a.secondValueName) && Text(a.user) && U32(a.valueType) && U32(a.object) &&
           U32(a.kind) && Time(a.time) && Text(a.snapshotFile);
}

bool ArchiveReader::Bookmark(CLogBookmark& b) {
    return Text(b.treePath) && Text(b.keyPath) && Text(b.description);
}

bool ArchiveReader::Backup(CLogBackup& b) {
    return Text(b.user) && Text(b.backupFile) && Text(b.description) && Time(b.time);
}

// Actions, bookmarks, then backups, each as a 32-bit count and that many records; DecodeJournal
// reads them in the same order.
std::string EncodeJournal(const JournalLists& lists) {
    ArchiveWriter w;
    w.U32(static_cast<uint32_t>(lists.actions.size()));
    for (const CLogAction& a : lists.actions) w.Action(a);
    w.U32(static_cast<uint32_t>(lists.bookmarks.size()));
    for (const CLogBookmark& b : lists.bookmarks) w.Bookmark(b);
    w.U32(static_cast<uint32_t>(lists.backups.size()));
    for (const CLogBackup& b : lists.backups) w.Backup(b);
    return w.Bytes();
}

namespace {
template <typename T, typename ReadOne>
bool ReadList(ArchiveReader& r, std::vector<T>& list, ReadOne readOne) {
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        T item;
        // Items read before a failure stay in the list, and items are appended to what the list
        // already held; a count larger than the data fails at the first missing record, since
        // nothing is reserved in advance.
        if (!readOne(item)) return false;
        list.push_back(std::move(item));
    }
    return true;
}
}  // namespace

bool DecodeJournal(std::string_view bytes, JournalLists& lists, ByteDecoder decode) {
    ArchiveReader r(bytes, std::move(decode));
    // The chain stops at the first list that fails, so later lists stay as they were.
    return ReadList(r, lists.actions, [&](CLogAction& a) { return r.Action(a); }) &&
           ReadList(r, lists.bookmarks, [&](CLogBookmark& b) { return r.Bookmark(b); }) &&
           ReadList(r, lists.backups, [&](CLogBackup& b) { return r.Backup(b); });
}

std::string EncodeActions(const std::vector<CLogAction>& actions) {
    ArchiveWriter w;
    w.U32(static_cast<uint32_t>(actions.size()));
    for (const CLogAction& a : actions) w.Action(a);
    return w.Bytes();
}

bool DecodeActions(std::string_view bytes, std::vector<CLogAction>& actions, ByteDecoder decode) {
    ArchiveReader r(bytes, std::move(decode));
    return ReadList(r, actions, [&](CLogAction& a) { return r.Action(a); });
}

}  // namespace journal
