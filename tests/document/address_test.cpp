/*
 * Tests page addresses of the form "\\\\.\\Tag:parameter". ParsePageAddress fills a PageAddress
 * with the page kind, caption text id, text, value name and number, taking a base folder for help
 * pages; it returns false and refuses unknown tags and malformed parameters. ValuePageAddress
 * builds the edit and new-value addresses that ParsePageAddress reads back. AddressTitle and
 * ParentAddress split registry paths, local or on a "\\\\SERVER".
 */
#include "document/address.h"

#include <gtest/gtest.h>

#include "ids.h"

namespace {

using document::PageAddress;

// Each tag must be recognised in lower and upper case; edit and new-value pages need a key path,
// the value marker, a name and a type, the rest just "7".
TEST(PageAddresses, EveryTagInEitherCase) {
    struct Case {
        const wchar_t* tag;
        int kind;
        unsigned caption;
    };
    const Case cases[] = {
        {L"Cval:", document::kPageNewValue, IDS_PAGE_NEW_VALUE},
        {L"Find:", document::kPageFind, IDS_TOOL_SEARCH},
        {L"Rins:", document::kPageInspector, IDS_REGISTRY_INSPECTOR},
        {L"Rsvr:", document::kPageRegistration, IDS_TOOL_REGISTRATION},
        {L"Strt:", document::kPageStartup, IDS_TOOL_STARTUP},
        {L"Rbkp:", document::kPageBackup, IDS_TOOL_BACKUP},
        {L"Rdef:", document::kPageOptimizer, IDS_TOOL_OPTIMIZER},
        {L"Rini:", document::kPageIni, IDS_TOOL_INI_EDITOR},
        {L"Pref:", document::kPageSettings, IDS_PAGE_SETTINGS},
        {L"Brep:", document::kPageBugReport, IDS_PAGE_BUG_REPORT},
        {L"Help:", document::kPageHelp, IDS_TAB_HELP},
        {L"Elog:", document::kPageProblem, IDS_REGISTRY_INSPECTOR},
        {L"Rest:", document::kPageRestore, IDS_PAGE_RESTORE},
        {L"Edit:", document::kPageEdit, 0},
    };
    for (const Case& c : cases) {
        for (bool upper : {false, true}) {
            std::wstring tag = c.tag;
            if (upper)
                for (wchar_t& ch : tag) ch = static_cast<wchar_t>(towupper(ch));
            std::wstring parameter = (c.kind == document::kPageEdit || c.kind == document::kPageNewValue)
                                         ? L"HKEY_CURRENT_USER\\\\.\\[v]1"
                                         : L"7";
            PageAddress page;
            ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\" + tag + parameter, L"C:\\T\\", page)) << tag;
            EXPECT_EQ(page.kind, c.kind) << tag;
            EXPECT_EQ(page.captionText, c.caption) << tag;
        }
    }
}

// For edit pages the text is the key path before "\\\\.\\[", the value name sits in the brackets
// and the decimal number after "]" is the type.
TEST(PageAddresses, Parameters) {
    PageAddress page;
    ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[Path]2",
                                      L"C:\\T\\", page));
    EXPECT_EQ(page.text, L"HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(page.valueName, L"Path");
    EXPECT_EQ(page.number, 2u);

    ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[]1", L"C:\\T\\", page));
    EXPECT_EQ(page.valueName, L"");
    EXPECT_EQ(page.number, 1u);

    // Value names may hold brackets; the key path ends at the value marker.
    for (const wchar_t* name : {L"a[1]", L"]x[", L"[", L"]", L"x\\\\.\\[y]"}) {
        // 0x20000 & 0xFFFF is 0, keeping the type within 16 bits; names holding brackets, or the
        // marker itself, must still give back the whole key path and name.
        std::wstring address = document::ValuePageAddress(false, L"HKEY_CURRENT_USER\\Software\\K", name, 0x20000 & 0xFFFF);
        ASSERT_TRUE(document::ParsePageAddress(address, L"C:\\T\\", page)) << name;
        EXPECT_EQ(page.text, L"HKEY_CURRENT_USER\\Software\\K") << name;
        EXPECT_EQ(page.valueName, name);
    }
    ASSERT_TRUE(document::ParsePageAddress(document::ValuePageAddress(true, L"HKEY_USERS", L"n", 7), L"", page));
    EXPECT_EQ(page.kind, document::kPageNewValue);
    EXPECT_EQ(page.number, 7u);

    ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\rest:3", L"C:\\T\\", page));
    EXPECT_EQ(page.kind, document::kPageRestore);
    EXPECT_EQ(page.number, 3u);
    // Help joins the base folder, "doc\\" and the parameter; the bug report page drops its
    // parameter; a search page keeps it as text.
    ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\Help:x.htm", L"C:\\Tools\\", page));
    EXPECT_EQ(page.text, L"C:\\Tools\\doc\\x.htm");
    ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\Brep:ignored", L"C:\\T\\", page));
    EXPECT_EQ(page.text, L"");
    ASSERT_TRUE(document::ParsePageAddress(L"\\\\.\\Find:HKEY_LOCAL_MACHINE\\SOFTWARE", L"", page));
    EXPECT_EQ(page.text, L"HKEY_LOCAL_MACHINE\\SOFTWARE");
}

// A type of 65536 or a restore number of 70000 is refused, while 65535 is accepted, so the bound
// is 16 bits inclusive; an empty parameter, a cut-off tag or a plain key path is refused too.
TEST(PageAddresses, Refused) {
    PageAddress page;
    for (const wchar_t* address : {
             L"\\\\.\\Xxxx:1",                                  // unknown tag
             L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software[Path]2",  // no value marker
             L"\\\\.\\Edit:HKEY_CURRENT_USER\\\\.\\[Path]65536",  // beyond 16 bits
             L"\\\\.\\Edit:HKEY_CURRENT_USER\\\\.\\[Path]",       // no type
             L"\\\\.\\Rest:70000", L"\\\\.\\Elog:", L"\\\\.\\Re", L"HKEY_LOCAL_MACHINE"}) {
        EXPECT_FALSE(document::ParsePageAddress(address, L"C:\\T\\", page)) << address;
    }
    EXPECT_TRUE(document::ParsePageAddress(L"\\\\.\\Rest:65535", L"", page));
}

// The title is the last path part, or the whole text when there is no "\\" after the start; a root
// key or a bare "\\\\SERVER" has an empty parent, while a root key on a server has the server as
// parent.
TEST(Addresses, TitlesAndParents) {
    EXPECT_EQ(document::AddressTitle(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"), L"Classes");
    EXPECT_EQ(document::AddressTitle(L"HKEY_LOCAL_MACHINE"), L"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(document::AddressTitle(L"\\SERVER"), L"\\SERVER");
    EXPECT_EQ(document::ParentAddress(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"), L"HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(document::ParentAddress(L"HKEY_LOCAL_MACHINE"), L"");
    EXPECT_EQ(document::ParentAddress(L"\\\\SERVER\\HKEY_USERS"), L"\\\\SERVER");
    EXPECT_EQ(document::ParentAddress(L"\\\\SERVER"), L"");
}

}  // namespace
