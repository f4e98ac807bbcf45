#include "editors/value_editor.h"
#include "editors/dword_view.h"
#include "editors/string_view.h"

#include <gtest/gtest.h>

#include <richedit.h>

#include <cstring>

#include "panes/panes.h"
#include "editors/value_editing.h"
#include "framework/app.h"
#include "pane_host.h"
#include "registry/value_text.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Wide(const std::wstring& text) { return test::WideBytes(text); }

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

TEST(ValueEditing, TextsAndNumbers) {
    const Bytes xy = Wide(std::wstring(L"x\0y\0\0", 5));
    EXPECT_EQ(editors::MultiStringToText(xy), L"x\r\ny");
    EXPECT_EQ(editors::MultiStringBytes(editors::SplitMultiStringText(L"x\r\ny")), xy);
    // Empty lines are dropped, never written into the next string.
    EXPECT_EQ(editors::SplitMultiStringText(L"a\r\n\r\nb"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(editors::SplitMultiStringText(L"\r\nlead\r\n"), (std::vector<std::wstring>{L"lead"}));
    EXPECT_EQ(editors::SplitMultiStringText(L""), (std::vector<std::wstring>{}));
    EXPECT_EQ(editors::MultiStringBytes({}), (Bytes{0, 0}));
    EXPECT_EQ(editors::StringDataToText(Wide(L"abc")), L"abc");  // without its terminator
    EXPECT_EQ(editors::StringBytes(L"ab"), (Bytes{'a', 0, 'b', 0, 0, 0}));

    // A lone CR or LF inside a string is part of it; only CR LF ends a string.
    EXPECT_EQ(editors::SplitMultiStringText(L"a\nb\r\nc\rd"), (std::vector<std::wstring>{L"a\nb", L"c\rd"}));

    EXPECT_EQ(editors::NumberFromData({0xff, 0xff, 0xff, 0xff}), 4294967295u);
    EXPECT_EQ(editors::NumberFromData({0, 0, 0, 1}), 16777216u);
    EXPECT_EQ(editors::NumberFromData({0, 0, 0, 1}, true), 1u);  // big-endian: most significant byte first
    EXPECT_EQ(editors::NumberBytes(0x01020304, true), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(editors::NumberFromData({5}), 5u);                  // short data reads as zero-filled
    DWORD n = 0;
    EXPECT_TRUE(editors::ParseDecimal32(L"4294967295", n));
    EXPECT_EQ(n, 4294967295u);
    for (const wchar_t* bad : {L"4294967296", L"99999999999999999999999", L"", L"12a"})
        EXPECT_FALSE(editors::ParseDecimal32(bad, n)) << bad;
    EXPECT_EQ(editors::ParseHex32(L"123456789"), 0x12345678u);
    EXPECT_TRUE(editors::ParseHexText(L"123456789", n));
    EXPECT_EQ(n, 0x12345678u);
    for (const wchar_t* bad : {L"", L"12G", L"-1", L" A"}) EXPECT_FALSE(editors::ParseHexText(bad, n)) << bad;
    EXPECT_EQ(editors::ParseHex32(L"ff"), 0xFFu);
    EXPECT_EQ(editors::HexText(0xFFFFFFFFu), L"FFFFFFFF");
    EXPECT_EQ(editors::HexText(10), L"A");
}

// The text written after an edit keeps, outside the part the user changed, the characters the
// value was read with, although the box gave its line breaks back as CR LF.
TEST(ValueEditing, EditsKeepTheLineBreaksTheBoxRewrote) {
    struct Case {
        const wchar_t* original;
        const wchar_t* shown;
        const wchar_t* edited;
        const wchar_t* written;
    } cases[] = {
        {L"a\nb", L"a\r\nb", L"a\r\nbc", L"a\nbc"},           // typed after a lone LF
        {L"a\rb\nc", L"a\r\nb\r\nc", L"xa\r\nb\r\nc", L"xa\rb\nc"},
        {L"a\nb", L"a\r\nb", L"a\r\n\r\nb", L"a\n\r\nb"},  // a new line after the old one
        {L"a\nb", L"a\r\nb", L"ab", L"ab"},                      // the old break deleted
        {L"a\r\nb", L"a\r\nb", L"a\r\nbb", L"a\r\nbb"},      // CR LF as it was
        {L"", L"", L"new", L"new"},
        {L"a\tb", L"a    b", L"a    bc", L"a    bc"},              // the box changed more: its text
    };
    for (const Case& c : cases)
        EXPECT_EQ(editors::MergeEdit(c.original, c.shown, c.edited), c.written) << c.edited;
}

class ValueEditorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui.created); }
    template <class Page = editors::CStringView>
    Page* Open(bool isNew, const std::wstring& name, unsigned type) {
        doc->OpenAddress(document::ValuePageAddress(isNew, keys.Path(), name, type));
        return dynamic_cast<Page*>(pane->Page());
    }
    std::wstring Data(editors::CValuePage* e) { return test::WindowText(::GetDlgItem(e->Hwnd(), IDC_VALUE_DATA)); }

    test::PaneHost<panes::CRightView> ui{600, 400};
    std::unique_ptr<document::CTarvexDoc>& doc = ui.doc;
    std::unique_ptr<panes::CRightView>& pane = ui.pane;
    test::ScratchKey keys{L"editors"};
};

