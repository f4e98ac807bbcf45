// The INI editor page over real files: what the tree shows, that a save writes back only what
// the user changed (an untouched file byte for byte, in each encoding), the edits that change
// the file, and failures that reach the user. Also the tools tree's file list.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/bytes.h"
#include "dialog_frame.h"
#include "document/document.h"
#include "framework/app.h"
#include "ids.h"
#include "main_window_host.h"
#include "pane_host.h"
#include "panes/ini_page.h"
#include "panes/panes.h"
#include "test_support.h"

namespace {

using panes::CIniView;

std::string Utf16BeBytes(std::wstring_view text) {
    std::string bytes = codec::Utf16Bytes(text);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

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
    std::wstring File(const std::wstring& name) const { return folder / name; }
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
    // Types a label into the running label edit and ends it.
    void TypeLabel(const std::wstring& text) {
        ASSERT_TRUE(Tree().EditControl());
        fw::Control(Tree().EditControl()).SetText(text);
        Tree().EndEditLabel(false);
    }
    // The files in the test folder, to see that no new file was left beside the old one.
    std::vector<std::wstring> FolderNames() const { return test::FilesIn(folder.Path()); }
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
        {L"utf16be.ini", std::string("\xFE\xFF", 2) + Utf16BeBytes(text)},
        {L"utf16plain.ini", codec::Utf16Bytes(text)},
        // An odd last byte is no character and adds no line end.
        {L"utf16odd.ini", std::string("\xFF\xFE", 2) + codec::Utf16Bytes(text.substr(0, text.size() - 2)) + "!"},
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

// Each item keeps its own box; a row is written active only while its section's box is
// checked too, and a row nobody touched keeps its bytes.
TEST_F(IniPageTest, RowsAreActiveOnlyWhenTheirSectionIsChecked) {
    const std::string original = "[A] ; c\r\nx=1\r\n;y=2 ; off\r\n;[B]\r\nz=3\r\n";
    ASSERT_TRUE(test::WriteTextFile(File(L"s.ini"), original));
    Open(File(L"s.ini"));
    HTREEITEM a = RootNamed(L"A");
    page->CheckItem(a, false);
    ASSERT_TRUE(page->Changed());
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"s.ini")), ";[A] ; c\r\n;x=1\r\n;y=2 ; off\r\n;[B]\r\nz=3\r\n");
    EXPECT_TRUE(Tree().Checked(Tree().Child(a)));
    // Checked again, the rows are as they were: the commented-out one stays so.
    page->CheckItem(a, true);
    EXPECT_FALSE(Tree().Checked(Tree().Next(Tree().Child(a))));
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"s.ini")), original);

    // Under the commented-out B: a retyped row, and a new row (which starts unchecked, and
    // checked by hand is still commented out), are written commented out.
    HTREEITEM b = RootNamed(L"B");
    Tree().Select(Tree().Child(b));
    page->RenameSelected();
    TypeLabel(L"z=4");
    Tree().Select(b);
    page->NewRow();
    TypeLabel(L"w=1");
    HTREEITEM w = Tree().Next(Tree().Child(b));
    EXPECT_FALSE(Tree().Checked(w));
    page->CheckItem(w, true);
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"s.ini")), "[A] ; c\r\nx=1\r\n;y=2 ; off\r\n;[B]\r\n;z=4\r\n;w=1\r\n");
    // B checked: both rows become active.
    page->CheckItem(b, true);
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"s.ini")), "[A] ; c\r\nx=1\r\n;y=2 ; off\r\n[B]\r\nz=4\r\nw=1\r\n");
}

// A click on a section's check box, as the mouse sends it, switches that box only.
TEST_F(IniPageTest, ClickingASectionsBoxLeavesItsRowsBoxes) {
    ASSERT_TRUE(test::WriteTextFile(File(L"k.ini"), "[A]\r\nx=1\r\n;y=2\r\n"));
    Open(File(L"k.ini"));
    HTREEITEM a = RootNamed(L"A");
    RECT label;
    ASSERT_TRUE(Tree().ItemRect(a, true, label));
    const int y = (label.top + label.bottom) / 2;
    POINT box{-1, y};
    for (int x = 0; x < label.left && box.x < 0; ++x) {
        UINT flags = 0;
        if (Tree().HitTest(POINT{x, y}, flags) == a && (flags & TVHT_ONITEMSTATEICON)) box.x = x;
    }
    ASSERT_GE(box.x, 0) << "no check box left of the label";
    // The button's release waits in the queue, where the tree looks for it to tell a click
    // from a drag.
    ::PostMessageW(Tree().Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(box.x + 2, box.y));
    ::SendMessageW(Tree().Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x + 2, box.y));
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_FALSE(Tree().Checked(a));
    EXPECT_TRUE(Tree().Checked(Tree().Child(a)));
    EXPECT_FALSE(Tree().Checked(Tree().Next(Tree().Child(a))));
    EXPECT_TRUE(page->Changed());
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"k.ini")), ";[A]\r\n;x=1\r\n;y=2\r\n");
}

