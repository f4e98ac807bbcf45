#include "document/document.h"

#include <gtest/gtest.h>

#include "dialogs/message.h"
#include "framework/app.h"
#include "journal/journal.h"
#include "framework/handles.h"
#include "registry/key_ops.h"
#include "test_support.h"

namespace {

struct FakeFrame : document::DocumentFrame {
    std::wstring title, status;
    std::vector<std::wstring> pushed, asked;
    bool answer = false;
    std::vector<std::wstring> results;
    void SetTitle(const std::wstring& t) override { title = t; }
    void SetStatusText(const std::wstring& t) override { status = t; }
    void PushAddress(const std::wstring& a, int) override { pushed.push_back(a); }
    bool AskImport(const std::wstring& f) override {
        asked.push_back(f);
        return answer;
    }
    void ShowImportResult(const std::wstring& text) override { results.push_back(text); }
    void ShowError(DWORD code) override { errors.push_back(code); }
    std::vector<DWORD> errors;
};

struct HintLog : fw::View {
    std::vector<int> hints;
    void OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) override { hints.push_back(hint); }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        doc->Create();
        doc->SetFrame(&frame);
        doc->AddView(&log);
    }
    void TearDown() override { doc->RemoveView(&log); }

    test::ScratchKey profile{L"profile"};
    test::TempFolder folder;
    FakeFrame frame;
    HintLog log;
    std::unique_ptr<document::CTarvexDoc> doc;
};

TEST_F(DocumentTest, CreationPreparesTheInstallation) {
    EXPECT_TRUE(test::FolderExists(folder / L"backups"));
    EXPECT_EQ(doc->JournalFile(), folder / L"backups\\uv_index");
    EXPECT_FALSE(doc->ComputerName().empty());
    EXPECT_EQ(doc->AccountText(), doc->ComputerName() + L"\\" + doc->UserName());
    EXPECT_EQ(doc->FixedText(61277), fw::LoadText(61277));
    EXPECT_EQ(doc->FixedText(65067), fw::LoadText(65067));
    EXPECT_EQ(doc->Page().kind, document::kNoPage);
}

