/*
 * Checks how page addresses are parsed and built, and how registry addresses split into titles and
 * parents. A page address is the prefix \\.\, a four-letter tag with its colon, and a parameter.
 * The tests expect each tag, in either letter case, to give its page kind and caption. They also
 * expect key path, value name and a 16-bit number for edit and new-value pages, the doc folder in
 * front of help pages, and refusal of unknown, malformed and out-of-range addresses.
 */
#include "app/address.h"

#include <gtest/gtest.h>

namespace {

using app::PageAddress;

TEST(PageAddresses, EveryTagInEitherCase) {
    struct Case {
        const wchar_t* tag;
        int kind;
        unsigned caption;
    };
    // The captions are the values the parser is expected to return for each kind; Edit expects 0.
    const Case cases[] = {
        {L"Cval:", app::kPageNewValue, 65072}, {L"Find:", app::kPageFind, 61345},
        {L"Rins:", app::kPageInspector, 61290}, {L"Rsvr:", app::kPageRegistration, 61347},
        {L"Strt:", app::kPageStartup, 61350},  {L"Rbkp:", app::kPageBackup, 61349},
        {L"Rdef:", app::kPageOptimizer, 61348}, {L"Rini:", app::kPageIni, 61351},
        {L"Pref:", app::kPageSettings, 65070},  {L"Brep:", app::kPageBugReport, 65071},
        {L"Help:", app::kPageHelp, 61206},     {L"Elog:", app::kPageProblem, 61290},
        {L"Rest:", app::kPageRestore, 65053},  {L"Edit:", app::kPageEdit, 0},
    };
    for (const Case& c : cases) {
        for (bool upper : {false, true}) {
            std::wstring tag = c.tag;
            if (upper)
                for (wchar_t& ch : tag) ch = static_cast<wchar_t>(towupper(ch));
            // Edit and new-value pages need a key path, the value marker \\.\[, a name, a closing
            // bracket and a number. The other pages take a plain number.
            std::wstring parameter = (c.kind == app::kPageEdit || c.kind == app::kPageNewValue)
                                         ? L"HKEY_CURRENT_USER\\\\.\\[v]1"
                                         : L"7";
            PageAddress page;
            ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\" + tag + parameter, L"C:\\T\\", page)) << tag;
            EXPECT_EQ(page.kind, c.kind) << tag;
            EXPECT_EQ(page.captionText, c.caption) << tag;
        }
    }
}

TEST(PageAddresses, Parameters) {
    PageAddress page;
    // The key path ends before the marker \\.\[, and the number follows the closing bracket.
    ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[Path]2",
                                      L"C:\\T\\", page));
    EXPECT_EQ(page.text, L"HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(page.valueName, L"Path");
    EXPECT_EQ(page.number, 2u);

    ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[]1", L"C:\\T\\", page));
    EXPECT_EQ(page.valueName, L"");
    EXPECT_EQ(page.number, 1u);

    // Value names may hold brackets; the key path ends at the value marker.
    for (const wchar_t* name : {L"a[1]", L"]x[", L"[", L"]", L"x\\\\.\\[y]"}) {
        // 0x20000 & 0xFFFF is 0, so the number passed is 0.
        std::wstring address = app::ValuePageAddress(false, L"HKEY_CURRENT_USER\\Software\\K", name, 0x20000 & 0xFFFF);
        ASSERT_TRUE(app::ParsePageAddress(address, L"C:\\T\\", page)) << name;
        EXPECT_EQ(page.text, L"HKEY_CURRENT_USER\\Software\\K") << name;
        EXPECT_EQ(page.valueName, name);
    }
    // true builds a new-value address, which parses even with an empty tool folder.
    ASSERT_TRUE(app::ParsePageAddress(app::ValuePageAddress(true, L"HKEY_USERS", L"n", 7), L"", page));
    EXPECT_EQ(page.kind, app::kPageNewValue);
    EXPECT_EQ(page.number, 7u);

    ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\rest:3", L"C:\\T\\", page));
    EXPECT_EQ(page.kind, app::kPageRestore);
    EXPECT_EQ(page.number, 3u);
    ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\Help:x.htm", L"C:\\Tools\\", page));
    // Help pages resolve to the doc folder under the given tool folder, the bug report page drops
    // its parameter, and Find keeps its key path as written.
    EXPECT_EQ(page.text, L"C:\\Tools\\doc\\x.htm");
    ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\Brep:ignored", L"C:\\T\\", page));
    EXPECT_EQ(page.text, L"");
    ASSERT_TRUE(app::ParsePageAddress(L"\\\\.\\Find:HKEY_LOCAL_MACHINE\\SOFTWARE", L"", page));
    EXPECT_EQ(page.text, L"HKEY_LOCAL_MACHINE\\SOFTWARE");
}

TEST(PageAddresses, Refused) {
    PageAddress page;
    for (const wchar_t* address : {
             L"\\\\.\\Xxxx:1",                                  // unknown tag
             L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software[Path]2",  // no value marker
             L"\\\\.\\Edit:HKEY_CURRENT_USER\\\\.\\[Path]65536",  // beyond 16 bits
             L"\\\\.\\Edit:HKEY_CURRENT_USER\\\\.\\[Path]",       // no type
             L"\\\\.\\Rest:70000", L"\\\\.\\Elog:", L"\\\\.\\Re", L"HKEY_LOCAL_MACHINE"}) {
        EXPECT_FALSE(app::ParsePageAddress(address, L"C:\\T\\", page)) << address;
    }
    // 65535 is accepted, while 65536 and 70000 above are refused.
    EXPECT_TRUE(app::ParsePageAddress(L"\\\\.\\Rest:65535", L"", page));
}

TEST(Addresses, TitlesAndParents) {
    // The title is the last part of the path. An address with no further backslash, such as
    // "\SERVER", is its own title.
    EXPECT_EQ(app::AddressTitle(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"), L"Classes");
    EXPECT_EQ(app::AddressTitle(L"HKEY_LOCAL_MACHINE"), L"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(app::AddressTitle(L"\\SERVER"), L"\\SERVER");
    EXPECT_EQ(app::ParentAddress(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"), L"HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(app::ParentAddress(L"HKEY_LOCAL_MACHINE"), L"");
    // A server prefix \\SERVER stands as the root of a remote path, so it has no parent of its
    // own.
    EXPECT_EQ(app::ParentAddress(L"\\\\SERVER\\HKEY_USERS"), L"\\\\SERVER");
    EXPECT_EQ(app::ParentAddress(L"\\\\SERVER"), L"");
}

}  // namespace