// Every kind of edit, each on a fresh file: the page knows the file changed, and the save
// writes that change alone.
TEST_F(IniPageTest, EachEditChangesTheFileAndOnlyByItself) {
    const std::string original = "[A]\nx=1\ny=2\n\n[B]\nz=3\n";
    auto row = [this](const wchar_t* section, int n) {
        HTREEITEM item = Tree().Child(RootNamed(section));
        while (n-- > 0) item = Tree().Next(item);
        return item;
    };
    const struct {
        const char* name;
        std::function<void()> edit;
        std::string saved;
    } cases[] = {
        {"new row after a row", [&] { Tree().Select(row(L"A", 0)); page->NewRow(); TypeLabel(L"new=1"); },
         "[A]\nx=1\nnew=1\ny=2\n\n[B]\nz=3\n"},
        {"new row on a section", [&] { Tree().Select(RootNamed(L"B")); page->NewRow(); TypeLabel(L"new=1"); },
         "[A]\nx=1\ny=2\n\n[B]\nz=3\nnew=1\n"},
        {"new section", [&] { page->NewSection(); TypeLabel(L"C"); }, "[A]\nx=1\ny=2\n\n[B]\nz=3\n[C]\n"},
        {"delete a row", [&] { Tree().Select(row(L"A", 1)); page->DeleteSelected(); }, "[A]\nx=1\n\n[B]\nz=3\n"},
        {"delete a section", [&] { Tree().Select(RootNamed(L"A")); page->DeleteSelected(); }, "\n[B]\nz=3\n"},
        {"move a row onto a section", [&] { page->MoveRow(row(L"A", 0), RootNamed(L"B")); },
         "[A]\ny=2\n\n[B]\nz=3\nx=1\n"},
        {"move a row after a row", [&] { page->MoveRow(row(L"B", 0), row(L"A", 0)); }, "[A]\nx=1\nz=3\ny=2\n\n[B]\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(test::WriteTextFile(File(L"t.ini"), original));
        Open(File(L"t.ini"));
        EXPECT_FALSE(page->Changed()) << c.name;
        c.edit();
        EXPECT_TRUE(page->Changed()) << c.name;
        ASSERT_TRUE(page->Save()) << c.name;
        EXPECT_EQ(test::ReadTextFile(File(L"t.ini")), c.saved) << c.name;
        EXPECT_FALSE(page->Changed()) << c.name;
    }
}

// A line far longer than the tree's own label buffer is edited whole.
TEST_F(IniPageTest, ALongLineIsEditedWhole) {
    const std::wstring line = L"k=" + std::wstring(1998, L'v');
    ASSERT_TRUE(test::WriteTextFile(File(L"l.ini"), "[S]\r\n" + test::Utf8(line) + "\r\n"));
    Open(File(L"l.ini"));
    HTREEITEM item = Tree().Child(RootNamed(L"S"));
    Tree().Select(item);
    page->RenameSelected();
    ASSERT_TRUE(Tree().EditControl());
    EXPECT_EQ(fw::Control(Tree().EditControl()).Text(), line);
    TypeLabel(line + L"w");
    EXPECT_EQ(Label(item), line + L"w");
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"l.ini")), "[S]\r\n" + test::Utf8(line) + "w\r\n");
}

TEST_F(IniPageTest, AddingDeletingAndMovingRowsChangeTheFile) {
    ASSERT_TRUE(test::WriteTextFile(File(L"e.ini"), "[A]\nx=1\ny=2\n\n[B]\nz=3\n"));
    Open(File(L"e.ini"));
    // A new row on a row joins its section after it (never a third level), named as typed.
    Tree().Select(Tree().Child(RootNamed(L"A")));
    page->NewRow();
    ASSERT_TRUE(Tree().EditControl());
    fw::Control(Tree().EditControl()).SetText(L"new=1");
    Tree().EndEditLabel(false);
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
    Tree().EndEditLabel(false);
    EXPECT_EQ(Rows(RootNamed(L"B")), (std::vector<std::wstring>{L"y=2", L"NewRow"}));
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"e.ini")), "[A]\nx=1\nnew=1\n\n[B]\ny=2\nNewRow\n");
}

