/*
 * Checks that fw::Profile falls back to the given default for absent values, reads back a full
 * 32-bit number, long non-ASCII text and a value outside any section, builds section paths below
 * its root key, and treats a value of another type as absent.
 */
#include "framework/profile.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(Profile, NumbersAndTextsInSections) {
    test::ScratchKey root(L"profile");
    fw::Profile profile(root.Subkey());
    EXPECT_EQ(profile.GetInt(L"settings", L"missing", 7u), 7u);
    EXPECT_EQ(profile.GetString(L"settings", L"missing", L"dflt"), L"dflt");

    // 0xFFFFFFFF is the largest unsigned 32-bit value, so this shows that the full range comes
    // back unchanged.
    ASSERT_TRUE(profile.WriteInt(L"settings", L"number", 0xFFFFFFFFu));
    ASSERT_TRUE(profile.WriteString(L"settings", L"text", std::wstring(5000, L'\u00e9')));
    ASSERT_TRUE(profile.WriteInt(L"", L"at root", 3));
    EXPECT_EQ(profile.GetInt(L"settings", L"number", 0), 0xFFFFFFFFu);
    EXPECT_EQ(profile.GetString(L"settings", L"text"), std::wstring(5000, L'\u00e9'));
    EXPECT_EQ(profile.GetInt(L"", L"at root", 0), 3u);
    EXPECT_EQ(profile.SectionPath(L"names"), root.Path() + L"\\names");

    // A value of another type reads as absent.
    ASSERT_TRUE(profile.WriteString(L"settings", L"number as text", L"12"));
    EXPECT_EQ(profile.GetInt(L"settings", L"number as text", 5u), 5u);
}

}  // namespace