TEST_F(DocumentTest, OpenStepAndAddressStep) {
    // A registry path: taken in by the open step, which then stops (the caller sends hint 0).
    EXPECT_FALSE(doc->OpenAddress(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"));
    EXPECT_EQ(doc->CurrentAddress(), L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes");
    EXPECT_EQ(frame.title, L"Classes");
    EXPECT_EQ(frame.status, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes");
    EXPECT_TRUE(frame.pushed.empty());  // "show path" is off by default
    EXPECT_TRUE(log.hints.empty());

    EXPECT_FALSE(doc->OpenAddress(L"../"));
    EXPECT_EQ(doc->CurrentAddress(), L"HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_FALSE(doc->OpenAddress(L"../"));
    EXPECT_EQ(doc->CurrentAddress(), L"HKEY_LOCAL_MACHINE");
    EXPECT_FALSE(doc->OpenAddress(L"../"));
    EXPECT_EQ(doc->CurrentAddress(), L"");  // the local machine

    // A page address goes on: the page is taken in and the views build it.
    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[Path]2"));
    EXPECT_EQ(doc->Page().kind, document::kPageEdit);
    EXPECT_EQ(doc->Page().valueName, L"Path");
    EXPECT_EQ(frame.title, L"Path");
    EXPECT_EQ(doc->CurrentAddress(), L"");  // a page leaves the current address
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintFirstUpdate}));

    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[]1"));
    EXPECT_EQ(frame.title, fw::LoadText(61277));
    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\rest:3"));
    EXPECT_EQ(doc->Page().kind, document::kPageRestore);
    EXPECT_EQ(doc->Page().number, 3u);
    EXPECT_EQ(frame.title, fw::LoadText(65053));

    // An unknown tag, or a value name beyond what a page takes, changes nothing; the user is
    // told, and the views show the value list again.
    EXPECT_TRUE(frame.errors.empty());
    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\Zzzz:1"));
    EXPECT_EQ(doc->Page().kind, document::kNoPage);
    EXPECT_EQ(frame.title, fw::LoadText(65053));
    EXPECT_EQ(frame.errors, (std::vector<DWORD>{ERROR_BAD_PATHNAME}));
    EXPECT_TRUE(doc->OpenAddress(document::ValuePageAddress(false, L"HKEY_CURRENT_USER", std::wstring(300, L'n'), REG_SZ)));
    EXPECT_EQ(doc->Page().kind, document::kNoPage);
    EXPECT_EQ(frame.errors.size(), 2u);

    // Opening the current address again does nothing.
    doc->OpenAddress(L"HKEY_USERS");
    log.hints.clear();
    frame.title.clear();
    EXPECT_FALSE(doc->OpenAddress(L"HKEY_USERS"));
    EXPECT_TRUE(frame.title.empty());
    EXPECT_TRUE(log.hints.empty());

    // A machine address.
    EXPECT_TRUE(doc->OpenAddress(doc->ComputerName()));
    EXPECT_EQ(doc->CurrentAddress(), doc->ComputerName());
}

TEST_F(DocumentTest, ShowPathPutsAddressesInTheBar) {
    doc->CurrentSettings().showPath = 1;
    doc->OpenAddress(L"HKEY_CURRENT_USER");
    doc->OpenAddress(L"\\\\.\\Find:");
    EXPECT_EQ(frame.pushed, (std::vector<std::wstring>{L"HKEY_CURRENT_USER"}));
}

TEST_F(DocumentTest, ScriptFileAsksBeforeImporting) {
    std::vector<std::wstring> imported;
    doc->importScript = [&](const std::wstring& f) {
        imported.push_back(f);
        return std::wstring(L"done");
    };
    doc->NewDocumentDuties();
    EXPECT_TRUE(doc->NormalRun());
    EXPECT_FALSE(doc->OpenAddress(L"C:\\data\\keys.rxp"));
    EXPECT_EQ(frame.asked, (std::vector<std::wstring>{L"C:\\data\\keys.rxp"}));
    EXPECT_TRUE(imported.empty());  // answered no
    EXPECT_TRUE(doc->NormalRun());
    frame.answer = true;
    EXPECT_FALSE(doc->OpenAddress(L"C:\\data\\keys.rxp"));
    EXPECT_EQ(imported, (std::vector<std::wstring>{L"C:\\data\\keys.rxp"}));
    EXPECT_EQ(frame.results, (std::vector<std::wstring>{L"done"}));
    EXPECT_FALSE(doc->NormalRun());
    EXPECT_EQ(doc->CurrentAddress(), L"");
}

TEST_F(DocumentTest, JournalIsReadBeforeTheFirstSave) {
    std::vector<std::string> calls;
    doc->loadJournal = [&] {
        calls.push_back("load");
        return static_cast<DWORD>(ERROR_SUCCESS);
    };
    doc->saveJournal = [&] {
        calls.push_back("save");
        return static_cast<DWORD>(ERROR_SUCCESS);
    };
    // A start with an address: no new-document duties, yet the stored journal is read first.
    doc->OpenAddress(L"HKEY_CURRENT_USER");
    doc->OpenAddress(L"HKEY_USERS");
    doc->NewDocumentDuties();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "save", "save"}));
}

TEST(DocumentJournal, StoredJournalSurvivesAStartWithAnAddress) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::TempFolder folder;
    ::CreateDirectoryW((folder / L"backups").c_str(), nullptr);
    journal::JournalLists stored;
    stored.actions.resize(1);
    stored.actions[0].kind = journal::kKindCreate;
    stored.actions[0].keyPath = L"HKEY_CURRENT_USER\\x";
    ASSERT_EQ(journal::SaveJournal(folder / L"backups\\uv_index", stored), 0u);

    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    doc.Create();
    doc.OpenAddress(L"HKEY_CURRENT_USER");  // saves before anything else
    journal::JournalLists after;
    ASSERT_EQ(journal::LoadJournal(folder / L"backups\\uv_index", after, nullptr), 0u);
    EXPECT_EQ(after.actions, stored.actions);
    EXPECT_EQ(doc.Journal().Actions().size(), 1u);
}