TEST_F(IniPageTest, RootItemsCannotBeDragged) {
    ASSERT_TRUE(test::WriteTextFile(File(L"d.ini"), "; top\n[A]\nx=1\n[B]\n"));
    Open(File(L"d.ini"));
    std::vector<std::wstring> texts;
    test::ModalWatcher watcher([&](HWND dlg) {
        texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return false;
    });
    // A section, and a row before the first section: moved by the page, or dragged.
    for (const wchar_t* name : {L"A", L" top"}) {
        EXPECT_FALSE(page->MoveRow(RootNamed(name), RootNamed(L"B"))) << test::Utf8(name);
        NMTREEVIEWW drag{};
        drag.hdr.hwndFrom = Tree().Hwnd();
        drag.hdr.idFrom = IDC_INI_TREE;
        drag.hdr.code = TVN_BEGINDRAGW;
        drag.itemNew.hItem = RootNamed(name);
        ::SendMessageW(page->Hwnd(), WM_NOTIFY, IDC_INI_TREE, reinterpret_cast<LPARAM>(&drag));
        EXPECT_NE(::GetCapture(), page->Hwnd());
    }
    EXPECT_EQ(texts, std::vector<std::wstring>(4, fw::LoadText(IDS_INI_SECTION_NOT_MOVABLE)));
    EXPECT_EQ(Roots(), (std::vector<std::wstring>{L" top", L"A", L"B"}));
    EXPECT_FALSE(page->Changed());
}

TEST_F(IniPageTest, AFailedSaveIsReportedAndKeepsThePage) {
    // No file name (the INI editor command opens the page so), and a folder that is not there.
    for (const std::wstring& path : {std::wstring(), File(L"missing\\x.ini")}) {
        Open(path);
        EXPECT_EQ(Roots(), std::vector<std::wstring>{});
        page->NewSection();
        Tree().EndEditLabel(false);
        EXPECT_EQ(Roots(), std::vector<std::wstring>{L"NewSection"});
        const std::wstring text = SaveExpectingMessage();
        EXPECT_EQ(text.rfind(fw::LoadText(IDS_INI_NOT_SAVED), 0), 0u) << test::Utf8(text);
        EXPECT_TRUE(::IsWindow(page->Hwnd()));
    }
    EXPECT_FALSE(test::FolderExists(File(L"missing")));
}

