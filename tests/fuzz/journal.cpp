// The journal reader: whatever it reads of a file, written again, reads back as the same
// records, and that second writing is exactly what the writer makes of them.
#include <cstdint>

#include "fuzz_check.h"
#include "journal/archive.h"

namespace {

void CheckJournal(std::string_view bytes) {
    journal::JournalLists read;
    journal::DecodeJournal(bytes, read);  // as far as the bytes make sense
    const std::string written = journal::EncodeJournal(read);
    journal::JournalLists again;
    FUZZ_REQUIRE(journal::DecodeJournal(written, again));
    FUZZ_REQUIRE(again.actions == read.actions);
    FUZZ_REQUIRE(again.bookmarks == read.bookmarks);
    FUZZ_REQUIRE(again.backups == read.backups);
    FUZZ_REQUIRE(journal::EncodeJournal(again) == written);
}

void CheckGroupFile(std::string_view bytes) {
    std::vector<journal::CLogAction> read;
    journal::DecodeActions(bytes, read);
    const std::string written = journal::EncodeActions(read);
    std::vector<journal::CLogAction> again;
    FUZZ_REQUIRE(journal::DecodeActions(written, again));
    FUZZ_REQUIRE(again == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    CheckJournal(bytes);
    CheckGroupFile(bytes);
    return 0;
}
