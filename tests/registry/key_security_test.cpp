// Key security: the target of an edit, part-exact writes, the default descriptor, and the
// writes down a subtree, on scratch keys whose security is read back through the system.
#include "registry/key_security.h"

#include <gtest/gtest.h>

#include "fake_network.h"
#include "registry/enumeration.h"
#include "registry/locations.h"
#include "security_text.h"
#include "test_support.h"

namespace {

constexpr SECURITY_INFORMATION kOwner = OWNER_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION kDacl = DACL_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION kSacl = SACL_SECURITY_INFORMATION;

// Wine keeps no descriptor for a key until one is written to it, and the first write of one part
// fills in the others from the process token: the keys get a whole descriptor of their own first,
// so what a write leaves alone can be seen.
const wchar_t kOwnDescriptor[] = L"O:BAG:BAD:(A;CI;KA;;;BA)(A;;KR;;;WD)";
constexpr SECURITY_INFORMATION kWhole = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                        DACL_SECURITY_INFORMATION;

std::vector<std::wstring> Subkeys(HKEY key) {
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name);
    }
    return names;
}

TEST(SecurityTarget, NamesAndParentsOfLocalRemoteAndRootKeys) {
    test::ScratchKey keys(L"target");
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"child"));
    {
        reg::SecurityTarget t;
        ASSERT_EQ(reg::OpenSecurityTarget(keys.Path() + L"\\child", t), ERROR_SUCCESS);
        EXPECT_EQ(t.objectName, L"\\child");  // a local key keeps its backslash
        EXPECT_EQ(t.keyName, L"child");
        EXPECT_EQ(t.serverName, L"");
        ASSERT_TRUE(t.parentKey);
        EXPECT_NE(t.Parent(), t.key.get());
        // The parent handle is the scratch key: the child opens below it by its name.
        EXPECT_TRUE(test::KeyExists(t.Parent(), L"child"));
    }
    {
        // A root key is its own parent.
        reg::SecurityTarget t;
        ASSERT_EQ(reg::OpenSecurityTarget(L"HKEY_CURRENT_USER", t), ERROR_SUCCESS);
        EXPECT_EQ(t.objectName, L"HKEY_CURRENT_USER");
        EXPECT_EQ(t.keyName, L"");
        EXPECT_FALSE(t.parentKey);
        EXPECT_EQ(t.Parent(), t.key.get());
    }
    // A remote machine (the fake network's remote registry is this machine's HKEY_CURRENT_USER).
    reg::ScopedApi network(test::FakeNetwork::Api());
    for (const wchar_t* path : {L"\\\\PC\\HKEY_LOCAL_MACHINE\\Software", L"PC\\HKEY_LOCAL_MACHINE\\Software"}) {
        reg::SecurityTarget t;
        ASSERT_EQ(reg::OpenSecurityTarget(path, t), ERROR_SUCCESS) << path;
        EXPECT_EQ(t.serverName, L"\\\\PC");
        EXPECT_EQ(t.objectName, L"Software");
        EXPECT_EQ(t.keyName, L"Software");
        EXPECT_TRUE(t.parentKey);
    }
    {
        reg::SecurityTarget t;
        ASSERT_EQ(reg::OpenSecurityTarget(L"\\\\PC\\HKEY_LOCAL_MACHINE", t), ERROR_SUCCESS);
        EXPECT_EQ(t.objectName, L"HKEY_LOCAL_MACHINE");
        EXPECT_EQ(t.Parent(), t.key.get());
    }
    reg::SecurityTarget t;
    EXPECT_EQ(reg::OpenSecurityTarget(L"\\\\PC", t), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg::OpenSecurityTarget(L"PC\\", t), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(t.key);
}

