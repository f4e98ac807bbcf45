#include "editors/hex_view.h"

#include <gtest/gtest.h>

#include "document/address.h"
#include "panes/panes.h"
#include "editors/hex_wnd.h"
#include "editors/value_editor.h"
#include "framework/app.h"
#include "pane_host.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Holds keys down (or toggles Insert) for the calling thread while it lives.
class Keys {
public:
    Keys(std::initializer_list<std::pair<int, BYTE>> keys) {
        ::GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(saved_, saved_ + 256, state);
        for (auto [key, value] : keys) state[key] = value;
        ::SetKeyboardState(state);
    }
    ~Keys() { ::SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

class HexControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editors::RegisterHexWindowClass());
        host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
        hex = ::CreateWindowExW(0, editors::kHexWindowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 600, 300, host,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(hex, nullptr);
    }
    void TearDown() override { ::DestroyWindow(host); }

    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ::SendMessageW(hex, msg, wp, lp); }
    void Set(const Bytes& bytes) {
        editors::HexSetData d{bytes.size(), 5, 0, bytes.data()};
        ASSERT_EQ(Send(editors::HXM_SETDATA, 0, reinterpret_cast<LPARAM>(&d)), 0);
    }
    Bytes Get() {
        editors::HexGetData d{0, 0, nullptr};
        if (Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d)) != ERROR_MORE_DATA) return {};
        Bytes out(static_cast<size_t>(d.length));
        d.buffer = out.data();
        EXPECT_EQ(Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d)), ERROR_SUCCESS);
        return out;
    }
    editors::HexSelection Sel() {
        editors::HexSelection s{};
        Send(editors::HXM_GETSEL, 0, reinterpret_cast<LPARAM>(&s));
        return s;
    }
    // The text column of a byte's character, with 4 address digits.
    int CharacterColumn(int byte) {
        RECT r;
        ::GetClientRect(hex, &r);
        int perLine = (r.right / (CharX(1) - CharX(0)) - 4 - 3) / 4;
        return 4 + 3 * perLine + 3 + byte;
    }
    // The x of the middle of a text column, measured as the control measures.
    int CharX(int column) {
        HFONT font = ::CreateFontW(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 204, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
        HDC dc = ::GetDC(hex);
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, L"A", 1, &size);
        int width = size.cx + ::GetTextCharacterExtra(dc);
        ::SelectObject(dc, old);
        ::ReleaseDC(hex, dc);
        ::DeleteObject(font);
        return column * width + width / 2;
    }
    void Type(const wchar_t* text) {
        for (; *text; ++text) Send(WM_CHAR, *text);
    }
    void Key(UINT vk) { Send(WM_KEYDOWN, vk); }

    HWND host = nullptr, hex = nullptr;
};

TEST_F(HexControlTest, DataInAndOutAndItsErrors) {
    // Before any data: nothing to give out and nothing to edit.
    editors::HexGetData none{0, 0, nullptr};
    EXPECT_EQ(Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&none)), ERROR_NO_DATA);
    Type(L"12");
    EXPECT_EQ(Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&none)), ERROR_NO_DATA);

    Bytes big(65536);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    Set(big);
    EXPECT_EQ(Get(), big);

    editors::HexGetData d{10, 0, nullptr};
    EXPECT_EQ(Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d)), ERROR_MORE_DATA);
    EXPECT_EQ(d.length, 65536u);  // the room it needs
    d.length = 65536;
    EXPECT_EQ(Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Send(editors::HXM_GETSEL), ERROR_INVALID_PARAMETER);

    Set({1});
    Send(editors::HXM_CLEAR);  // with its one byte gone the document is empty
    d.length = 16;
    Bytes room(16);
    d.buffer = room.data();
    EXPECT_EQ(Send(editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d)), ERROR_NO_DATA);
}

// No data is an empty document, with no byte 00 of its own: typing and pasting start at 0.
TEST_F(HexControlTest, EmptyDataTakesTypingAndPasteAtTheStart) {
    Set({});
    EXPECT_TRUE(Get().empty());
    EXPECT_EQ(Sel().afterData, 1u);
    Type(L"41");
    EXPECT_EQ(Get(), Bytes{0x41});
    Set({7, 8});
    {
        Keys shift({{VK_SHIFT, 0x80}});
        Key(VK_RIGHT);
    }
    ASSERT_TRUE(Send(editors::HXM_COPY));
    Set({});
    EXPECT_TRUE(Send(editors::HXM_PASTE));
    EXPECT_EQ(Get(), (Bytes{7, 8}));
    EXPECT_TRUE(Send(editors::HXM_UNDO));
    EXPECT_TRUE(Get().empty());
}

