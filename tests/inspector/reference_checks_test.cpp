// The checks of file and program references, run on a scratch tree: each plants faults beside
// look-alikes that must pass, and compares the exact problem lines.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwctype>
#include <functional>

#include "inspector/reference_checks.h"
#include "inspector_fixture.h"
#include "registry/reg_api.h"

namespace {

using Lines = std::vector<std::wstring>;
using test::CreateKey;
using test::SetDword;
using test::SetText;

// The tests plant the Fonts, Programs, Start Menu and common folders under this key, for the
// checks to find.
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

// A problem line as TakeLines gives it.
std::wstring LineOf(int level, const std::wstring& key, const std::wstring& name, const std::wstring& data, DWORD type,
                    int code) {
    // The type field is the type's decimal number, e.g. REG_SZ gives "1", followed by " #" and the
    // problem code.
    return std::to_wstring(level) + L";" + key + L";" + name + L";" + data + L";" + std::to_wstring(type) + L" #" +
           std::to_wstring(code);
}

// Lines whose order the registry's enumeration decides, compared in a fixed order.
Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::wstring ShortcutLineOf(const std::wstring& file, const std::wstring& name, const std::wstring& target) {
    // A shortcut line has level 0 and no type field before the code.
    return L"0;" + file + L";" + name + L";" + target + L" #" + std::to_wstring(inspector::ShortcutTargetMissing);
}

std::wstring Upper(std::wstring text) {
    // Paths spelled in capitals test that path comparisons ignore case.
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

// Makes a folder the current folder while the object lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t saved[MAX_PATH];
        // GetCurrentDirectoryW returns the count it copied, which sizes the saved string.
        saved_.assign(saved, ::GetCurrentDirectoryW(MAX_PATH, saved));
        ::SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { ::SetCurrentDirectoryW(saved_.c_str()); }

private:
    std::wstring saved_;
};

class ReferenceChecks : public test::InspectorFixture {
protected:
    // Full paths of keys in problem lines.
    std::wstring M(const std::wstring& subkey) const { return places.machine.PathOf(subkey); }
    // M and U give the key paths that problem lines show for the machine and user roots.
    std::wstring U(const std::wstring& subkey) const { return places.user.PathOf(subkey); }

    // The drive of the temporary folder, where the missing paths of the deep scan lie.
    std::wstring Drive() const { return files.Path().substr(0, 3); }