TEST(SecurityTarget, AKeyThatCannotBeOpenedGivesTheError) {
    test::ScratchKey keys(L"target");
    reg::SecurityTarget t;
    EXPECT_EQ(reg::OpenSecurityTarget(keys.Path() + L"\\missing", t), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(t.key);
}

// The descriptor the editor hands over holds more than the parts it names: only those are
// written, and the protection follows the parts' flags.
TEST(WriteKeySecurity, WritesOnlyTheNamedParts) {
    test::ScratchKey keys(L"parts");
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"k"));
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"k", kOwnDescriptor, kWhole), ERROR_SUCCESS);
    const std::wstring ownerBefore = test::KeySecurityText(keys.Handle(), L"k", kOwner);
    ASSERT_EQ(ownerBefore, L"O:BA");
    test::Descriptor edited(L"O:SYD:(A;CI;KA;;;WD)(A;;KA;;;BA)");
    reg::Key k;
    ASSERT_EQ(reg::OpenChild(keys.Handle(), L"k", WRITE_DAC | WRITE_OWNER, k), ERROR_SUCCESS);

    ASSERT_EQ(reg::WriteKeySecurity(k.get(), kDacl, edited.get()), ERROR_SUCCESS);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kOwner), ownerBefore);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kDacl), L"D:(A;CI;KA;;;WD)(A;;KA;;;BA)");

    ASSERT_EQ(reg::WriteKeySecurity(k.get(), kDacl | PROTECTED_DACL_SECURITY_INFORMATION, edited.get()), ERROR_SUCCESS);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kDacl), L"D:P(A;CI;KA;;;WD)(A;;KA;;;BA)");
    test::Descriptor protectedOne(L"D:P(A;;KA;;;BA)");
    ASSERT_EQ(reg::WriteKeySecurity(k.get(), kDacl | UNPROTECTED_DACL_SECURITY_INFORMATION, protectedOne.get()),
              ERROR_SUCCESS);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kDacl), L"D:(A;;KA;;;BA)");

    ASSERT_EQ(reg::WriteKeySecurity(k.get(), kOwner, edited.get()), ERROR_SUCCESS);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kOwner), L"O:SY");
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kDacl), L"D:(A;;KA;;;BA)");

    // A handle without the right to change the part is refused by the system.
    reg::Key readOnly;
    ASSERT_EQ(reg::OpenChild(keys.Handle(), L"k", READ_CONTROL, readOnly), ERROR_SUCCESS);
    EXPECT_EQ(reg::WriteKeySecurity(readOnly.get(), kDacl, edited.get()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"k", kDacl), L"D:(A;;KA;;;BA)");
}

TEST(ReadKeySecurity, ReadsTheNamedPartsSelfRelative) {
    test::ScratchKey keys(L"read");
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"", L"D:(A;CI;KA;;;WD)(A;;KR;;;BU)", kDacl), ERROR_SUCCESS);
    reg::SecurityBytes bytes;
    ASSERT_EQ(reg::ReadKeySecurity(keys.Handle(), kDacl, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes.size(), ::GetSecurityDescriptorLength(bytes.data()));
    EXPECT_EQ(test::DescriptorText(bytes.data(), kDacl), L"D:(A;CI;KA;;;WD)(A;;KR;;;BU)");
}

// The default descriptor comes from a key made for the purpose under a name of its own: no key
// is left behind, and a key that happens to carry a drawn name is neither read nor deleted.
TEST(ReadDefaultKeySecurity, LeavesNoKeyAndNeverTouchesAnExistingOne) {
    test::ScratchKey keys(L"default");
    // A key the user owns under the name an older program used, with a DACL of its own.
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"Tempkey9235", L"keep", 7));
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"Tempkey9235", L"D:(A;;KA;;;WD)", kDacl), ERROR_SUCCESS);
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"fresh reference"));
    const std::wstring expected = test::KeySecurityText(keys.Handle(), L"fresh reference", kOwner | kDacl);
    ASSERT_TRUE(::RegDeleteKeyW(keys.Handle(), L"fresh reference") == ERROR_SUCCESS);
    const std::vector<std::wstring> before = Subkeys(keys.Handle());

    std::vector<std::wstring> names = {L"Tempkey9235", L"made for the read"};
    size_t next = 0;
    reg::SecurityBytes bytes;
    ASSERT_EQ(reg::ReadDefaultKeySecurity(keys.Handle(), kOwner | kDacl, bytes,
                                          [&] { return next < names.size() ? names[next++] : std::wstring(); }),
              ERROR_SUCCESS);
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(test::DescriptorText(bytes.data(), kOwner | kDacl), expected);
    EXPECT_EQ(Subkeys(keys.Handle()), before);
    DWORD kept = 0;
    EXPECT_TRUE(test::ReadDword(keys.Handle(), L"Tempkey9235", L"keep", kept));
    EXPECT_EQ(kept, 7u);
    EXPECT_EQ(test::KeySecurityText(keys.Handle(), L"Tempkey9235", kDacl), L"D:(A;;KA;;;WD)");

    // Every name taken: nothing is read, nothing deleted.
    next = 0;
    names = {L"Tempkey9235"};
    EXPECT_EQ(reg::ReadDefaultKeySecurity(keys.Handle(), kDacl, bytes,
                                          [&] { return next < names.size() ? names[next++] : std::wstring(); }),
              ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(Subkeys(keys.Handle()), before);

    // With its own names: fresh ones each time, and nothing left either.
    ASSERT_EQ(reg::ReadDefaultKeySecurity(keys.Handle(), kDacl, bytes), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(keys.Handle()), before);
    EXPECT_NE(reg::ScratchKeyName(), reg::ScratchKeyName());
}

