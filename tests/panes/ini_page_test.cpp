// The INI editor page over real files: what the tree shows, that a save writes back only what
// the user changed (an untouched file byte for byte, in each encoding), the edits that change
// the file, and failures that reach the user. Also the tools tree's file list.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/bytes.h"
#include "dialog_frame.h"
#include "document/document.h"
#include "framework/app.h"
#include "ids.h"
#include "pane_host.h"
#include "panes/ini_page.h"
#include "panes/panes.h"
#include "test_support.h"

namespace {

using panes::CIniView;

// A sample with every line a save must leave alone: a section with a trailing comment, a "]"
// inside a value, a row with a trailing comment, a commented section with a row under it, a
// 300-character line, dots in names, blank lines.
std::wstring SampleText() {
    return L"; sample\r\n\r\n[Setup] ; main part\r\nPath=C:\\x[1]\r\nKey=1 ; note\r\n;[Old]\r\nkept=1\r\n\r\n"
           L"[Long]\r\nK=" + std::wstring(298, L'y') + L"\r\na.b.c=dots\r\n";
}

class IniPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        doc->Create();
        doc->SetFrame(&frame);
        host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        page.reset();
        ::DestroyWindow(host);
    }
    std::wstring File(const std::wstring& name) const { return folder.Path() + name; }
    CIniView& Open(const std::wstring& path) {
        page = std::make_unique<CIniView>(*doc, path);
        EXPECT_TRUE(page->CreatePage(host));
        return *page;
    }
    fw::TreeView Tree() const { return page->Tree(); }
    std::wstring Label(HTREEITEM item) const { return Tree().ItemText(item, 4096); }
    std::vector<std::wstring> Roots() const {
        std::vector<std::wstring> names;
        for (HTREEITEM i = Tree().Root(); i; i = Tree().Next(i)) names.push_back(Label(i));
        return names;
    }
    HTREEITEM RootNamed(const std::wstring& name) const {
        for (HTREEITEM i = Tree().Root(); i; i = Tree().Next(i))
            if (Label(i) == name) return i;
        return nullptr;
    }
    std::vector<std::wstring> Rows(HTREEITEM section) const {
        std::vector<std::wstring> names;
        for (HTREEITEM i = Tree().Child(section); i; i = Tree().Next(i)) names.push_back(Label(i));
        return names;
    }
    // Answers the next message window and gives its text.
    std::wstring SaveExpectingMessage() {
        std::wstring text;
        test::ModalWatcher watcher([&](HWND dlg) {
            text = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_FALSE(page->Save());
        return text;
    }

    test::ScratchKey profile{L"profile"};
    test::TempFolder folder;
    test::DialogFrame frame;
    std::unique_ptr<document::CTarvexDoc> doc;
    HWND host = nullptr;
    std::unique_ptr<CIniView> page;
};

TEST_F(IniPageTest, TheTreeShowsSectionsWithTheirRows) {
    ASSERT_TRUE(test::WriteTextFile(File(L"a.ini"), test::Utf8(SampleText())));
    Open(File(L"a.ini"));
    // The comment before the first section is a root row; "Path=x[1]" is no section.
    EXPECT_EQ(Roots(), (std::vector<std::wstring>{L" sample", L"Setup", L"Old", L"Long"}));
    EXPECT_FALSE(page->IsSection(Tree().Root()));
    EXPECT_EQ(Rows(RootNamed(L"Setup")), (std::vector<std::wstring>{L"Path=C:\\x[1]", L"Key=1 ; note"}));
    EXPECT_EQ(Rows(RootNamed(L"Long")), (std::vector<std::wstring>{L"K=" + std::wstring(298, L'y'), L"a.b.c=dots"}));
    // A trailing comment leaves a row active; only a leading ";" comments it out.
    EXPECT_TRUE(Tree().Checked(Tree().Child(RootNamed(L"Setup"))));
    EXPECT_TRUE(Tree().Checked(Tree().Next(Tree().Child(RootNamed(L"Setup")))));
    EXPECT_FALSE(Tree().Checked(RootNamed(L"Old")));
    EXPECT_TRUE(Tree().Checked(Tree().Child(RootNamed(L"Old"))));
}

TEST_F(IniPageTest, AnUntouchedFileIsSavedByteForByteInEachEncoding) {
    const std::wstring text = SampleText() + L"caf\u00e9=1\r\n";
    std::string ansi;
    for (wchar_t c : text) ansi += static_cast<char>(c);  // the test prefix's code page is 1252
    std::string lf;
    for (char c : codec::Utf8Bytes(text))
        if (c != '\r') lf += c;
    const struct {
        const wchar_t* name;
        std::string bytes;
    } files[] = {
        {L"ansi.ini", ansi},
        {L"utf8.ini", lf},
        {L"utf8sig.inf", "\xEF\xBB\xBF" + codec::Utf8Bytes(text)},
        {L"utf16.ini", std::string("\xFF\xFE", 2) + codec::Utf16Bytes(text)},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(test::WriteTextFile(File(f.name), f.bytes));
        Open(File(f.name));
        EXPECT_FALSE(page->Changed()) << test::Utf8(f.name);
        EXPECT_EQ(Rows(RootNamed(L"Long")).back(), L"caf\u00e9=1") << test::Utf8(f.name);
        ASSERT_TRUE(page->Save());
        EXPECT_EQ(test::ReadTextFile(File(f.name)), f.bytes) << test::Utf8(f.name);
    }
}

TEST_F(IniPageTest, UncheckingASectionCommentsOutItsRows) {
    ASSERT_TRUE(test::WriteTextFile(File(L"s.ini"), "[A] ; c\r\nx=1\r\n;y=2 ; off\r\n[B]\r\nz=3\r\n"));
    Open(File(L"s.ini"));
    page->CheckItem(RootNamed(L"A"), false);
    ASSERT_TRUE(page->Changed());
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"s.ini")), ";[A] ; c\r\n;x=1\r\n;y=2 ; off\r\n[B]\r\nz=3\r\n");
    // Checked again, every row of it is active.
    page->CheckItem(RootNamed(L"A"), true);
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"s.ini")), "[A] ; c\r\nx=1\r\ny=2 ; off\r\n[B]\r\nz=3\r\n");
}