// A save that cannot replace the file leaves it as it was, leaves no new file beside it, and
// says why in the system's words.
TEST_F(IniPageTest, AFailedSaveOverAFileLeavesItIntact) {
    const std::string original = "[A]\r\nx=1\r\n";
    const struct {
        const char* name;
        std::function<fw::File()> hold;
    } cases[] = {
        {"read-only", [&] {
             ::SetFileAttributesW(File(L"r.ini").c_str(), FILE_ATTRIBUTE_READONLY);
             return fw::File();
         }},
        {"open without delete sharing", [&] {
             return fw::File(::CreateFileW(File(L"r.ini").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
         }},
    };
    for (const auto& c : cases) {
        ::SetFileAttributesW(File(L"r.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(test::WriteTextFile(File(L"r.ini"), original)) << c.name;
        Open(File(L"r.ini"));
        page->CheckItem(RootNamed(L"A"), false);
        std::wstring text;
        {
            fw::File held = c.hold();
            text = SaveExpectingMessage();
        }
        const std::wstring head = fw::LoadText(IDS_INI_NOT_SAVED) + L"\r\n";
        ASSERT_EQ(text.rfind(head, 0), 0u) << c.name << ": " << test::Utf8(text);
        // The rest is the system's text for some error code.
        const std::wstring system = text.substr(head.size());
        bool known = false;
        for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_UNABLE_TO_REMOVE_REPLACED,
                           ERROR_UNABLE_TO_MOVE_REPLACEMENT})
            known = known || system == fw::SystemMessage(code);
        EXPECT_TRUE(known) << c.name << ": " << test::Utf8(system);
        EXPECT_EQ(test::ReadTextFile(File(L"r.ini")), original) << c.name;
        EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"r.ini"}) << c.name;
    }
    ::SetFileAttributesW(File(L"r.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A hidden file stays hidden when it is saved.
TEST_F(IniPageTest, ASaveKeepsTheHiddenMark) {
    ASSERT_TRUE(test::WriteTextFile(File(L"h.ini"), "[A]\r\n"));
    ASSERT_TRUE(::SetFileAttributesW(File(L"h.ini").c_str(), FILE_ATTRIBUTE_HIDDEN));
    if (!(::GetFileAttributesW(File(L"h.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN))
        GTEST_SKIP() << "the file system keeps no hidden mark";
    Open(File(L"h.ini"));
    page->CheckItem(RootNamed(L"A"), false);
    ASSERT_TRUE(page->Save());
    EXPECT_EQ(test::ReadTextFile(File(L"h.ini")), ";[A]\r\n");
    EXPECT_TRUE(::GetFileAttributesW(File(L"h.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// Zero bytes in no pattern of UTF-16: the file shows, but no save writes it.
TEST_F(IniPageTest, AFileOfUnknownEncodingIsReadOnly) {
    const std::string bytes("[S]\r\nk=\0\x01\0\0x\r\n", 14);
    ASSERT_TRUE(test::WriteTextFile(File(L"u.ini"), bytes));
    Open(File(L"u.ini"));
    EXPECT_EQ(Roots(), std::vector<std::wstring>{L"S"});
    EXPECT_FALSE(page->Changed());
    page->CheckItem(RootNamed(L"S"), false);
    EXPECT_EQ(SaveExpectingMessage(), fw::LoadText(IDS_INI_ENCODING_UNKNOWN));
    EXPECT_EQ(test::ReadTextFile(File(L"u.ini")), bytes);
}

TEST_F(IniPageTest, ACharacterOutsideTheCodePageIsNotWritten) {
    ASSERT_TRUE(test::WriteTextFile(File(L"c.ini"), "[A]\r\n"));
    Open(File(L"c.ini"));
    HTREEITEM a = RootNamed(L"A");
    Tree().Select(a);
    page->NewRow();
    TypeLabel(L"\u0416=1");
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

// Selecting the list node asks for a file (arrow keys only pass over it), and taking the
// selected file out of the list opens no other file's page.
TEST(IniFileListTest, TheNodeAsksForAFileAndRemovingOpensNothing) {
    test::TempFolder files;
    ASSERT_TRUE(test::WriteTextFile(files / L"one.ini", "[S]\r\n"));
    ASSERT_TRUE(test::WriteTextFile(files / L"two.ini", "[T]\r\n"));
    test::PaneHost<panes::CLeftView> host(300, 300);
    ASSERT_TRUE(host.created);
    panes::IniFileList& list = host.pane->IniFiles();
    int asked = 0;
    list.chooseFile = [&](HWND) {
        ++asked;
        return files / L"two.ini";
    };
    list.AddFile(files / L"one.ini");
    fw::TreeView tools(host.pane->PageWindow(0));
    tools.Select(list.Node());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list.Files(), (std::vector<std::wstring>{files / L"one.ini", files / L"two.ini"}));
    EXPECT_EQ(host.doc->Page().text, files / L"two.ini");

    tools.Select(tools.Child(list.Node()));
    EXPECT_EQ(host.doc->Page().text, files / L"one.ini");
    ::SendMessageW(tools.Hwnd(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(tools.Selection(), list.Node());
    EXPECT_EQ(asked, 1);

    // two.ini selected (its page open) and taken out: one.ini's page does not open.
    tools.Select(tools.Next(tools.Child(list.Node())));
    ASSERT_EQ(host.doc->Page().text, files / L"two.ini");
    list.RemoveFile(tools.Selection());
    EXPECT_EQ(host.doc->Page().text, files / L"two.ini");
    EXPECT_EQ(list.Files(), std::vector<std::wstring>{files / L"one.ini"});
    EXPECT_EQ(asked, 1);
}

class IniPageFrameTest : public ::testing::Test, protected test::MainWindowHost {};

// F2 (the frame's rename command) edits the selected item's label on the INI page.
TEST_F(IniPageFrameTest, RenameFromTheFrameEditsTheSelectedItem) {
    Open();
    const std::wstring path = folder / L"f.ini";
    ASSERT_TRUE(test::WriteTextFile(path, "[A]\r\nx=1\r\n"));
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rini:" + path));
    auto* page = dynamic_cast<panes::CIniView*>(frame->Right().Page());
    ASSERT_NE(page, nullptr);
    fw::TreeView tree = page->Tree();
    tree.Select(tree.Child(tree.Root()));
    ::SetFocus(tree.Hwnd());
    Command(ID_EDIT_RENAME);
    ASSERT_TRUE(tree.EditControl());
    EXPECT_EQ(fw::Control(tree.EditControl()).Text(), L"x=1");
    fw::Control(tree.EditControl()).SetText(L"x=2");
    tree.EndEditLabel(false);
    EXPECT_TRUE(page->Changed());
    Close();
}

}  // namespace
