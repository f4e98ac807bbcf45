/*
 * Tests the document that takes typed addresses in as a registry path or a page, tells its views
 * through numbered hints, and keeps a journal of registry changes that can be undone, even after a
 * restart. Each test builds a document over a scratch profile key and a temporary folder, calls
 * Create, sets a frame and often adds a HintLog view; NewDocumentDuties then reads the stored
 * journal. FakeFrame and RecordingFrame keep what they are asked to show, while test::DialogFrame
 * shows real message windows that a ModalWatcher answers. Order matters: the journal is loaded
 * before any save, and messages raised before a frame is set wait for SetFrame.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include "dialog_frame.h"
#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "dialogs/message.h"
#include "framework/app.h"
#include "journal/journal.h"
#include "framework/handles.h"
#include "registry/key_ops.h"
#include "registry/reg_api.h"
#include "registry/script_import.h"
#include "test_support.h"

namespace {

// Keeps everything the document asks of its frame so tests can compare it; AskImport records the
// file and returns the answer field.
struct FakeFrame : test::DialogFrame {
    std::wstring title, status;
    std::vector<std::wstring> pushed, asked;
    // The reply AskImport gives, so false declines an import until a test sets it to true.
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
    // Messages are kept, not shown: the tests read them.
    int ShowMessage(document::MessageKind kind, const std::wstring&, DWORD code) override {
        // Only error messages keep their code, and every message is answered with IDCANCEL.
        if (kind == document::kMessageError) errors.push_back(code);
        return IDCANCEL;
    }
};

// Records every hint, in order, so a test can compare the whole sequence, for example a change
// hint followed by kHintAddress after an undo.
struct HintLog : fw::View {
    std::vector<int> hints;
    std::vector<fw::ChangeNotice> notices;  // an empty one for a hint without
    void OnUpdate(fw::View*, int hint, const fw::ChangeNotice* notice) override {
        hints.push_back(hint);
        // A null notice is stored as a default one so notices stay index-matched with hints:
        // notices[0] belongs to hints[0].
        notices.push_back(notice ? *notice : fw::ChangeNotice{});
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        // The document's profile is the scratch key's subkey and its program folder is the
        // temporary folder, where Create makes "backups".
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        doc->Create();
        doc->SetFrame(&frame);
        doc->AddView(&log);
    }
    // The view leaves while the document still lives; members are destroyed in reverse order, so
    // doc goes before log and frame.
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
    EXPECT_EQ(doc->FixedText(IDS_DEFAULT_VALUE_NAME), fw::LoadText(IDS_DEFAULT_VALUE_NAME));
    EXPECT_EQ(doc->FixedText(IDS_PARENT_KEY), fw::LoadText(IDS_PARENT_KEY));
    EXPECT_EQ(doc->Page().kind, document::kNoPage);
}

// OpenAddress returns false when the address is taken in as a key path, and true when the views
// must rebuild, as for a page or a machine.
TEST_F(DocumentTest, OpenStepAndAddressStep) {
    // A registry path: taken in by the open step, which then stops (the caller sends hint 0).
    EXPECT_FALSE(doc->OpenAddress(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"));
    EXPECT_EQ(doc->CurrentAddress(), L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes");
    EXPECT_EQ(frame.title, L"Classes");
    EXPECT_EQ(frame.status, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes");
    EXPECT_TRUE(frame.pushed.empty());  // "show path" is off by default
    EXPECT_TRUE(log.hints.empty());

    // Each "../" drops the last path part, and from a root hive it reaches the empty address.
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

    // Empty brackets name the default value, so the title is the language library's default value
    // text.
    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\Edit:HKEY_CURRENT_USER\\Software\\\\.\\[]1"));
    EXPECT_EQ(frame.title, fw::LoadText(IDS_DEFAULT_VALUE_NAME));
    // A page with no value takes its number from after the colon and its title from the page's own
    // text.
    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\rest:3"));
    EXPECT_EQ(doc->Page().kind, document::kPageRestore);
    EXPECT_EQ(doc->Page().number, 3u);
    EXPECT_EQ(frame.title, fw::LoadText(IDS_PAGE_RESTORE));

    // An unknown tag, or a value name beyond what a page takes, changes nothing; the user is
    // told, and the views show the value list again.
    EXPECT_TRUE(frame.errors.empty());
    // Still true, so the views rebuild the value list, yet the title stays the last page's and one
    // ERROR_BAD_PATHNAME error is shown.
    EXPECT_TRUE(doc->OpenAddress(L"\\\\.\\Zzzz:1"));
    EXPECT_EQ(doc->Page().kind, document::kNoPage);
    EXPECT_EQ(frame.title, fw::LoadText(IDS_PAGE_RESTORE));
    EXPECT_EQ(frame.errors, (std::vector<DWORD>{ERROR_BAD_PATHNAME}));
    // A 300-character value name is refused like an unknown tag, adding a second error.
    EXPECT_TRUE(doc->OpenAddress(document::ValuePageAddress(false, L"HKEY_CURRENT_USER", std::wstring(300, L'n'), REG_SZ)));
    EXPECT_EQ(doc->Page().kind, document::kNoPage);
    EXPECT_EQ(frame.errors.size(), 2u);

    // Opening the current address again does nothing.
    doc->OpenAddress(L"HKEY_USERS");
    log.hints.clear();
    frame.title.clear();
    // Neither the title nor the views are touched when the address equals the current one.
    EXPECT_FALSE(doc->OpenAddress(L"HKEY_USERS"));
    EXPECT_TRUE(frame.title.empty());
    EXPECT_TRUE(log.hints.empty());

    // A machine address.
    EXPECT_TRUE(doc->OpenAddress(doc->ComputerName()));
    EXPECT_EQ(doc->CurrentAddress(), doc->ComputerName());
}

TEST_F(DocumentTest, ShowPathPutsAddressesInTheBar) {
    // With showPath on, the key path is pushed to the address bar but the page address that
    // follows is not.
    doc->CurrentSettings().showPath = 1;
    doc->OpenAddress(L"HKEY_CURRENT_USER");
    doc->OpenAddress(L"\\\\.\\Find:");
    EXPECT_EQ(frame.pushed, (std::vector<std::wstring>{L"HKEY_CURRENT_USER"}));
}

TEST_F(DocumentTest, ScriptFileAsksBeforeImporting) {
    std::vector<std::wstring> imported;
    // The importScript hook stands in for the real import, so only the question and the result
    // text are tested.
    doc->importScript = [&](const std::wstring& f) {
        imported.push_back(f);
        return std::wstring(L"done");
    };
    doc->NewDocumentDuties();
    EXPECT_TRUE(doc->NormalRun());
    // A script file name is never kept as the current address; the frame is asked first and the
    // hook runs only on a yes.
    EXPECT_FALSE(doc->OpenAddress(L"C:\\data\\keys.rxp"));
    EXPECT_EQ(frame.asked, (std::vector<std::wstring>{L"C:\\data\\keys.rxp"}));
    EXPECT_TRUE(imported.empty());  // answered no
    // A declined import leaves NormalRun true, while a performed one turns it false.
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
    // The journal hooks record call order: exactly one load, ahead of both saves, across two opens
    // and the later duties.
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

// A start straight to an address must not save an empty journal over the stored one; the stored
// record stays on disk and in memory.
TEST(DocumentJournal, StoredJournalSurvivesAStartWithAnAddress) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::TempFolder folder;
    ::CreateDirectoryW((folder / L"backups").c_str(), nullptr);
    journal::JournalLists stored;
    stored.actions.resize(1);
    stored.actions[0].kind = journal::kKindCreate;
    stored.actions[0].keyPath = L"HKEY_CURRENT_USER\\x";
    // SaveJournal reports 0 for success here.
    ASSERT_EQ(journal::SaveJournal(folder / L"backups\\uv_index", stored), 0u);

    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    test::DialogFrame docFrame;
    doc.SetFrame(&docFrame);
    doc.Create();
    doc.OpenAddress(L"HKEY_CURRENT_USER");  // saves before anything else
    journal::JournalLists after;
    ASSERT_EQ(journal::LoadJournal(folder / L"backups\\uv_index", after, nullptr), 0u);
    EXPECT_EQ(after.actions, stored.actions);
    EXPECT_EQ(doc.Journal().Actions().size(), 1u);
}

// A journal of two records in a program folder's "backups".
bool StoreTwoRecords(const std::wstring& file) {
    ::CreateDirectoryW(file.substr(0, file.rfind(L'\\')).c_str(), nullptr);
    journal::JournalLists stored;
    stored.actions.resize(2);
    stored.actions[0].kind = stored.actions[1].kind = journal::kKindCreate;
    stored.actions[0].keyPath = L"HKEY_CURRENT_USER\\x";
    stored.actions[1].keyPath = L"HKEY_CURRENT_USER\\y";
    // Success only if SaveJournal reports ERROR_SUCCESS; the folder call's result is ignored, so
    // an existing folder does no harm.
    return journal::SaveJournal(file, stored) == ERROR_SUCCESS;
}

// A document over a scratch profile and folder that talks through the real dialogs, with a
// view that keeps the hints it hears.
struct DocumentUnderTest {
    // The view is added last, so hints raised by Create and NewDocumentDuties are not logged.
    DocumentUnderTest() {
        test::UseLanguageLibrary();
        doc.SetFrame(&frame);
        doc.Create();
        doc.NewDocumentDuties();
        doc.AddView(&log);
    }
    // log is declared after doc and is destroyed first, so it must leave the document here, and
    // the frame is taken away as well.
    ~DocumentUnderTest() {
        doc.RemoveView(&log);
        doc.SetFrame(nullptr);
    }
    test::ScratchKey profile{L"profile"};
    test::TempFolder folder;
    test::DialogFrame frame;
    // Built after profile and folder because members start in declaration order and the document
    // needs both.
    document::CTarvexDoc doc{fw::Profile(profile.Subkey()), folder.Path()};
    HintLog log;
};

// Answers every message window with OK and keeps its text.
struct MessageLog {
    std::vector<std::wstring> texts;
    // Returning false keeps the watcher answering every later message window, not just the first.
    test::ModalWatcher watcher{[this](HWND dlg) {
        texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return false;
    }};
};

// A journal that could not be read at start must stay untouched for the whole run, while new
// changes are still recorded and undoable in memory.
TEST(DocumentJournal, JournalThatCouldNotBeReadIsNeverOverwritten) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::ScratchKey keys(L"unread");
    test::TempFolder folder;
    const std::wstring file = folder / L"backups\\uv_index";
    ASSERT_TRUE(StoreTwoRecords(file));
    const std::string before = test::ReadTextFile(file);

    MessageLog messages;
    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    test::DialogFrame docFrame;
    doc.SetFrame(&docFrame);
    doc.Create();
    {
        // Another program holds the file, sharing nothing, while the program starts.
        fw::File held(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // Share mode 0 keeps the document from reading the file; the handle closes when the block
        // ends, after the duties ran.
        ASSERT_TRUE(held);
        doc.NewDocumentDuties();
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(file), std::wstring::npos);
    // The failed read leaves an empty journal and one message naming the file.
    EXPECT_TRUE(doc.Journal().Actions().empty());

    // Released now; a change is made and the document saved again and again.
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"v", 1));
    ASSERT_EQ(reg::DeleteValue(&doc.Journal(), keys.Path(), L"v", REG_DWORD, true), ERROR_SUCCESS);
    doc.Save();
    doc.OpenAddress(L"HKEY_CURRENT_USER");
    doc.Save();
    // Neither Save nor the save done by OpenAddress rewrote the file, though a change was
    // recorded.
    EXPECT_EQ(test::ReadTextFile(file), before);
    EXPECT_EQ(messages.texts.size(), 1u);  // said once
    // The change can still be undone in this run.
    ASSERT_EQ(doc.Journal().UndoAction(0).error, 0u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"v"));
}

TEST(DocumentJournal, FailedSaveIsReported) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::TempFolder folder;
    MessageLog messages;
    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    test::DialogFrame docFrame;
    doc.SetFrame(&docFrame);
    doc.Create();
    doc.NewDocumentDuties();
    // One record is added so Save has something to write.
    doc.Journal().RecordAction({.kind = reg::ChangeKind::Create, .object = reg::ChangeObject::Key,
                                .keyPath = L"HKEY_CURRENT_USER\\a", .secondKeyPath = L"HKEY_CURRENT_USER\\a"});
    // The new journal cannot be made: a folder has its name.
    const std::wstring blocker = doc.JournalFile() + L".new";
    // A directory with the ".new" name blocks the file the save writes first.
    ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
    doc.Save();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(doc.JournalFile()), std::wstring::npos);
    doc.Save();  // the same failure again is not said again
    EXPECT_EQ(messages.texts.size(), 1u);

    ::RemoveDirectoryW(blocker.c_str());
    // With the block gone the save works silently and the file matches the journal.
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

// UndoNewest asks first, naming key\value, and on OK restores the value, empties the journal and
// sends the change hint, then kHintAddress.
TEST(DocumentJournal, UndoTheNewestChangeAfterAQuestion) {
    test::ScratchKey keys(L"undo");
    DocumentUnderTest under;
    document::CTarvexDoc& doc = under.doc;
    HintLog& log = under.log;
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"five", 5));
    ASSERT_EQ(reg::DeleteValue(&doc.Journal(), keys.Path(), L"five", REG_DWORD, true), ERROR_SUCCESS);
    std::wstring asked;
    {
        test::ModalWatcher answer([&](HWND dlg) {
            asked = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            // True stops the watcher after this one answer.
            return true;
        });
        EXPECT_TRUE(doc.UndoNewest());
    }
    EXPECT_NE(asked.find(keys.Path() + L"\\five"), std::wstring::npos);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"five"));
    EXPECT_TRUE(doc.Journal().Actions().empty());
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintValueWritten, document::kHintAddress}));
    // With no records UndoNewest returns false.
    EXPECT_FALSE(doc.UndoNewest());  // nothing left
}

// Each kind of change undone reaches the views as the change the undo made, with its notice.
TEST(DocumentJournal, UndoTellsTheViewsWhatItChanged) {
    test::ScratchKey keys(L"hints");
    DocumentUnderTest under;
    document::CTarvexDoc& doc = under.doc;
    HintLog& log = under.log;
    const std::wstring k = keys.Path();
    DWORD n = 1;
    ::RegSetValueExW(keys.Handle(), L"a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
    // "old" is the rename case's existing key and "gone" the one the delete case removes.
    for (const wchar_t* sub : {L"old", L"gone"}) {
        HKEY made = nullptr;
        ::RegCreateKeyExW(keys.Handle(), sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
        ::RegCloseKey(made);
    }
    const std::wstring script = under.folder / L"two.rxp";
    // A script that makes one key, written as UTF-16 bytes, for the import case.
    test::WriteTextFile(script, codec::Utf16Bytes(codec::KeyLine(k + L"\\imported")));

    struct Case {
        const char* what;
        std::function<LONG(reg::ChangeRecorder*)> change;
        int hint;
        fw::ChangeNotice notice;
    };
    // Each case's hint is the opposite of its change, since undoing a create deletes; the notice
    // holds parent path and name, and a renamed value carries its new name with the old one as
    // extra.
    const Case cases[] = {
        {"create key", [&](reg::ChangeRecorder* r) { return reg::CreateKey(r, k + L"\\made"); },
         document::kHintKeyDeleted, {k, L"made", L""}},
        {"rename key", [&](reg::ChangeRecorder* r) { return reg::RenameKey(r, k + L"\\new", k + L"\\old", true); },
         document::kHintKeyRenamed, {k + L"\\new", k + L"\\old", L""}},
        {"delete key", [&](reg::ChangeRecorder* r) { return reg::DeleteKey(r, k + L"\\gone", true); },
         document::kHintKeyCreated, {k, L"gone", L""}},
        {"create value", [&](reg::ChangeRecorder* r) { return reg::CreateValue(r, k, L"v", REG_DWORD, {2, 0, 0, 0}); },
         document::kHintValueDeleted, {k, L"v", L""}},
        {"rename value", [&](reg::ChangeRecorder* r) { return reg::RenameValue(r, k, L"a", L"b", true); },
         document::kHintValueRenamed, {k, L"b", L"a"}},
        {"change value", [&](reg::ChangeRecorder* r) { return reg::SetValue(r, k, L"a", REG_DWORD, {3, 0, 0, 0}); },
         document::kHintValueEdited, {k, L"a", L""}},
        {"delete value", [&](reg::ChangeRecorder* r) { return reg::DeleteValue(r, k, L"a", REG_DWORD, true); },
         document::kHintValueWritten, {k, L"a", L""}},
        {"import", [&](reg::ChangeRecorder* r) { return static_cast<LONG>(reg::ImportScript(r, script, L"").code); },
         document::kHintProblemRemoved, {L"", L"Import two.rxp", L""}},
    };
    test::ModalWatcher yes([](HWND dlg) {
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return false;  // keep answering
    });
    // Every change is undone before the next, so each case starts from the same keys and values;
    // the logs are cleared so only the undo's hints are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.change(&doc.Journal()), ERROR_SUCCESS);
        log.hints.clear();
        log.notices.clear();
        ASSERT_TRUE(doc.UndoNewest());
        ASSERT_EQ(log.hints, (std::vector<int>{c.hint, document::kHintAddress}));
        EXPECT_EQ(log.notices[0].path, c.notice.path);
        EXPECT_EQ(log.notices[0].name, c.notice.name);
        EXPECT_EQ(log.notices[0].extra, c.notice.extra);
    }
    EXPECT_TRUE(doc.Journal().Actions().empty());
    DWORD back = 0;
    // After undoing the change of "a" to 3 and its delete, "a" holds 1 again.
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, keys.Subkey(), L"a", back));
    EXPECT_EQ(back, 1u);
}

// An undo that fails shows the code the registry gave; one that stopped part-way has the views
// read what they show again.
TEST(DocumentJournal, FailedUndoShowsTheCodeItGot) {
    test::ScratchKey keys(L"refused");
    DocumentUnderTest under;
    document::CTarvexDoc& doc = under.doc;
    HintLog& log = under.log;
    struct Refused {
        // Only a key named "kept" is refused with ERROR_ACCESS_DENIED; other deletes reach the
        // registry.
        static LONG WINAPI Delete(HKEY parent, LPCWSTR sub) {
            return std::wstring(sub) == L"kept" ? ERROR_ACCESS_DENIED : ::RegDeleteKeyW(parent, sub);
        }
    };
    reg::Api api;
    api.DeleteKey = &Refused::Delete;
    // The exact text the failure message must show.
    const std::wstring error = dialogs::MessageTextFor(L"", ERROR_ACCESS_DENIED);

    ASSERT_EQ(reg::CreateKey(&doc.Journal(), keys.Path() + L"\\kept"), ERROR_SUCCESS);
    {
        MessageLog messages;
        reg::ScopedApi seam(api);
        // Two messages: the question, then the failure; no hint is sent and the record stays.
        EXPECT_FALSE(doc.UndoNewest());
        ASSERT_EQ(messages.texts.size(), 2u);  // the question, then the failure
        EXPECT_EQ(messages.texts[1], error);
    }
    EXPECT_TRUE(log.hints.empty());
    ASSERT_EQ(doc.Journal().Actions().size(), 1u);
    // The record is dropped without undoing so the import below becomes the newest record.
    ASSERT_TRUE(doc.Journal().ForgetAction(0));

    // An import of two keys, of which one cannot be removed again.
    const std::wstring script = under.folder / L"two.rxp";
    test::WriteTextFile(script, codec::Utf16Bytes(codec::KeyLine(keys.Path() + L"\\gone") +
                                                    codec::KeyLine(keys.Path() + L"\\kept")));
    // "kept" is removed first so the import makes both keys and records both.
    ASSERT_EQ(::RegDeleteKeyW(keys.Handle(), L"kept"), ERROR_SUCCESS);
    ASSERT_EQ(reg::ImportScript(&doc.Journal(), script, L"").code, 0u);
    {
        MessageLog messages;
        reg::ScopedApi seam(api);
        // Undoing removes "gone" but is refused on "kept"; a part-way undo sends kHintAddress
        // alone and the record stays.
        EXPECT_FALSE(doc.UndoNewest());
        ASSERT_EQ(messages.texts.size(), 2u);
        EXPECT_EQ(messages.texts[1], error);
    }
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintAddress}));
    ASSERT_EQ(doc.Journal().Actions().size(), 1u);
    log.hints.clear();
    MessageLog messages;
    // Without the hook the rest is undone: only the question is shown and the usual hint pair
    // follows.
    EXPECT_TRUE(doc.UndoNewest());  // the rest, now that it can be done
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintProblemRemoved, document::kHintAddress}));
}

TEST(DocumentJournal, ChangesUndoAcrossARestart) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::ScratchKey keys(L"restart");
    test::TempFolder folder;
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"answer", 42));
    {
        document::CTarvexDoc first(fw::Profile(profile.Subkey()), folder.Path());
        test::DialogFrame firstFrame;
        first.SetFrame(&firstFrame);
        first.Create();
        first.NewDocumentDuties();
        ASSERT_EQ(reg::DeleteValue(&first.Journal(), keys.Path(), L"answer", REG_DWORD, true), ERROR_SUCCESS);
        ASSERT_EQ(reg::CreateKey(&first.Journal(), keys.Path() + L"\\made"), ERROR_SUCCESS);
        first.Save();
    }
    document::CTarvexDoc second(fw::Profile(profile.Subkey()), folder.Path());
    test::DialogFrame secondFrame;
    second.SetFrame(&secondFrame);
    second.Create();
    // Both records come back from the file, and undoing newest first removes "made" and then
    // restores "answer".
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
    // A save after the undos leaves no records in the file.
    EXPECT_TRUE(stored.actions.empty());
}

TEST_F(DocumentTest, CutPasteAndDragMoveKeysWithHints) {
    test::ScratchKey keys(L"moves");
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"a\\item", L"v", 1));
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"b"));
    // A hidden popup owns the clipboard operations.
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

    // True marks a cut, so the paste below moves the key instead of copying it.
    ASSERT_TRUE(doc->PutItems(owner, keys.Path() + L"\\a", {L"\\item"}, true));
    log.hints.clear();
    ASSERT_TRUE(doc->PasteFromClipboard(owner, keys.Path() + L"\\b"));
    // A move is told as the source key deleted, then the target key created.
    EXPECT_EQ(log.hints, (std::vector<int>{document::kHintKeyDeleted, document::kHintKeyCreated}));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\b\\item", L"v"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\a\\item", L"v"));
    EXPECT_FALSE(doc->Clipboard().cut);
    // The clipboard was emptied: a second paste finds nothing.
    EXPECT_FALSE(doc->PasteFromClipboard(owner, keys.Path() + L"\\a"));

    log.hints.clear();
    // A drag moves the key back with the same two hints.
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
    // With "remember last key" set, the stored path becomes the current address at start.
    p.WriteInt(L"settings", L"remember last key", 1);
    p.WriteString(L"settings", L"last open key", L"HKEY_CURRENT_USER\\Software");
    document::CTarvexDoc again(fw::Profile(profile.Subkey()), folder.Path());
    test::DialogFrame againFrame;
    again.SetFrame(&againFrame);
    again.Create();
    again.NewDocumentDuties();
    EXPECT_EQ(again.CurrentAddress(), L"HKEY_CURRENT_USER\\Software");

    // A stored page address is not reopened, so the current address stays empty.
    p.WriteString(L"settings", L"last open key", L"\\\\.\\Rins:");
    document::CTarvexDoc third(fw::Profile(profile.Subkey()), folder.Path());
    test::DialogFrame thirdFrame;
    third.SetFrame(&thirdFrame);
    third.Create();
    third.NewDocumentDuties();
    EXPECT_EQ(third.CurrentAddress(), L"");
}

}  // namespace

namespace {

// Keeps every message it is asked to show.
struct RecordingFrame : test::DialogFrame {
    std::vector<std::wstring> shown;
    // Every message is answered with IDOK.
    int ShowMessage(document::MessageKind, const std::wstring& text, DWORD code) override {
        shown.push_back(text.empty() ? fw::SystemMessage(code) : text);
        return IDOK;
    }
};

}  // namespace

TEST(DocumentJournal, MessagesToldBeforeAFrameWaitForIt) {
    test::UseLanguageLibrary();
    test::ScratchKey profile(L"profile");
    test::TempFolder folder;
    const std::wstring file = folder / L"backups\\uv_index";
    ASSERT_TRUE(StoreTwoRecords(file));
    const std::string whole = test::ReadTextFile(file);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Cutting the last 30 bytes breaks the second record, so only the first loads.
    test::WriteTextFile(file, whole.substr(0, whole.size() - 30));  // the second record cut

    document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
    doc.Create();
    doc.NewDocumentDuties();  // reads the journal, with no frame to show the warning yet
    EXPECT_EQ(doc.Journal().Actions().size(), 1u);
    RecordingFrame frame;
    doc.SetFrame(&frame);
    // The warning raised while there was no frame is shown once SetFrame gives it one, and it
    // names the "uv_index.damaged" file.
    ASSERT_EQ(frame.shown.size(), 1u);
    EXPECT_NE(frame.shown[0].find(L"uv_index.damaged"), std::wstring::npos) << frame.shown[0];
    EXPECT_TRUE(doc.TakeUnshownMessages().empty());  // shown once, not kept twice
    doc.SetFrame(nullptr);
}