// Answers every message window with OK and keeps its text.
struct MessageLog {
    std::vector<std::wstring> texts;
    test::ModalWatcher watcher{[this](HWND dlg) {
        texts.push_back(test::WindowText(::GetDlgItem(dlg, dialogs::kMessageText)));
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return false;
    }};
};

TEST(DocumentJournal, JournalThatCouldNotBeReadIsNeverOverwritten) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::ScratchKey keys(L"unread");
    test::TempFolder folder;
    ::CreateDirectoryW((folder / L"backups").c_str(), nullptr);
    const std::wstring file = folder / L"backups\\uv_index";
    journal::JournalLists stored;
    stored.actions.resize(2);
    stored.actions[0].kind = stored.actions[1].kind = journal::kKindCreate;
    stored.actions[0].keyPath = L"HKEY_CURRENT_USER\\x";
    stored.actions[1].keyPath = L"HKEY_CURRENT_USER\\y";
    ASSERT_EQ(journal::SaveJournal(file, stored), 0u);
    const std::string before = test::ReadTextFile(file);

    MessageLog messages;
    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    doc.Create();
    {
        // Another program holds the file, sharing nothing, while the program starts.
        fw::File held(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        doc.NewDocumentDuties();
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(file), std::wstring::npos);
    EXPECT_TRUE(doc.Journal().Actions().empty());

    // Released now; a change is made and the document saved again and again.
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"v", 1));
    ASSERT_EQ(reg::DeleteValue(&doc.Journal(), keys.Path(), L"v", REG_DWORD, true), ERROR_SUCCESS);
    doc.Save();
    doc.OpenAddress(L"HKEY_CURRENT_USER");
    doc.Save();
    EXPECT_EQ(test::ReadTextFile(file), before);
    EXPECT_EQ(messages.texts.size(), 1u);  // said once
    // The change can still be undone in this run.
    ASSERT_TRUE(doc.Journal().UndoAction(0, nullptr));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"v"));
}

TEST(DocumentJournal, FailedSaveIsReported) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::TempFolder folder;
    MessageLog messages;
    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    doc.Create();
    doc.NewDocumentDuties();
    doc.Journal().RecordAction(journal::kKindCreate, journal::kObjectKey, journal::kKeyType, L"HKEY_CURRENT_USER\\a",
                               L"HKEY_CURRENT_USER\\a", L"", L"", L"");
    // The new journal cannot be made: a folder has its name.
    const std::wstring blocker = doc.JournalFile() + L".new";
    ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
    doc.Save();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(doc.JournalFile()), std::wstring::npos);
    doc.Save();  // the same failure again is not said again
    EXPECT_EQ(messages.texts.size(), 1u);

    ::RemoveDirectoryW(blocker.c_str());
    doc.Save();
    EXPECT_EQ(messages.texts.size(), 1u);
    journal::JournalLists stored;
    ASSERT_EQ(journal::LoadJournal(doc.JournalFile(), stored, nullptr), 0u);
    EXPECT_EQ(stored.actions, doc.Journal().Actions());
    // A failure after a save that worked is said again.
    ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
    doc.Save();
    EXPECT_EQ(messages.texts.size(), 2u);
    ::RemoveDirectoryW(blocker.c_str());
}

TEST(DocumentJournal, UndoTheNewestChangeAfterAQuestion) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::ScratchKey keys(L"undo");
    test::TempFolder folder;
    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    doc.Create();
    doc.NewDocumentDuties();
    HintLog log;
    doc.AddView(&log);
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"five", 5));
    ASSERT_EQ(reg::DeleteValue(&doc.Journal(), keys.Path(), L"five", REG_DWORD, true), ERROR_SUCCESS);
    std::wstring asked;
    {
        test::ModalWatcher answer([&](HWND dlg) {
            asked = test::WindowText(::GetDlgItem(dlg, dialogs::kMessageText));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_TRUE(doc.UndoNewest());
    }
    EXPECT_NE(asked.find(keys.Path() + L"\\five"), std::wstring::npos);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"five"));
    EXPECT_TRUE(doc.Journal().Actions().empty());
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintValueWritten, document::kHintAddress}));
    EXPECT_FALSE(doc.UndoNewest());  // nothing left
    doc.RemoveView(&log);
}

