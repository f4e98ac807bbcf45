// The class registration checks on a scratch tree: each planted fault sits beside a look-alike
// that is sound and must not be reported.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "inspector/class_checks.h"
#include "inspector_fixture.h"
#include "registry/reg_api.h"

namespace {

using inspector::ScanContext;
using Lines = std::vector<std::wstring>;

// Identifiers: registered ones are planted by the tests that need them; kNowhere never is.
const std::wstring kGood = L"{0A1B2C3D-0000-4000-8000-000000000001}";
// The identifiers differ only in their last group, so an expected line tells by its data which one
// was reported.
const std::wstring kBad = L"{0A1B2C3D-0000-4000-8000-000000000002}";
const std::wstring kHollow = L"{0A1B2C3D-0000-4000-8000-000000000003}";
// kOnly32 is planted only below Wow6432Node\\CLSID, so a lookup that finds it has looked in the
// 32-bit view as well.
const std::wstring kOnly32 = L"{0A1B2C3D-0000-4000-8000-000000000004}";
const std::wstring kBad32 = L"{0A1B2C3D-0000-4000-8000-000000000005}";
// kLocked is also a key name that IsLocked refuses, so CLSID\\kLocked exists but cannot be opened.
const std::wstring kLocked = L"{0A1B2C3D-0000-4000-8000-000000000006}";
const std::wstring kNowhere = L"{0A1B2C3D-0000-4000-8000-0000000000FF}";
const std::wstring kIid = L"{0A1B2C3D-0000-4000-8000-0000000000A1}";
const std::wstring kLib = L"{0A1B2C3D-0000-4000-8000-0000000000B1}";
const std::wstring kApp = L"{0A1B2C3D-0000-4000-8000-0000000000C1}";

// Ends in a backslash so an extension can be appended directly, as kFileExts + sub does; the
// extension lists live below this path under the user root.
constexpr wchar_t kFileExts[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Keys whose last name is one of these exist but refuse to be opened, as a protected key does.
bool IsLocked(const wchar_t* sub) {
    // With no subkey name there is nothing to compare, so the call goes on to the real
    // RegOpenKeyExW.
    if (!sub) return false;
    std::wstring_view name(sub);
    // Only the last name counts: "guarded\\LockedClass" is cut to "LockedClass" and refused, so a
    // key of that name is refused at any depth.
    if (size_t at = name.rfind(L'\\'); at != std::wstring_view::npos) name = name.substr(at + 1);
    // The comparison ignores case, as registry names do. For example, "lockedclass" is refused
    // too.
    return inspector::EqualNoCase(name, L"LockedClass") || inspector::EqualNoCase(name, kLocked);
}

// Has the same shape as RegOpenKeyExW so it can replace Api::OpenKeyEx. Every other call in the
// table stays the real one.
LONG WINAPI OpenDenyingLocked(HKEY parent, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY result) {
    if (IsLocked(sub)) {
        *result = nullptr;
        return ERROR_ACCESS_DENIED;
    }
    return ::RegOpenKeyExW(parent, sub, options, sam, result);
}

// Run sends key opening through OpenDenyingLocked. The Line helpers build the exact text of each
// expected report, and the vector comparisons fix both the reports and their order.
class ClassChecks : public test::InspectorFixture {
protected:
    // Runs a check with the locked keys refusing access.
    void Run(void (*check)(ScanContext&)) {
        // Starts from the real call table so that key opening is the only change.
        reg::Api api = reg::Calls();
        api.OpenKeyEx = OpenDenyingLocked;
        // Kept alive for the length of the check, which reads the registry through the replaced
        // opening call.
        reg::ScopedApi seam(api);
        // scan is the fixture's own context; the tests read its reports afterwards through
        // TakeLines().
        check(*scan);
    }

    // An expected problem line below a root, as TakeLines() gives it.
    static std::wstring Line(int level, const inspector::Root& root, const std::wstring& sub, const std::wstring& name,
                             const std::wstring& data, DWORD type, int code) {
        // Fields are joined as level;path;name;data;type, then " #" and the code. For example,
        // Cls(1, L".xyz", L"", L"NoSuch.Class", REG_SZ, c) gives "1;" + PathOf(".xyz") +
        // ";;NoSuch.Class;1 #" + c.
        return std::to_wstring(level) + L";" + root.PathOf(sub) + L";" + name + L";" + data + L";" +
               std::to_wstring(type) + L" #" + std::to_wstring(code);
    }
    // Same as Line, but below the classes root, where most of these checks report.
    std::wstring Cls(int level, const std::wstring& sub, const std::wstring& name, const std::wstring& data,
                     DWORD type, int code) const {
        return Line(level, places.classes, sub, name, data, type, code);
    }
    // A key problem below the classes root.
    std::wstring ClsKey(const std::wstring& sub, int code, int level = 1) const {
        // A key report has an empty name, empty data and type 0. The level defaults to 1, but
        // iconclass\\DefaultIcon is expected at 0.
        return Cls(level, sub, L"", L"", 0, code);
    }

    // ASSERT_TRUE inside a void helper ends only the helper on failure, not the test, so the later
    // expectations then fail in its place.
    void Text(const std::wstring& sub, const std::wstring& name, const std::wstring& text) {
        ASSERT_TRUE(test::SetText(Classes(), sub, name, text));
    }
    // Creates a key with no values, the shape that the empty-key checks look for.
    void Key(const std::wstring& sub) { ASSERT_TRUE(test::CreateKey(Classes(), sub)); }
};

// Each fault is planted once beside a sound look-alike. Anything below the classes root that is
// missing from the expected list must produce no line.
TEST_F(ClassChecks, FileTypesReportEachFaultAndSpareTheLookAlikes) {
    // MakeFile creates real files so that the good paths pass the file checks. The Missing paths
    // are expected back as FileMissing.
    const std::wstring icon = MakeFile(L"good.ico"), exe = MakeFile(L"good.exe");
    const std::wstring badIcon = Missing(L"bad.ico"), badExe = Missing(L"bad.exe");

    // Extensions: only a default naming nothing gives no meaning; a subkey, a perceived type, an
    // existing class or one that refuses access all do.
    Text(L".xyz", L"", L"NoSuch.Class");
    // Names the same missing class as .xyz but has a ShellNew subkey, so .xyz is the only
    // extension expected with ExtensionWithoutMeaning.
    Text(L".xyznew", L"", L"NoSuch.Class");
    Key(L".xyznew\\ShellNew");
    Text(L".typed", L"", L"NoSuch.Class");
    Text(L".typed", L"PerceivedType", L"text");
    Text(L".named", L"", L"goodclass");
    // The class exists but OpenDenyingLocked refuses it, so the check cannot prove it missing and
    // reports nothing.
    Text(L".lockedname", L"", L"LockedClass");
    Text(L"LockedClass", L"", L"");  // would be empty, but cannot be looked at

    // Keys with no content: an empty default only, or nothing but empty subkeys.
    Text(L"emptyclass", L"", L"");
    // Holds nothing but empty subkeys, and the report names hollow itself, not shell or open.
    Key(L"hollow\\shell\\open");
    // guarded's only content lies under a refused key, so it is not taken for empty.
    Text(L"guarded\\LockedClass", L"", L"x");

    // goodclass mirrors badclass entry for entry, but each part points at something that exists;
    // none of its lines may appear.
    Text(L"goodclass", L"", L"Good File");
    Text(L"goodclass\\DefaultIcon", L"", icon);
    Text(L"goodclass\\CLSID", L"", kGood);
    Text(L"CLSID\\" + kGood, L"", L"Good");
    // A CurVer that names an existing class (here the class itself) passes. badclass's CurVer
    // "badclass.2" names nothing and gives ClassKeyMissing.
    Text(L"goodclass\\CurVer", L"", L"goodclass");
    // The program path is quoted and followed by "%1". This passes only if the check reads the
    // path between the quotes.
    Text(L"goodclass\\shell\\open\\command", L"", L"\"" + exe + L"\" \"%1\"");
    Text(L"goodclass\\shell\\open\\DropTarget", L"Clsid", kGood);
    // A command key with only DelegateExecute still counts as having a value. Compare badclass's
    // edit command, whose only value is Extra and which gives KeyWithoutValue.
    Text(L"goodclass\\shell\\print\\command", L"DelegateExecute", kGood);

    Text(L"badclass", L"", L"Bad File");
    // The expected line for this missing icon has level 0, unlike the other missing files, which
    // have level 1.
    Text(L"badclass\\DefaultIcon", L"", badIcon);
    Text(L"badclass\\CLSID", L"", kNowhere);
    Text(L"badclass\\CurVer", L"", L"badclass.2");
    Text(L"badclass\\shell\\edit\\command", L"Extra", L"x");
    Text(L"badclass\\shell\\open\\command", L"", badExe);
    // A DropTarget without Clsid is KeyWithoutValue. The play verb's Clsid names an unregistered
    // identifier and gives ClassIdMissing, with the name expected as "clsid" in lower case.
    Text(L"badclass\\shell\\open\\DropTarget", L"Other", L"x");
    Text(L"badclass\\shell\\play\\DropTarget", L"Clsid", kNowhere);

    Text(L"iconclass", L"", L"Icon File");
    // A DefaultIcon with a value but no default gives KeyWithoutValue at level 0. The empty CLSID
    // and shell keys give EmptyKey at level 1.
    Text(L"iconclass\\DefaultIcon", L"Size", L"16");
    Key(L"iconclass\\CLSID");
    Key(L"iconclass\\shell");

    // The 32-bit view below the root is no class, however empty its parts.
    Key(L"Wow6432Node\\CLSID");
    // Even a subkey with content here must not make Wow6432Node be read as a class.
    Text(L"Wow6432Node\\AppID\\{00000000-0000-0000-0000-000000000001}", L"", L"x");

    // The expected vector fixes the order as well, so a change in the order the check walks the
    // keys fails this test.
    Run(inspector::CheckFileTypes);
    EXPECT_EQ(TakeLines(),
                (Lines{Cls(1, L".xyz", L"", L"NoSuch.Class", REG_SZ, inspector::ExtensionWithoutMeaning),
                            Cls(0, L"badclass\\DefaultIcon", L"", badIcon, REG_SZ, inspector::FileMissing),
                            Cls(1, L"badclass\\CLSID", L"", kNowhere, REG_SZ, inspector::ClassIdMissing),
                            Cls(1, L"badclass\\CurVer", L"", L"badclass.2", REG_SZ, inspector::ClassKeyMissing),
                            ClsKey(L"badclass\\shell\\edit\\command", inspector::KeyWithoutValue),
                            Cls(1, L"badclass\\shell\\open\\command", L"", badExe, REG_SZ, inspector::FileMissing),
                            ClsKey(L"badclass\\shell\\open\\DropTarget", inspector::KeyWithoutValue),
                            Cls(1, L"badclass\\shell\\play\\DropTarget", L"clsid", kNowhere, REG_SZ,
                                inspector::ClassIdMissing),
                            ClsKey(L"emptyclass", inspector::EmptyKey), ClsKey(L"hollow", inspector::EmptyKey),
                            ClsKey(L"iconclass\\DefaultIcon", inspector::KeyWithoutValue, 0),
                            ClsKey(L"iconclass\\CLSID", inspector::EmptyKey),
                            ClsKey(L"iconclass\\shell", inspector::EmptyKey)}));
}

TEST_F(ClassChecks, ExtensionListsReportMissingClassesProgramsAndListsLeftWithout) {
    // The extension lists sit under the user root, so their lines are built against places.user
    // rather than the classes root.
    const inspector::Root& user = places.user;
    auto set = [&](const std::wstring& sub, const std::wstring& name, const std::wstring& text) {
        ASSERT_TRUE(test::SetText(User(), kFileExts + sub, name, text));
    };
    // An OpenWithProgids entry is a REG_NONE value with no data, so only its name can be checked.
    auto mark = [&](const std::wstring& sub, const std::wstring& name) {
        ASSERT_TRUE(test::SetValue(User(), kFileExts + sub, name, REG_NONE, {}));
    };
    auto line = [&](const std::wstring& sub, const std::wstring& name, const std::wstring& data, DWORD type, int code) {
        return Line(1, user, kFileExts + sub, name, data, type, code);
    };
    // The classes that the progid lists name. LockedClass is refused when opened during Run, so it
    // is not reported as missing.
    Text(L"goodclass", L"", L"Good File");
    Text(L"LockedClass", L"", L"Locked File");

    // One good and one missing class; one program found, one not, and the order value.
    mark(L".aaa\\OpenWithProgids", L"goodclass");
    // NoSuch.Class is the only progid reported for .aaa, with its name as the line's name and
    // empty data. The program notepad.exe must be found, and the MRUList order value is not taken
    // for a program.
    mark(L".aaa\\OpenWithProgids", L"NoSuch.Class");
    mark(L".aaa\\OpenWithProgids", L"LockedClass");
    set(L".aaa\\OpenWithList", L"a", L"notepad.exe");
    set(L".aaa\\OpenWithList", L"b", L"nosuchprogram.exe");
    set(L".aaa\\OpenWithList", L"MRUList", L"ab");
    // A list holding only its order.
    set(L".bbb\\OpenWithList", L"MRUList", L"");
    // Both lists useless: the extension's key goes too.
    ASSERT_TRUE(test::CreateKey(User(), std::wstring(kFileExts) + L".ccc\\OpenWithProgids"));
    set(L".ccc\\OpenWithList", L"a", L"nosuchprogram.exe");
    set(L".ccc\\OpenWithList", L"MRUList", L"a");
    // Every class missing, but no program list to judge.
    mark(L".ddd\\OpenWithProgids", L"NoSuch.Class");

    // For .ccc, both lists are reported and then the extension key last. .bbb and .ddd keep their
    // extension keys, because each has only one list.
    Run(inspector::CheckFileExtensionLists);
    EXPECT_EQ(TakeLines(),
                (Lines{line(L".aaa\\OpenWithProgids", L"NoSuch.Class", L"", REG_NONE, inspector::ProgIdMissing),
                            line(L".aaa\\OpenWithList", L"b", L"nosuchprogram.exe", REG_SZ, inspector::AppIdMissing),
                            line(L".bbb\\OpenWithList", L"", L"", 0, inspector::KeyWithoutValue),
                            line(L".ccc\\OpenWithProgids", L"", L"", 0, inspector::EmptyKey),
                            line(L".ccc\\OpenWithList", L"a", L"nosuchprogram.exe", REG_SZ, inspector::AppIdMissing),
                            line(L".ccc\\OpenWithList", L"", L"", 0, inspector::KeyWithoutValue),
                            line(L".ccc", L"", L"", 0, inspector::KeyWithoutValue),
                            line(L".ddd\\OpenWithProgids", L"NoSuch.Class", L"", REG_NONE, inspector::ProgIdMissing),
                            line(L".ddd\\OpenWithProgids", L"", L"", 0, inspector::KeyWithoutValue)}));
}

TEST_F(ClassChecks, ClassIdsReportEachPartInBothViews) {
    const std::wstring dll = MakeFile(L"good.dll"), exe = MakeFile(L"good.exe");
    // Both paths end in a backslash so a part's name can be appended directly.
    const std::wstring good = L"CLSID\\" + kGood + L"\\", bad = L"CLSID\\" + kBad + L"\\";
    Text(L"goodclass", L"", L"Good File");
    // kApp is registered so that the good class's AppID value resolves.
    Text(L"AppID\\" + kApp, L"RunAs", L"Interactive User");
    Text(L"TypeLib\\" + kLib + L"\\1.0\\0\\win32", L"", dll);
    // An identifier found only in the 32-bit view still counts as registered: the good class's
    // TreatAs names kOnly32 and is not reported.
    Text(L"Wow6432Node\\CLSID\\" + kOnly32, L"", L"Only in the 32-bit view");
    // The key exists but refuses opening, so the AutoTreatAs that names it is not reported as
    // missing.
    Text(L"CLSID\\" + kLocked, L"", L"Cannot be opened");

    Text(L"CLSID\\" + kGood, L"AppID", kApp);
    Text(good + L"InprocServer32", L"", dll);
    Text(good + L"InprocServer32", L"ThreadingModel", L"Apartment");
    Text(good + L"LocalServer32", L"", L"\"" + exe + L"\" /automation");
    Text(good + L"ProgID", L"", L"goodclass");
    Text(good + L"TreatAs", L"", kOnly32);
    Text(good + L"AutoTreatAs", L"", kLocked);
    Text(good + L"TypeLib", L"", kLib);
    Key(good + L"Interface\\" + kIid);
    Text(good + L"DefaultIcon", L"", dll);
    Text(good + L"shell\\open\\command", L"", exe);
    Text(good + L"verb\\0", L"", L"&Open");
    // A category key whose name is no identifier is not reported, while the same name under
    // Interface gives BadInterfaceKey.
    Key(good + L"Implemented Categories\\NotAnIid");

    Text(L"CLSID\\" + kBad, L"AppID", kNowhere);
    // An AutoConvertTo holding only an unrelated value gives KeyWithoutValue.
    Text(bad + L"AutoConvertTo", L"Extra", L"x");
    Text(bad + L"DefaultIcon", L"", Missing(L"bad.ico"));
    // A missing server in the default of InprocServer32 is ServerFileMissing. The missing Alt file
    // in the same key is plain FileMissing.
    Text(bad + L"InprocServer32", L"", Missing(L"bad.dll"));
    Text(bad + L"InprocServer32", L"ThreadingModel", L"Apartment");
    Text(bad + L"InprocServer32", L"Alt", Missing(L"alt.dll"));
    // The invalid name is reported with the name as its data. The valid kIid beside it is not
    // reported.
    Key(bad + L"Interface\\NotAnIid");
    Key(bad + L"Interface\\" + kIid);
    Text(bad + L"ProgID", L"", L"NoSuch.Class");
    Text(bad + L"shell\\open\\command", L"", Missing(L"bad.exe"));
    Text(bad + L"TreatAs", L"", kNowhere);
    Text(bad + L"TypeLib", L"", kNowhere);
    // verb\\0 is empty and reported as EmptyKey, while verb\\1 holds text and passes.
    Key(bad + L"verb\\0");
    Text(bad + L"verb\\1", L"", L"&Play");

    // A class whose only part is an empty server key is reported once, as EmptyKey at the class,
    // not at InprocServer32.
    Key(L"CLSID\\" + kHollow + L"\\InprocServer32");
    // Its only values lie in a key that refuses access: not taken for empty.
    Text(L"CLSID\\" + kOnly32 + L"\\LockedClass", L"", L"x");
    // A class in the 32-bit view with a missing server is reported under its Wow6432Node path.
    Text(L"Wow6432Node\\CLSID\\" + kBad32 + L"\\InprocServer32", L"", Missing(L"bad32.dll"));

    Run(inspector::CheckClassIds);
    // C is the bad class's path without the trailing backslash that bad has.
    const std::wstring C = L"CLSID\\" + kBad;
    EXPECT_EQ(TakeLines(),
                (Lines{Cls(1, C, L"AppID", kNowhere, REG_SZ, inspector::AppIdMissing),
                            ClsKey(C + L"\\AutoConvertTo", inspector::KeyWithoutValue),
                            Cls(1, C + L"\\DefaultIcon", L"", Missing(L"bad.ico"), REG_SZ, inspector::FileMissing),
                            Cls(1, C + L"\\InprocServer32", L"", Missing(L"bad.dll"), REG_SZ,
                                inspector::ServerFileMissing),
                            Cls(1, C + L"\\InprocServer32", L"Alt", Missing(L"alt.dll"), REG_SZ,
                                inspector::FileMissing),
                            Cls(1, C + L"\\Interface", L"", L"NotAnIid", 11, inspector::BadInterfaceKey),
                            Cls(1, C + L"\\ProgID", L"", L"NoSuch.Class", REG_SZ, inspector::ClassKeyMissing),
                            Cls(1, C + L"\\shell\\open\\command", L"", Missing(L"bad.exe"), REG_SZ,
                                inspector::FileMissing),
                            Cls(1, C + L"\\TreatAs", L"", kNowhere, REG_SZ, inspector::ClassIdMissing),
                            Cls(1, C + L"\\TypeLib", L"", kNowhere, REG_SZ, inspector::TypeLibMissing),
                            ClsKey(C + L"\\verb\\0", inspector::EmptyKey),
                            ClsKey(L"CLSID\\" + kHollow, inspector::EmptyKey),
                            Cls(1, L"Wow6432Node\\CLSID\\" + kBad32 + L"\\InprocServer32", L"",
                                Missing(L"bad32.dll"), REG_SZ, inspector::ServerFileMissing)}));
}

TEST_F(ClassChecks, AppIdsReportUnregisteredIdentifiersInBothViews) {
    // kApp32 is registered only in the 32-bit view, yet new.exe in the 64-bit view names it
    // without a report.
    const std::wstring kApp32 = L"{0A1B2C3D-0000-4000-8000-0000000000C2}";
    Text(L"AppID\\" + kApp, L"RunAs", L"Interactive User");
    Text(L"AppID\\good.exe", L"AppID", kApp);
    // Names an unregistered identifier, so it gives AppIdMissing with AppID as the value name.
    Text(L"AppID\\bad.exe", L"AppID", kNowhere);
    Text(L"Wow6432Node\\AppID\\" + kApp32, L"RunAs", L"Interactive User");
    Text(L"AppID\\new.exe", L"AppID", kApp32);
    // An identifier whose only content is an empty subkey is reported as EmptyKey at the
    // identifier's key.
    Key(L"AppID\\" + kHollow + L"\\Empty");
    // The 32-bit view's executables are checked too, and reported under the Wow6432Node path.
    Text(L"Wow6432Node\\AppID\\old.exe", L"AppID", kNowhere);

    Run(inspector::CheckAppIds);
    EXPECT_EQ(TakeLines(), (Lines{Cls(1, L"AppID\\bad.exe", L"AppID", kNowhere, REG_SZ, inspector::AppIdMissing),
                                         ClsKey(L"AppID\\" + kHollow, inspector::EmptyKey),
                                         Cls(1, L"Wow6432Node\\AppID\\old.exe", L"AppID", kNowhere, REG_SZ,
                                             inspector::AppIdMissing)}));
}

TEST_F(ClassChecks, TypeLibsReportMissingFilesHelpFoldersAndPlatforms) {
    const std::wstring tlb = MakeFile(L"lib.tlb");
    // Apart from the missing "App 2.5": the file search takes "App" and anything after it.
    MakeFile(L"help\\Tool 3.1\\readme.txt");
    // An existing help folder with a point in its name. It serves as lib3's 3.0 HelpDir, which
    // must not be reported.
    const std::wstring dotted = files / L"help\\Tool 3.1";
    const std::wstring lib2 = L"TypeLib\\" + kNowhere, lib3 = L"TypeLib\\" + kBad;
    // Present: a file, the same with a resource number, an existing help folder, flags.
    Text(L"TypeLib\\" + kLib + L"\\1.0\\0\\win32", L"", tlb);
    // A trailing resource number "\\3" after an existing file still passes.
    Text(L"TypeLib\\" + kLib + L"\\1.0\\9\\win32", L"", tlb + L"\\3");
    // FLAGS and an existing HelpDir beside the language keys give no report.
    Text(L"TypeLib\\" + kLib + L"\\1.0\\FLAGS", L"", L"0");
    Text(L"TypeLib\\" + kLib + L"\\1.0\\HelpDir", L"", files.Path());
    // Missing file behind a resource number; help key without its value; a bare name is left
    // alone; a missing folder without a point.
    Text(lib2 + L"\\1.0\\0\\win32", L"", Missing(L"gone\\gone.tlb") + L"\\3");
    // A HelpDir holding only an unrelated value gives KeyWithoutValue.
    Text(lib2 + L"\\1.0\\HelpDir", L"Extra", L"x");
    Text(lib2 + L"\\2.0\\0\\win32", L"", L"gone.tlb");
    // A missing folder without a point gives FolderMissing with the path as its data.
    Text(lib2 + L"\\2.0\\HelpDir", L"", L"C:\\tarvex-no-help-folder\\");
    // A missing help folder with a point in its name, and no platform; then a 64-bit-only
    // version whose help folder has a point and exists.
    Text(lib3 + L"\\2.5\\HelpDir", L"", Missing(L"App 2.5"));
    Text(lib3 + L"\\3.0\\0\\win64", L"", tlb);
    Text(lib3 + L"\\3.0\\HelpDir", L"", dotted);
    // A version holding only an empty language key is reported as EmptyKey at the library's key.
    Key(L"TypeLib\\" + kHollow + L"\\1.0\\0");
    Text(L"Wow6432Node\\TypeLib\\" + kLib + L"\\1.0\\0\\win32", L"", Missing(L"gone\\gone32.tlb"));

    // Libraries come in the order kBad, kHollow, kNowhere. The 2.5 version of lib3, with no
    // platform, gives KeyWithoutValue for lib3 and for its 2.5 key after its FolderMissing line.
    // The win64-only 3.0 version gives nothing.
    Run(inspector::CheckTypeLibs);
    EXPECT_EQ(TakeLines(),
                (Lines{Cls(1, lib3 + L"\\2.5\\HelpDir", L"", Missing(L"App 2.5"), REG_SZ, inspector::FolderMissing),
                            ClsKey(lib3, inspector::KeyWithoutValue), ClsKey(lib3 + L"\\2.5", inspector::KeyWithoutValue),
                            ClsKey(L"TypeLib\\" + kHollow, inspector::EmptyKey),
                            Cls(1, lib2 + L"\\1.0\\0\\win32", L"", Missing(L"gone\\gone.tlb") + L"\\3", REG_SZ,
                                inspector::FileMissing),
                            ClsKey(lib2 + L"\\1.0\\HelpDir", inspector::KeyWithoutValue),
                            Cls(1, lib2 + L"\\2.0\\HelpDir", L"", L"C:\\tarvex-no-help-folder\\", REG_SZ,
                                inspector::FolderMissing),
                            Cls(1, L"Wow6432Node\\TypeLib\\" + kLib + L"\\1.0\\0\\win32", L"",
                                Missing(L"gone\\gone32.tlb"), REG_SZ, inspector::FileMissing)}));
}

TEST_F(ClassChecks, InterfacesReportTheirStoredIdentifiersInBothViews) {
    const std::wstring kIid2 = L"{0A1B2C3D-0000-4000-8000-0000000000A2}";
    const std::wstring kIid3 = L"{0A1B2C3D-0000-4000-8000-0000000000A3}";
    // The proxy and distributor identifiers are registered in different views; naming either
    // passes.
    Text(L"CLSID\\" + kGood, L"", L"Proxy");
    Text(L"Wow6432Node\\CLSID\\" + kOnly32, L"", L"Proxy of the 32-bit view");
    Text(L"TypeLib\\" + kLib + L"\\1.0\\0\\win32", L"", MakeFile(L"lib.tlb"));
    const std::wstring good = L"Interface\\" + kIid + L"\\", bad = L"Interface\\" + kIid2 + L"\\";
    Text(good + L"ProxyStubClsid32", L"", kGood);
    // A BaseInterface that is an identifier passes, while the bad interface's name "IUnknown"
    // gives BadBaseInterface.
    Text(good + L"BaseInterface", L"", kIid2);
    Text(good + L"TypeLib", L"", kLib);
    // NumMethods holding a number passes. kIid3, whose only part is an empty NumMethods key, gives
    // EmptyKey at the interface.
    Text(good + L"NumMethods", L"", L"3");
    Text(bad + L"BaseInterface", L"", L"IUnknown");
    Text(bad + L"Distributor", L"", kOnly32);
    Text(bad + L"ProxyStubClsid32", L"", kNowhere);
    // A TypeLib key holding only Version gives KeyWithoutValue.
    Text(bad + L"TypeLib", L"Version", L"1.0");
    Key(L"Interface\\" + kIid3 + L"\\NumMethods");
    // kLib is registered only in the 64-bit view. Here the 32-bit view names kNowhere, so the
    // report is under its Wow6432Node path.
    Text(L"Wow6432Node\\Interface\\" + kIid + L"\\TypeLib", L"", kNowhere);

    Run(inspector::CheckInterfaces);
    EXPECT_EQ(TakeLines(),
                (Lines{Cls(1, bad + L"BaseInterface", L"", L"IUnknown", REG_SZ, inspector::BadBaseInterface),
                            Cls(1, bad + L"ProxyStubClsid32", L"", kNowhere, REG_SZ, inspector::ClassIdMissing),
                            ClsKey(bad + L"TypeLib", inspector::KeyWithoutValue),
                            ClsKey(L"Interface\\" + kIid3, inspector::EmptyKey),
                            Cls(1, L"Wow6432Node\\Interface\\" + kIid + L"\\TypeLib", L"", kNowhere, REG_SZ,
                                inspector::TypeLibMissing)}));
}

// Each check, given two faults, reports the first and then stops at once when told to.
TEST_F(ClassChecks, EveryCheckEndsOnceStopped) {
    // Two faults for every check: extensions with an empty default and an empty OpenWithList, and
    // an empty subkey below each of the four folders for both kGood and kBad.
    for (const wchar_t* name : {L".a", L".b"}) {
        Text(name, L"", L"");
        ASSERT_TRUE(test::CreateKey(User(), kFileExts + std::wstring(name) + L"\\OpenWithList"));
    }
    for (const std::wstring& id : {kGood, kBad})
        for (const wchar_t* folder : {L"CLSID\\", L"AppID\\", L"TypeLib\\", L"Interface\\"})
            Key(folder + id + L"\\Empty");

    // Pairs of name and check; SCOPED_TRACE adds the name to any failure so the failing check can
    // be told apart.
    const struct {
        const char* name;
        void (*check)(ScanContext&);
    } checks[] = {{"file types", inspector::CheckFileTypes},
                  {"extension lists", inspector::CheckFileExtensionLists},
                  {"class identifiers", inspector::CheckClassIds},
                  {"application identifiers", inspector::CheckAppIds},
                  {"type libraries", inspector::CheckTypeLibs},
                  {"interfaces", inspector::CheckInterfaces}};
    for (const auto& c : checks) {
        SCOPED_TRACE(c.name);
        // A new flag for each check, so the stop from one check does not keep the next from
        // starting.
        std::atomic<bool> going{true};
        int reports = 0;
        // A context of its own rather than the fixture's, so its reports arrive here and the flag
        // can be cleared from inside the report.
        ScanContext stopping(places, going, [&](const inspector::Finding&) {
            ++reports;
            // Clearing the flag at the first report is the stop; a second report would mean the
            // check went on past it.
            going = false;
        });
        c.check(stopping);
        EXPECT_EQ(reports, 1);
    }
}

}  // namespace

namespace {

// A program the open-with list names by its registration among the applications, and an
// extension whose default is too large to read, are not reported.
TEST_F(ClassChecks, RegisteredApplicationsAndOversizedDefaultsAreNotMissing) {
    // The program is registered under Applications, so the list entry naming it counts as found.
    // tarvexnowhere.exe is not registered and gives the only expected line.
    Text(L"Applications\\tarvexviewer.exe\\shell\\open\\command", L"", L"rundll32.exe x");
    const std::wstring list = std::wstring(kFileExts) + L".tarvexdoc\\OpenWithList";
    ASSERT_TRUE(test::SetText(User(), list, L"a", L"tarvexviewer.exe"));
    ASSERT_TRUE(test::SetText(User(), list, L"b", L"tarvexnowhere.exe"));
    ASSERT_TRUE(test::SetText(User(), list, L"MRUList", L"ab"));
    // A default of 0x10000 units; neither check may report it.
    Text(L".tarvexbig", L"", std::wstring(0x10000, L'x'));
    // Lines from both runs collect before TakeLines, and only the extension-list line is expected.
    Run(inspector::CheckFileTypes);
    Run(inspector::CheckFileExtensionLists);
    // Built by hand: the user root's name, the list path, value b and its text, then type 1
    // (REG_SZ) and the code.
    EXPECT_EQ(TakeLines(), (Lines{L"1;" + places.user.name + L"\\" + list + L";b;tarvexnowhere.exe;1 #" +
                                  std::to_wstring(inspector::AppIdMissing)}));
}

}  // namespace
