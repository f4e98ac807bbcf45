// The document's export, import and hive commands over real files and keys.
#include <gtest/gtest.h>

#include "dialog_frame.h"
#include "document/document.h"
#include "framework/app.h"
#include "dialogs/load_name_dialog.h"
#include "registry/reg_api.h"
#include "test_support.h"

namespace {

// Each test gets a document whose profile lives on a scratch key and whose files go to a temporary
// folder, plus a DWORD value eleven = 11 under the scratch data key's subkey k that the exports
// copy and the imports restore.
class ExportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        doc->Create();
        doc->SetFrame(&dialogFrame);
        doc->NewDocumentDuties();
        // Every test below exports or reads back this one value, so 11 is the number checked after
        // each round trip.
        ASSERT_TRUE(test::SetDword(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"eleven", 11));
    }
    // Answers every message window (the results are shown in one) and keeps its text.
    std::wstring Quietly(const std::function<void()>& action) {
        std::wstring shown;
        // The watcher copies the message text before pressing OK, so the returned text is whatever
        // the last message window showed during the action.
        test::ModalWatcher watcher([&](HWND dlg) {
            shown = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return false;
        });
        action();
        return shown;
    }
    // Members are destroyed in reverse order, so the document, declared last, goes before the
    // folder and scratch keys it works on.
    test::ScratchKey profile{L"profile"};
    test::ScratchKey data{L"commands"};
    test::TempFolder folder;
    test::DialogFrame dialogFrame;
    std::unique_ptr<document::CTarvexDoc> doc;
};

TEST_F(ExportCommandsTest, ExportByKindAddsTheExtensionAndImportBringsItBack) {
    // Exporting needs an open key; the freshly created document has none until OpenAddress.
    EXPECT_FALSE(doc->CanExport());
    doc->OpenAddress(data.Path() + L"\\k");
    EXPECT_TRUE(doc->CanExport());
    // The last argument picks the format: 1 writes .rxp, 3 writes .reg and 2 writes .hiv, each
    // appended to the bare name, as the checks below show.
    Quietly([&] { doc->ExportCurrentKey(folder / L"script", 1); });
    Quietly([&] { doc->ExportCurrentKey(folder / L"regedit", 3); });
    Quietly([&] { doc->ExportCurrentKey(folder / L"hive", 2); });
    EXPECT_TRUE(test::FileExists(folder / L"script.rxp"));
    EXPECT_TRUE(test::FileExists(folder / L"regedit.reg"));
    EXPECT_TRUE(test::FileExists(folder / L"hive.hiv"));
    // The frame showed the wait cursor for each export and took it away again.
    EXPECT_EQ(dialogFrame.busyCalls, (std::vector<bool>{true, false, true, false, true, false}));

    ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
    // With k deleted, importing the .reg file must recreate it; the shown text equals the system
    // message for code 0, the success text.
    std::wstring shown = Quietly([&] { doc->ImportIntoCurrentKey(folder / L"regedit.reg", 3); });
    EXPECT_EQ(shown, fw::SystemMessage(0));
    DWORD back = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"eleven", back));
    EXPECT_EQ(back, 11u);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
    Quietly([&] { doc->ImportIntoCurrentKey(folder / L"script.rxp", 1); });
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"eleven", back));
}

TEST_F(ExportCommandsTest, HiveLoadAndUnload) {
    doc->OpenAddress(data.Path() + L"\\k");
    // The name already ends in .hiv and the file is found under that exact name, so the extension
    // is not added twice.
    Quietly([&] { doc->ExportCurrentKey(folder / L"saved.hiv", 2); });
    ASSERT_TRUE(test::FileExists(folder / L"saved.hiv"));
    // Loading a hive is only offered while the current address is HKEY_USERS itself.
    EXPECT_FALSE(doc->CanLoadHive());
    doc->OpenAddress(L"HKEY_USERS");
    ASSERT_TRUE(doc->CanLoadHive());
    // A 33-character name is rejected with ERROR_INVALID_PARAMETER; the name dialog caps input at
    // 32.
    EXPECT_EQ(doc->LoadHive(folder / L"saved.hiv", std::wstring(33, L'n')), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(doc->LoadHive(folder / L"saved.hiv", L"TarvexTestHive"), 0u);
    DWORD back = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_USERS, L"TarvexTestHive", L"eleven", back));
    EXPECT_EQ(back, 11u);
    doc->OpenAddress(L"HKEY_USERS\\TarvexTestHive");
    ASSERT_TRUE(doc->CanUnloadHive());
    ASSERT_EQ(doc->UnloadHive(), 0u);
    // After a successful unload the document moves up to HKEY_USERS, since the hive's own key is
    // gone.
    EXPECT_EQ(doc->CurrentAddress(), L"HKEY_USERS");
    EXPECT_FALSE(test::KeyExists(HKEY_USERS, L"TarvexTestHive"));
    doc->OpenAddress(L"HKEY_USERS\\a\\b");
    // Unloading is only offered for a direct child of HKEY_USERS, not a deeper key.
    EXPECT_FALSE(doc->CanUnloadHive());
}

