// The program at 144 DPI (150 %). Run only through scripts/wine-dpi-run.sh, in a Wine prefix and
// on a screen of their own: every figure of a window is a 96-DPI one times 1.5, and what is
// stored stays in 96-DPI units.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "editors/hex_wnd.h"
#include "framework/dpi.h"
#include "framework/profile.h"
#include "main_window_host.h"
#include "test_support.h"

namespace {

RECT ScreenRect(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
}

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child) {
    RECT r = ScreenRect(child);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// 1.5 times a 96-DPI figure, rounded as the program rounds.
int At144(int px) { return ::MulDiv(px, 144, 96); }

class At144Test : public ::testing::Test, protected test::MainWindowHost {
protected:
    void SetUp() override {
        ASSERT_EQ(fw::ScreenDpi(), 144) << "the display is not at 144 DPI: run through scripts/wine-dpi-run.sh 144";
        test::UseLanguageLibrary();
    }
    int Setting(const wchar_t* name) {
        return static_cast<int>(fw::Profile(profile.Subkey()).GetInt(L"settings", name, 0xFFFF));
    }
};

TEST_F(At144Test, FreshProfileOpensAtOneAndAHalfTimesTheFigures) {
    Open();
    EXPECT_EQ(fw::WindowDpi(frame->Hwnd()), 144);
    RECT r = ScreenRect(frame->Hwnd());
    EXPECT_EQ(r.left, 45);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 1125);
    EXPECT_EQ(r.bottom - r.top, 780);
    RECT left = ScreenRect(frame->Left().Hwnd());
    EXPECT_EQ(left.right - left.left, 375);
    // The splitter's bar between the panes, and the status bar's parts.
    RECT right = ScreenRect(frame->Right().Hwnd());
    EXPECT_EQ(right.left - left.right, At144(4));
    int parts[4] = {};
    ASSERT_EQ(::SendMessageW(frame->StatusBar(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 4);
    EXPECT_EQ(parts[2] - parts[1], At144(85));
    // The toolbar's pictures at the size for the DPI.
    HWND toolbar = ::GetDlgItem(::FindWindowExW(frame->Hwnd(), nullptr, REBARCLASSNAMEW, nullptr), IDC_MAIN_TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0)), &cx, &cy);
    EXPECT_EQ(cx, 24);
    EXPECT_EQ(cy, At144(15));
    Close();
    // Stored as a run at 96 DPI stores them.
    EXPECT_EQ(Setting(L"x"), 30);
    EXPECT_EQ(Setting(L"y"), 20);
    EXPECT_EQ(Setting(L"cx"), 750);
    EXPECT_EQ(Setting(L"cy"), 520);
    EXPECT_EQ(Setting(L"left pane cx"), 250);
}

TEST_F(At144Test, PlacementWrittenAtExitReadsBackTheSame) {
    Open();
    ::MoveWindow(frame->Hwnd(), 150, 90, 1200, 900, TRUE);
    Close();
    EXPECT_EQ(Setting(L"x"), 100);
    EXPECT_EQ(Setting(L"y"), 60);
    EXPECT_EQ(Setting(L"cx"), 800);
    EXPECT_EQ(Setting(L"cy"), 600);
    // What a run at 96 DPI reads, and what the next run here shows.
    app::FrameSettings stored = app::ReadFrameSettings(fw::Profile(profile.Subkey()));
    EXPECT_EQ(stored.placement.rcNormalPosition.left, 100);
    EXPECT_EQ(stored.placement.rcNormalPosition.right, 900);
    EXPECT_EQ(stored.leftPaneCx, 250);
    Open();
    RECT r = ScreenRect(frame->Hwnd());
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 1200);
    EXPECT_EQ(r.bottom - r.top, 900);
    Close();
}

