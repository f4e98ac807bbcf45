// Display scaling at any DPI (the figures and pictures, worked out for a DPI given), a DPI change
// of the main window, and the offer to run again as administrator after access denied.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include "dialogs/message.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/elevation.h"
#include "framework/profile.h"
#include "journal/data_folder.h"
#include "journal/journal.h"
#include "registry/change_recorder.h"
#include "main_window_host.h"
#include "test_support.h"

namespace {

TEST(ScalingTest, FiguresAtEachDpi) {
    // Each case lists a DPI, a figure in 96-DPI units, the expected scaled figure and the expected
    // small-icon size.
    struct Case {
        int dpi, px, scaled, icon;
    };
    // Scaling multiplies by dpi/96 and rounds halves away from zero: 250 at 120 is 312.5, which
    // gives 313; -85 at 144 is -127.5, which gives -128; 15 at 144 is 22.5, which gives 23. The
    // icon is 16 * dpi / 96.
    const Case cases[] = {{96, 250, 250, 16}, {120, 250, 313, 20}, {144, 250, 375, 24}, {192, 250, 500, 32},
                          {144, -85, -128, 24}, {144, 15, 23, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(fw::Scale(c.px, c.dpi), c.scaled);
        EXPECT_EQ(fw::SmallIconSize(c.dpi), c.icon);
        // A stored figure survives the way to the screen and back.
        EXPECT_EQ(fw::Unscale(fw::Scale(c.px, c.dpi), c.dpi), c.px);
    }
    // Each edge is multiplied by 96/144: 45 becomes 30, 30 becomes 20, 1170 becomes 780 and 810
    // becomes 540. The result is 750x520, the main window's default placement.
    const RECT r = fw::UnscaleRect(RECT{45, 30, 1170, 810}, 144);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 750);
    EXPECT_EQ(r.bottom - r.top, 520);
}

// The alpha of pixel (x, y) of image `index` of a 32-bit image list.
BYTE Alpha(HIMAGELIST list, int index, int x, int y) {
    // An image index the list cannot describe yields alpha 0.
    IMAGEINFO info{};
    if (!::ImageList_GetImageInfo(list, index, &info)) return 0;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, info.hbmImage, 0, 0, nullptr, &bi, DIB_RGB_COLORS);
    const int width = bi.bmiHeader.biWidth, height = std::abs(bi.bmiHeader.biHeight);
    // A negative height asks for a top-down copy, so row 0 is the top row. The rcImage offsets of
    // the image within the shared strip can then be used as they are.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(static_cast<size_t>(width) * height);
    ::GetDIBits(dc, info.hbmImage, 0, static_cast<UINT>(height), bits.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    // Each 32-bit pixel is read as a DWORD, and its top byte is the alpha.
    return static_cast<BYTE>(bits[static_cast<size_t>(info.rcImage.top + y) * width + info.rcImage.left + x] >> 24);
}

TEST(ScalingTest, ToolbarStripAtEachDpi) {
    // A 96-DPI strip of 16x15 images with magenta as the key colour. It sets the image count that
    // every scaled strip must match.
    fw::ImageList plain(fw::LoadImageStrip(fw::ProgramInstance(), IDB_MAIN_TOOLBAR, 16, 15, RGB(255, 0, 255), 96));
    ASSERT_TRUE(plain);
    const int count = ::ImageList_GetImageCount(plain.get());
    EXPECT_GT(count, 20);
    for (int dpi : {120, 144, 192}) {
        SCOPED_TRACE(dpi);
        fw::ImageList scaled(fw::LoadImageStrip(fw::ProgramInstance(), IDB_MAIN_TOOLBAR, 16, 15, RGB(255, 0, 255), dpi));
        ASSERT_TRUE(scaled);
        int cx = 0, cy = 0;
        ::ImageList_GetIconSize(scaled.get(), &cx, &cy);
        // Each image's size scales with the same rounding as fw::Scale, so at 144 DPI a 16x15
        // image becomes 24x23.
        EXPECT_EQ(cx, fw::Scale(16, dpi));
        EXPECT_EQ(cy, fw::Scale(15, dpi));
        EXPECT_EQ(::ImageList_GetImageCount(scaled.get()), count);
        // The key colour becomes transparency, never a pink fringe; the picture stays opaque.
        // (The first picture, the magnifier, has its corner empty and its ring at 6,2.)
        EXPECT_EQ(Alpha(scaled.get(), 0, cx - 1, 0), 0);
        // The magnifier's ring at (6, 2), scaled to the DPI, must keep some opacity.
        EXPECT_EQ(Alpha(scaled.get(), 0, fw::Scale(6, dpi), fw::Scale(2, dpi)) > 0, true);
    }
}

TEST(ScalingTest, QuotedArgumentsComeBackWhole) {
    // These texts cover the hard cases for quoting: spaces, a trailing backslash, embedded quotes,
    // a backslash before a quote, and the empty string.
    for (const std::wstring text : {L"HKEY_CURRENT_USER\\Software\\A key", L"\\\\.\\Pref:", L"ends in a backslash\\",
                                    L"a \"quoted\" name", L"back\\\"slash and quote", L"", L"trailing\\\\"}) {
        SCOPED_TRACE(test::Utf8(text));
        const std::wstring line = L"tarvex.exe " + fw::QuoteArgument(text);
        int argc = 0;
        LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        // The empty text must still come back as its own argument, so argc is always 2: the
        // program name and the quoted text.
        ASSERT_EQ(argc, 2);
        EXPECT_EQ(std::wstring(argv[1]), text);
        ::LocalFree(argv);
    }
}

class ElevationOfferTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    // The elevation check and the launcher are replaced with lambdas that read and write fixture
    // fields. This lets each test choose whether the run is elevated and what a launch returns,
    // without starting anything.
    void SetUp() override {
        test::UseLanguageLibrary();
        fw::SetElevationQuery([this] { return elevated; });
        fw::SetElevatedLauncher([this](const std::wstring& program, const std::wstring& arguments) {
            // Each launch records the program, its arguments, and whether the marker was already
            // on disk at that moment. That shows whether the journal was saved before the launch.
            launches.push_back({program, arguments, JournalHoldsMarker()});
            return launchResult;
        });
    }
    void TearDown() override {
        // Both hooks are reset to empty functions, so lambdas that capture `this` are not left
        // installed after the fixture is gone.
        fw::SetElevationQuery({});
        fw::SetElevatedLauncher({});
        if (frame && ::IsWindow(frame->Hwnd())) Close();
    }
    // Whether the journal file on disk holds the action recorded before the error.
    bool JournalHoldsMarker() const {
        journal::JournalLists lists;
        std::wstring damaged;
        // Any load error counts as "not saved". The name of a damaged journal is received but not
        // used.
        if (journal::LoadJournal(doc->Journal().Folder() + L"\\" + journal::kJournalFileName, lists, &damaged) != ERROR_SUCCESS)
            return false;
        for (const journal::CLogAction& a : lists.actions)
            if (a.keyPath == kMarker) return true;
        return false;
    }
    // Twenty rounds of draining the queue let the close that follows an accepted offer run to its
    // end. WM_QUIT is skipped so the test thread keeps running.
    void Pump() {
        MSG msg;
        for (int i = 0; i < 20; ++i)
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
    }
    // An access-denied error through the document's message path; the question window, if one
    // comes, is answered with `answer` and its text kept.
    void DeniedError(UINT answer) {
        // Records the text of each question box and answers it with `answer`. Returning true stops
        // after the first box.
        test::ModalWatcher watcher([&](HWND dlg) {
            shown.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            ::PostMessageW(dlg, WM_COMMAND, answer, 0);
            return true;
        });
        // Goes through the document's message path with an error kind and ERROR_ACCESS_DENIED, the
        // only combination that can bring the offer.
        doc->ShowMessage(document::kMessageError, L"", ERROR_ACCESS_DENIED);
    }

