// Choosing and loading the language library beside the program.
#pragma once
#include <windows.h>
#include <string>

#include "framework/handles.h"

namespace app {

// Shown in a plain message box when no language library can be loaded.
constexpr const wchar_t* kNoLanguageText =
    L"Can not load resource file. Reinstalling application can fix the problem.";

// The program file's folder, without its last backslash.
std::wstring ProgramFolder();

struct LanguagePaths {
    std::wstring first;     // "\lang\rcenu.dll" for English users, else "\lang\lang.dll"
    std::wstring fallback;  // "rcenu.dll" in the same "lang" folder
};
LanguagePaths LanguageLibraryPaths(const std::wstring& programFolder, LANGID userLanguage);

// Loads the first library of the rules that loads; empty when none does.
fw::Module LoadLanguageLibrary(const std::wstring& programFolder, LANGID userLanguage);

}  // namespace app