TEST_F(At144Test, PageControlsSitAtOneAndAHalfTimesTheirPlaces) {
    Open();
    doc->OpenAddress(L"\\\\.\\Rbkp:");
    ASSERT_NE(frame->Right().Page(), nullptr);
    HWND page = frame->Right().Page()->Hwnd();
    RECT client{};
    ::GetClientRect(page, &client);
    ASSERT_GT(client.right, 600);
    // The bottom row: help, start and close, 75 wide at 255, 170 and 85 from the right edge,
    // their tops 24 above the bottom edge.
    struct Place {
        int id, fromRight;
    };
    for (Place p : {Place{IDC_PAGE_HELP, 255}, Place{IDOK, 170}, Place{IDCANCEL, 85}}) {
        SCOPED_TRACE(p.id);
        RECT r = ChildRect(::GetDlgItem(page, p.id));
        EXPECT_EQ(r.left, client.right - At144(p.fromRight));
        EXPECT_EQ(r.top, client.bottom - At144(24));
        EXPECT_EQ(r.right - r.left, At144(75));
    }
    // The content at 5,5, the width less 10 and the height less 33 (in 96-DPI units).
    HWND panel = ::FindWindowExW(page, nullptr, L"UVTarvexJobPanel", nullptr);
    ASSERT_NE(panel, nullptr);
    RECT content = ChildRect(panel);
    EXPECT_EQ(content.left, At144(5));
    EXPECT_EQ(content.top, At144(5));
    EXPECT_NEAR(client.right - content.right, At144(5), 1);
    EXPECT_NEAR(client.bottom - content.bottom, At144(28), 1);
    Close();
}

TEST(At144HexTest, ClicksLandOnTheByteUnderThePointer) {
    ASSERT_EQ(fw::ScreenDpi(), 144);
    ASSERT_TRUE(editors::RegisterHexWindowClass());
    HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 900, 450, nullptr, nullptr, nullptr, nullptr);
    HWND hex = ::CreateWindowExW(0, editors::kHexWindowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 900, 450, host,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(hex, nullptr);
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    editors::HexSetData data{bytes.size(), 5, 0, bytes.data()};
    ASSERT_EQ(::SendMessageW(hex, editors::HXM_SETDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);

    // A character cell of the control's font, 16 pixels high at 96 DPI: 24 here.
    auto cell = [&](int height) {
        HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 204, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
        HDC dc = ::GetDC(hex);
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, L"A", 1, &size);
        size.cx += ::GetTextCharacterExtra(dc);
        ::SelectObject(dc, old);
        ::ReleaseDC(hex, dc);
        ::DeleteObject(font);
        return size;
    };
    const SIZE small = cell(16), big = cell(24);
    ASSERT_GT(big.cy, small.cy);
    RECT r{};
    ::GetClientRect(hex, &r);
    const int perLine = (r.right / big.cx - 4 - 3) / 4;
    ASSERT_GE(perLine, 4);
    struct Case {
        int row, column;   // text row and column under the pointer
        uint64_t caret;    // the byte it lands on
        uint32_t state;    // 1 high digit, 2 low digit, 3 the character column
    };
    const Case cases[] = {
        {0, 4 + 2 + 3 * 2, 2, 1},                                            // byte 2, high digit
        {1, 4 + 2 + 3 * 3 + 1, static_cast<uint64_t>(perLine) + 3, 2},       // second line, byte 3, low digit
        {2, 4 + 2 + 3 * perLine + 1 + 1, 2 * static_cast<uint64_t>(perLine) + 1, 3},  // third line's character 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row * 100 + c.column);
        const LPARAM at = MAKELPARAM(c.column * big.cx + big.cx / 2, c.row * big.cy + big.cy / 2);
        ::SendMessageW(hex, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(hex, WM_LBUTTONUP, 0, at);
        editors::HexSelection s{};
        ::SendMessageW(hex, editors::HXM_GETSEL, 0, reinterpret_cast<LPARAM>(&s));
        EXPECT_EQ(s.caretEnd, c.caret);
        EXPECT_EQ(s.caretState, c.state);
    }
    ::DestroyWindow(host);
}

}  // namespace
