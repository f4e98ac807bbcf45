/*
 * Tests how settings are read from, saved to and applied through an fw::Profile: defaults on a
 * fresh profile, some taken from the language library; hand-written values with names in any case
 * and strings cut to their field; column indexes written after BuildValueColumns; and when "last
 * open key" is kept. LightenColor's blending of a color towards white is checked with worked
 * values.
 */
#include "document/settings.h"

#include <gtest/gtest.h>

#include "framework/app.h"
#include "test_support.h"

namespace {

TEST(Settings, FreshProfileReadsTheDefaults) {
    test::UseLanguageLibrary();
    test::ScratchKey root(L"profile");
    fw::Profile profile(root.Subkey());
    document::Settings s;
    // A wrong value set first proves ReadSettings overwrites the field instead of keeping it.
    s.listStyle = 99;  // every field is read, none kept from before
    document::ReadSettings(profile, s);
    EXPECT_EQ(s.listStyle, 1);  // report view
    EXPECT_EQ(s.keepUndoDays, 20);
    EXPECT_EQ(s.maxStrings, 50);
    EXPECT_EQ(s.showTips, 1);
    EXPECT_EQ(s.showKeys, 1);
    EXPECT_EQ(s.columns.owner, -1);
    auto columns = reg::BuildValueColumns(s.columns);
    // BuildValueColumns gives six columns from the defaults, with owner read as -1.
    ASSERT_EQ(columns.size(), 6u);  // name, type, changed, length, access and data
    EXPECT_EQ(s.itemText[1], static_cast<COLORREF>(RGB(150, 30, 0)));
    EXPECT_EQ(s.itemText[2], static_cast<COLORREF>(RGB(110, 110, 0)));
    EXPECT_EQ(s.itemBackground[0], static_cast<COLORREF>(RGB(255, 255, 255)));
    // The second row background is the system highlight color taken 0.9 of the way to white.
    EXPECT_EQ(s.itemBackground[1], document::LightenColor(::GetSysColor(COLOR_HIGHLIGHT), 0.9));
    // Font defaults come from the language library.
    EXPECT_EQ(s.treeFont.name, fw::LoadText(IDS_DEFAULT_TREE_FONT));
    EXPECT_EQ(s.listFont.size, std::stoi(fw::LoadText(IDS_DEFAULT_FONT_SIZE)));
    EXPECT_EQ(s.listFontSizeLarge, s.listFont.size + 1);
    EXPECT_EQ(s.listFontBoldLarge, 1);
    EXPECT_EQ(s.formFont.size, std::stoi(fw::LoadText(IDS_DEFAULT_FORM_FONT_SIZE)));
    EXPECT_EQ(s.themedListBackground,
              static_cast<COLORREF>(std::stoul(fw::LoadText(IDS_DEFAULT_LIST_BACKGROUND))));
    EXPECT_EQ(s.imageSmallSize, 16);
    EXPECT_EQ(s.imageLargeSize, 24);
}

TEST(Settings, ValuesWrittenByHandAndColumnIndexesAfterASave) {
    test::UseLanguageLibrary();
    test::ScratchKey root(L"profile");
    fw::Profile profile(root.Subkey());
    profile.WriteInt(L"settings", L"show owner", 0);
    // 0xFFFFFFFF is read back as -1 into the int column index.
    profile.WriteInt(L"settings", L"Show Type", 0xFFFFFFFF);  // names do not depend on case
    profile.WriteInt(L"settings", L"keep undo days", 45);
    profile.WriteString(L"settings", L"list font name", std::wstring(40, L'F'));
    profile.WriteInt(L"settings", L"Restore", 1);

    document::Settings s;
    document::ReadSettings(profile, s);
    document::ReadStartSettings(profile, L"HKEY_CURRENT_USER", s);
    EXPECT_EQ(s.columns.type, -1);
    EXPECT_EQ(s.keepUndoDays, 45);
    // The 40-character name comes back as its first 31 characters.
    EXPECT_EQ(s.listFont.name, std::wstring(31, L'F'));  // cut to its field
    EXPECT_EQ(s.restore, 1);
    // With no stored key, ReadStartSettings uses the path it is given.
    EXPECT_EQ(s.lastOpenKey, L"HKEY_CURRENT_USER");  // the default is the current path

    reg::BuildValueColumns(s.columns);
    document::SaveDocumentSettings(profile, s, L"C:\\Tools\\backups\\uv_index",
                              L"HKEY_LOCAL_MACHINE\\Software");
    // Owner was 0 by hand, and after BuildValueColumns it is saved as index 4, while type stays
    // -1.
    EXPECT_EQ(static_cast<int>(profile.GetInt(L"settings", L"show owner", 99)), 4);
    EXPECT_EQ(static_cast<int>(profile.GetInt(L"settings", L"show type", 99)), -1);
    // The data folder saved is the journal file's path up to its last backslash.
    EXPECT_EQ(profile.GetString(L"settings", L"data folder"), L"C:\\Tools\\backups");
    EXPECT_EQ(profile.GetString(L"settings", L"last open key"), L"HKEY_LOCAL_MACHINE\\Software");

    // A page or machine address open at the save leaves "last open key" as it was.
    document::SaveDocumentSettings(profile, s, L"C:\\Tools\\backups\\uv_index", L"\\\\.\\Rins:");
    document::SaveDocumentSettings(profile, s, L"C:\\Tools\\backups\\uv_index", L"\\\\SERVER");
    EXPECT_EQ(profile.GetString(L"settings", L"last open key"), L"HKEY_LOCAL_MACHINE\\Software");
}

TEST(Settings, ApplyWritesWhatTheSettingsPageChanges) {
    test::UseLanguageLibrary();
    test::ScratchKey root(L"profile");
    fw::Profile profile(root.Subkey());
    document::Settings s;
    document::ReadSettings(profile, s);
    s.treeFont = {L"Courier New", 11, 1, 1};
    s.keepUndoDays = 7;
    s.maxStrings = 10;
    s.useTheme = 1;
    s.rowColors = 2;
    // ApplySettings writes the changed fields, and a fresh read must return every one of them.
    document::ApplySettings(profile, s);

    document::Settings again;
    document::ReadSettings(profile, again);
    EXPECT_EQ(again.treeFont.name, L"Courier New");
    EXPECT_EQ(again.treeFont.size, 11);
    EXPECT_EQ(again.treeFont.bold, 1);
    EXPECT_EQ(again.treeFont.italic, 1);
    EXPECT_EQ(again.keepUndoDays, 7);
    EXPECT_EQ(again.maxStrings, 10);
    EXPECT_EQ(again.useTheme, 1);
    EXPECT_EQ(again.rowColors, 2);
}

TEST(LightenColor, TowardsWhiteByTheFactor) {
    // Each channel moves c + (255 - c) * factor, cut down to an integer: 0 at 0.5 gives 127, and
    // 10, 100 at 0.9 give 230 and 239.
    EXPECT_EQ(document::LightenColor(RGB(0, 0, 0), 0.5), static_cast<COLORREF>(RGB(127, 127, 127)));
    EXPECT_EQ(document::LightenColor(RGB(10, 100, 255), 0.9),
              static_cast<COLORREF>(RGB(230, 239, 255)));
    EXPECT_EQ(document::LightenColor(RGB(10, 100, 200), 1.0), static_cast<COLORREF>(RGB(255, 255, 255)));
    EXPECT_EQ(document::LightenColor(RGB(10, 100, 200), 0.0), static_cast<COLORREF>(RGB(10, 100, 200)));
    // 1.0 gives white and 0.0 keeps the color; a factor above 1, such as 1.5, also leaves the
    // color unchanged.
    EXPECT_EQ(document::LightenColor(RGB(10, 100, 200), 1.5), static_cast<COLORREF>(RGB(10, 100, 200)));
}

}  // namespace
