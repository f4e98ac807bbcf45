// Inputs that once broke a reader or one of its round trips, kept as files in
// tests/fuzz/regressions (named after the reader), each fed to that reader again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "codec/ini_lines.h"

namespace {

std::string Regression(const char* name) {
    std::ifstream in(std::string(TARVEX_FUZZ_REGRESSIONS) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A commented-out row with blanks after its ";": checked, the blanks would come back as the
// line's indent and the row's text would lose them. Such a text is refused as a label, so the
// check box cannot be turned over there; every line whose text is allowed keeps its text.
TEST(FuzzRegressions, IniRowTextWithLeadingBlanks) {
    const std::string file = Regression("ini-comment-blank-row");
    codec::IniText text = codec::ReadIni(file);
    ASSERT_EQ(text.lines.size(), 3u);
    EXPECT_FALSE(codec::IniLabelAllowed(codec::IniLine::Kind::Row, text.lines[1].label));
    for (codec::IniLine& line : text.lines)
        if (codec::IniLabelAllowed(line.kind, line.label)) line.checked = !line.checked;
    std::string written;
    ASSERT_TRUE(codec::WriteIni(text, written));
    const codec::IniText back = codec::ReadIni(written);
    ASSERT_EQ(back.lines.size(), text.lines.size());
    for (size_t i = 0; i < text.lines.size(); ++i) {
        EXPECT_EQ(back.lines[i].label, text.lines[i].label) << i;
        EXPECT_EQ(back.lines[i].checked, text.lines[i].checked) << i;
    }
}

}  // namespace
