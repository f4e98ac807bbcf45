// The permissions editor with the system's security editor replaced by a stand-in that drives the
// key's object as the system's editor does: it asks for the object's information and tables,
// reads the descriptor, and writes back what the user chose. Over real scratch keys.
#include "editors/permissions.h"

#include <gtest/gtest.h>

#include "fake_network.h"
#include "framework/app.h"
#include "ids.h"
#include "pane_host.h"
#include "panes/panes.h"
#include "security_text.h"
#include "test_support.h"

namespace {

constexpr SECURITY_INFORMATION kOwner = OWNER_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION kDacl = DACL_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION kWhole = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                        DACL_SECURITY_INFORMATION;
// Wine keeps no descriptor for a key until one is written, and then fills the parts not written
// from the process token: each key gets a whole descriptor first, so what a write leaves alone shows.
const wchar_t kOwnDescriptor[] = L"O:BAG:BAD:(A;CI;KA;;;BA)(A;;KR;;;WD)";

// What the stand-in saw of the object and what its calls answered.
struct Visit {
    int shown = 0;
    DWORD flags = 0;
    HINSTANCE instance = nullptr;
    std::wstring objectName, serverName, pageTitle;
    HRESULT read = E_FAIL;
    std::wstring readText;
    HRESULT written = S_FALSE;  // S_FALSE: no write was made
    bool privilegesOn = false;
};

// The user's choice: the parts the editor names and the descriptor it hands over (which, as with
// the system's editor, may hold more than those parts); a null text writes nothing.
struct Choice {
    SECURITY_INFORMATION parts = 0;
    const wchar_t* descriptor = nullptr;
    bool isDefault = false;  // the user pressed the default button before anything else
};

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

editors::SecurityEditorCall StandIn(Visit& visit, std::vector<Choice> choices) {
    return [&visit, choices](HWND, ISecurityInformation* info) -> DWORD {
        ++visit.shown;
        info->AddRef();
        visit.privilegesOn = test::PrivilegeEnabled(L"SeSecurityPrivilege") &&
                             test::PrivilegeEnabled(L"SeTakeOwnershipPrivilege");
        SI_OBJECT_INFO object{};
        EXPECT_EQ(info->GetObjectInformation(&object), S_OK);
        visit.flags = object.dwFlags;
        visit.instance = object.hInstance;
        visit.objectName = Text(object.pszObjectName);
        visit.serverName = Text(object.pszServerName);
        visit.pageTitle = Text(object.pszPageTitle);
        for (const Choice& choice : choices) {
            PSECURITY_DESCRIPTOR sd = nullptr;
            visit.read = info->GetSecurity(choice.isDefault ? kDacl : kWhole, &sd, choice.isDefault);
            if (SUCCEEDED(visit.read)) {
                visit.readText = test::DescriptorText(sd, choice.isDefault ? kDacl : kWhole);
                ::LocalFree(sd);
            }
            if (choice.descriptor) {
                test::Descriptor chosen(choice.descriptor);
                visit.written = info->SetSecurity(choice.parts, chosen.get());
            }
        }
        info->Release();
        return ERROR_SUCCESS;
    };
}

class PermissionsTest : public ::testing::Test {
protected:
    void SetUp() override { test::UseLanguageLibrary(); }
    void Key(const std::wstring& sub) {
        ASSERT_TRUE(test::CreateKey(keys.Handle(), sub));
        ASSERT_EQ(test::SetKeySecurityText(keys.Handle(), sub, kOwnDescriptor, kWhole), ERROR_SUCCESS);
    }
    std::wstring Security(const std::wstring& sub, SECURITY_INFORMATION parts) {
        return test::KeySecurityText(keys.Handle(), sub, parts);
    }
    DWORD Edit(const std::wstring& path, std::vector<Choice> choices) {
        editors::ScopedSecurityEditor editor(StandIn(visit, std::move(choices)));
        return editors::EditKeySecurity(nullptr, path, [this](const std::wstring& text, DWORD code) {
            reports.emplace_back(text, code);
        });
    }

