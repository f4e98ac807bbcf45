#include "app/language.h"

#include <vector>

namespace app {

std::wstring ProgramFolder() {
    // Module paths can be longer than MAX_PATH; grow until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            size_t slash = path.find_last_of(L'\\');
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

LanguagePaths LanguageLibraryPaths(const std::wstring& programFolder, LANGID userLanguage) {
    LanguagePaths paths;
    bool english = (userLanguage & 0x3FF) == LANG_ENGLISH;
    paths.first = programFolder + (english ? L"\\lang\\rcenu.dll" : L"\\lang\\lang.dll");
    paths.fallback = paths.first.substr(0, paths.first.find_last_of(L'\\')) + L"\\rcenu.dll";
    return paths;
}

fw::Module LoadLanguageLibrary(const std::wstring& programFolder, LANGID userLanguage) {
    LanguagePaths paths = LanguageLibraryPaths(programFolder, userLanguage);
    // Full paths only: the library is never searched for along the DLL search path.
    fw::Module module(::LoadLibraryW(paths.first.c_str()));
    if (!module) module.reset(::LoadLibraryW(paths.fallback.c_str()));
    return module;
}

}  // namespace app