// Delete writes zeros and moves on as Right does: in the hexadecimal column from the high digit
// to the low digit and then to the next byte, in the character column byte by byte, and after
// a range to the byte behind it. Esc and other control characters are never typed as data.
TEST_F(HexControlTest, DeleteMovesOnAndControlCharactersAreNotData) {
    Set({1, 2, 3});
    for (int i = 0; i < 3; ++i) Key(VK_DELETE);
    EXPECT_EQ(Get(), (Bytes{0, 0, 3}));

    Set({1, 2, 3});
    {
        Keys shift({{VK_SHIFT, 0x80}});
        Key(VK_RIGHT);  // bytes 0-1
    }
    Key(VK_DELETE);
    EXPECT_EQ(Get(), (Bytes{0, 0, 3}));
    EXPECT_EQ(Sel().caretEnd, 2u);
    EXPECT_EQ(Sel().caretState, 1u);

    Set({0x61, 0x62, 0x63, 0x64});
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CharX(CharacterColumn(0)), 2));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(CharX(CharacterColumn(0)), 2));
    ASSERT_EQ(Sel().caretState, 3u);  // the character column
    for (wchar_t c : {L'\x1b', L'\t', L'\r', L'\n'}) Send(WM_CHAR, c);
    EXPECT_EQ(Get(), (Bytes{0x61, 0x62, 0x63, 0x64}));
    Key(VK_DELETE);
    Key(VK_DELETE);
    EXPECT_EQ(Get(), (Bytes{0, 0, 0x63, 0x64}));
    Type(L"Z");
    EXPECT_EQ(Get(), (Bytes{0, 0, 0x5A, 0x64}));
}

// A click whose pointer trembles within the clicked byte starts no range, so typing goes on
// there; a real drag makes a range, and losing the mouse to another window ends the drag.
TEST_F(HexControlTest, ClicksDragsAndCaptureLoss) {
    Set({0x10, 0x20, 0x30, 0x40, 0x50});
    const int y = 2;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CharX(9), y));  // byte 1, high digit
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CharX(9) + 2, y + 1));
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CharX(10), y));  // its low digit: the same byte
    Send(WM_LBUTTONUP, 0, MAKELPARAM(CharX(10), y));
    EXPECT_EQ(Sel().caretState, 1u);
    Type(L"7");
    EXPECT_EQ(Get(), (Bytes{0x10, 0x70, 0x30, 0x40, 0x50}));

    // A click on the blank after a byte, then typing: the digit is taken as that byte's high one.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CharX(14), y));  // the blank after byte 2
    Send(WM_LBUTTONUP, 0, MAKELPARAM(CharX(14), y));
    Type(L"9");
    EXPECT_EQ(Get(), (Bytes{0x10, 0x70, 0x90, 0x40, 0x50}));

    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CharX(6), y));
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CharX(12), y));  // on to byte 2
    EXPECT_EQ(Sel().caretState, 3u);
    EXPECT_EQ(Sel().caretEnd, 2u);
    Send(WM_CAPTURECHANGED, 0, 0);  // another window took the mouse
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CharX(18), y));
    editors::HexSelection s = Sel();
    EXPECT_EQ(s.anchor, 0u);
    EXPECT_EQ(s.caretEnd, 2u);  // the drag ended where it was
}