    test::ScratchKey keys{L"permissions"};
    Visit visit;
    std::vector<std::pair<std::wstring, DWORD>> reports;
};

TEST_F(PermissionsTest, TheObjectDescribesAKeyToTheEditor) {
    Key(L"perm");
    reg::SecurityTarget target;
    ASSERT_EQ(reg::OpenSecurityTarget(keys.Path() + L"\\perm", target), ERROR_SUCCESS);
    auto* object = new editors::CRegSecurityInfo(std::move(target));
    object->AddRef();

    void* same = nullptr;
    const IID securityInformation = {0x965FC360, 0x16FF, 0x11D0, {0x91, 0xCB, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x23}};
    ASSERT_EQ(object->QueryInterface(securityInformation, &same), S_OK);
    EXPECT_EQ(same, static_cast<ISecurityInformation*>(object));
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, &same), E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);

    PSI_ACCESS access = nullptr;
    ULONG count = 0, defaultAccess = 99;
    ASSERT_EQ(object->GetAccessRights(nullptr, 0, &access, &count, &defaultAccess), S_OK);
    ASSERT_EQ(count, 14u);
    EXPECT_EQ(defaultAccess, 0u);
    const ACCESS_MASK masks[14] = {0xF003F, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x10000, 0x20000, 0x40000, 0x80000,
                                   0xF003F, 0x20019, 0x30006};
    for (ULONG i = 0; i < count; ++i) {
        EXPECT_EQ(access[i].mask, masks[i]) << i;
        EXPECT_EQ(access[i].dwFlags, i < 11 ? SI_ACCESS_SPECIFIC : SI_ACCESS_GENERAL) << i;
        ASSERT_NE(access[i].pguid, nullptr);
        EXPECT_TRUE(IsEqualGUID(*access[i].pguid, GUID_NULL));
    }
    EXPECT_STREQ(access[0].pszName, L"Full Control");
    EXPECT_STREQ(access[13].pszName, L"Generic Write");

    // "Subkeys only" gives entries the flags 3 (object and container inherit).
    PSI_INHERIT_TYPE types = nullptr;
    ASSERT_EQ(object->GetInheritTypes(&types, &count), S_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(types[0].dwFlags, 0u);
    EXPECT_EQ(types[1].dwFlags, 2u);
    EXPECT_EQ(types[2].dwFlags, 3u);
    EXPECT_STREQ(types[2].pszName, L"Subkeys only");

    struct Mapped {
        ACCESS_MASK generic, key;
    };
    for (Mapped m : {Mapped{GENERIC_READ, 0x20019}, Mapped{GENERIC_WRITE, 0x30006}, Mapped{GENERIC_EXECUTE, 0x20019},
                     Mapped{GENERIC_ALL, 0xF003F}, Mapped{GENERIC_READ | 0x2, 0x2001B}}) {
        ACCESS_MASK mask = m.generic;
        UCHAR flags = 0;
        ASSERT_EQ(object->MapGeneric(nullptr, &flags, &mask), S_OK);
        EXPECT_EQ(mask, m.key) << std::hex << m.generic;
    }
    EXPECT_EQ(object->Release(), 0u);

    // Shown through the editor: nothing chosen, nothing changed.
    EXPECT_EQ(Edit(keys.Path() + L"\\perm", {{}}), 0u);
    EXPECT_EQ(visit.flags, 0x1D937u);
    EXPECT_EQ(visit.instance, fw::ProgramInstance());
    EXPECT_EQ(visit.objectName, L"\\perm");
    EXPECT_EQ(visit.serverName, L"");
    EXPECT_EQ(visit.pageTitle, L"Access Rights");
    EXPECT_EQ(visit.read, S_OK);
    EXPECT_EQ(visit.readText, L"O:BAG:BAD:(A;CI;KA;;;BA)(A;;KR;;;WD)");
    EXPECT_TRUE(reports.empty());
}