TEST(ReadDefaultKeySecurity, AParentThatRefusesNewKeysGivesItsError) {
    test::ScratchKey keys(L"default");
    reg::Api api;
    api.CreateKeyEx = test::CreateKeyDenyingLocked;
    reg::ScopedApi seam(api);
    reg::SecurityBytes bytes;
    EXPECT_EQ(reg::ReadDefaultKeySecurity(keys.Handle(), kDacl, bytes, [] { return std::wstring(L"locked"); }),
              ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Subkeys(keys.Handle()).empty());
}

// What a subkey inherits: entries that pass to containers, marked inherited, generic rights
// mapped; an entry for the next level only stops there.
TEST(InheritedAcl, EntriesThatPassDownToSubkeys) {
    struct Case {
        const wchar_t* parent;
        const wchar_t* child;
        const wchar_t* grandchild;
    };
    const Case cases[] = {
        {L"D:(A;CI;KA;;;WD)", L"D:(A;CIID;KA;;;WD)", L"D:(A;CIID;KA;;;WD)"},
        {L"D:(A;;KA;;;BA)(A;OI;KA;;;SY)", L"D:", L"D:"},  // this key only; objects only
        {L"D:(A;CIIO;GR;;;BU)", L"D:(A;CIID;KR;;;BU)", L"D:(A;CIID;KR;;;BU)"},
        {L"D:(A;CINP;KA;;;SY)(D;OICI;KW;;;WD)", L"D:(A;ID;KA;;;SY)(D;OICIID;KW;;;WD)", L"D:(D;OICIID;KW;;;WD)"},
    };
    for (const Case& c : cases) {
        test::Descriptor parent(c.parent);
        ASSERT_NE(parent.get(), nullptr) << c.parent;
        reg::SecurityBytes child = reg::InheritedAcl(parent.Dacl());
        reg::SecurityBytes grandchild = reg::InheritedAcl(reinterpret_cast<const ACL*>(child.data()));
        auto text = [](reg::SecurityBytes& acl) {
            SECURITY_DESCRIPTOR sd;
            ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
            ::SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
            return test::DescriptorText(&sd, DACL_SECURITY_INFORMATION);
        };
        EXPECT_EQ(text(child), c.child) << c.parent;
        EXPECT_EQ(text(grandchild), c.grandchild) << c.parent;
    }
    reg::SecurityBytes none = reg::InheritedAcl(nullptr);
    EXPECT_EQ(reinterpret_cast<const ACL*>(none.data())->AceCount, 0);
}

class SubtreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* sub : {L"k\\a\\b\\c", L"k\\a\\b2", L"k\\d"}) ASSERT_TRUE(test::CreateKey(keys.Handle(), sub));
        for (const wchar_t* sub : {L"k", L"k\\a", L"k\\a\\b", L"k\\a\\b\\c", L"k\\a\\b2", L"k\\d"})
            ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), sub, kOwnDescriptor, kWhole), ERROR_SUCCESS) << sub;
    }
    std::wstring Text(const std::wstring& sub, SECURITY_INFORMATION parts) {
        return test::KeySecurityText(keys.Handle(), sub, parts);
    }
    const std::vector<std::wstring> below = {L"k\\a", L"k\\a\\b", L"k\\a\\b\\c", L"k\\a\\b2", L"k\\d"};
    test::ScratchKey keys{L"subtree"};
};