TEST_F(HexControlTest, TypingInTheHexadecimalColumn) {
    Set({0x10, 0x20, 0x37});
    Type(L"41");  // high digit, then low digit: 41, and on to the next byte
    EXPECT_EQ(Get(), (Bytes{0x41, 0x20, 0x37}));
    EXPECT_EQ(Sel().caretEnd, 1u);
    EXPECT_EQ(Sel().caretState, 1u);
    Type(L"AZ");  // upper-case digits and other letters change nothing
    EXPECT_EQ(Get(), (Bytes{0x41, 0x20, 0x37}));
    Type(L"f");  // on the high digit, the shown low digit stays
    EXPECT_EQ(Get(), (Bytes{0x41, 0xf0, 0x37}));
    {
        Keys insert({{VK_INSERT, 1}});
        Key(VK_RIGHT);  // on to the next byte's high digit
        Type(L"9");     // insert mode: a new byte 90, not 97 from the byte that moves on
        EXPECT_EQ(Get(), (Bytes{0x41, 0xf0, 0x90, 0x37}));
        Type(L"a");  // its low digit
    }
    EXPECT_EQ(Get(), (Bytes{0x41, 0xf0, 0x9a, 0x37}));
    // Overwriting after the last byte appends.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(Sel().afterData, 1u);
    Type(L"7");
    EXPECT_EQ(Get(), (Bytes{0x41, 0xf0, 0x9a, 0x37, 0x70}));
}

TEST_F(HexControlTest, AddressColumnWidensAt65536Bytes) {
    // A click in the eighth text column is on the first byte's low digit behind 4 address
    // digits, and on its high digit behind 5.
    const struct {
        size_t length;
        uint32_t state;
    } cases[] = {{65535, 2}, {65536, 1}};
    for (const auto& c : cases) {
        Set(Bytes(c.length, 0x55));
        Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CharX(7), 2));
        Send(WM_LBUTTONUP, 0, MAKELPARAM(CharX(7), 2));
        EXPECT_EQ(Sel().caretState, c.state) << c.length;
        EXPECT_EQ(Sel().caretEnd, 0u) << c.length;
    }
}

TEST_F(HexControlTest, BackspaceZeroesAndClearRemoves) {
    Set({1, 2, 3, 4});
    Key(VK_RIGHT);
    Key(VK_RIGHT);  // byte 1, high digit
    Key(VK_BACK);
    EXPECT_EQ(Get(), (Bytes{1, 0, 3, 4}));
    {
        Keys shift({{VK_SHIFT, 0x80}});
        Key(VK_RIGHT);
        Key(VK_RIGHT);
    }
    editors::HexSelection s = Sel();
    EXPECT_EQ(s.caretState, 3u);
    EXPECT_EQ(std::min(s.anchor, s.caretEnd), 0u);
    EXPECT_EQ(std::max(s.anchor, s.caretEnd), 2u);
    EXPECT_TRUE(Send(editors::HXM_CLEAR));
    EXPECT_EQ(Get(), (Bytes{4}));
}

TEST_F(HexControlTest, UndoRedoAndTheClipboard) {
    Set({0xaa, 0xbb, 0xcc});
    Type(L"11");
    Type(L"22");
    Type(L"33");
    EXPECT_EQ(Get(), (Bytes{0x11, 0x22, 0x33}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Send(editors::HXM_UNDO));  // each digit is one step
    EXPECT_EQ(Get(), (Bytes{0x11, 0xbb, 0xcc}));
    EXPECT_EQ(Sel().anchor, 1u);  // the undone range is selected
    EXPECT_TRUE(Send(editors::HXM_CANREDO));
    EXPECT_TRUE(Send(editors::HXM_REDO));
    EXPECT_TRUE(Send(editors::HXM_REDO));
    EXPECT_EQ(Get(), (Bytes{0x11, 0x22, 0xcc}));
    Key(VK_LEFT);  // a new edit drops what could be redone
    Type(L"5");
    EXPECT_FALSE(Send(editors::HXM_CANREDO));
    EXPECT_FALSE(Send(editors::HXM_REDO));

    Set({1, 2, 3});
    EXPECT_FALSE(Send(editors::HXM_CANUNDO));  // new data, no history
    {
        Keys shift({{VK_SHIFT, 0x80}});
        Key(VK_RIGHT);  // bytes 0-1
    }
    EXPECT_TRUE(Send(editors::HXM_COPY));
    EXPECT_TRUE(Send(editors::HXM_CANPASTE));
    // The copy holds its own bytes: new data in the control does not change it.
    Set({9});
    EXPECT_TRUE(Send(editors::HXM_PASTE));
    EXPECT_EQ(Get(), (Bytes{1, 2, 9}));
    Set({1, 2, 3});
    Key(VK_END);
    for (int i = 0; i < 8; ++i) Key(VK_RIGHT);  // on to after the data, and no further
    EXPECT_EQ(Sel().caretEnd, 3u);
    EXPECT_TRUE(Send(editors::HXM_PASTE));
    EXPECT_EQ(Get(), (Bytes{1, 2, 3, 1, 2}));
    editors::HexSelection s = Sel();
    EXPECT_EQ(s.caretState, 3u);
    EXPECT_EQ(s.anchor, 3u);
    EXPECT_EQ(s.caretEnd, 4u);
    EXPECT_TRUE(Send(editors::HXM_PASTE));  // over the selection: replaced
    EXPECT_EQ(Get(), (Bytes{1, 2, 3, 1, 2}));
    EXPECT_TRUE(Send(editors::HXM_UNDO));
    EXPECT_TRUE(Send(editors::HXM_UNDO));
    EXPECT_EQ(Get(), (Bytes{1, 2, 3}));
}

class HexViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editors::RegisterHexWindowClass());
        ASSERT_TRUE(ui.created);
    }
    editors::CHexView* Open(bool isNew, const std::wstring& name, unsigned type) {
        ui.doc->OpenAddress(document::ValuePageAddress(isNew, keys.Path(), name, type));
        return dynamic_cast<editors::CHexView*>(ui.pane->Page());
    }
    HWND Control(editors::CHexView* v) { return ::GetDlgItem(v->Hwnd(), IDC_VALUE_DATA); }
    Bytes Shown(editors::CHexView* v) {
        editors::HexGetData d{0, 0, nullptr};
        ::SendMessageW(Control(v), editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d));
        Bytes out(static_cast<size_t>(d.length));
        d.buffer = out.data();
        ::SendMessageW(Control(v), editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&d));
        return out;
    }

    test::PaneHost<panes::CRightView> ui{600, 400};
    test::ScratchKey keys{L"hexview"};
};

