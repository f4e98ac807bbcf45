/*
 * Checks the start-up helpers against scratch folders and registry keys: which language library is
 * chosen and loaded, where version values go, how a program's version record reads, when the
 * update program is swapped, how the backups folder is made and how a command line splits. Each
 * test makes its own temporary folder or key, so no state passes between tests.
 */
#include "app/startup.h"
#include "document/program_folder.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "registry/locations.h"
#include "test_support.h"
#include "version.h"

namespace {

TEST(LanguageLibrary, EnglishOtherLanguageAndFallback) {
    // First choice and fallback are paths in the folder's lang subfolder: 0x0409 and 0x0809 both
    // get rcenu.dll first, while 0x0407 gets lang.dll with rcenu.dll as fallback.
    app::LanguagePaths english = app::LanguageLibraryPaths(L"C:\\Tools", 0x0409);
    EXPECT_EQ(english.first, L"C:\\Tools\\lang\\rcenu.dll");
    EXPECT_EQ(english.fallback, L"C:\\Tools\\lang\\rcenu.dll");
    app::LanguagePaths british = app::LanguageLibraryPaths(L"C:\\Tools", 0x0809);
    EXPECT_EQ(british.first, L"C:\\Tools\\lang\\rcenu.dll");
    app::LanguagePaths german = app::LanguageLibraryPaths(L"C:\\Tools", 0x0407);
    EXPECT_EQ(german.first, L"C:\\Tools\\lang\\lang.dll");
    EXPECT_EQ(german.fallback, L"C:\\Tools\\lang\\rcenu.dll");

    const std::wstring library = std::wstring(test::kDistFolder) + L"\\lang\\rcenu.dll";
    // Returns just the file name after the last backslash of the module's path, the only way to
    // tell the two identical copies apart.
    auto loadedFile = [](HMODULE m) {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(m, path, MAX_PATH);
        std::wstring p = path;
        return p.substr(p.find_last_of(L'\\') + 1);
    };

    test::TempFolder both;
    ::CreateDirectoryW((both / L"lang").c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(library.c_str(), (both / L"lang\\rcenu.dll").c_str(), FALSE));
    // Both names hold the same library, so only the loaded file's name shows that lang.dll was
    // preferred.
    ASSERT_TRUE(::CopyFileW(library.c_str(), (both / L"lang\\lang.dll").c_str(), FALSE));
    fw::Module m = app::LoadLanguageLibrary(both.Path(), 0x0407);
    ASSERT_TRUE(m);
    EXPECT_EQ(loadedFile(m.get()), L"lang.dll");
    m.reset();

    test::TempFolder englishOnly;
    ::CreateDirectoryW((englishOnly / L"lang").c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(library.c_str(), (englishOnly / L"lang\\rcenu.dll").c_str(), FALSE));
    // Without lang.dll the load falls back to rcenu.dll rather than failing.
    m = app::LoadLanguageLibrary(englishOnly.Path(), 0x0407);  // lang.dll missing
    ASSERT_TRUE(m);
    EXPECT_EQ(loadedFile(m.get()), L"rcenu.dll");
    m.reset();

    test::TempFolder none;
    // With no library at all the result is empty, even for the English identifier.
    EXPECT_FALSE(app::LoadLanguageLibrary(none.Path(), 0x0409));
}

TEST(VersionValues, WrittenToBothPlacesOrTheProfileAlone) {
    test::ScratchKey profileKey(L"profile");
    test::ScratchKey machineKey(L"machine");
    fw::Profile profile(profileKey.Subkey());
    // ms packs 1 and 2 and ls packs 3 and 4, sixteen bits each, in the layout ReadFileVersion
    // returns below.
    const fw::FileVersion version{0x00010002, 0x00030004};

    // Zero is expected here and also below, where the machine key cannot be created.
    ASSERT_EQ(app::WriteVersionValues(profile, machineKey.Path() + L"\\UVTarvex", version), 0);
    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, profileKey.Subkey(), L"Version MS", ms));
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, profileKey.Subkey(), L"Version ML", ls));
    EXPECT_EQ(ms, 0x00010002u);
    EXPECT_EQ(ls, 0x00030004u);
    const std::wstring machineSub = machineKey.Subkey() + L"\\UVTarvex";
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, machineSub, L"Version MS", ms));
    EXPECT_EQ(ms, 0x00010002u);

    // No rights on the machine key: the profile still gets its values, silently.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, profileKey.Subkey().c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, machineSub.c_str());
    // Refuses creating any key whose path contains "machine" and passes every other call on to
    // RegCreateKeyExW.
    struct Denied {
        static LONG WINAPI Create(HKEY root, LPCWSTR sub, DWORD r, LPWSTR c, DWORD o, REGSAM s,
                                  LPSECURITY_ATTRIBUTES a, PHKEY out, LPDWORD d) {
            if (std::wstring(sub).find(L"machine") != std::wstring::npos) return ERROR_ACCESS_DENIED;
            return ::RegCreateKeyExW(root, sub, r, c, o, s, a, out, d);
        }
    };
    reg::Api api;
    api.CreateKeyEx = &Denied::Create;
    reg::ScopedApi seam(api);
    // Both trees were deleted just before, so values found now come from this call alone.
    EXPECT_EQ(app::WriteVersionValues(profile, machineKey.Path() + L"\\UVTarvex", version), 0);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, profileKey.Subkey(), L"Version ML"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, machineSub, L"Version ML"));
}