TEST_F(ValueEditorTest, NumberShowsSwitchesAndWritesBackTheSameBytes) {
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"n", 0xFFFFFFFF));
    editors::CDwordView* e = Open<editors::CDwordView>(false, L"n", REG_DWORD);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Data(e), L"4294967295");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(e->Hwnd(), IDC_VALUE_NAME)));
    ::SendMessageW(e->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_VALUE_HEX, BN_CLICKED), 0);
    EXPECT_EQ(Data(e), L"FFFFFFFF");
    // Typing "g" in hexadecimal: taken away again.
    HWND data = ::GetDlgItem(e->Hwnd(), IDC_VALUE_DATA);
    ::SetWindowTextW(data, L"FFg");
    ::SendMessageW(data, EM_SETSEL, 3, 3);
    ::SendMessageW(e->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_VALUE_DATA, EN_CHANGE), reinterpret_cast<LPARAM>(data));
    EXPECT_EQ(Data(e), L"FF");
    ::SetWindowTextW(data, L"FFFFFFFF");
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"n", REG_DWORD, (Bytes{0xff, 0xff, 0xff, 0xff}));
    ASSERT_EQ(doc->Journal().Actions().size(), 1u);
    EXPECT_EQ(doc->Journal().Actions()[0].kind, 3u);
}

