// The snapshot and script line reader: lines come out the same whatever pieces the bytes
// arrive in, and every key or value line, written again, reads back as the same line.
#include <cstdint>

#include "codec/snapshot_lines.h"
#include "fuzz_check.h"

namespace {

std::vector<std::wstring> ReadInPieces(std::string_view bytes, size_t piece, bool* complete) {
    std::vector<std::wstring> lines;
    codec::LineReader reader([&](std::wstring_view line, size_t number) {
        FUZZ_REQUIRE(number == lines.size() + 1);
        lines.emplace_back(line);
        return true;
    });
    for (size_t at = 0; at < bytes.size(); at += piece) FUZZ_REQUIRE(reader.Feed(bytes.substr(at, piece)));
    *complete = reader.Finish();
    FUZZ_REQUIRE(reader.Lines() == lines.size());
    return lines;
}

void CheckLine(std::wstring_view text) {
    const codec::SnapshotLine line = codec::ParseSnapshotLine(text);
    std::wstring written;
    switch (line.kind) {
    case codec::SnapshotLine::Kind::Blank: FUZZ_REQUIRE(text.empty()); return;
    case codec::SnapshotLine::Kind::Bad: FUZZ_REQUIRE(line.name.empty() && line.data.empty()); return;
    case codec::SnapshotLine::Kind::Key: written = codec::KeyLine(line.name); break;
    case codec::SnapshotLine::Kind::Value:
        written = codec::ValueLine(line.name, line.type, line.data.data(), line.data.size());
        break;
    }
    FUZZ_REQUIRE(written.size() >= 2 && written.substr(written.size() - 2) == L"\r\n");
    written.resize(written.size() - 2);
    FUZZ_REQUIRE(written.find_first_of(L"\r\n") == std::wstring::npos);
    const codec::SnapshotLine again = codec::ParseSnapshotLine(written);
    FUZZ_REQUIRE(again.kind == line.kind);
    FUZZ_REQUIRE(again.name == line.name);
    FUZZ_REQUIRE(again.type == line.type);
    FUZZ_REQUIRE(again.data == line.data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    bool whole = false, pieces = false;
    const std::vector<std::wstring> lines = ReadInPieces(bytes, bytes.size() + 1, &whole);
    // An odd piece size puts every unit across two pieces at some point.
    const size_t piece = size ? 1 + data[0] % 7 : 1;
    FUZZ_REQUIRE(ReadInPieces(bytes, piece, &pieces) == lines);
    FUZZ_REQUIRE(whole == pieces && whole == (size % 2 == 0));
    // The snapshot reader splits a whole file; it must see the same lines as long as the file
    // does not end inside a line end (a file cut between its CR and LF).
    const std::wstring text = fuzz::Units(bytes);
    if (text.empty() || text.back() != L'\r') FUZZ_REQUIRE(codec::SplitLines(text) == lines);
    for (const std::wstring& line : lines) CheckLine(line);
    return 0;
}