// Answers the import question with yes and keeps the results shown.
struct YesFrame : test::DialogFrame {
    void SetTitle(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void PushAddress(const std::wstring&, int) override {}
    bool AskImport(const std::wstring&) override { return true; }
    void ShowImportResult(const std::wstring& text) override { results.push_back(text); }
    std::vector<std::wstring> results;
};

TEST_F(ExportCommandsTest, DroppedFilesAreReadByTheirKind) {
    YesFrame frame;
    doc->SetFrame(&frame);
    doc->OpenAddress(data.Path() + L"\\k");
    Quietly([&] { doc->ExportCurrentKey(folder / L"dropped", 3); });
    Quietly([&] { doc->ExportCurrentKey(folder / L"dropped", 1); });
    for (const wchar_t* file : {L"dropped.reg", L"dropped.rxp"}) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (data.Subkey() + L"\\k").c_str());
        // Opening a file path imports the file instead of navigating, and OpenAddress returns
        // false; the answer and result come from YesFrame.
        EXPECT_FALSE(doc->OpenAddress(folder / file));
        ASSERT_FALSE(frame.results.empty());
        EXPECT_EQ(frame.results.back(), fw::SystemMessage(0)) << file;
        DWORD back = 0;
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, data.Subkey() + L"\\k", L"eleven", back)) << file;
    }
    // The frame is local to the test body and dies before the fixture's document, so the document
    // must not keep pointing at it.
    doc->SetFrame(nullptr);
}

// A view that keeps a key open inside the loaded hive until it is asked to let go.
struct HoldingView : fw::View {
    void OnUpdate(fw::View*, int hint, const fw::ChangeNotice* notice) override {
        // Only a release notice for the loaded hive's path closes the handle; other hints and
        // paths leave it open.
        if (hint == document::kHintReleaseKeys && notice && held && notice->path == L"HKEY_USERS\\TarvexTestHive") {
            ::RegCloseKey(held);
            held = nullptr;
        }
    }
    HKEY held = nullptr;
};
// A global because the replacement unload function is a plain function pointer with no context to
// reach the view.
HoldingView* g_view = nullptr;
// The system refuses to unload a hive with an open handle inside; Wine does not check.
LONG WINAPI UnloadUnlessHeld(HKEY root, LPCWSTR name) {
    if (g_view && g_view->held) return ERROR_ACCESS_DENIED;
    return ::RegUnLoadKeyW(root, name);
}

TEST_F(ExportCommandsTest, UnloadingAHiveFirstLetsTheViewsCloseTheirKeys) {
    doc->OpenAddress(data.Path() + L"\\k");
    Quietly([&] { doc->ExportCurrentKey(folder / L"held.hiv", 2); });
    doc->OpenAddress(L"HKEY_USERS");
    ASSERT_EQ(doc->LoadHive(folder / L"held.hiv", L"TarvexTestHive"), 0u);
    HoldingView view;
    g_view = &view;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_USERS, L"TarvexTestHive", 0, KEY_READ, &view.held), ERROR_SUCCESS);
    doc->AddView(&view);
    reg::Api api;
    api.UnLoadKey = UnloadUnlessHeld;
    // The replacement unload stays in force until this scope ends.
    reg::ScopedApi seam(api);
    doc->OpenAddress(L"HKEY_USERS\\TarvexTestHive");
    // Success proves the document sent kHintReleaseKeys to its views before unloading; otherwise
    // the replacement would return ERROR_ACCESS_DENIED.
    EXPECT_EQ(doc->UnloadHive(), 0u);
    EXPECT_EQ(view.held, nullptr);
    doc->RemoveView(&view);
    g_view = nullptr;
    // Closes the handle only if the view never released it, so a failed test does not keep the
    // hive loaded.
    if (view.held) ::RegCloseKey(view.held);
    EXPECT_FALSE(test::KeyExists(HKEY_USERS, L"TarvexTestHive"));
}

TEST(CLoadNameDlg, NamesAreNeededAndLimited) {
    test::UseLanguageLibrary();
    dialogs::CLoadNameDlg dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    HWND box = ::GetDlgItem(dialog.Hwnd(), IDC_LOAD_HIVE_NAME);
    EXPECT_EQ(::SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 32);
    ::SendMessageW(dialog.Hwnd(), WM_COMMAND, IDOK, 0);
    // OK with an empty box keeps the dialog open.
    EXPECT_FALSE(dialog.Ended());  // an empty name is refused
    ::SetWindowTextW(box, L"Loaded");
    ::SendMessageW(dialog.Hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(dialog.Ended());
    EXPECT_EQ(dialog.Name(), L"Loaded");
}

}  // namespace
