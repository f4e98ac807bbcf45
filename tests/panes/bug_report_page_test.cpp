// The bug report page in the right-hand pane over a scratch profile: its checks before sending,
// the report it takes from the real trelk.exe, and uploads to a loopback server that answers,
// stops half-way, or is slow while the page closes or is asked to send again.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "editors/value_editor.h"
#include "framework/app.h"
#include "framework/controls.h"
#include "http_server.h"
#include "ids.h"
#include "pane_host.h"
#include "panes/bug_report_page.h"
#include "panes/panes.h"
#include "report/upload.h"
#include "test_support.h"

namespace {

using test::PumpUntil;

// What the page tells the user, kept instead of shown.
struct RecordingFrame : test::DialogFrame {
    int ShowMessage(document::MessageKind kind, const std::wstring& text, DWORD) override {
        messages.push_back({kind, text});
        return IDOK;
    }
    struct Message {
        document::MessageKind kind;
        std::wstring text;
    };
    std::vector<Message> messages;
};

// The text as the status and report boxes give it back: every line end CR LF.
std::wstring Crlf(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

std::wstring Widen(const std::string& utf8) {
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// Counts the texts added to a box (into the int its subclass data points at).
LRESULT CALLBACK CountAppends(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR count) {
    if (msg == EM_REPLACESEL) ++*reinterpret_cast<int*>(count);
    if (msg == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &CountAppends, 1);
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

const std::wstring kEmail = L"me@example.org";
const std::wstring kMessage = L"The value list went blank after I pressed F5 twice.";

class BugReportPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.created);
        host.doc->SetFrame(&frame);
    }
    void TearDown() override { host.pane->ClosePage(); }

    // A copy of the ready folder's trelk.exe in the program's folder (or in `folder`).
    bool PlaceTool(const std::wstring& folder = {}) {
        const std::wstring target = (folder.empty() ? host.folder.Path() : folder) + L"\\trelk.exe";
        return ::CopyFileW((std::wstring(test::kDistFolder) + L"\\trelk.exe").c_str(), target.c_str(), FALSE) != 0;
    }
    // Opens the page and waits for its first report (or the word that there is none).
    panes::CBugReport* OpenPage() {
        EXPECT_TRUE(host.doc->OpenAddress(L"\\\\.\\Brep:"));
        auto* page = dynamic_cast<panes::CBugReport*>(host.pane->Page());
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(PumpUntil([&] { return !Text(IDC_BUG_REPORT).empty(); }, 30000));
        }
        return page;
    }
    panes::CBugReport* Page() { return dynamic_cast<panes::CBugReport*>(host.pane->Page()); }
    HWND Control(int id) { return ::GetDlgItem(Page()->Hwnd(), id); }
    std::wstring Text(int id) { return fw::RichEditBox(Control(id)).Text(); }
    void Type(int id, const std::wstring& text) { fw::Control(Control(id)).SetText(text); }
    void Press(int id) { fw::Button(Control(id)).Click(); }
    void UseServer(const test::HttpServer& server) {
        host.doc->Profile().WriteString(L"", L"report server", L"127.0.0.1:" + std::to_wstring(server.Port()));
    }
    // Fills in the texts, presses send and waits for the upload to end.
    void SendAndWait() {
        Type(IDC_BUG_EMAIL, kEmail);
        Type(IDC_BUG_MESSAGE, kMessage);
        Press(IDOK);
        ASSERT_TRUE(Page()->Uploading());
        ASSERT_TRUE(PumpUntil([&] { return !Page()->Uploading(); }, 60000));
    }

    test::PaneHost<panes::CRightView> host{800, 600};
    RecordingFrame frame;
};

// The rough checks of send: lengths counted in characters, the address's "@" and "." looked
// for anywhere.
TEST(BugReportFields, Limits) {
    const std::wstring message35(35, L'm');
    const struct {
        std::wstring email, message;
        UINT text;
        int control;
    } cases[] = {
        {L"email", L"Hello! An error occur when I ...", IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL},  // the initial texts
        {L"a@b.cde", message35, IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL},                          // 7 characters
        {L"a.bc@def", message35, 0, 0},                                                     // "." before "@"
        {L"abcd@efgh", message35, IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL},                        // no "."
        {L"abcd.efgh", message35, IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL},                        // no "@"
        {kEmail, std::wstring(34, L'm'), IDS_BUG_MESSAGE_SHORT, IDC_BUG_MESSAGE},
        {kEmail, message35, 0, 0},
        {kEmail, std::wstring(1024, L'm'), 0, 0},
        {kEmail, std::wstring(1025, L'm'), IDS_BUG_MESSAGE_LONG, IDC_BUG_MESSAGE},
        {L"", L"", IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL},
    };
    for (const auto& c : cases) {
        const panes::FieldCheck check = panes::CheckReportFields(c.email, c.message);
        EXPECT_EQ(check.text, c.text) << std::string(c.email.begin(), c.email.end()) << " / " << c.message.size();
        EXPECT_EQ(check.control, c.control) << std::string(c.email.begin(), c.email.end()) << " / " << c.message.size();
    }
}