TEST_F(IniPageTest, AddingDeletingAndMovingRowsChangeTheFile) {
    ASSERT_TRUE(test::WriteTextFile(File(L"e.ini"), "[A]\nx=1\ny=2\n\n[B]\nz=3\n"));
    Open(File(L"e.ini"));
    // A new row on a row joins its section after it (never a third level), named as typed.
    Tree().Select(Tree().Child(RootNamed(L"A")));
    page->NewRow();
    ASSERT_TRUE(Tree().EditControl());
    fw::Control(Tree().EditControl()).SetText(L"new=1");
    TreeView_EndEditLabelNow(Tree().Hwnd(), FALSE);
    EXPECT_EQ(Rows(RootNamed(L"A")), (std::vector<std::wstring>{L"x=1", L"new=1", L"y=2"}));
    EXPECT_TRUE(page->Changed());
    // y=2 moves to B and keeps its check; B's z=3 goes.
    HTREEITEM y = Tree().Next(Tree().Next(Tree().Child(RootNamed(L"A"))));
    ASSERT_TRUE(page->MoveRow(y, RootNamed(L"B")));
    Tree().Select(Tree().Child(RootNamed(L"B")));
    page->DeleteSelected();
    EXPECT_EQ(Rows(RootNamed(L"B")), (std::vector<std::wstring>{L"y=2"}));
    // A section is refused as the label of a row.
    Tree().Select(Tree().Child(RootNamed(L"B")));
    page->NewRow();
    fw::Control(Tree().EditControl()).SetText(L"[C]");
    TreeView_EndEditLabelNow(Tree().Hwnd(), FALSE);
    EXPECT_EQ(Rows(RootNamed(L"B")), (std::vector<std::wstring>{L"y=2", L"NewRow"}));
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"e.ini")), "[A]\nx=1\nnew=1\n\n[B]\ny=2\nNewRow\n");
}

