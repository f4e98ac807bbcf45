// The INI reader: a file read and written untouched is the same bytes; lines changed the ways
// the editor changes them (a label it allows, the check box) read back as they were set.
#include <cstdint>

#include "codec/ini_lines.h"
#include "fuzz_check.h"

namespace {

bool Signed(codec::IniEncoding e) {
    return e == codec::IniEncoding::Utf8Signed || e == codec::IniEncoding::Utf16Signed ||
           e == codec::IniEncoding::Utf16BeSigned;
}

bool HasSurrogate(std::wstring_view text) {
    for (wchar_t c : text)
        if (c >= 0xD800 && c <= 0xDFFF) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const codec::IniText read = codec::ReadIni(bytes);
    std::string written;
    FUZZ_REQUIRE(codec::WriteIni(read, written));
    FUZZ_REQUIRE(written == bytes);
    if (read.lines.empty()) return 0;

    // Every line takes the label of the next one where that label is allowed for its kind, and
    // every other line has its check box turned over.
    codec::IniText changed = read;
    const size_t n = changed.lines.size();
    const bool utf8 = read.encoding == codec::IniEncoding::Utf8 || read.encoding == codec::IniEncoding::Utf8Signed;
    for (size_t i = 0; i < n; ++i) {
        codec::IniLine& line = changed.lines[i];
        const std::wstring& other = read.lines[(i + 1) % n].label;
        // A lone surrogate has no UTF-8 form: such a label is no text the editor can write there.
        if (codec::IniLabelAllowed(line.kind, other) && !(utf8 && HasSurrogate(other))) line.label = other;
        if (i % 2 == 0 && codec::IniLabelAllowed(line.kind, line.label)) line.checked = !line.checked;
    }
    std::string rewritten;
    if (!codec::WriteIni(changed, rewritten)) {
        // Only a code page that has no byte for a character, or bytes of no known encoding.
        FUZZ_REQUIRE(read.encoding == codec::IniEncoding::Ansi || read.encoding == codec::IniEncoding::Unknown);
        return 0;
    }
    const codec::IniText back = codec::ReadIni(rewritten);
    // Without a signature the encoding is a guess from the bytes, which new text can change.
    if (back.encoding != read.encoding) {
        FUZZ_REQUIRE(!Signed(read.encoding));
        return 0;
    }
    FUZZ_REQUIRE(back.lines.size() == n);
    for (size_t i = 0; i < n; ++i) {
        FUZZ_REQUIRE(back.lines[i].kind == changed.lines[i].kind);
        FUZZ_REQUIRE(back.lines[i].label == changed.lines[i].label);
        FUZZ_REQUIRE(back.lines[i].checked == changed.lines[i].checked);
    }
    return 0;
}