TEST_F(SubtreeTest, OwnerReachesEveryLevelButNotTheKeyItself) {
    const std::wstring keyOwner = Text(L"k", kOwner);
    ASSERT_EQ(keyOwner, L"O:BA");
    test::Descriptor system(L"O:SY");
    reg::SubtreeOutcome out = reg::WriteOwnerBelow(keys.Handle(), L"k", system.Owner());
    EXPECT_EQ(out.written, 5u);
    EXPECT_EQ(out.failed, 0u);
    for (const std::wstring& sub : below) EXPECT_EQ(Text(sub, kOwner), L"O:SY") << sub;
    EXPECT_EQ(Text(L"k", kOwner), keyOwner);
}

TEST_F(SubtreeTest, DaclResetGivesEachLevelWhatItInherits) {
    // Own entries on some subkeys, one of them protected: all of it goes.
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"k\\a\\b", L"D:P(A;;KA;;;BA)(A;CI;KA;;;SY)", kDacl), ERROR_SUCCESS);
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"k\\d", L"D:(A;;KA;;;BA)(A;;KR;;;WD)", kDacl), ERROR_SUCCESS);
    test::Descriptor key(L"D:(A;CI;KA;;;BA)(A;CINP;KR;;;WD)(A;;KA;;;SY)");
    reg::SubtreeOutcome out = reg::ResetListBelow(keys.Handle(), L"k", kDacl, key.Dacl());
    EXPECT_EQ(out.written, 5u);
    EXPECT_EQ(out.failed, 0u);
    for (const wchar_t* sub : {L"k\\a", L"k\\d"}) EXPECT_EQ(Text(sub, kDacl), L"D:AI(A;CIID;KA;;;BA)(A;ID;KR;;;WD)") << sub;
    for (const wchar_t* sub : {L"k\\a\\b", L"k\\a\\b\\c", L"k\\a\\b2"}) EXPECT_EQ(Text(sub, kDacl), L"D:AI(A;CIID;KA;;;BA)") << sub;
}

// A key list that passes nothing down would leave the subkeys with an empty list: closed to
// everybody. They keep what they have, and each is counted.
TEST_F(SubtreeTest, DaclResetNeverLocksSubkeysOut) {
    const std::wstring before = Text(L"k\\a\\b", kDacl);
    for (const wchar_t* list : {L"D:P", L"D:P(A;;KA;;;BA)(A;OI;KA;;;WD)"}) {
        test::Descriptor key(list);
        reg::SubtreeOutcome out = reg::ResetListBelow(keys.Handle(), L"k", kDacl, key.Dacl());
        EXPECT_EQ(out.written, 0u) << list;
        EXPECT_EQ(out.failed, 5u) << list;
        EXPECT_EQ(out.firstError, ERROR_NO_INHERITANCE) << list;
    }
    EXPECT_EQ(Text(L"k\\a\\b", kDacl), before);
    EXPECT_TRUE(test::KeyExists(keys.Handle(), L"k\\a\\b\\c"));
    // An entry for the next level only: the direct subkeys get it, deeper ones keep theirs.
    test::Descriptor nextOnly(L"D:(A;CINP;KA;;;BA)");
    reg::SubtreeOutcome out = reg::ResetListBelow(keys.Handle(), L"k", kDacl, nextOnly.Dacl());
    EXPECT_EQ(out.written, 2u);
    EXPECT_EQ(out.failed, 3u);
    EXPECT_EQ(Text(L"k\\a", kDacl), L"D:AI(A;ID;KA;;;BA)");
    EXPECT_EQ(Text(L"k\\a\\b", kDacl), before);
}

// The creator's entries become entries for each subkey's own owner, and pass on to the keys
// below; a list granting nothing on the key itself (deny entries only) closes no key.
TEST_F(SubtreeTest, DaclResetGivesTheCreatorsEntriesToEachOwner) {
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"k\\a", L"O:BU", kOwner), ERROR_SUCCESS);
    test::Descriptor key(L"D:(A;CIIO;KA;;;CO)(A;CI;KR;;;BU)");
    reg::SubtreeOutcome out = reg::ResetListBelow(keys.Handle(), L"k", kDacl, key.Dacl());
    EXPECT_EQ(out.written, 5u);
    EXPECT_EQ(out.failed, 0u);
    EXPECT_EQ(Text(L"k\\a", kDacl), L"D:AI(A;ID;KA;;;BU)(A;CIIOID;KA;;;CO)(A;CIID;KR;;;BU)");
    EXPECT_EQ(Text(L"k\\a\\b", kDacl), L"D:AI(A;ID;KA;;;BA)(A;CIIOID;KA;;;CO)(A;CIID;KR;;;BU)");

    const std::wstring before = Text(L"k\\d", kDacl);
    test::Descriptor denies(L"D:(D;CI;KW;;;WD)");
    out = reg::ResetListBelow(keys.Handle(), L"k", kDacl, denies.Dacl());
    EXPECT_EQ(out.written, 0u);
    EXPECT_EQ(out.firstError, ERROR_NO_INHERITANCE);
    EXPECT_EQ(Text(L"k\\d", kDacl), before);
}

