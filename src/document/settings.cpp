/*
 * Moves the user's settings between the profile section "settings" and a Settings struct. The
 * local Section class wraps the profile so that each read or write names only the value.
 * ReadSettings and ReadStartSettings fill the struct when the document is created.
 * SaveDocumentSettings and ApplySettings each write back their own set of values, and "data
 * folder" is in both sets. Some defaults come from resource strings through TextNumber.
 */
#include "document/settings.h"

#include <cwchar>

#include "framework/app.h"

namespace document {
namespace {

// An empty resource text gives the fallback. A text that does not start with a number reads as 0,
// because wcstol then returns 0.
int TextNumber(UINT id, int fallback) {
    std::wstring text = fw::LoadText(id);
    if (text.empty()) return fallback;
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

class Section {
public:
    explicit Section(const fw::Profile& profile) : profile_(profile) {}
    int Int(const wchar_t* name, int fallback) const {
        return static_cast<int>(profile_.GetInt(kSettingsSection, name, static_cast<UINT>(fallback)));
    }
    // Any nonzero stored number, negative numbers included, reads as 1.
    BYTE Byte(const wchar_t* name, int fallback) const { return Int(name, fallback) != 0 ? 1 : 0; }
    std::wstring Text(const wchar_t* name, const std::wstring& fallback) const {
        return profile_.GetString(kSettingsSection, name, fallback);
    }
    void Put(const wchar_t* name, int value) const {
        profile_.WriteInt(kSettingsSection, name, static_cast<UINT>(value));
    }
    void Put(const wchar_t* name, const std::wstring& value) const {
        profile_.WriteString(kSettingsSection, name, value);
    }

private:
    const fw::Profile& profile_;
};

// A prefix names four values. For example, "tree" gives "tree font name", "tree font size", "tree
// font bold" and "tree font italic". The default face name is a resource string, and it is cut to
// fit the face name field.
void ReadFont(const Section& s, const wchar_t* prefix, UINT defaultName, int defaultSize,
              FontSetting& font) {
    std::wstring p = prefix;
    font.name = FitFaceName(s.Text((p + L" font name").c_str(), fw::LoadText(defaultName)));
    font.size = s.Int((p + L" font size").c_str(), defaultSize);
    font.bold = s.Byte((p + L" font bold").c_str(), 0);
    font.italic = s.Byte((p + L" font italic").c_str(), 0);
}

void WriteFont(const Section& s, const wchar_t* prefix, const FontSetting& font) {
    std::wstring p = prefix;
    // The name is cut again on the way out, so a longer name that was set elsewhere is stored as
    // its first kFaceNameChars characters.
    s.Put((p + L" font name").c_str(), FitFaceName(font.name));
    s.Put((p + L" font size").c_str(), font.size);
    s.Put((p + L" font bold").c_str(), font.bold ? 1 : 0);
    s.Put((p + L" font italic").c_str(), font.italic ? 1 : 0);
}

}  // namespace

COLORREF LightenColor(COLORREF color, double factor) {
    // The negated test also leaves the color unchanged for a NaN factor. Example: with factor 0.9,
    // a channel of 0 becomes 0 + 0.9 × 255 = 229.5, truncated to 229, and a channel of 255 stays
    // 255.
    if (!(factor > 0.0 && factor <= 1.0)) return color;
    auto lift = [factor](int c) { return static_cast<int>(c + factor * (255 - c)); };
    return RGB(lift(GetRValue(color)), lift(GetGValue(color)), lift(GetBValue(color)));
}

std::wstring FitFaceName(const std::wstring& name) {
    // Example: a 40-character name keeps its first 31 characters, and a name of 31 characters or
    // fewer is returned as it is.
    return name.size() > kFaceNameChars ? name.substr(0, kFaceNameChars) : name;
}

void ReadSettings(const fw::Profile& profile, Settings& st) {
    Section s(profile);
    st.useTheme = s.Int(L"use theme", 0);
    st.trackSelection = s.Int(L"track selection", 0);
    st.singleExpand = s.Int(L"single expand", 0);
    st.showTips = s.Int(L"show tips", 1);
    st.showKeys = s.Int(L"show keys", 1);
    st.showPath = s.Int(L"show path", 0);
    st.columns.type = s.Int(L"show type", 0);
    st.columns.changed = s.Int(L"show changed", 0);
    st.columns.length = s.Int(L"show length", 0);
    st.columns.access = s.Int(L"show access", 0);
    st.columns.owner = s.Int(L"show owner", -1);
    st.colorTitle = s.Int(L"color title", 0);
    st.gridLists = s.Int(L"grid lists", 0);
    st.downLeftTabs = s.Int(L"down left tabs", 0);
    st.downOutputTabs = s.Int(L"down output tabs", 0);
    st.maxStrings = s.Int(L"max strings", 50);
    // The default for the second and third item backgrounds follows the current system highlight
    // color, lightened nine tenths of the way to white. It is therefore computed on each read
    // rather than fixed.
    const COLORREF light = LightenColor(::GetSysColor(COLOR_HIGHLIGHT), 0.9);
    st.itemText[0] = static_cast<COLORREF>(s.Int(L"item text color_0", 0));
    st.itemText[1] = static_cast<COLORREF>(s.Int(L"item text color_1", 7830));
    st.itemText[2] = static_cast<COLORREF>(s.Int(L"item text color_2", 28270));
    st.itemBackground[0] = static_cast<COLORREF>(s.Int(L"item backgrawnd color_0", 16777215));
    st.itemBackground[1] = static_cast<COLORREF>(s.Int(L"item backgrawnd color_1", static_cast<int>(light)));
    st.itemBackground[2] = static_cast<COLORREF>(s.Int(L"item backgrawnd color_2", static_cast<int>(light)));
    st.rowColors = s.Int(L"row colors", 0);
    st.keepUndoDays = s.Int(L"keep undo days", 20);
    st.rememberLastKey = s.Int(L"remember last key", 0);
    // The themed backgrounds come only from resource text and are never read from the profile.
    st.themedListBackground = static_cast<COLORREF>(TextNumber(IDS_DEFAULT_LIST_BACKGROUND, 0));
    st.themedFormBackground = static_cast<COLORREF>(TextNumber(IDS_DEFAULT_FORM_BACKGROUND, 0));
    // One default size, taken from resources or 8 when that text is empty, serves the tree, list
    // and tab fonts. The form font has a default size of its own.
    const int size = TextNumber(IDS_DEFAULT_FONT_SIZE, 8);
    ReadFont(s, L"tree", IDS_DEFAULT_TREE_FONT, size, st.treeFont);
    ReadFont(s, L"list", IDS_DEFAULT_LIST_FONT, size, st.listFont);
    // The default large size is one more than the list font size just read, so listFont has to be
    // read before this line.
    st.listFontSizeLarge = s.Int(L"list font size large", st.listFont.size + 1);
    st.listFontBoldLarge = s.Byte(L"list font bold large", 1);
    st.listFontItalicLarge = s.Byte(L"list font italic large", 0);
    ReadFont(s, L"tab", IDS_DEFAULT_TAB_FONT, size, st.tabFont);
    ReadFont(s, L"form", IDS_DEFAULT_FORM_FONT, TextNumber(IDS_DEFAULT_FORM_FONT_SIZE, 8), st.formFont);
    st.listStyle = s.Int(L"list style", 1);
    st.imageList = s.Int(L"image list", 0);
    st.imageSmallSize = s.Int(L"image small size", 16);
    st.imageLargeSize = s.Int(L"image large size", 24);
    st.dataFolder = s.Text(L"data folder", L"");
    // Any nonzero stored number counts as chosen.
    st.dataFolderChosen = s.Int(L"data folder chosen", 0) != 0;
}

void ReadStartSettings(const fw::Profile& profile, const std::wstring& currentPath,
                       Settings& st) {
    Section s(profile);
    // When no key is stored, the address open now is used instead.
    st.lastOpenKey = s.Text(L"last open key", currentPath);
    st.optimizer = s.Int(L"optimizer", 0);
    st.restore = s.Int(L"restore", 0);
}

void SaveDocumentSettings(const fw::Profile& profile, Settings& st,
                          const std::wstring& journalFile, const std::wstring& currentPath) {
    Section s(profile);
    s.Put(L"show keys", st.showKeys);
    s.Put(L"show type", st.columns.type);
    s.Put(L"show changed", st.columns.changed);
    s.Put(L"show length", st.columns.length);
    s.Put(L"show access", st.columns.access);
    s.Put(L"show owner", st.columns.owner);
    // The data folder is everything before the journal path's last backslash. For example, "a\b\c"
    // gives "a\b". A path with no backslash stores an empty folder.
    size_t slash = journalFile.find_last_of(L'\\');
    st.dataFolder = slash == std::wstring::npos ? std::wstring() : journalFile.substr(0, slash);
    s.Put(L"data folder", st.dataFolder);
    // Page and machine addresses are not remembered.
    if (currentPath.compare(0, 4, L"HKEY") == 0) {
        st.lastOpenKey = currentPath;
        s.Put(L"last open key", currentPath);
    }
    s.Put(L"list style", st.listStyle);
    s.Put(L"image list", st.imageList);
}

// Writes the values the settings page can change. The fonts go through WriteFont, under the same
// names that ReadFont reads.
void ApplySettings(const fw::Profile& profile, const Settings& st) {
    Section s(profile);
    WriteFont(s, L"tree", st.treeFont);
    WriteFont(s, L"list", st.listFont);
    s.Put(L"list font size large", st.listFontSizeLarge);
    s.Put(L"list font bold large", st.listFontBoldLarge ? 1 : 0);
    s.Put(L"list font italic large", st.listFontItalicLarge ? 1 : 0);
    WriteFont(s, L"tab", st.tabFont);
    WriteFont(s, L"form", st.formFont);
    s.Put(L"keep undo days", st.keepUndoDays);
    s.Put(L"data folder", st.dataFolder);
    s.Put(L"row colors", st.rowColors);
    s.Put(L"remember last key", st.rememberLastKey);
    s.Put(L"color title", st.colorTitle);
    s.Put(L"grid lists", st.gridLists);
    s.Put(L"down left tabs", st.downLeftTabs);
    s.Put(L"down output tabs", st.downOutputTabs);
    s.Put(L"track selection", st.trackSelection);
    s.Put(L"single expand", st.singleExpand);
    s.Put(L"show tips", st.showTips);
    s.Put(L"show path", st.showPath);
    s.Put(L"use theme", st.useTheme);
    s.Put(L"max strings", st.maxStrings);
}

}  // namespace document