TEST_F(ValueEditorTest, BigEndianAndTooLargeNumbers) {
    const Bytes be = {0, 0, 0, 1};
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"be", REG_DWORD_BIG_ENDIAN, be));
    editors::CDwordView* e = Open<editors::CDwordView>(false, L"be", REG_DWORD_BIG_ENDIAN);
    ASSERT_NE(e, nullptr);
    // Bytes 00 00 00 01 are the number 1, in the page as in the list.
    EXPECT_EQ(Data(e), L"1");
    EXPECT_NE(reg::DataColumnText(REG_DWORD_BIG_ENDIAN, be).find(L"(1)"), std::wstring::npos);
    auto warningOf = [&](auto action) {
        std::wstring warned;
        test::ModalWatcher watcher([&](HWND dlg) {
            warned = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        action();
        return warned;
    };
    // Too large, or no number of the chosen radix at all (an empty box, pasted letters): refused
    // with a message that says which, never wrapped or written as 0.
    const struct {
        bool hex;
        const wchar_t* typed;
        UINT message;
    } refused[] = {
        {false, L"4294967296", IDS_NUMBER_TOO_LARGE}, {false, L"", IDS_NOT_A_NUMBER},
        {false, L"12ab", IDS_NOT_A_NUMBER},           {true, L"", IDS_NOT_A_NUMBER},
        {true, L"12G4", IDS_NOT_A_NUMBER},            {true, L"x", IDS_NOT_A_NUMBER},
    };
    for (const auto& c : refused) {
        ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"1");
        ::SendMessageW(e->Hwnd(), WM_COMMAND,
                       MAKEWPARAM(c.hex ? IDC_VALUE_HEX : IDC_VALUE_DECIMAL, BN_CLICKED), 0);
        ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, c.typed);
        bool saved = true;
        EXPECT_EQ(warningOf([&] { saved = e->Save(); }), fw::LoadText(c.message)) << c.typed;
        EXPECT_FALSE(saved) << c.typed;  // refused; the page keeps the text
    }
    EXPECT_VALUE(keys.Handle(), L"be", REG_DWORD_BIG_ENDIAN, (Bytes{0, 0, 0, 1}));

    // A switch to hexadecimal from a decimal text that does not fit: refused, and the page stays
    // in decimal with the text as it was.
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"1");
    ::SendMessageW(e->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_VALUE_DECIMAL, BN_CLICKED), 0);
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"4294967296");
    ::CheckRadioButton(e->Hwnd(), IDC_VALUE_DECIMAL, IDC_VALUE_HEX, IDC_VALUE_HEX);
    EXPECT_EQ(warningOf([&] {
                  ::SendMessageW(e->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_VALUE_HEX, BN_CLICKED), 0);
              }),
              fw::LoadText(IDS_NUMBER_TOO_LARGE));
    EXPECT_EQ(Data(e), L"4294967296");
    EXPECT_EQ(::IsDlgButtonChecked(e->Hwnd(), IDC_VALUE_DECIMAL), static_cast<UINT>(BST_CHECKED));

    // A number written back swaps again: 16909060 is 01 02 03 04 as a big-endian value.
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"16909060");
    ::SendMessageW(e->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_VALUE_HEX, BN_CLICKED), 0);
    EXPECT_EQ(Data(e), L"1020304");
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"be", REG_DWORD_BIG_ENDIAN, (Bytes{1, 2, 3, 4}));
}

TEST_F(ValueEditorTest, TextsRoundTripAndEmptyStaysEmpty) {
    const Bytes xy = Wide(std::wstring(L"x\0y\0\0", 5));
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"multi", REG_MULTI_SZ, xy));
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"empty", REG_SZ, {}));
    editors::CStringView* e = Open(false, L"multi", REG_MULTI_SZ);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Data(e), L"x\r\ny");
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"multi", REG_MULTI_SZ, xy);

    // A string longer than a rich edit box takes by default (32,767 characters) comes back whole.
    std::wstring longText;
    while (longText.size() < 34000) longText += L"some words ";
    ASSERT_TRUE(test::SetText(keys.Handle(), L"", L"long", longText, REG_EXPAND_SZ));
    e = Open(false, L"long", REG_EXPAND_SZ);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Data(e).size(), longText.size());
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"long", REG_EXPAND_SZ, Wide(longText + L'\0'));

    // Saved as shown, every text value keeps its exact bytes, also what the page cannot show;
    // an edited one is written as its text with an end mark.
    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes data;
    } cases[] = {
        {L"empty", REG_SZ, {}},
        {L"unended", REG_SZ, Wide(L"abc")},
        {L"link", REG_LINK, Wide(L"\\Registry\\Machine\\Software")},
        {L"after nul", REG_EXPAND_SZ, Wide(std::wstring(L"ab\0cd\0", 6))},
        {L"gap", REG_MULTI_SZ, Wide(std::wstring(L"a\0\0b\0\0", 6))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::SetValue(keys.Handle(), L"", c.name, c.type, c.data));
        ASSERT_VALUE(keys.Handle(), c.name, c.type, c.data);
        e = Open(false, c.name, c.type);
        ASSERT_NE(e, nullptr) << c.name;
        ASSERT_TRUE(e->Save());
        EXPECT_VALUE(keys.Handle(), c.name, c.type, c.data);
    }
    e = Open(false, L"unended", REG_SZ);
    ASSERT_NE(e, nullptr);
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"abcd");
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"unended", REG_SZ, Wide(std::wstring(L"abcd\0", 5)));
}