TEST_F(PermissionsTest, RootAndRemoteKeys) {
    EXPECT_EQ(Edit(L"HKEY_CURRENT_USER", {{}}), 0u);
    EXPECT_EQ(visit.objectName, L"HKEY_CURRENT_USER");
    EXPECT_EQ(visit.serverName, L"");
    reg::ScopedApi network(test::FakeNetwork::Api());
    EXPECT_EQ(Edit(L"\\\\PC\\HKEY_LOCAL_MACHINE\\Software", {{}}), 0u);
    EXPECT_EQ(visit.objectName, L"Software");
    EXPECT_EQ(visit.serverName, L"\\\\PC");
    EXPECT_EQ(Edit(L"\\\\PC", {{}}), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(visit.shown, 2);
}

// The editor hands over a whole descriptor and names the part the user changed: that part alone
// is written.
TEST_F(PermissionsTest, OnlyTheChangedPartIsWritten) {
    Key(L"k");
    EXPECT_EQ(Edit(keys.Path() + L"\\k", {{kDacl, L"O:SYG:SYD:(A;;KA;;;BA)(A;;KA;;;WD)"}}), 1u);
    EXPECT_EQ(visit.written, S_OK);
    EXPECT_EQ(Security(L"k", kWhole), L"O:BAG:BAD:(A;;KA;;;BA)(A;;KA;;;WD)");
    EXPECT_TRUE(reports.empty());
}

// One edit's owner never reaches the next key.
TEST_F(PermissionsTest, TwoKeysInARowKeepToThemselves) {
    Key(L"a");
    Key(L"b");
    EXPECT_EQ(Edit(keys.Path() + L"\\a", {{kOwner, L"O:SYD:(A;;KA;;;SY)"}}), 1u);
    EXPECT_EQ(Edit(keys.Path() + L"\\b", {{kDacl, L"D:(A;;KA;;;BA)"}}), 1u);
    EXPECT_EQ(Security(L"a", kWhole), L"O:SYG:BAD:(A;CI;KA;;;BA)(A;;KR;;;WD)");
    EXPECT_EQ(Security(L"b", kWhole), L"O:BAG:BAD:(A;;KA;;;BA)");
    // The second edit read its own key, not what the first one wrote.
    EXPECT_EQ(visit.readText, kOwnDescriptor);
}

// The default button: what a new key in the same place gets, read from a key made for the
// purpose and deleted again; a key of the name an older program used is not touched.
TEST_F(PermissionsTest, DefaultsLeaveNoKeyBehind) {
    Key(L"k");
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"Tempkey9235", L"keep", 1));
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"reference"));
    const std::wstring fresh = Security(L"reference", kDacl);
    ASSERT_EQ(::RegDeleteKeyW(keys.Handle(), L"reference"), ERROR_SUCCESS);

    EXPECT_EQ(Edit(keys.Path() + L"\\k", {{0, nullptr, true}}), 0u);
    EXPECT_EQ(visit.read, S_OK);
    EXPECT_EQ(visit.readText, fresh);
    EXPECT_TRUE(test::KeyExists(keys.Handle(), L"k"));
    EXPECT_TRUE(test::ValueExists(keys.Handle(), L"Tempkey9235", L"keep"));
    DWORD subkeys = 0;
    ASSERT_EQ(::RegQueryInfoKeyW(keys.Handle(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
}

// Opens as the system refuses them for a key that lets its security be read but not changed.
LONG WINAPI OpenReadOnlySecurity(HKEY parent, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY result) {
    std::wstring name = sub ? sub : L"";
    if (name.size() >= 8 && name.compare(name.size() - 8, 8, L"readonly") == 0 &&
        (sam & (WRITE_DAC | WRITE_OWNER | ACCESS_SYSTEM_SECURITY))) {
        *result = nullptr;
        return ERROR_ACCESS_DENIED;
    }
    return ::RegOpenKeyExW(parent, sub, options, sam, result);
}

TEST_F(PermissionsTest, AKeyThatRefusesChangesStillShowsAndTheRefusalIsReported) {
    Key(L"readonly");
    reg::Api api;
    api.OpenKeyEx = OpenReadOnlySecurity;
    reg::ScopedApi seam(api);
    EXPECT_EQ(Edit(keys.Path() + L"\\readonly", {{kDacl, L"D:(A;;KA;;;WD)"}}), 0u);
    EXPECT_EQ(visit.read, S_OK);
    EXPECT_EQ(visit.written, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Security(L"readonly", kDacl), L"D:(A;CI;KA;;;BA)(A;;KR;;;WD)");
}

LONG WINAPI GetSecurityDenied(HKEY, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, LPDWORD) {
    return ERROR_ACCESS_DENIED;
}

TEST_F(PermissionsTest, AReadThatFailsIsReported) {
    Key(L"k");
    reg::Api api;
    api.GetKeySecurity = GetSecurityDenied;
    reg::ScopedApi seam(api);
    EXPECT_EQ(Edit(keys.Path() + L"\\k", {{}}), 0u);
    EXPECT_EQ(visit.read, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(PermissionsTest, OwnerAndPermissionsDownTheSubtree) {
    for (const wchar_t* sub : {L"k", L"k\\a", L"k\\a\\b", L"k\\a\\b\\c"}) Key(sub);
    EXPECT_EQ(Edit(keys.Path() + L"\\k", {{kOwner | SI_OWNER_RECURSE, L"O:SY"}}), 1u);
    for (const wchar_t* sub : {L"k", L"k\\a", L"k\\a\\b", L"k\\a\\b\\c"}) EXPECT_EQ(Security(sub, kOwner), L"O:SY") << sub;

    // A protected list that passes nothing down: the key takes it, its subkeys keep theirs rather
    // than being closed to everybody, and the user hears of it.
    EXPECT_EQ(Edit(keys.Path() + L"\\k", {{kDacl | PROTECTED_DACL_SECURITY_INFORMATION | SI_RESET_DACL_TREE,
                                           L"D:P(A;;KA;;;BA)"}}), 1u);
    EXPECT_EQ(visit.written, HRESULT_FROM_WIN32(ERROR_NO_INHERITANCE));
    EXPECT_EQ(Security(L"k", kDacl), L"D:P(A;;KA;;;BA)");
    for (const wchar_t* sub : {L"k\\a", L"k\\a\\b", L"k\\a\\b\\c"})
        EXPECT_EQ(Security(sub, kDacl), L"D:(A;CI;KA;;;BA)(A;;KR;;;WD)") << sub;
    ASSERT_EQ(reports.size(), 1u);
    std::wstring expected = fw::LoadText(IDS_SECURITY_NOTHING_INHERITED);
    expected.replace(expected.find(L"%u"), 2, L"3");
    EXPECT_EQ(reports[0].first, expected);

    // A list that does pass down reaches every level.
    reports.clear();
    EXPECT_EQ(Edit(keys.Path() + L"\\k", {{kDacl | SI_RESET_DACL_TREE, L"D:(A;CI;KA;;;BA)(A;;KR;;;WD)"}}), 1u);
    EXPECT_EQ(visit.written, S_OK);
    for (const wchar_t* sub : {L"k\\a", L"k\\a\\b", L"k\\a\\b\\c"})
        EXPECT_EQ(Security(sub, kDacl), L"D:AI(A;CIID;KA;;;BA)") << sub;
    EXPECT_TRUE(reports.empty());
}

TEST_F(PermissionsTest, NoEditorOrNoKeyGivesTheError) {
    Key(L"k");
    {
        editors::ScopedSecurityEditor missing([](HWND, ISecurityInformation*) -> DWORD { return ERROR_MOD_NOT_FOUND; });
        EXPECT_EQ(editors::EditKeySecurity(nullptr, keys.Path() + L"\\k", {}), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_EQ(Edit(keys.Path() + L"\\missing", {{kDacl, L"D:(A;;KA;;;WD)"}}), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(visit.shown, 0);
}

// The key tree's command: privileges on while the editor runs and as they were afterwards.
TEST_F(PermissionsTest, TreeCommand) {
    Key(L"k");
    test::PaneHost<panes::CLeftView> left(400, 600);
    ASSERT_TRUE(left.created);
    panes::CRegTree& tree = left.pane->Tree();
    bool enabled = true;
    tree.SetCommandItem(tree.LocalItem());
    ASSERT_TRUE(tree.CommandState(ID_EDIT_PERMISSIONS, enabled));
    EXPECT_FALSE(enabled);
    HTREEITEM item = tree.FindItemByPath(keys.Path() + L"\\k", true);
    ASSERT_NE(item, nullptr);
    tree.SetCommandItem(item);
    ASSERT_TRUE(tree.CommandState(ID_EDIT_PERMISSIONS, enabled));
    EXPECT_TRUE(enabled);

    const bool securityBefore = test::PrivilegeEnabled(L"SeSecurityPrivilege");
    const bool ownershipBefore = test::PrivilegeEnabled(L"SeTakeOwnershipPrivilege");
    {
        editors::ScopedSecurityEditor editor(StandIn(visit, {{kDacl, L"D:(A;;KA;;;BA)"}}));
        // Any message is answered, so that a failure shows in the frame's list rather than waiting.
        test::ModalWatcher watcher([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return false;
        });
        EXPECT_TRUE(tree.OnCommand(ID_EDIT_PERMISSIONS));
    }
    EXPECT_EQ(visit.shown, 1);
    EXPECT_EQ(visit.objectName, L"\\k");
    EXPECT_TRUE(visit.privilegesOn);
    EXPECT_EQ(test::PrivilegeEnabled(L"SeSecurityPrivilege"), securityBefore);
    EXPECT_EQ(test::PrivilegeEnabled(L"SeTakeOwnershipPrivilege"), ownershipBefore);
    EXPECT_EQ(Security(L"k", kDacl), L"D:(A;;KA;;;BA)");
    EXPECT_TRUE(left.frame.errors.empty());
}

// A refused write reaches the user through the document's message window.
TEST_F(PermissionsTest, ListCommandReportsThroughTheDocument) {
    Key(L"readonly");
    bool enabled = false;
    reg::Api api;
    api.OpenKeyEx = OpenReadOnlySecurity;
    reg::ScopedApi seam(api);
    test::PaneHost<panes::CRightView> right(900, 500);
    ASSERT_TRUE(right.created);
    right.doc->OpenAddress(keys.Path());
    right.doc->UpdateAllViews(nullptr, document::kHintAddress);
    panes::CRegList& list = right.pane->Values();
    bool checked = false;
    int row = -1;
    for (size_t i = 0; i < list.Rows().size(); ++i)
        if (list.Rows()[i].name == L"readonly") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    ListView_SetItemState(list.Hwnd(), 0, LVIS_SELECTED, LVIS_SELECTED);  // the ".." row
    ASSERT_TRUE(list.CommandState(ID_EDIT_PERMISSIONS, enabled, checked));
    EXPECT_FALSE(enabled);
    ListView_SetItemState(list.Hwnd(), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list.Hwnd(), row, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(list.CommandState(ID_EDIT_PERMISSIONS, enabled, checked));
    EXPECT_TRUE(enabled);
    {
        editors::ScopedSecurityEditor editor(StandIn(visit, {{kDacl, L"D:(A;;KA;;;WD)"}}));
        test::ModalWatcher watcher([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_TRUE(list.OnCommand(ID_EDIT_PERMISSIONS));
    }
    EXPECT_EQ(visit.objectName, L"\\readonly");
    EXPECT_EQ(right.frame.errors, std::vector<DWORD>{ERROR_ACCESS_DENIED});
}

}  // namespace