TEST(DocumentJournal, ChangesUndoAcrossARestart) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::ScratchKey keys(L"restart");
    test::TempFolder folder;
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"answer", 42));
    {
        document::CTarvexDoc first(fw::Profile(profile.Subkey()), folder.Path());
        first.Create();
        first.NewDocumentDuties();
        ASSERT_EQ(reg::DeleteValue(&first.Journal(), keys.Path(), L"answer", REG_DWORD, true), ERROR_SUCCESS);
        ASSERT_EQ(reg::CreateKey(&first.Journal(), keys.Path() + L"\\made"), ERROR_SUCCESS);
        first.Save();
    }
    document::CTarvexDoc second(fw::Profile(profile.Subkey()), folder.Path());
    second.Create();
    second.NewDocumentDuties();
    ASSERT_EQ(second.Journal().Actions().size(), 2u);
    test::ModalWatcher yes([](HWND dlg) {
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return false;  // keep answering
    });
    EXPECT_TRUE(second.UndoNewest());
    EXPECT_TRUE(second.UndoNewest());
    DWORD back = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, keys.Subkey(), L"answer", back));
    EXPECT_EQ(back, 42u);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\made", L""));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\made"));
    second.Save();
    journal::JournalLists stored;
    journal::LoadJournal(second.JournalFile(), stored, nullptr);
    EXPECT_TRUE(stored.actions.empty());
}

TEST_F(DocumentTest, CutPasteAndDragMoveKeysWithHints) {
    test::ScratchKey keys(L"moves");
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"a\\item", L"v", 1));
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"b"));
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

    ASSERT_TRUE(doc->PutItems(owner, keys.Path() + L"\\a", {L"\\item"}, true));
    log.hints.clear();
    ASSERT_TRUE(doc->PasteFromClipboard(owner, keys.Path() + L"\\b"));
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintKeyDeleted, document::kHintKeyCreated}));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\b\\item", L"v"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\a\\item", L"v"));
    EXPECT_FALSE(doc->Clipboard().cut);
    // The clipboard was emptied: a second paste finds nothing.
    EXPECT_FALSE(doc->PasteFromClipboard(owner, keys.Path() + L"\\a"));

    log.hints.clear();
    ASSERT_TRUE(doc->MoveKeyByDrag(keys.Path() + L"\\b\\item", keys.Path() + L"\\a"));
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintKeyDeleted, document::kHintKeyCreated}));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\a\\item", L"v"));
    // create + delete for the paste, and again for the drag
    ASSERT_EQ(doc->Journal().Actions().size(), 4u);
    EXPECT_EQ(doc->Journal().Actions()[3].kind, journal::kKindDelete);
    ::DestroyWindow(owner);
}

TEST_F(DocumentTest, RememberedKeyOpensAtStart) {
    fw::Profile p(profile.Subkey());
    p.WriteInt(L"settings", L"remember last key", 1);
    p.WriteString(L"settings", L"last open key", L"HKEY_CURRENT_USER\\Software");
    document::CTarvexDoc again(fw::Profile(profile.Subkey()), folder.Path());
    again.Create();
    again.NewDocumentDuties();
    EXPECT_EQ(again.CurrentAddress(), L"HKEY_CURRENT_USER\\Software");

    p.WriteString(L"settings", L"last open key", L"\\\\.\\Rins:");
    document::CTarvexDoc third(fw::Profile(profile.Subkey()), folder.Path());
    third.Create();
    third.NewDocumentDuties();
    EXPECT_EQ(third.CurrentAddress(), L"");
}

}  // namespace