TEST_F(SubtreeTest, SaclResetEmptiesAuditingBelow) {
    const wchar_t* const security[] = {L"SeSecurityPrivilege"};
    reg::PrivilegesOn on(security, 1);
    ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), L"k\\a\\b", L"S:(AU;SA;KA;;;WD)", kSacl), ERROR_SUCCESS);
    ASSERT_EQ(Text(L"k\\a\\b", kSacl), L"S:(AU;SA;KA;;;WD)");
    test::Descriptor key(L"S:(AU;FA;KA;;;WD)");  // audits this key only
    reg::SubtreeOutcome out = reg::ResetListBelow(keys.Handle(), L"k", kSacl, [&] {
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        ::GetSecurityDescriptorSacl(key.get(), &present, &acl, &defaulted);
        return acl;
    }());
    EXPECT_EQ(out.written, 5u);
    EXPECT_EQ(out.failed, 0u);
    // No entry left (Wine does not keep the auto-inherited mark of a SACL).
    const std::wstring sacl = Text(L"k\\a\\b", kSacl);
    EXPECT_TRUE(sacl == L"S:" || sacl == L"S:AI") << sacl;
}

// Opens refused as the system refuses them: "locked" keys not at all, "unlisted" keys only
// together with the right to list them.
LONG WINAPI OpenRefusing(HKEY parent, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY result) {
    std::wstring name = sub ? sub : L"";
    bool unlisted = name.size() >= 8 && name.compare(name.size() - 8, 8, L"unlisted") == 0;
    if (unlisted && (sam & KEY_ENUMERATE_SUB_KEYS) && (sam & (WRITE_DAC | WRITE_OWNER))) {
        *result = nullptr;
        return ERROR_ACCESS_DENIED;
    }
    return test::OpenKeyDenyingLocked(parent, sub, options, sam, result);
}

TEST_F(SubtreeTest, KeysThatRefuseAnOpenAreWrittenAnotherWayOrCounted) {
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"k\\unlisted\\inner"));
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"k\\locked\\inner"));
    reg::Api api;
    api.OpenKeyEx = OpenRefusing;
    reg::ScopedApi seam(api);
    test::Descriptor system(L"O:SY");
    reg::SubtreeOutcome out = reg::WriteOwnerBelow(keys.Handle(), L"k", system.Owner());
    // Written first, then listed on its own: its subkey is reached too.
    EXPECT_EQ(Text(L"k\\unlisted", kOwner), L"O:SY");
    EXPECT_EQ(Text(L"k\\unlisted\\inner", kOwner), L"O:SY");
    // Not opened at all: passed over with what lies below it; the others are still written.
    EXPECT_NE(Text(L"k\\locked", kOwner), L"O:SY");
    EXPECT_NE(Text(L"k\\locked\\inner", kOwner), L"O:SY");
    for (const std::wstring& sub : below) EXPECT_EQ(Text(sub, kOwner), L"O:SY") << sub;
    EXPECT_EQ(out.written, 7u);
    EXPECT_EQ(out.failed, 1u);
    EXPECT_EQ(out.firstError, ERROR_ACCESS_DENIED);
}

TEST(PrivilegesOn, PutsBackWhatWasThere) {
    const wchar_t* const names[] = {L"SeSecurityPrivilege", L"SeTakeOwnershipPrivilege"};
    reg::SetProcessPrivilege(names[0], true);
    reg::SetProcessPrivilege(names[1], false);
    {
        reg::PrivilegesOn on(names, 2);
        EXPECT_TRUE(test::PrivilegeEnabled(names[0]));
        EXPECT_TRUE(test::PrivilegeEnabled(names[1]));
    }
    EXPECT_TRUE(test::PrivilegeEnabled(names[0]));  // on before: stays on
    EXPECT_FALSE(test::PrivilegeEnabled(names[1]));
    reg::SetProcessPrivilege(names[0], false);
}

}  // namespace
