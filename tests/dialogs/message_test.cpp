/*
 * Tests CTarvexMessage, the dialog built on the IDD_MESSAGE template: for each message kind, which
 * controls are visible, the texts shown and where the buttons move compared with the bare
 * template. MessageTextFor chooses between given text and the system's text for an error code, and
 * ShowErrorMessage returns the button pressed, with its report button going through the opener set
 * by SetAddressOpener. A last check confirms the language library's main menu holds the connect
 * and exit commands.
 */
#include "dialogs/message.h"

#include <gtest/gtest.h>

#include "framework/app.h"
#include "test_support.h"

namespace {

// Expected visibility of each control, in the order the test checks them.
struct Layout {
    bool ok, cancel, report, reportHint, questionHint, intro, rule;
};

// IsWindowVisible is also false when the parent is hidden, so the dialog is shown before any
// check.
bool Visible(HWND dlg, int id) { return ::IsWindowVisible(::GetDlgItem(dlg, id)) != FALSE; }

// GetWindowRect gives screen coordinates; mapping both corners to the dialog gives positions
// comparable between dialogs.
RECT Rect(HWND dlg, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dlg, id), &r);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The template's own places, before any layout.
struct Places {
    RECT ok, cancel, rule;
};
// A plain fw::Dialog on the same template runs none of CTarvexMessage's layout, so its controls
// stay where the template puts them.
Places TemplatePlaces() {
    fw::Dialog plain(IDD_MESSAGE);
    plain.CreateModeless(nullptr);
    return {Rect(plain.Hwnd(), IDOK), Rect(plain.Hwnd(), IDCANCEL),
            Rect(plain.Hwnd(), IDC_MESSAGE_RULE)};
}

TEST(CTarvexMessage, EachKindShowsItsButtons) {
    test::UseLanguageLibrary();
    const Places places = TemplatePlaces();
    struct Case {
        UINT kind;
        Layout layout;
        const wchar_t* title;
    };
    // Flags follow Layout: ok, cancel, report, reportHint, questionHint, intro, rule; information
    // shows only OK besides the text, title and icon.
    const Case cases[] = {
        {dialogs::kMessageError, {true, false, true, true, false, true, true}, L"\nError Message"},
        {dialogs::kMessageWarning, {true, false, false, false, false, true, true}, L"\nError Message"},
        {dialogs::kMessageInformation, {true, false, false, false, false, false, false},
         L"\nInformation Message"},
        {dialogs::kMessageQuestion, {true, true, false, false, true, true, true}, L"\nQuestion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        dialogs::CTarvexMessage window(c.kind, L"Something to say");
        ASSERT_TRUE(window.CreateModeless(nullptr));
        HWND dlg = window.Hwnd();
        ::ShowWindow(dlg, SW_SHOW);
        EXPECT_EQ(Visible(dlg, IDOK), c.layout.ok);
        EXPECT_EQ(Visible(dlg, IDCANCEL), c.layout.cancel);
        EXPECT_EQ(Visible(dlg, IDC_MESSAGE_REPORT), c.layout.report);
        EXPECT_EQ(Visible(dlg, IDC_MESSAGE_REPORT_HINT), c.layout.reportHint);
        EXPECT_EQ(Visible(dlg, IDC_MESSAGE_QUESTION_HINT), c.layout.questionHint);
        EXPECT_EQ(Visible(dlg, IDC_MESSAGE_INTRO), c.layout.intro);
        EXPECT_EQ(Visible(dlg, IDC_MESSAGE_RULE), c.layout.rule);
        EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)), L"Something to say");
        EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TITLE)), c.title);
        EXPECT_NE(::SendMessageW(::GetDlgItem(dlg, IDC_MESSAGE_ICON), STM_GETICON, 0, 0), 0);

        // With Cancel hidden OK moves into Cancel's place, and for errors the report button takes
        // OK's old place.
        RECT ok = Rect(dlg, IDOK);
        if (c.kind == dialogs::kMessageQuestion) {
            EXPECT_EQ(ok.left, places.ok.left);  // OK and Cancel stay
            EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDOK)), L"&Yes");
            EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_INTRO)),
                      fw::LoadText(IDS_QUESTION_INTRO));
        } else {
            EXPECT_EQ(ok.left, places.cancel.left);  // OK takes Cancel's place
        }
        if (c.kind == dialogs::kMessageError) {
            EXPECT_EQ(Rect(dlg, IDC_MESSAGE_REPORT).left, places.ok.left);
        }
        // With the rule hidden the frame is stretched down to the rule's bottom, and the text to 2
        // units above it.
        if (c.kind == dialogs::kMessageInformation) {
            EXPECT_EQ(Rect(dlg, IDC_MESSAGE_FRAME).bottom, places.rule.bottom);
            EXPECT_EQ(Rect(dlg, IDC_MESSAGE_TEXT).bottom, places.rule.bottom - 2);
        }
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(window.Result(), IDOK);
    }
}