TEST_F(ValueEditorTest, UntouchedTextWritesNothingAndEditsKeepLoneBreaks) {
    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes data;
    } cases[] = {
        {L"lf", REG_SZ, Wide(std::wstring(L"a\nb\0", 4))},
        {L"cr", REG_EXPAND_SZ, Wide(std::wstring(L"a\rb\0", 4))},
        {L"multi", REG_MULTI_SZ, Wide(std::wstring(L"a\nb\0c\0\0", 7))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::SetValue(keys.Handle(), L"", c.name, c.type, c.data));
        editors::CStringView* e = Open(false, c.name, c.type);
        ASSERT_NE(e, nullptr) << c.name;
        ::SendDlgItemMessageW(e->Hwnd(), IDOK, BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(pane->Page(), nullptr) << c.name;  // closed
        EXPECT_VALUE(keys.Handle(), c.name, c.type, c.data);
    }
    EXPECT_TRUE(doc->Journal().Actions().empty());  // nothing was written

    // Typed at the end of the list: the lone LF inside the first string stays where it was.
    editors::CStringView* e = Open(false, L"multi", REG_MULTI_SZ);
    ASSERT_NE(e, nullptr);
    HWND data = ::GetDlgItem(e->Hwnd(), IDC_VALUE_DATA);
    ::SendMessageW(data, EM_SETSEL, -1, -1);
    ::SendMessageW(data, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"d"));
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"multi", REG_MULTI_SZ, Wide(std::wstring(L"a\nb\0cd\0\0", 8)));
    EXPECT_EQ(doc->Journal().Actions().size(), 1u);
}

TEST_F(ValueEditorTest, NewValuesAndRefusedWrites) {
    editors::CStringView* e = Open(true, L"", REG_SZ);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(e->Hwnd(), IDC_VALUE_NAME)));
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_NAME, L"fresh");
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"hello");
    ASSERT_TRUE(e->Save());
    EXPECT_VALUE(keys.Handle(), L"fresh", REG_SZ, Wide(std::wstring(L"hello\0", 6)));
    EXPECT_EQ(doc->Journal().Actions().back().kind, 4u);

    // The same name again: refused, the page stays open with the input.
    e = Open(true, L"", REG_SZ);
    ASSERT_NE(e, nullptr);
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_NAME, L"fresh");
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"other");
    {
        test::ModalWatcher watcher([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_FALSE(e->Save());
    }
    EXPECT_EQ(Data(e), L"other");
    EXPECT_VALUE(keys.Handle(), L"fresh", REG_SZ, Wide(std::wstring(L"hello\0", 6)));

    // A custom type goes to the hex editor: not one of these pages.
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"odd", 0x20000, {1}));
    EXPECT_EQ(Open(false, L"odd", 0xFFFF), nullptr);
    EXPECT_EQ(pane->PageKind(), document::kPageEdit);
}