TEST_F(IniPageTest, ASectionCannotBeDragged) {
    ASSERT_TRUE(test::WriteTextFile(File(L"d.ini"), "[A]\nx=1\n[B]\n"));
    Open(File(L"d.ini"));
    std::wstring text;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            text = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_FALSE(page->MoveRow(RootNamed(L"A"), RootNamed(L"B")));
    }
    EXPECT_EQ(text, fw::LoadText(IDS_INI_SECTION_NOT_MOVABLE));
    EXPECT_FALSE(page->Changed());
}

TEST_F(IniPageTest, AFailedSaveIsReportedAndKeepsThePage) {
    // No file name (the INI editor command opens the page so), and a folder that is not there.
    for (const std::wstring& path : {std::wstring(), File(L"missing\\x.ini")}) {
        Open(path);
        EXPECT_EQ(Roots(), std::vector<std::wstring>{});
        page->NewSection();
        TreeView_EndEditLabelNow(Tree().Hwnd(), FALSE);
        EXPECT_EQ(Roots(), std::vector<std::wstring>{L"NewSection"});
        const std::wstring text = SaveExpectingMessage();
        EXPECT_EQ(text.rfind(fw::LoadText(IDS_INI_NOT_SAVED), 0), 0u) << test::Utf8(text);
        EXPECT_TRUE(::IsWindow(page->Hwnd()));
    }
    EXPECT_FALSE(test::FolderExists(File(L"missing")));
}

TEST_F(IniPageTest, ACharacterOutsideTheCodePageIsNotWritten) {
    ASSERT_TRUE(test::WriteTextFile(File(L"c.ini"), "[A]\r\n"));
    Open(File(L"c.ini"));
    HTREEITEM a = RootNamed(L"A");
    Tree().Select(a);
    page->NewRow();
    fw::Control(Tree().EditControl()).SetText(L"\u0416=1");
    TreeView_EndEditLabelNow(Tree().Hwnd(), FALSE);
    EXPECT_EQ(SaveExpectingMessage(), fw::LoadText(IDS_INI_NOT_IN_CODE_PAGE));
    EXPECT_EQ(test::ReadTextFile(File(L"c.ini")), "[A]\r\n");
}

// The tools tree keeps the opened files under "file list" and opens a file's page.
TEST(IniFileListTest, FilesAreKeptInOrderAndOpenTheirPage) {
    test::TempFolder files;
    ASSERT_TRUE(test::WriteTextFile(files.Path() + L"one.ini", "[S]\r\n"));
    test::PaneHost<panes::CLeftView> host(300, 300);
    ASSERT_TRUE(host.created);
    panes::IniFileList& list = host.pane->IniFiles();
    ASSERT_TRUE(list.Node());
    list.AddFile(files.Path() + L"one.ini");
    list.AddFile(L"C:\\two.inf");
    EXPECT_EQ(host.doc->Profile().GetString(panes::IniFileList::kSection, L"file1"), files.Path() + L"one.ini");
    EXPECT_EQ(host.doc->Profile().GetString(panes::IniFileList::kSection, L"file2"), L"C:\\two.inf");
    // Selecting the first opens its page.
    fw::TreeView tools(host.pane->PageWindow(0));
    tools.Select(tools.Child(list.Node()));
    EXPECT_EQ(host.doc->Page().kind, document::kPageIni);
    EXPECT_EQ(host.doc->Page().text, files.Path() + L"one.ini");
    // Taken out of the list, the file itself stays; a new tree reads what is left.
    list.RemoveFile(tools.Child(list.Node()));
    EXPECT_TRUE(test::FileExists(files.Path() + L"one.ini"));
    EXPECT_EQ(list.Files(), std::vector<std::wstring>{L"C:\\two.inf"});
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, host.doc->Profile().Subkey() + L"\\file list", L"file2"));
    panes::CLeftView again(*host.doc);
    ASSERT_TRUE(again.CreateView(host.host));
    EXPECT_EQ(again.IniFiles().Files(), std::vector<std::wstring>{L"C:\\two.inf"});
}

}  // namespace