TEST_F(HexViewTest, NewExistingAndMissingDefaultValues) {
    editors::CHexView* v = Open(true, L"", REG_BINARY);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Shown(v), Bytes{0});
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(v->Hwnd(), IDC_VALUE_NAME)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(v->Hwnd(), IDC_VALUE_TYPE)));
    ::SetDlgItemTextW(v->Hwnd(), IDC_VALUE_NAME, L"fresh");
    v->Save();
    EXPECT_VALUE(keys.Handle(), L"fresh", REG_BINARY, Bytes{0});
    EXPECT_EQ(ui.doc->Journal().Actions().back().kind, 4u);

    // An existing value of a custom type: edited and written back as that type.
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"odd", 0x20000, {1, 2, 3}));
    v = Open(false, L"odd", 0xFFFF);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Shown(v), (Bytes{1, 2, 3}));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(v->Hwnd(), IDC_VALUE_NAME)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(v->Hwnd(), IDC_VALUE_TYPE)));
    EXPECT_EQ(test::WindowText(::GetDlgItem(v->Hwnd(), IDC_VALUE_TYPE)), L"131072");
    ::SendMessageW(Control(v), WM_CHAR, L'f', 0);
    v->Save();
    EXPECT_VALUE(keys.Handle(), L"odd", 0x20000, (Bytes{0xf1, 2, 3}));
    EXPECT_EQ(ui.doc->Journal().Actions().back().kind, 3u);

    // A key's default value that was never set: one byte 00 of type 0.
    v = Open(false, L"", REG_BINARY);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(Control(v)));
    EXPECT_EQ(Shown(v), Bytes{0});
    EXPECT_EQ(test::WindowText(::GetDlgItem(v->Hwnd(), IDC_VALUE_TYPE)), L"0");

    // A named value that is gone: the control is disabled and OK writes nothing.
    v = Open(false, L"gone", REG_BINARY);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(Control(v)));
    EXPECT_TRUE(Shown(v).empty());
    size_t actions = ui.doc->Journal().Actions().size();
    v->Save();
    EXPECT_EQ(ui.doc->Journal().Actions().size(), actions);
    EXPECT_FALSE(test::ValueExists(keys.Handle(), L"", L"gone"));
}

