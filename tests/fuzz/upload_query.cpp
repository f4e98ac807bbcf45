// The upload query builder: whatever the e-mail, message, software name and data hold, the
// request target keeps its fields apart (no field can bring in a "&", "=", space or line end),
// each field decodes back to its text as UTF-8, and a final request said to fit does fit.
#include <cstdint>

#include "codec/bytes.h"
#include "codec/ini_lines.h"
#include "fuzz_check.h"
#include "report/upload_query.h"

namespace {

// A field's value from its percent-encoded form; every byte of it must be plain or "%XX".
std::string Decoded(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
            continue;
        }
        FUZZ_REQUIRE(c == '%' && i + 2 < value.size());
        const char hi = value[i + 1], lo = value[i + 2];
        // Upper-case hex digits, as the builder writes them.
        FUZZ_REQUIRE(codec::HexDigitValue(hi) >= 0 && codec::HexDigitValue(lo) >= 0);
        FUZZ_REQUIRE(!(hi >= 'a' && hi <= 'f') && !(lo >= 'a' && lo <= 'f'));
        out += static_cast<char>(codec::HexDigitValue(hi) * 16 + codec::HexDigitValue(lo));
        i += 2;
    }
    return out;
}

// The fields of a target in order, split at "&" and "=".
std::vector<std::pair<std::string, std::string>> Fields(const std::string& target) {
    const std::string path = report::kRequestPath;
    FUZZ_REQUIRE(target.compare(0, path.size(), path) == 0);
    std::vector<std::pair<std::string, std::string>> fields;
    size_t at = path.size();
    for (;;) {
        size_t end = target.find('&', at);
        std::string field = target.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t equals = field.find('=');
        FUZZ_REQUIRE(equals != std::string::npos && field.find('=', equals + 1) == std::string::npos);
        fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    for (unsigned char c : target) FUZZ_REQUIRE(c > 0x20 && c < 0x7F && c != '#');
    return fields;
}

// What a field's text arrives as: its UTF-8 bytes, which decode strictly to the text (a lone
// surrogate has no UTF-8 form and arrives as U+FFFD).
void CheckValue(const std::string& encoded, std::wstring_view text) {
    const std::string utf8 = Decoded(encoded);
    FUZZ_REQUIRE(utf8 == codec::Utf8Bytes(text));
    std::wstring back;
    FUZZ_REQUIRE(codec::DecodeUtf8(utf8, back));
    FUZZ_REQUIRE(back.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        FUZZ_REQUIRE(back[i] == c || (surrogate && back[i] == 0xFFFD));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Session ids are 15-bit numbers and packets count up from 0.
    const int session = (data[0] | data[1] << 8) & 0x7FFF;
    const int packet = data[2] * 4099 + data[3];
    // The rest is UTF-16 text, cut into the fields at U+0001 (fields may hold any unit).
    std::wstring rest = fuzz::Units(fuzz::Bytes(data + 4, size - 4));
    std::vector<std::wstring> parts(4);
    size_t part = 0;
    for (wchar_t c : rest) {
        if (c == 1 && part + 1 < parts.size()) ++part;
        else parts[part] += c;
    }
    const std::wstring &email = parts[0], &message = parts[1], &software = parts[2], &chunk = parts[3];

    const auto final = Fields(report::FinalTarget(session, packet, email, message, software));
    FUZZ_REQUIRE(final.size() == 6);
    const char* finalNames[] = {"sesion", "packet", "email", "message", "software", "last"};
    for (size_t i = 0; i < final.size(); ++i) FUZZ_REQUIRE(final[i].first == finalNames[i]);
    FUZZ_REQUIRE(final[0].second == std::to_string(session) && final[1].second == std::to_string(packet));
    CheckValue(final[2].second, email);
    CheckValue(final[3].second, message);
    CheckValue(final[4].second, software);
    FUZZ_REQUIRE(final[5].second == "1");

    const auto dataFields = Fields(report::DataTarget(session, packet, chunk));
    FUZZ_REQUIRE(dataFields.size() == 3 && dataFields[2].first == "data");
    CheckValue(dataFields[2].second, chunk);

    // "GET " target " HTTP/1.1": a request said to fit fits with any id and packet it may carry.
    const size_t line = 4 + report::FinalTarget(session, packet, email, message, software).size() + 9;
    if (report::FinalRequestFits(email, message, software)) FUZZ_REQUIRE(line <= report::kMaxRequestLine);
    return 0;
}
