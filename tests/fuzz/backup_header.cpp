// The backup header reader: a header it takes holds only safe, distinct names whose sizes fill
// the file exactly; written again from what was read it reads the same; and reading it from
// the file's first bytes alone, as a restore does, changes nothing.
#include <algorithm>
#include <cstdint>
#include <set>

#include "codec/backup_format.h"
#include "fuzz_check.h"

namespace {

std::wstring Folded(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    codec::BackupHeader header;
    const codec::BackupHeaderError result = codec::ParseBackupHeader(bytes, size, header);
    if (result != codec::BackupHeaderError::None) {
        FUZZ_REQUIRE(header.entries.empty() && header.dataOffset == 0);
        return 0;
    }
    FUZZ_REQUIRE(header.entries.size() <= codec::kMaxBackupEntries);
    FUZZ_REQUIRE(header.dataOffset <= size && header.dataOffset <= codec::kMaxBackupHeaderBytes);
    uint64_t total = 0;
    std::set<std::wstring> names;
    for (const codec::BackupEntry& e : header.entries) {
        FUZZ_REQUIRE(codec::IsSafeHiveFileName(e.name));
        FUZZ_REQUIRE(names.insert(Folded(e.name)).second);
        FUZZ_REQUIRE(e.size <= codec::kMaxHiveFileBytes);
        total += e.size;
    }
    FUZZ_REQUIRE(header.dataOffset + total == size);

    // The header as the writer makes it, followed by the same entry bytes.
    const std::string_view entryBytes = bytes.substr(static_cast<size_t>(header.dataOffset));
    const std::string written = codec::BackupHeaderBytes(header.entries) + std::string(entryBytes);
    codec::BackupHeader again;
    FUZZ_REQUIRE(codec::ParseBackupHeader(written, written.size(), again) == codec::BackupHeaderError::None);
    FUZZ_REQUIRE(again.entries == header.entries);
    FUZZ_REQUIRE(again.dataOffset == written.size() - entryBytes.size());

    // Only the header's bytes in hand, and the file's length.
    const size_t cut = static_cast<size_t>(header.dataOffset) + (size - header.dataOffset) / 2;
    codec::BackupHeader fromPrefix;
    FUZZ_REQUIRE(codec::ParseBackupHeader(bytes.substr(0, cut), size, fromPrefix) == codec::BackupHeaderError::None);
    FUZZ_REQUIRE(fromPrefix.entries == header.entries && fromPrefix.dataOffset == header.dataOffset);
    return 0;
}