    // A folder in the temporary folder that exists.
    std::wstring MakeFolder(const std::wstring& name) {
        // Unlike MakeFile, this makes the last part too: find gives npos after the last separator,
        // and substr(0, npos) is the whole path.
        std::wstring path = files / name;
        for (size_t at = files.Path().size() + 1;; ++at) {
            at = path.find(L'\\', at);
            ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
            if (at == std::wstring::npos) break;
        }
        return path;
    }
};

TEST_F(ReferenceChecks, AppPathsReportTheProgramTheFolderAndKeysVouchedForByNeither) {
    const std::wstring appPaths = std::wstring(kCurrentVersion) + L"App Paths";
    const std::wstring program = MakeFile(L"bin\\tool.exe");
    const std::wstring folder = MakeFolder(L"bin");
    const std::wstring gone = Missing(L"gone\\tool.exe");
    // Program there, folder there: nothing.
    SetText(Machine(), appPaths + L"\\fine.exe", L"", program);
    SetText(Machine(), appPaths + L"\\fine.exe", L"Path", folder);
    // Program gone but the folder there: the program alone.
    SetText(Machine(), appPaths + L"\\noprogram.exe", L"", gone);
    SetText(Machine(), appPaths + L"\\noprogram.exe", L"Path", folder);
    // Both gone: each, and the key says nothing that holds.
    SetText(Machine(), appPaths + L"\\nothing.exe", L"", gone);
    // Neither value holds, so beside the two missing references the key itself is reported as
    // holding nothing.
    SetText(Machine(), appPaths + L"\\nothing.exe", L"Path", Missing(L"gone"));
    // Program there, folder gone: the folder alone.
    SetText(Machine(), appPaths + L"\\nofolder.exe", L"", L"\"" + program + L"\"");
    SetText(Machine(), appPaths + L"\\nofolder.exe", L"Path", Missing(L"gone"));
    // Only a folder that is there vouches for the key.
    SetText(Machine(), appPaths + L"\\pathonly.exe", L"Path", folder);
    // A folder given as an expandable text is tested, and told, as its text.
    SetText(Machine(), appPaths + L"\\expand.exe", L"", program);
    SetText(Machine(), appPaths + L"\\expand.exe", L"Path", L"%TEMP%\\tarvex-gone-folder", REG_EXPAND_SZ);
    wchar_t temp[MAX_PATH];
    // The returned length excludes the terminator, so the expected path is the expanded TEMP
    // followed by the folder name.
    DWORD length = ::GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::wstring expanded = std::wstring(temp, length) + L"\\tarvex-gone-folder";
    // A key with no values at all is reported as KeyWithoutValue.
    CreateKey(Machine(), appPaths + L"\\novalues.exe");

    inspector::CheckAppPaths(*scan);

    using namespace inspector;
    EXPECT_EQ(Sorted(TakeLines()),
                Sorted({
                    LineOf(1, M(appPaths + L"\\noprogram.exe"), L"", gone, REG_SZ, AppPathProgramMissing),
                    LineOf(1, M(appPaths + L"\\nothing.exe"), L"", gone, REG_SZ, AppPathProgramMissing),
                    LineOf(1, M(appPaths + L"\\nothing.exe"), L"Path", Missing(L"gone"), REG_SZ, AppPathFolderMissing),
                    LineOf(1, M(appPaths + L"\\nothing.exe"), L"", L"", 0, KeyWithoutValue),
                    LineOf(1, M(appPaths + L"\\nofolder.exe"), L"Path", Missing(L"gone"), REG_SZ, AppPathFolderMissing),
                    LineOf(1, M(appPaths + L"\\expand.exe"), L"Path", expanded, REG_EXPAND_SZ, AppPathFolderMissing),
                    LineOf(1, M(appPaths + L"\\novalues.exe"), L"", L"", 0, KeyWithoutValue)}));
}

TEST_F(ReferenceChecks, ApplicationKeysAreReportedOnlyWithoutAnyValueBelowThem) {
    const std::wstring apps = L"Software\\Classes\\Applications\\";
    CreateKey(Machine(), apps + L"bare.exe");
    // Keys with no value anywhere below them are reported at the application's own key, not at the
    // deepest empty subkey.
    CreateKey(Machine(), apps + L"hollow.exe\\shell\\open\\command");
    SetText(Machine(), apps + L"used.exe\\shell\\open\\command", L"", L"used.exe \"%1\"");
    // Keys holding no more than these still keep their program out of the open-with lists.
    SetText(Machine(), apps + L"hidden.exe", L"NoOpenWith", L"");
    // An empty default value still counts as a value, so neither this key nor hidden.exe is
    // reported.
    SetText(Machine(), apps + L"blank.exe", L"", L"");

    inspector::CheckApplications(*scan);

    using namespace inspector;
    EXPECT_EQ(Sorted(TakeLines()), Sorted({LineOf(1, M(apps + L"bare.exe"), L"", L"", 0, KeyWithoutValue),
                                                  LineOf(1, M(apps + L"hollow.exe"), L"", L"", 0, KeyWithoutValue)}));
}

TEST_F(ReferenceChecks, FontsAreLookedForInTheFontsFolderUnlessGivenWithAFullPath) {
    const std::wstring fonts = std::wstring(kCurrentVersion) + L"Fonts";
    const std::wstring folder = MakeFolder(L"Fonts");
    MakeFile(L"Fonts\\here.ttf");
    const std::wstring elsewhere = MakeFile(L"Fonts2\\other.ttf");
    // A bare file name is looked for in the fonts folder, while a full path is checked where it
    // points.
    SetText(Machine(), fonts, L"Here", L"here.ttf");
    SetText(Machine(), fonts, L"Gone", L"gone.ttf");
    SetText(Machine(), fonts, L"Elsewhere", elsewhere);
    SetText(Machine(), fonts, L"Elsewhere gone", Missing(L"Fonts2\\gone.ttf"));
    // Only plain texts name font files.
    SetText(Machine(), fonts, L"Expandable", L"gone.ttf", REG_EXPAND_SZ);
    SetDword(Machine(), fonts, L"Number", 1);
    // Comes after the skipped expandable and number values, so skipping a value must not end the
    // walk.
    SetText(Machine(), fonts, L"Later", L"later.ttf");

    // Without the fonts folder nothing can be said.
    inspector::CheckFonts(*scan);
    // Even the missing full path is not reported while the fonts folder is unknown.
    EXPECT_EQ(TakeLines(), Lines{});

    SetText(User(), kShellFolders, L"Fonts", folder);
    inspector::CheckFonts(*scan);
    using namespace inspector;
    EXPECT_EQ(Sorted(TakeLines()),
                Sorted({LineOf(1, M(fonts), L"Gone", L"gone.ttf", REG_SZ, FontFileMissing),
                                     LineOf(1, M(fonts), L"Elsewhere gone", Missing(L"Fonts2\\gone.ttf"), REG_SZ,
                                            FontFileMissing),
                                     LineOf(1, M(fonts), L"Later", L"later.ttf", REG_SZ, FontFileMissing)}));
}

TEST_F(ReferenceChecks, HelpFilesAreTheNameInTheFolderOfTheData) {
    const std::wstring help = L"SOFTWARE\\Microsoft\\Windows\\Help";
    const std::wstring htmlHelp = L"SOFTWARE\\Microsoft\\Windows\\HTML Help";
    const std::wstring folder = MakeFolder(L"Help");
    MakeFile(L"Help\\here.hlp");
    MakeFile(L"Help\\here.chm");
    // The value name is the help file and the data its folder. With a trailing backslash the
    // folder is still joined correctly.
    SetText(Machine(), help, L"here.hlp", folder);
    SetText(Machine(), help, L"gone.hlp", folder);
    SetText(Machine(), htmlHelp, L"here.chm", folder + L"\\");
    // Each key is judged by its own data: here.hlp exists in the Help folder, but this entry
    // points at a missing one.
    SetText(Machine(), htmlHelp, L"here.hlp", Missing(L"Old"));

    inspector::CheckHelpFiles(*scan);

    using namespace inspector;
    // Help files have level 0, and the Help key's lines come before those of HTML Help.
    EXPECT_EQ(TakeLines(), (Lines{LineOf(0, M(help), L"gone.hlp", folder, REG_SZ, HelpFileMissing),
                                         LineOf(0, M(htmlHelp), L"here.hlp", Missing(L"Old"), REG_SZ, HelpFileMissing)}));
}

TEST_F(ReferenceChecks, SharedFilesTellTheirCounterInDecimal) {
    const std::wstring shared = std::wstring(kCurrentVersion) + L"SharedDLLs";
    SetDword(Machine(), shared, MakeFile(L"lib\\here.dll"), 2);
    SetDword(Machine(), shared, Missing(L"lib\\gone.dll"), 12);

    inspector::CheckSharedFiles(*scan);

    // The value name is the file, and the DWORD counter 12 becomes the data field "12". The
    // present file with counter 2 is not told.
    EXPECT_EQ(TakeLines(), (Lines{LineOf(1, M(shared), Missing(L"lib\\gone.dll"), L"12", REG_DWORD,
                                                inspector::SharedFileMissing)}));
}

TEST_F(ReferenceChecks, StartupProgramsThatAreGoneWeighTwo) {
    const std::wstring run = std::wstring(kCurrentVersion) + L"Run";
    const std::wstring program = MakeFile(L"Tools\\tool.exe");
    const std::wstring gone = Missing(L"Tools\\gone.exe");
    // An unquoted program followed by arguments is found, so only Gone below it is reported.
    SetText(Machine(), run, L"Here", program + L" -minimized");
    SetText(Machine(), run, L"Gone", gone + L" -minimized");
    SetDword(Machine(), run + L"OnceEx", L"Flags", 0x20);
    SetText(User(), run, L"Quoted", L"\"" + gone + L"\" /s");
    // A quoted present program in this key, and a Flags number in RunOnceEx, give no line.
    SetText(User(), run + L"Services-", L"Quoted", L"\"" + program + L"\" /s");
    // Keys outside the eleven are not looked at.
    SetText(User(), run + L"Once", L"Gone", gone);

    inspector::CheckStartup(*scan);

    using namespace inspector;
    // Machine lines come before user lines, and start-up problems weigh 2.
    EXPECT_EQ(TakeLines(),
                (Lines{LineOf(2, M(run), L"Gone", gone + L" -minimized", REG_SZ, StartupProgramMissing),
                            LineOf(2, U(run), L"Quoted", L"\"" + gone + L"\" /s", REG_SZ, StartupProgramMissing)}));
}

TEST_F(ReferenceChecks, UninstallEntriesWithoutProgramOrInstallerAreDead) {
    const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::wstring program = MakeFile(L"App\\uninst.exe");
    const std::wstring gone = Missing(L"Old\\uninst.exe");
    const std::wstring msi = L"MsiExec.exe /X{12345678-1234-1234-1234-123456789012}";

    CreateKey(Machine(), uninstall + L"Empty");
    SetText(Machine(), uninstall + L"Installer", L"UninstallString", msi);
    // WindowsInstaller set to 1 keeps an entry whose command names no file path; with 0 the same
    // command leaves it dead.
    SetDword(Machine(), uninstall + L"Installer", L"WindowsInstaller", 1);
    SetText(Machine(), uninstall + L"NotInstaller", L"UninstallString", msi);
    SetDword(Machine(), uninstall + L"NotInstaller", L"WindowsInstaller", 0);
    SetText(Machine(), uninstall + L"Quoted", L"UninstallString", L"\"" + program + L"\" /SILENT");
    SetText(Machine(), uninstall + L"Gone", L"UninstallString", gone);
    // The program exists, but the quoted log path in its arguments does not. That gives a file
    // line, and the entry is dead.
    SetText(Machine(), uninstall + L"LogGone", L"UninstallString",
            program + L" /log \"" + Missing(L"App\\install.log") + L"\"");
    SetText(Machine(), uninstall + L"QuietHolds", L"UninstallString", gone + L" /x");
    // A quiet uninstall command that holds keeps the entry alive, even with its plain command
    // missing.
    SetText(Machine(), uninstall + L"QuietHolds", L"QuietUninstallString", program + L" /quiet");
    SetText(Machine(), uninstall + L"QuietGone", L"QuietUninstallString", gone + L" /quiet");
    // The quiet command is missing, yet no dead line follows while the default value names a
    // present program.
    SetText(Machine(), uninstall + L"QuietGone", L"", program);
    SetText(Machine(), uninstall + L"NameOnly", L"DisplayName", L"Something");
    // A key whose only value is empty and lies in a subkey is dead, reported at Hollow.
    SetText(Machine(), uninstall + L"Hollow\\Sub", L"", L"");

    inspector::CheckUninstall(*scan);

    using namespace inspector;
    auto key = [&](const wchar_t* name) { return M(uninstall + name); };
    EXPECT_EQ(Sorted(TakeLines()),
                Sorted({
                    LineOf(1, key(L"Empty"), L"", L"", 11, DeadUninstallEntry),
                    LineOf(1, key(L"NotInstaller"), L"", L"", 11, DeadUninstallEntry),
                    LineOf(1, key(L"Gone"), L"UninstallString", gone, REG_SZ, UninstallProgramMissing),
                    LineOf(1, key(L"Gone"), L"", L"", 11, DeadUninstallEntry),
                    LineOf(1, key(L"LogGone"), L"UninstallString", Missing(L"App\\install.log"), REG_SZ,
                           UninstallFileMissing),
                    LineOf(1, key(L"LogGone"), L"", L"", 11, DeadUninstallEntry),
                    LineOf(1, key(L"QuietHolds"), L"UninstallString", gone + L" /x", REG_SZ, UninstallProgramMissing),
                    LineOf(1, key(L"QuietGone"), L"QuietUninstallString", gone + L" /quiet", REG_SZ,
                           UninstallProgramMissing),
                    LineOf(1, key(L"NameOnly"), L"", L"", 11, DeadUninstallEntry),
                    LineOf(1, key(L"Hollow"), L"", L"", 11, DeadUninstallEntry)}));
}

TEST_F(ReferenceChecks, DriverFilesAreLookedForInTheWindowsAndSystemFolders) {
    const std::wstring installed = L"System\\CurrentControlSet\\Control\\InstalledFiles";
    ASSERT_TRUE(test::FileExists(places.systemFolder + L"\\kernel32.dll"));
    ASSERT_TRUE(test::FileExists(places.windowsFolder + L"\\notepad.exe"));
    SetText(Machine(), installed, L"kernel32.dll", L"system");
    SetText(Machine(), installed, L"notepad.exe", L"windows");
    // The data does not matter: the name is looked for in the system and Windows folders. Its line
    // shows empty data.
    SetText(Machine(), installed, L"tarvex-gone.sys", L"anywhere");

    inspector::CheckDriverFiles(*scan);

    EXPECT_EQ(TakeLines(),
                (Lines{LineOf(1, M(installed), L"tarvex-gone.sys", L"", REG_SZ, inspector::FileInNameMissing)}));
}

TEST_F(ReferenceChecks, DeepScanReportsMissingFilesAndFoldersInDataAndNames) {
    const std::wstring dll = MakeFile(L"lib\\icons.dll");
    // A folder at the temporary folder's drive root, named with the process id, so it surely does
    // not exist.
    const std::wstring old = Drive() + L"TarvexOld-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_FALSE(test::FolderExists(old));
    const std::wstring app = L"Soft\\App";
    SetText(Machine(), app, L"File", old + L"\\app.exe");
    SetText(Machine(), app, L"Folder", old + L"\\Folder");
    SetText(Machine(), app, L"Slash", old + L"\\Folder\\");
    // A present file followed by an icon index is not reported. Icon gone, with a missing file, is
    // not expected either.
    SetText(Machine(), app, L"Icon", dll + L"\\5");
    SetText(Machine(), app, L"Icon gone", old + L"\\icons.dll\\5");
    // The program and the file after it, cut at the comma, both count, so this gives no line.
    SetText(Machine(), app, L"Command", L"rundll32.exe " + dll + L",Entry");
    SetText(Machine(), app, L"Embedded", L"open " + old + L"\\readme.txt");
    // The cuts of a reference leave relative paths at times ("C" of "C?\..."), which are
    // looked for in the current folder: an empty one matches none of them.
    CurrentFolder current(MakeFolder(L"Current"));
    SetText(Machine(), app, L"Question", L"C?\\TarvexOld\\q.exe");
    SetText(Machine(), app, L"Plain", L"no path here");
    SetText(Machine(), app, L"Expand", L"%TEMP%\\tarvex-gone\\app.exe", REG_EXPAND_SZ);
    // Two trailing nulls end a one-item list, and no line is expected for this multi-string value.
    test::SetValue(Machine(), app, L"Multi", REG_MULTI_SZ, test::WideBytes(old + L"\\m.exe" + std::wstring(2, L'\0')));
    SetText(Machine(), app, old + L"\\named.dll", L"1");
    SetText(Machine(), app, old + L"\\NamedFolder", L"");
    // Value names are checked as paths too. This one exists, while named.dll and NamedFolder give
    // the name codes.
    SetText(Machine(), app, dll, L"1");
    // Keys passed over, and the one kept below a cache.
    SetText(Machine(), L"Soft\\Classes\\TypeLib\\{X}", L"", old + L"\\lib.tlb");
    SetText(Machine(), L"Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"Gone", old + L"\\x.txt");
    SetText(Machine(), L"Microsoft\\Windows\\CurrentVersion\\Explorer\\Other", L"Gone", old + L"\\y.txt");
    const std::wstring cache = L"Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\";
    SetText(Machine(), cache + L"Content", L"Gone", old + L"\\c.txt");
    // Below the cache, Content is passed over but Paths\Path1 is checked, and its trailing
    // backslash marks a folder.
    SetText(Machine(), cache + L"Paths\\Path1", L"CachePath", old + L"\\Cache1\\");

    inspector::DeepScan(*scan, places.machine);

    using namespace inspector;
    const std::wstring key = M(app);
    EXPECT_EQ(
        Sorted(TakeLines()),
        Sorted({
            LineOf(0, key, L"File", old + L"\\app.exe", REG_SZ, FileMissing),
            LineOf(0, key, L"Folder", old + L"\\Folder", REG_SZ, FolderMissing),
            LineOf(0, key, L"Slash", old + L"\\Folder\\", REG_SZ, FolderMissing),
            LineOf(0, key, L"Embedded", L"open " + old + L"\\readme.txt", REG_SZ, FileMissing),
            LineOf(0, key, L"Question", L"C?\\TarvexOld\\q.exe", REG_SZ, FileMissing),
            LineOf(0, key, L"Expand", L"%TEMP%\\tarvex-gone\\app.exe", REG_EXPAND_SZ, FileMissing),
            LineOf(0, key, old + L"\\named.dll", L"1", REG_SZ, FileInNameMissing),
            LineOf(0, key, old + L"\\NamedFolder", L"", REG_SZ, FolderInNameMissing),
            LineOf(0, M(L"Microsoft\\Windows\\CurrentVersion\\Explorer\\Other"), L"Gone", old + L"\\y.txt", REG_SZ,
                   FileMissing),
            LineOf(0, M(cache + L"Paths\\Path1"), L"CachePath", old + L"\\Cache1\\", REG_SZ, FolderMissing)}));
}

// Below a 32-bit view the system folder is the 32-bit one.
TEST_F(ReferenceChecks, DeepScanReadsReferencesBelowThe32BitViewAs32BitOnes) {
    // Two distinct system folders: the file exists only in the 32-bit one.
    places.systemFolder = MakeFolder(L"system64");
    places.systemFolder32 = MakeFolder(L"system32");
    MakeFile(L"system32\\only32.dll");
    const std::wstring reference = places.systemFolder + L"\\only32.dll";
    // Below Wow6432Node the same text is resolved against systemFolder32 and found; in the native
    // view it is missing.
    SetText(Machine(), L"Soft\\Wow6432Node\\App\\Server", L"", reference);
    SetText(Machine(), L"Soft\\App\\Server", L"", reference);

    inspector::DeepScan(*scan, places.machine);

    EXPECT_EQ(TakeLines(),
              (Lines{LineOf(0, M(L"Soft\\App\\Server"), L"", reference, REG_SZ, inspector::FileMissing)}));
}

TEST_F(ReferenceChecks, DeepScanLeavesTheUserBranchToTheUsersRoot) {
    const std::wstring gone = Missing(L"gone.exe");
    SetText(User(), L"", L"Top", gone);
    SetText(User(), L"Soft", L"Below", gone);
    SetText(Users(), L"S-1-5-21\\Soft", L"Below", gone);

    inspector::DeepScan(*scan, places.user);
    // From the user root only values at the root key itself are scanned, and the line names the
    // root by its name.
    EXPECT_EQ(TakeLines(), (Lines{LineOf(0, places.user.name, L"Top", gone, REG_SZ, inspector::FileMissing)}));

    // The same kind of branch below the users root is scanned in depth.
    inspector::DeepScan(*scan, places.users);
    EXPECT_EQ(TakeLines(), (Lines{LineOf(0, places.users.PathOf(L"S-1-5-21\\Soft"), L"Below", gone, REG_SZ,
                                                inspector::FileMissing)}));
}

TEST_F(ReferenceChecks, EmptySoftwareKeysAndEmptySystemKeys) {
    // An empty vendor tree is reported at its top key below Software, not at the empty Settings
    // key.
    CreateKey(Machine(), L"Software\\Vanished\\Settings");
    SetText(Machine(), L"Software\\Present\\Settings", L"Size", L"1");
    CreateKey(Machine(), L"Software\\Policies");
    CreateKey(Machine(), L"Software\\classes");
    CreateKey(User(), L"Software\\Windows 3.1 Migration Status");
    CreateKey(User(), L"Software\\Left");
    CreateKey(Users(), L"S-1-5-21\\Software\\Left");
    // Policies, classes in small letters, the migration status key and the .DEFAULT branch give no
    // line, while Left is told for the user and for S-1-5-21.
    CreateKey(Users(), L".DEFAULT\\Software\\Left");
    // Below the system's own branches: empty keys, but not those the system keeps empty.
    CreateKey(Machine(), L"Software\\Microsoft\\Hollow");
    CreateKey(Machine(), L"Software\\Microsoft\\Run");
    // Here an empty default value does not stop the key from counting as empty, unlike under
    // Applications.
    SetText(Machine(), L"Software\\Microsoft\\Blank", L"", L"");
    SetText(Machine(), L"Software\\Microsoft\\Said", L"", L"x");
    CreateKey(User(), L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Hollow");
    // Run and speech are kept empty by the system and give no line, unlike their Hollow siblings.
    CreateKey(User(), L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\speech");

    inspector::CheckEmptySoftwareKeys(*scan);

    using namespace inspector;
    EXPECT_EQ(Sorted(TakeLines()),
                Sorted({
                    LineOf(0, M(L"Software\\Vanished"), L"", L"", 11, EmptySoftwareKey),
                    LineOf(0, U(L"Software\\Left"), L"", L"", 11, EmptySoftwareKey),
                    LineOf(0, places.users.PathOf(L"S-1-5-21\\Software\\Left"), L"", L"", 11, EmptySoftwareKey),
                    LineOf(0, M(L"Software\\Microsoft\\Hollow"), L"", L"", 0, EmptyKey),
                    LineOf(0, M(L"Software\\Microsoft\\Blank"), L"", L"", 0, EmptyKey),
                    LineOf(0, U(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Hollow"), L"", L"", 0, EmptyKey)}));
}

TEST_F(ReferenceChecks, KeysThatRefuseAccessAreNeverReported) {
    CreateKey(Machine(), L"Software\\Locked");
    // The vendor key holds its only value in a subkey that refuses access, so it must not look
    // empty.
    SetText(Machine(), L"Software\\Vendor\\Locked", L"Size", L"1");
    CreateKey(Machine(), L"Software\\Microsoft\\Locked");
    CreateKey(Machine(), L"Software\\Classes\\Applications\\Locked");
    CreateKey(Machine(), L"Software\\Classes\\Applications\\app.exe\\Locked");
    CreateKey(Machine(), L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Locked");
    CreateKey(Machine(), std::wstring(kCurrentVersion) + L"App Paths\\Locked");
    reg::Api api = reg::Calls();
    api.OpenKeyEx = test::OpenKeyDenyingLocked;
    // For this scope the checks open keys through the replaced call, and none of the locked keys
    // may be reported.
    reg::ScopedApi seam(api);

    inspector::CheckEmptySoftwareKeys(*scan);
    inspector::CheckApplications(*scan);
    inspector::CheckUninstall(*scan);
    inspector::CheckAppPaths(*scan);

    EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(ReferenceChecks, MenuOrderEntriesNeedTheirFolderInEitherProgramsFolder) {
    const std::wstring menu = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";
    const std::wstring common = MakeFolder(L"Common");
    const std::wstring own = MakeFolder(L"Own");
    MakeFolder(L"Common\\Tools");
    MakeFolder(L"Own\\Games\\Cards");
    const std::wstring deep = L"Deep\\" + std::wstring(200, L'x') + L"\\" + std::wstring(200, L'y');
    // Tools exists only in the common Programs folder and Games\Cards only in the user's, and both
    // must pass.
    for (const std::wstring& entry : {std::wstring(L"Tools"), std::wstring(L"Games\\Cards"),
                                      std::wstring(L"Games\\Gone"), std::wstring(L"Gone"), deep})
        CreateKey(User(), menu + L"\\" + entry);

    // Without either Programs folder nothing can be said.
    inspector::CheckMenuOrder(*scan);
    EXPECT_EQ(TakeLines(), Lines{});

    // Tools is found only in the common folder and Games only in the user's, so both folders are
    // searched.
    SetText(Machine(), kShellFolders, L"Common Programs", common);
    SetText(User(), kShellFolders, L"Programs", own);
    inspector::CheckMenuOrder(*scan);

    using namespace inspector;
    auto line = [&](const std::wstring& entry) { return LineOf(0, U(menu + L"\\" + entry), L"", L"", 11, DeadMenuOrderEntry); };
    // Each missing level of the long entry is reported on its own, Deep, Deep\x... and the whole
    // path, although it passes MAX_PATH.
    EXPECT_EQ(Sorted(TakeLines()), Sorted({line(L"Games\\Gone"), line(L"Gone"), line(L"Deep"),
                                                  line(L"Deep\\" + std::wstring(200, L'x')), line(deep)}));
}

TEST_F(ReferenceChecks, ShortcutsToMissingTargetsAreReportedOnceEach) {
    const std::wstring startMenu = MakeFolder(L"Start Menu");
    const std::wstring programs = MakeFolder(L"Start Menu\\Programs");
    const std::wstring desktop = MakeFolder(L"Desktop");
    const std::wstring target = MakeFile(L"App\\app.exe");
    const std::wstring gone = Missing(L"App\\gone.exe");
    ASSERT_TRUE(test::MakeShortcut(programs + L"\\Gone.lnk", gone));
    ASSERT_TRUE(test::MakeShortcut(programs + L"\\App.lnk", target));
    // A shortcut to the drive root points at a folder that exists, so it gives no line.
    ASSERT_TRUE(test::MakeShortcut(startMenu + L"\\Drive.lnk", Drive()));
    MakeFolder(L"Desktop\\Sub");
    ASSERT_TRUE(test::MakeShortcut(desktop + L"\\Sub\\GONE.LNK", gone));
    // Only .lnk files count, in any letters; the .lnk.bak copy is skipped.
    ASSERT_TRUE(test::MakeShortcut(desktop + L"\\Gone.lnk.bak", gone));
    // "Programs" is named in other letters than the folder found inside "Start Menu".
    SetText(User(), kShellFolders, L"Programs", Upper(programs));
    SetText(User(), kShellFolders, L"Start Menu", startMenu);
    // The trailing backslash must not double in the reported path.
    SetText(Machine(), kShellFolders, L"Common Desktop", desktop + L"\\");

    inspector::CheckShortcuts(*scan);

    // Gone.lnk is found both as Programs and inside Start Menu but told once, spelled as the
    // Programs value, before the desktop's line.
    EXPECT_EQ(TakeLines(), (Lines{ShortcutLineOf(Upper(programs) + L"\\Gone.lnk", L"Gone.lnk", gone),
                                         ShortcutLineOf(desktop + L"\\Sub\\GONE.LNK", L"GONE.LNK", gone)}));
}

// Every check looks at the running flag as it goes: cleared at the first problem, no second
// one follows.
TEST_F(ReferenceChecks, ClearingTheRunningFlagEndsEachCheck) {
    const std::wstring gone = Missing(L"gone.exe");
    const std::wstring folder = MakeFolder(L"bin");
    const std::wstring appPaths = std::wstring(kCurrentVersion) + L"App Paths\\";
    // Each check gets two problems, so a check that ignores the flag would report twice.
    for (const wchar_t* name : {L"a.exe", L"b.exe"}) {
        SetText(Machine(), appPaths + name, L"", gone);
        SetText(Machine(), appPaths + name, L"Path", folder);
    }
    SetText(Machine(), std::wstring(kCurrentVersion) + L"Run", L"A", gone);
    SetText(User(), std::wstring(kCurrentVersion) + L"Run", L"B", gone);
    SetText(Machine(), L"Deep\\A", L"V", gone);
    SetText(Machine(), L"Deep\\B", L"V", gone);
    CreateKey(Machine(), L"Software\\EmptyA");
    CreateKey(User(), L"Software\\EmptyB");
    SetText(User(), kShellFolders, L"Programs", folder);
    CreateKey(User(), L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\A");
    CreateKey(User(), L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\B");
    ASSERT_TRUE(test::MakeShortcut(folder + L"\\a.lnk", gone));
    ASSERT_TRUE(test::MakeShortcut(folder + L"\\b.lnk", gone));

    int reports = 0;
    // The callback counts reports and clears the shared flag on the first one.
    inspector::ScanContext stopping(places, running, [&](const inspector::Finding&) {
        ++reports;
        running = false;
    });
    const std::pair<const char*, std::function<void()>> checks[] = {
        {"app paths", [&] { inspector::CheckAppPaths(stopping); }},
        {"startup", [&] { inspector::CheckStartup(stopping); }},
        {"deep scan", [&] { inspector::DeepScan(stopping, places.machine); }},
        {"empty software keys", [&] { inspector::CheckEmptySoftwareKeys(stopping); }},
        {"menu order", [&] { inspector::CheckMenuOrder(stopping); }},
        {"shortcuts", [&] { inspector::CheckShortcuts(stopping); }},
    };
    for (const auto& [name, check] : checks) {
        SCOPED_TRACE(name);
        reports = 0;
        // Counter and flag are reset so that each check starts on its own.
        running = true;
        check();
        EXPECT_EQ(reports, 1);
    }
}

}  // namespace

namespace {

// A text value larger than the checks read.
bool SetOversized(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    // 65536 characters.
    return test::SetText(root, subkey, name, std::wstring(0x10000, L'x'));
}

// What cannot be judged, or is there in a form a plain file search misses, is never reported.
TEST_F(ReferenceChecks, OversizedValuesFoldersAndThirtyTwoBitTypeLibrariesAreNotMissing) {
    const std::wstring cv = kCurrentVersion;
    ASSERT_TRUE(SetOversized(Machine(), cv + L"App Paths\\big.exe", L""));
    ASSERT_TRUE(SetOversized(Machine(), cv + L"Uninstall\\Big", L""));
    // Neither oversized default value may count as missing, nor let its key count as dead.
    SetText(Machine(), cv + L"Uninstall\\Big", L"UninstallString", L"rundll32.exe x");
    const std::wstring folder = MakeFolder(L"Shared Folder");
    SetDword(Machine(), cv + L"SharedDLLs", folder + L"\\", 1);
    // A present folder named with a trailing backslash passes; a missing one is told as a shared
    // file.
    SetDword(Machine(), cv + L"SharedDLLs", files / L"Gone Folder\\", 1);
    inspector::CheckAppPaths(*scan);
    inspector::CheckUninstall(*scan);
    inspector::CheckSharedFiles(*scan);
    EXPECT_EQ(TakeLines(), Lines{LineOf(1, M(cv + L"SharedDLLs"), files / L"Gone Folder\\", L"1", REG_DWORD,
                                        inspector::SharedFileMissing)});

    // The 32-bit view's type libraries are left to the class checks, as the native ones are.
    SetText(Machine(), L"SOFTWARE\\Classes\\Wow6432Node\\TypeLib\\{X}\\1.0\\0\\win32", L"", Missing(L"x.tlb"));
    SetText(Machine(), L"SOFTWARE\\Classes\\TypeLib\\{X}\\1.0\\0\\win32", L"", Missing(L"x.tlb"));
    // Only this reference is reported. The type libraries in the native and 32-bit class branches
    // are passed over.
    SetText(Machine(), L"SOFTWARE\\Other\\{X}", L"", Missing(L"x.tlb"));
    inspector::DeepScan(*scan, places.machine);
    EXPECT_EQ(TakeLines(), Lines{LineOf(0, M(L"SOFTWARE\\Other\\{X}"), L"", Missing(L"x.tlb"), REG_SZ,
                                        inspector::FileMissing)});
}

}  // namespace