    struct Launch {
        std::wstring program, arguments;
        bool journalSaved;
    };
    static constexpr const wchar_t* kMarker = L"HKEY_CURRENT_USER\\Software\\TarvexElevationMarker";
    bool elevated = false;
    DWORD launchResult = ERROR_SUCCESS;
    std::vector<Launch> launches;
    std::vector<std::wstring> shown;
};

TEST_F(ElevationOfferTest, OfferedOnlyForAccessDeniedWhileNotElevated) {
    Open();
    struct Case {
        bool elevated;
        UINT kind;
        DWORD code;
        bool offered;
    };
    // The offer needs all three conditions at once: not elevated, an error kind, and access
    // denied. Dropping any one of them removes it.
    const Case cases[] = {{false, dialogs::kMessageError, ERROR_ACCESS_DENIED, true},
                          {true, dialogs::kMessageError, ERROR_ACCESS_DENIED, false},
                          {false, dialogs::kMessageError, ERROR_FILE_NOT_FOUND, false},
                          {false, dialogs::kMessageWarning, ERROR_ACCESS_DENIED, false}};
    for (const Case& c : cases) {
        elevated = c.elevated;
        EXPECT_EQ(dialogs::OffersElevation(c.kind, c.code), c.offered) << c.elevated << " " << c.kind << " " << c.code;
    }
    // Elevated, the error is the plain error window: no offer in its text, nothing started.
    elevated = true;
    DeniedError(IDOK);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find(fw::LoadText(IDS_ELEVATE_OFFER)), std::wstring::npos);
    EXPECT_TRUE(launches.empty());
    Close();
    // Without a main window nothing is offered.
    elevated = false;
    // With the main window closed, even the offering combination returns false.
    EXPECT_FALSE(dialogs::OffersElevation(dialogs::kMessageError, ERROR_ACCESS_DENIED));
}