// Without trelk beside the program the report box says so and the report stays empty; send
// refuses the initial texts with a warning and the focus in the box concerned, and without a
// report server it says that none is set. Nothing goes out.
TEST_F(BugReportPageTest, MissingToolAndRefusedSends) {
    test::HttpServer server([](size_t, const std::string&) { return 200; });
    panes::CBugReport* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(IDC_BUG_REPORT), Crlf(fw::LoadText(IDS_BUG_TOOL_MISSING)));
    EXPECT_EQ(page->ReportText(), L"");
    EXPECT_EQ(Text(IDC_BUG_EMAIL), L"email");
    EXPECT_EQ(Text(IDC_BUG_MESSAGE), L"Hello! An error occur when I ...");

    UseServer(server);
    const struct {
        std::wstring email, message;
        UINT text;
        int focus;
    } refused[] = {
        {L"email", L"Hello! An error occur when I ...", IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL},
        {kEmail, std::wstring(34, L'x'), IDS_BUG_MESSAGE_SHORT, IDC_BUG_MESSAGE},
        {kEmail, std::wstring(1025, L'x'), IDS_BUG_MESSAGE_LONG, IDC_BUG_MESSAGE},
    };
    for (const auto& r : refused) {
        Type(IDC_BUG_EMAIL, r.email);
        Type(IDC_BUG_MESSAGE, r.message);
        ::SetFocus(Control(IDC_BUG_STATUS));
        frame.messages.clear();
        EXPECT_FALSE(page->Send());
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(frame.messages[0].kind, document::kMessageWarning);
        EXPECT_EQ(frame.messages[0].text, fw::LoadText(r.text));
        EXPECT_EQ(::GetFocus(), Control(r.focus));
        EXPECT_FALSE(page->Uploading());
    }

    host.doc->Profile().WriteString(L"", L"report server", L"");
    Type(IDC_BUG_EMAIL, kEmail);
    Type(IDC_BUG_MESSAGE, kMessage);
    frame.messages.clear();
    EXPECT_FALSE(page->Send());
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_NE(frame.messages[0].text.find(L"report server"), std::wstring::npos);
    EXPECT_TRUE(server.Targets().empty());
}