TEST(ReadFileVersion, ReadsTheProgramsVersionRecord) {
    fw::FileVersion version;
    // ms holds the major number in its high sixteen bits and the minor in its low ones; ls holds
    // build and patch the same way.
    ASSERT_TRUE(fw::ReadFileVersion(std::wstring(test::kDistFolder) + L"\\tarvex.exe", version));
    EXPECT_EQ(version.ms, static_cast<DWORD>((TARVEX_VERSION_MAJOR << 16) | TARVEX_VERSION_MINOR));
    EXPECT_EQ(version.ls, static_cast<DWORD>((TARVEX_VERSION_BUILD << 16) | TARVEX_VERSION_PATCH));
    test::TempFolder folder;
    test::WriteTextFile(folder / L"plain.txt", "no version here");
    // A file without a version record makes the read fail.
    EXPECT_FALSE(fw::ReadFileVersion(folder / L"plain.txt", version));
}

TEST(SwapUpdateProgram, ReplacesUpdateExeOnlyWhenANewCopyWaits) {
    test::TempFolder folder;
    test::WriteTextFile(folder / L"update.exe", "old");
    // With no update.dll waiting, the call returns false and update.exe keeps its content.
    EXPECT_FALSE(document::SwapUpdateProgram(folder.Path()));
    EXPECT_EQ(test::ReadTextFile(folder / L"update.exe"), "old");

    test::WriteTextFile(folder / L"update.dll", "new");
    // The waiting update.dll's content becomes update.exe, and update.dll itself is gone
    // afterwards.
    EXPECT_TRUE(document::SwapUpdateProgram(folder.Path()));
    EXPECT_EQ(test::ReadTextFile(folder / L"update.exe"), "new");
    EXPECT_FALSE(test::FileExists(folder / L"update.dll"));

    // No update.exe yet: the new copy simply takes its name.
    ::DeleteFileW((folder / L"update.exe").c_str());
    test::WriteTextFile(folder / L"update.dll", "first");
    EXPECT_TRUE(document::SwapUpdateProgram(folder.Path()));
    EXPECT_EQ(test::ReadTextFile(folder / L"update.exe"), "first");
}

TEST(EnsureBackupsFolder, CreatesOnceAndKeepsContents) {
    test::TempFolder folder;
    std::wstring backups = document::EnsureBackupsFolder(folder.Path());
    EXPECT_EQ(backups, folder / L"backups");
    ASSERT_TRUE(test::FolderExists(backups));
    test::WriteTextFile(backups + L"\\uv_index", "kept");
    // A second call returns the same path and leaves files already inside untouched.
    EXPECT_EQ(document::EnsureBackupsFolder(folder.Path()), backups);
    EXPECT_EQ(test::ReadTextFile(backups + L"\\uv_index"), "kept");
}

TEST(ParseCommandLine, FlagsAndTheFirstAddress) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> flags;
        const wchar_t* address;
    };
    // A leading "/" or "-" marks a flag and is dropped; the first other argument after the program
    // name is the address, unquoted so its spaces survive, and later ones are ignored.
    const Case cases[] = {
        {L"tarvex.exe", {}, L""},
        {L"tarvex.exe HKEY_CURRENT_USER\\Software", {}, L"HKEY_CURRENT_USER\\Software"},
        {L"tarvex.exe \"C:\\My Files\\a.rxp\" second", {}, L"C:\\My Files\\a.rxp"},
        {L"tarvex.exe /s -Embedding \\\\.\\Rins:", {L"s", L"Embedding"}, L"\\\\.\\Rins:"},
    };
    for (const Case& c : cases) {
        app::CommandLine parsed = app::ParseCommandLine(c.line);
        EXPECT_EQ(parsed.flags, c.flags) << c.line;
        EXPECT_EQ(parsed.address, c.address) << c.line;
    }
}

}  // namespace
