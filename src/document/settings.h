// The user's settings: values of the profile section "settings", read into these fields when
// the document is created and written back when it saves or the settings page applies.
#pragma once
#include <windows.h>
#include <string>

#include "framework/profile.h"
#include "ids.h"
#include "registry/value_text.h"

namespace document {

constexpr const wchar_t* kSettingsSection = L"settings";
// Face names live in 32-character fields: 31 characters and the end mark.
constexpr size_t kFaceNameChars = 31;

struct FontSetting {
    std::wstring name;  // at most kFaceNameChars characters
    int size = 8;
    BYTE bold = 0;
    BYTE italic = 0;
};

struct Settings {
    int useTheme = 0, trackSelection = 0, singleExpand = 0, showTips = 1, showKeys = 1,
        showPath = 0;
    reg::ColumnSettings columns;  // "show type" ... "show owner"
    int colorTitle = 0, gridLists = 0, downLeftTabs = 0, downOutputTabs = 0, maxStrings = 50;
    COLORREF itemText[3] = {0, 7830, 28270};
    COLORREF itemBackground[3] = {16777215, 0, 0};
    int rowColors = 0, keepUndoDays = 20, rememberLastKey = 0;
    COLORREF themedListBackground = 0;
    COLORREF themedFormBackground = 0;  // editor pages with the program's own look
    FontSetting treeFont, listFont, tabFont, formFont;
    int listFontSizeLarge = 9;
    BYTE listFontBoldLarge = 1, listFontItalicLarge = 0;
    int listStyle = 1, imageList = 0, imageSmallSize = 16, imageLargeSize = 24;
    // Read by the new-document duties.
    std::wstring lastOpenKey, dataFolder;
    // Set once the user chose a data folder on the settings page: only then does a start look
    // for the journal anywhere but in "backups" beside the program (which moves with it).
    bool dataFolderChosen = false;
    int optimizer = 0, restore = 0;
};

// Each of red, green and blue becomes c + f × (255 − c); f outside (0, 1] changes nothing.
COLORREF LightenColor(COLORREF color, double factor);

// The face name as its field keeps it.
std::wstring FitFaceName(const std::wstring& name);

// Reads every value in the documented order; missing values read as their defaults.
void ReadSettings(const fw::Profile& profile, Settings& settings);
// The values the new-document duties read: "last open key", "optimizer", "restore".
void ReadStartSettings(const fw::Profile& profile, const std::wstring& currentPath,
                       Settings& settings);

// The settings part of every save of the document. `journalFile` is the journal's full path;
// `currentPath` the address open now.
void SaveDocumentSettings(const fw::Profile& profile, Settings& settings,
                          const std::wstring& journalFile, const std::wstring& currentPath);
// What the settings page changed; the caller then sends the views their settings hint.
void ApplySettings(const fw::Profile& profile, const Settings& settings);

}  // namespace document