TEST_F(HexViewTest, ContextMenuFollowsTheControl) {
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"bin", REG_BINARY, {1, 2, 3, 4}));
    editors::CHexView* v = Open(false, L"bin", REG_BINARY);
    ASSERT_NE(v, nullptr);
    auto grey = [](HMENU m, UINT id) { return (::GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    auto menuFor = [&](auto check) {
        HMENU menu = ::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_EDIT_BOX_MENU));
        ASSERT_NE(menu, nullptr);
        HMENU popup = ::GetSubMenu(menu, 0);
        v->PrepareEditMenu(popup);
        check(popup);
        ::DestroyMenu(menu);
    };
    menuFor([&](HMENU m) {
        EXPECT_TRUE(grey(m, ID_EDIT_UNDO));  // nothing to undo
        EXPECT_TRUE(grey(m, ID_EDIT_DELETE));  // no byte range
    });
    {
        Keys shift({{VK_SHIFT, 0x80}});
        ::SendMessageW(Control(v), WM_KEYDOWN, VK_RIGHT, 0);
    }
    menuFor([&](HMENU m) { EXPECT_FALSE(grey(m, ID_EDIT_DELETE)); });
    v->EditCommand(ID_EDIT_CUT);  // cut: copied, then removed
    EXPECT_EQ(Shown(v), (Bytes{3, 4}));
    menuFor([&](HMENU m) {
        EXPECT_FALSE(grey(m, ID_EDIT_UNDO));
        EXPECT_FALSE(grey(m, ID_EDIT_PASTE));
    });
    v->EditCommand(ID_EDIT_PASTE);  // pasted back before the caret's byte
    EXPECT_EQ(Shown(v), (Bytes{1, 2, 3, 4}));
    v->EditCommand(ID_EDIT_UNDO);
    v->EditCommand(ID_EDIT_UNDO);
    EXPECT_EQ(Shown(v), (Bytes{1, 2, 3, 4}));  // undone twice: as read
    v->EditCommand(ID_EDIT_REDO);
    EXPECT_EQ(Shown(v), (Bytes{3, 4}));
}

TEST_F(HexViewTest, EmptyValuesAndRefusedWrites) {
    // Shown empty and saved empty, with no byte 00 of the editor's own; typed into, it holds
    // just what was typed.
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"empty", REG_BINARY, {}));
    editors::CHexView* v = Open(false, L"empty", REG_BINARY);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(Shown(v).empty());
    EXPECT_TRUE(v->Save());
    EXPECT_VALUE(keys.Handle(), L"empty", REG_BINARY, Bytes{});
    v = Open(false, L"empty", REG_BINARY);
    ASSERT_NE(v, nullptr);
    ::SendMessageW(Control(v), WM_CHAR, L'5', 0);
    EXPECT_TRUE(v->Save());
    EXPECT_VALUE(keys.Handle(), L"empty", REG_BINARY, Bytes{0x50});

    // Every byte deleted: the value is written empty, not left as it was.
    ASSERT_TRUE(test::SetValue(keys.Handle(), L"", L"two", REG_BINARY, {7, 8}));
    v = Open(false, L"two", REG_BINARY);
    ASSERT_NE(v, nullptr);
    {
        Keys shift({{VK_SHIFT, 0x80}});
        ::SendMessageW(Control(v), WM_KEYDOWN, VK_RIGHT, 0);
    }
    v->EditCommand(ID_EDIT_DELETE);
    EXPECT_TRUE(Shown(v).empty());
    ::SendDlgItemMessageW(v->Hwnd(), IDOK, BM_CLICK, 0, 0);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_EQ(ui.pane->Page(), nullptr);
    EXPECT_VALUE(keys.Handle(), L"two", REG_BINARY, Bytes{});

    // A new value under a name that exists: refused with a message, and the page stays open
    // with the bytes typed.
    v = Open(true, L"", REG_BINARY);
    ASSERT_NE(v, nullptr);
    ::SetDlgItemTextW(v->Hwnd(), IDC_VALUE_NAME, L"two");
    ::SendMessageW(Control(v), WM_CHAR, L'9', 0);
    int messages = 0;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            ++messages;
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        ::SendDlgItemMessageW(v->Hwnd(), IDOK, BM_CLICK, 0, 0);
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(ui.pane->Page(), v);
    EXPECT_EQ(Shown(v), Bytes{0x90});
    EXPECT_VALUE(keys.Handle(), L"two", REG_BINARY, Bytes{});
}

}  // namespace