// Given text is used as it is, whatever the code.
TEST(MessageTextFor, TextElseTheSystemsMessageForTheCode) {
    test::UseLanguageLibrary();
    EXPECT_EQ(dialogs::MessageTextFor(L"Given", 65085), L"Given");
    // Error codes that are also text numbers of the library (132 is "Go") still get the
    // system's text for the error.
    for (DWORD code : {DWORD(ERROR_FILE_NOT_FOUND), DWORD(ERROR_SEEK_ON_DEVICE)}) {
        // The library text for this id exists, so a code lookup that used library text would match
        // it and fail the next checks.
        ASSERT_FALSE(fw::LoadText(IDS_ADDRESS_GO).empty());
        std::wstring system = dialogs::MessageTextFor(L"", code);
        wchar_t expected[260] = {};
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                         expected, 260, nullptr);
        ASSERT_FALSE(system.empty()) << code;
        // The system text ends with a line end, which MessageTextFor removes; the result must be
        // the start of that text.
        EXPECT_EQ(std::wstring(expected).find(system), 0u) << code;
        EXPECT_NE(system, fw::LoadText(code)) << code;
        EXPECT_EQ(system.back() == L'\n', false);
    }
}

// The report button ends the dialog with IDCANCEL and opens the bug report page address once; the
// two questions return the button pressed without calling the opener.
TEST(ShowErrorMessage, ReportButtonOpensTheBugReportPage) {
    test::UseLanguageLibrary();
    std::vector<std::wstring> opened;
    dialogs::SetAddressOpener([&](const std::wstring& a) { opened.push_back(a); });
    std::wstring shownText;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            shownText = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDC_MESSAGE_REPORT, 0);
            return true;
        });
        EXPECT_EQ(dialogs::ShowErrorMessage(dialogs::kMessageError, L"", ERROR_ACCESS_DENIED), IDCANCEL);
        EXPECT_TRUE(watcher.Done());
    }
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"\\\\.\\Brep:"}));
    // Empty text with a code shows the same text MessageTextFor gives for that code.
    EXPECT_EQ(shownText, dialogs::MessageTextFor(L"", ERROR_ACCESS_DENIED));
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_EQ(dialogs::ShowErrorMessage(dialogs::kMessageQuestion, L"Go on?", 0), IDOK);
    }
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(dialogs::ShowErrorMessage(dialogs::kMessageQuestion, L"Go on?", 0), IDCANCEL);
    }
    EXPECT_EQ(opened.size(), 1u);
    // The opener captures "opened" by reference, so it is cleared before that vector goes out of
    // scope.
    dialogs::SetAddressOpener(nullptr);
}

}  // namespace

namespace {

// ID_FILE_CONNECT and ID_APP_EXIT are looked up by command, so items inside submenus are found
// too.
TEST(LanguageLibraryResources, MainMenuCarriesTheConnectCommand) {
    HMENU menu = ::LoadMenuW(test::UseLanguageLibrary(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID;
    EXPECT_TRUE(::GetMenuItemInfoW(menu, ID_FILE_CONNECT, FALSE, &info));
    EXPECT_TRUE(::GetMenuItemInfoW(menu, ID_APP_EXIT, FALSE, &info));
    ::DestroyMenu(menu);
}

}  // namespace