// Rebuild runs the real trelk.exe, here from a folder whose name has a blank and a letter
// beyond ASCII: the tool is found by its quoted path, and its output, which names that folder,
// arrives whole in the report box. Clean empties report and status.
TEST_F(BugReportPageTest, RebuildShowsTheToolsReport) {
    const std::wstring folder = host.folder / L"tool d\u00e9j\u00e0";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(PlaceTool(folder));
    panes::CBugReport* page = OpenPage();
    ASSERT_NE(page, nullptr);
    page->toolPath = folder + L"\\trelk.exe";
    Press(IDC_BUG_REBUILD);
    const std::wstring text = page->ReportText();
    EXPECT_EQ(text.rfind(L"Bug Repport Tool [Version: ", 0), 0u) << text.substr(0, 80).c_str();
    EXPECT_NE(text.find(L"CPU Info:\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"tool d\u00e9j\u00e0\\trelk.exe"), std::wstring::npos);  // its own module
    EXPECT_GT(text.size(), 2 * report::kPacketSize);
    EXPECT_EQ(Text(IDC_BUG_REPORT), text);
    EXPECT_EQ(Text(IDC_BUG_STATUS), L"");

    Press(IDC_BUG_CLEAN);
    EXPECT_EQ(page->ReportText(), L"");
    EXPECT_EQ(Text(IDC_BUG_REPORT), L"");
}

// A whole upload: the report goes in packets of 1300 characters, then the e-mail and the
// message; the status box tells each step and the progress bar goes once it is done.
TEST_F(BugReportPageTest, UploadToALoopbackServer) {
    test::HttpServer server([](size_t, const std::string&) { return 200; });
    UseServer(server);
    ASSERT_TRUE(PlaceTool());
    panes::CBugReport* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const std::wstring text = page->ReportText();
    ASSERT_GE(text.size(), panes::kReportMinChars);
    ASSERT_NO_FATAL_FAILURE(SendAndWait());

    const std::vector<std::string> targets = server.Targets();
    const size_t packets = (text.size() + report::kPacketSize - 1) / report::kPacketSize;
    ASSERT_EQ(targets.size(), packets + 1);
    std::string sent;
    for (size_t i = 0; i < packets; ++i) {
        EXPECT_EQ(test::QueryValue(targets[i], "packet"), std::to_string(i));
        sent += test::QueryValue(targets[i], "data");
    }
    EXPECT_EQ(Widen(sent), text);
    const std::string& last = targets.back();
    EXPECT_EQ(test::QueryValue(last, "email"), test::Utf8(kEmail));
    EXPECT_EQ(test::QueryValue(last, "message"), test::Utf8(kMessage));
    EXPECT_EQ(test::QueryValue(last, "software"), "Tarvex");
    EXPECT_EQ(server.UserAgents()[0], "uvrep");

    std::wstring expected = L"Connecting to 127.0.0.1 ...\tOK\n";
    for (size_t i = 0; i <= packets; ++i)
        expected += L"Sending packet Id: " + std::to_wstring(i) + L" ... \tOK\n";
    expected += L"The operation complete successfully.\nThank you.\n";
    EXPECT_EQ(Text(IDC_BUG_STATUS), Crlf(expected));
    HWND bar = ::FindWindowExW(page->Hwnd(), nullptr, PROGRESS_CLASSW, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(::IsWindowVisible(bar));
    EXPECT_EQ(fw::ProgressBar(bar).Pos(), fw::ProgressBar(bar).High());
}

// The server goes away after the first packet: the upload ends, and the status box says it
// failed.
TEST_F(BugReportPageTest, UploadThatStopsHalfWay) {
    auto server = std::make_unique<test::HttpServer>([](size_t i, const std::string&) { return i == 0 ? 200 : 0; });
    UseServer(*server);
    ASSERT_TRUE(PlaceTool());
    panes::CBugReport* page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(IDC_BUG_EMAIL, kEmail);
    Type(IDC_BUG_MESSAGE, kMessage);
    Press(IDOK);
    ASSERT_TRUE(PumpUntil([&] { return server->Targets().size() >= 2; }, 30000));
    server.reset();
    ASSERT_TRUE(PumpUntil([&] { return !Page()->Uploading(); }, 60000));
    const std::wstring status = Text(IDC_BUG_STATUS);
    EXPECT_EQ(status.rfind(Crlf(L"Connecting to 127.0.0.1 ...\tOK\nSending packet Id: 0 ... \tOK\n"), 0), 0u)
        << std::string(status.begin(), status.end());
    EXPECT_NE(status.find(L"Filed"), std::wstring::npos) << std::string(status.begin(), status.end());
    const std::wstring end = Crlf(L"The operation filed.\nThank you.\n");
    ASSERT_GE(status.size(), end.size());
    EXPECT_EQ(status.substr(status.size() - end.size()), end);
}

// A slow server keeps the first packet waiting: a second send is refused meanwhile, and closing
// the page then ends the upload, joins it, and shows nothing more.
TEST_F(BugReportPageTest, SecondSendRefusedAndCloseDuringUpload) {
    test::HttpServer server([](size_t i, const std::string&) {
        if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return 200;
    });
    UseServer(server);
    ASSERT_TRUE(PlaceTool());
    panes::CBugReport* page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(IDC_BUG_EMAIL, kEmail);
    Type(IDC_BUG_MESSAGE, kMessage);
    Press(IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !server.Targets().empty(); }, 30000));

    frame.messages.clear();
    Press(IDOK);
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].text, fw::LoadText(IDS_BUG_UPLOAD_RUNNING));
    EXPECT_TRUE(page->Uploading());

    // From here on every text that reaches the status box is counted.
    int appended = 0;
    HWND status = Control(IDC_BUG_STATUS);
    ASSERT_TRUE(::SetWindowSubclass(status, CountAppends, 1, reinterpret_cast<DWORD_PTR>(&appended)));
    ::SendMessageW(host.pane->Hwnd(), editors::kMessageClosePage, 0, 0);
    EXPECT_EQ(Page(), nullptr);
    EXPECT_FALSE(::IsWindow(status));
    EXPECT_EQ(appended, 0);

    // The answer to the first packet comes and goes unheard; no packet follows it.
    PumpUntil([] { return false; }, 2500);
    EXPECT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(test::QueryValue(server.Targets()[0], "packet"), "0");
}

}  // namespace
