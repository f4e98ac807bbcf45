// The .reg reader, both versions: the same events and error whatever pieces the bytes arrive
// in; an 8-bit file reads as its UTF-16 form does; and every key and value it reads, written by
// the writer and read again, is the same key and value.
#include <cstdint>

#include "codec/bytes.h"
#include "codec/value_types.h"
#include "fuzz_check.h"
#include "registry/reg_file.h"

namespace {

struct Reading {
    std::vector<reg::RegFileEvent> events;
    reg::RegFileError error;
};

Reading Read(std::string_view bytes, size_t piece) {
    Reading r;
    reg::RegFileReader reader([&](const reg::RegFileEvent& e) {
        r.events.push_back(e);
        return true;
    });
    for (size_t at = 0; at < bytes.size(); at += piece)
        if (!reader.Feed(bytes.substr(at, piece))) break;
    r.error = reader.Finish();
    return r;
}

bool SameEvent(const reg::RegFileEvent& a, const reg::RegFileEvent& b, bool data) {
    return a.kind == b.kind && a.path == b.path && a.name == b.name && a.type == b.type && a.line == b.line &&
           (!data || a.data == b.data);
}

bool IsText(uint32_t type) {
    return type == codec::kTypeSz || type == codec::kTypeExpandSz || type == codec::kTypeMultiSz;
}

// Text data whose last whole UTF-16 unit is NUL: what the reader adds to text that has none.
bool HasEndMark(const reg::RegBytes& data) {
    const size_t units = data.size() / 2;
    return units > 0 && data[2 * units - 1] == 0 && data[2 * units - 2] == 0;
}

// Written by the writer into a file of its own and read back: the same key, the same value.
// The one change is the one the files have no way around: text without its end mark (odd-sized
// text read from a file can be such) reads back with one added, as every reader adds it.
void CheckWrittenBack(const reg::RegFileEvent& e) {
    if (e.kind != reg::RegFileEvent::Kind::Key && e.kind != reg::RegFileEvent::Kind::Value) return;
    std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(e.path);
    if (e.kind == reg::RegFileEvent::Kind::Value) file += reg::RegFileWriter::ValueLine(e.name, e.type, e.data);
    const Reading back = Read(file, file.size());
    FUZZ_REQUIRE(back.error.line == 0);
    const size_t expected = e.kind == reg::RegFileEvent::Kind::Value ? 2 : 1;
    FUZZ_REQUIRE(back.events.size() == expected);
    FUZZ_REQUIRE(back.events[0].kind == reg::RegFileEvent::Kind::Key && back.events[0].path == e.path);
    if (expected == 2) {
        const reg::RegFileEvent& v = back.events[1];
        FUZZ_REQUIRE(v.kind == reg::RegFileEvent::Kind::Value && v.path == e.path);
        FUZZ_REQUIRE(v.name == e.name);
        FUZZ_REQUIRE(v.type == e.type);
        reg::RegBytes expected = e.data;
        if (IsText(e.type) && !expected.empty() && !HasEndMark(expected)) expected.insert(expected.end(), {0, 0});
        FUZZ_REQUIRE(v.data == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const Reading whole = Read(bytes, bytes.size() + 1);
    const size_t piece = size ? 1 + data[size - 1] % 5 : 1;
    const Reading pieces = Read(bytes, piece);
    FUZZ_REQUIRE(pieces.error.line == whole.error.line && pieces.error.what == whole.error.what);
    FUZZ_REQUIRE(pieces.events.size() == whole.events.size());
    for (size_t i = 0; i < whole.events.size(); ++i) FUZZ_REQUIRE(SameEvent(pieces.events[i], whole.events[i], true));

    // An 8-bit file and the same characters as UTF-16 with a byte-order mark read alike; only
    // the text of hex(1), hex(2) and hex(7) data differs, being code page bytes in one and
    // UTF-16 units in the other.
    const bool wide = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (!wide && size >= 2) {
        std::string utf16("\xFF\xFE", 2);
        codec::AppendUtf16Bytes(utf16, codec::Latin1Text(bytes));
        const Reading transcribed = Read(utf16, utf16.size());
        FUZZ_REQUIRE(transcribed.error.line == whole.error.line && transcribed.error.what == whole.error.what);
        FUZZ_REQUIRE(transcribed.events.size() == whole.events.size());
        for (size_t i = 0; i < whole.events.size(); ++i) {
            const reg::RegFileEvent& e = whole.events[i];
            const bool hexText = e.kind == reg::RegFileEvent::Kind::Value && IsText(e.type);
            FUZZ_REQUIRE(SameEvent(transcribed.events[i], e, !hexText));
        }
    }

    for (const reg::RegFileEvent& e : whole.events) CheckWrittenBack(e);
    return 0;
}