TEST_F(ValueEditorTest, TextBoxMenuFollowsTheBox) {
    editors::CStringView* e = Open(true, L"", REG_SZ);
    ASSERT_NE(e, nullptr);
    HWND data = ::GetDlgItem(e->Hwnd(), IDC_VALUE_DATA);
    auto menuFor = [&](auto check) {
        HMENU menu = ::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_EDIT_BOX_MENU));
        ASSERT_NE(menu, nullptr);
        HMENU popup = ::GetSubMenu(menu, 0);
        e->PrepareEditMenu(popup);
        check(popup);
        ::DestroyMenu(menu);
    };
    auto present = [](HMENU m, UINT id) { return ::GetMenuState(m, id, MF_BYCOMMAND) != static_cast<UINT>(-1); };
    auto grey = [](HMENU m, UINT id) { return (::GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    menuFor([&](HMENU m) {
        EXPECT_FALSE(present(m, ID_EDIT_REDO));  // no redo yet
        EXPECT_TRUE(grey(m, ID_EDIT_COPY));      // nothing selected
        EXPECT_TRUE(grey(m, ID_EDIT_DELETE));
    });
    ::SendMessageW(data, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
    ::SendMessageW(data, EM_SETSEL, 0, 2);
    menuFor([&](HMENU m) {
        EXPECT_FALSE(grey(m, ID_EDIT_COPY));
        EXPECT_FALSE(grey(m, ID_EDIT_UNDO));  // the typing can be undone
    });
    e->EditCommand(ID_EDIT_DELETE);  // delete the selection
    EXPECT_EQ(test::WindowText(data), L"ped");
    e->EditCommand(ID_EDIT_UNDO);  // undo
    EXPECT_EQ(test::WindowText(data), L"typed");
    menuFor([&](HMENU m) {
        EXPECT_FALSE(present(m, ID_EDIT_UNDO));  // now the step is a redo
        EXPECT_TRUE(present(m, ID_EDIT_REDO));
    });
    e->EditCommand(ID_EDIT_REDO);
    EXPECT_EQ(test::WindowText(data), L"ped");
}

TEST_F(ValueEditorTest, TypedLinesBecomeStringsAndOkClosesThePage) {
    editors::CStringView* e = Open(true, L"", REG_MULTI_SZ);
    ASSERT_NE(e, nullptr);
    HWND data = ::GetDlgItem(e->Hwnd(), IDC_VALUE_DATA);
    wchar_t cls[32] = {};
    ::GetClassNameW(data, cls, 32);
    EXPECT_EQ(::lstrcmpiW(cls, MSFTEDIT_CLASS), 0) << cls;  // a rich edit box
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_NAME, L"lines");
    ::SetFocus(data);
    // Typed as keys arrive: Enter as its key press, the rest as characters.
    for (wchar_t c : std::wstring(L"one\rtwo\r\rthree")) {
        if (c == L'\r') ::PostMessageW(data, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        else ::PostMessageW(data, WM_CHAR, c, 0);
    }
    Pump();
    EXPECT_EQ(e->DataText(), L"one\r\ntwo\r\n\r\nthree");
    ::SendDlgItemMessageW(e->Hwnd(), IDOK, BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(pane->Page(), nullptr);  // written, so the value list is back
    EXPECT_VALUE(keys.Handle(), L"lines", REG_MULTI_SZ, Wide(std::wstring(L"one\0two\0three\0\0", 15)));
    ASSERT_EQ(doc->Journal().Actions().size(), 1u);
    EXPECT_EQ(doc->Journal().Actions()[0].kind, 4u);

    // Cancel closes without writing.
    e = Open(false, L"lines", REG_MULTI_SZ);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->DataText(), L"one\r\ntwo\r\nthree");
    ::SetDlgItemTextW(e->Hwnd(), IDC_VALUE_DATA, L"changed");
    ::SendDlgItemMessageW(e->Hwnd(), IDCANCEL, BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(pane->Page(), nullptr);
    EXPECT_VALUE(keys.Handle(), L"lines", REG_MULTI_SZ, Wide(std::wstring(L"one\0two\0three\0\0", 15)));
    EXPECT_EQ(doc->Journal().Actions().size(), 1u);

    // The write is undoable like any other change: the new value goes again.
    {
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);  // the question before an undo
            return true;
        });
        EXPECT_TRUE(doc->UndoNewest());
    }
    EXPECT_EQ(::RegQueryValueExW(keys.Handle(), L"lines", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

}  // namespace