TEST_F(ElevationOfferTest, YesSavesTheJournalThenStartsAtTheSameAddressAndEnds) {
    Open();
    const std::wstring address = L"HKEY_CURRENT_USER\\Software";
    doc->OpenAddress(address);
    reg::ChangeRecord change;
    change.keyPath = kMarker;
    // RecordAction returns 0 on success. The marker is then only in memory, so the journal file
    // does not hold it yet.
    ASSERT_EQ(doc->Journal().RecordAction(change), 0u);
    ASSERT_FALSE(JournalHoldsMarker());  // not saved yet

    DeniedError(IDCANCEL);  // declined: nothing started, the window stays
    ASSERT_EQ(shown.size(), 1u);
    // The question shows both the system's text for access denied and the offer text.
    EXPECT_NE(shown[0].find(fw::SystemMessage(ERROR_ACCESS_DENIED)), std::wstring::npos);
    EXPECT_NE(shown[0].find(fw::LoadText(IDS_ELEVATE_OFFER)), std::wstring::npos);
    EXPECT_TRUE(launches.empty());

    // Accepting the offer must save the journal before the launcher runs, which is what
    // journalSaved records.
    DeniedError(IDOK);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_TRUE(launches[0].journalSaved);
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(launches[0].program, self);
    int argc = 0;
    // The arguments are parsed as a command line after a program name. They must hold exactly one
    // argument, the address that was open.
    LPWSTR* argv = ::CommandLineToArgvW((L"tarvex.exe " + launches[0].arguments).c_str(), &argc);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(std::wstring(argv[1]), address);
    ::LocalFree(argv);
    Pump();
    // After a launch succeeds, the frame closes itself while the queue is pumped.
    EXPECT_FALSE(::IsWindow(frame->Hwnd()));  // the started run takes over
}

TEST_F(ElevationOfferTest, AFailedStartIsReportedAndThisRunGoesOn) {
    Open();
    // The launcher now reports ERROR_FILE_NOT_FOUND, which simulates a failed start.
    launchResult = ERROR_FILE_NOT_FOUND;
    std::vector<std::wstring> errors;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            errors.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
            return false;  // the question, then the failure
        });
        doc->ShowMessage(document::kMessageError, L"", ERROR_ACCESS_DENIED);
    }
    ASSERT_EQ(launches.size(), 1u);
    ASSERT_EQ(errors.size(), 2u);
    // The second box shows the system's text for the launcher's error code.
    EXPECT_EQ(errors[1], fw::SystemMessage(ERROR_FILE_NOT_FOUND));
    // The user declining the system's question is no failure to report.
    launchResult = ERROR_CANCELLED;
    errors.clear();
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            errors.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
            return false;
        });
        doc->ShowMessage(document::kMessageError, L"", ERROR_ACCESS_DENIED);
    }
    // ERROR_CANCELLED brings no second box: only the question was shown.
    EXPECT_EQ(errors.size(), 1u);
    Pump();
    // Neither a failed start nor a cancelled one closes this run's window.
    EXPECT_TRUE(::IsWindow(frame->Hwnd()));
}

TEST(ScalingFrameTest, DpiChangeTakesTheSuggestedRectangleAndKeepsPaneSizes) {
    test::UseLanguageLibrary();
    test::MainWindowHost host;
    host.Open();
    HWND frame = host.frame->Hwnd();
    RECT suggested{60, 40, 60 + 900, 40 + 600};
    ::SendMessageW(frame, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT r{};
    ::GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 900);
    EXPECT_EQ(r.bottom - r.top, 600);
    RECT left{};
    ::GetWindowRect(host.frame->Left().Hwnd(), &left);
    // The tree keeps its 96-DPI width of 250, shown at 144 DPI as 250 * 144 / 96 = 375.
    EXPECT_EQ(left.right - left.left, 375);  // 250 at 96 DPI
    // Stored in 96-DPI units: what the next run at 96 DPI starts with.
    host.Close();
    fw::Profile profile(host.profile.Subkey());
    // On close the figures are scaled back to 96 DPI: left 60 becomes 40, width 900 becomes 600,
    // and the tree's 375 becomes 250.
    EXPECT_EQ(profile.GetInt(L"settings", L"x", 0), 40u);
    EXPECT_EQ(profile.GetInt(L"settings", L"cx", 0), 600u);
    EXPECT_EQ(profile.GetInt(L"settings", L"left pane cx", 0), 250u);
}

}  // namespace
