#include "report/upload.h"

#include <gtest/gtest.h>

#include "http_server.h"
#include "report/wininet_transport.h"

namespace {

using report::UploadResult;

const report::UploadClient kPage{L"uvrep", L"Tarvex", false};
const report::UploadClient kConsole{L"Trelk", L"Kep", true};

struct Upload {
    UploadResult result;
    std::vector<std::string> targets;
    std::wstring consoleText;
};

Upload SendTo(test::HttpServer& server, const std::wstring& text, const report::UploadClient& client,
           const std::wstring& email = L"me@example.org", const std::wstring& message = L"Hello") {
    report::ReportServer address{L"127.0.0.1", server.Port()};
    report::WinInetTransport transport(address);
    report::TextReportSource source(text);
    Upload upload;
    report::ConsoleUploadText events([&](const std::wstring& t) { upload.consoleText += t; });
    upload.result = report::CReportUploader::Send(source, email, message, client, transport, events,
                                                  [] { return 77; });
    upload.targets = server.Targets();
    return upload;
}

int Always200(size_t, const std::string&) { return 200; }

TEST(ReportUpload, EmptyReportFromEitherClient) {
    {
        test::HttpServer server(Always200);
        Upload page = SendTo(server, L"", kPage);
        EXPECT_EQ(page.result, UploadResult::Completed);
        EXPECT_EQ(page.targets, (std::vector<std::string>{
                                    "/cgi-bin/reports.svr?sesion=77&packet=0&email=me%40example.org"
                                    "&message=Hello&software=Tarvex&last=1"}));
        EXPECT_EQ(server.UserAgents()[0], "uvrep");
    }
    {
        test::HttpServer server(Always200);
        Upload console = SendTo(server, L"", kConsole);
        EXPECT_EQ(console.result, UploadResult::Completed);
        EXPECT_EQ(console.targets,
                  (std::vector<std::string>{"/cgi-bin/reports.svr?sesion=77&packet=0&data=",
                                            "/cgi-bin/reports.svr?sesion=77&packet=1&email=me%40example.org"
                                            "&message=Hello&software=Kep&last=1"}));
        EXPECT_EQ(server.UserAgents()[0], "Trelk");
        EXPECT_EQ(console.consoleText,
                  L"Opening Sesion ID 77 \n\nSending packet ID 0 ...\t OK\n"
                  L"Sending packet ID 1 ...\t OK\n"
                  L"\nThe operation complete successefully.\nThank you.\n\n");
    }
}

TEST(ReportUpload, PacketsOf1300Characters) {
    struct Case {
        size_t length;
        std::vector<size_t> chunks;
    };
    const Case cases[] = {{1300, {1300}}, {1301, {1300, 1}}, {2600, {1300, 1300}}};
    for (const Case& c : cases) {
        test::HttpServer server(Always200);
        std::wstring text;
        for (size_t i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
        Upload page = SendTo(server, text, kPage);
        ASSERT_EQ(page.targets.size(), c.chunks.size() + 1) << c.length;
        std::string joined;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(test::QueryValue(page.targets[i], "packet"), std::to_string(i));
            std::string data = test::QueryValue(page.targets[i], "data");
            EXPECT_EQ(data.size(), c.chunks[i]);
            joined += data;
        }
        EXPECT_EQ(joined, std::string(text.begin(), text.end()));
        EXPECT_EQ(test::QueryValue(page.targets.back(), "packet"), std::to_string(c.chunks.size()));
        EXPECT_EQ(test::QueryValue(page.targets.back(), "last"), "1");
    }
}

TEST(ReportUpload, ServerRefusingEverything) {
    test::HttpServer server([](size_t, const std::string&) { return 500; });
    Upload console = SendTo(server, L"report", kConsole);
    EXPECT_EQ(console.result, UploadResult::NotCompleted);
    ASSERT_EQ(console.targets.size(), 3u);  // packet 0 three times, no final request
    for (const std::string& t : console.targets)
        EXPECT_EQ(t, "/cgi-bin/reports.svr?sesion=77&packet=0&data=report");
    EXPECT_EQ(console.consoleText,
              L"Opening Sesion ID 77 \n\n"
              L"Sending packet ID 0 ..Internal Server Error.  Starting attempt 2 ....\n"
              L"Sending packet ID 0 ..Internal Server Error.  Starting attempt 3 ....\n"
              L"Sending packet ID 0 ..Internal Server Error\n"
              L"\nThe operation do not complete successefully.\nThank you.\n\n");
}

TEST(ReportUpload, TwoFailuresThenSuccessRepeatsTheSameChunk) {
    test::HttpServer server([](size_t i, const std::string&) { return i < 2 ? 500 : 200; });
    Upload page = SendTo(server, L"abc", kPage);
    EXPECT_EQ(page.result, UploadResult::Completed);
    ASSERT_EQ(page.targets.size(), 4u);
    EXPECT_EQ(page.targets[0], page.targets[2]);
    EXPECT_EQ(page.targets[2], "/cgi-bin/reports.svr?sesion=77&packet=0&data=abc");
    EXPECT_EQ(test::QueryValue(page.targets[3], "packet"), "1");
}

TEST(ReportUpload, FinalRequestIsSentOnce) {
    test::HttpServer server([](size_t i, const std::string&) { return i == 0 ? 200 : 500; });
    Upload page = SendTo(server, L"abc", kPage);
    EXPECT_EQ(page.result, UploadResult::NotCompleted);
    EXPECT_EQ(page.targets.size(), 2u);
}

TEST(ReportUpload, ValuesArriveAsTheyWereWritten) {
    test::HttpServer server(Always200);
    const std::wstring report = L"line 1\r\nA&B=C 100% #x\tend \u00fc\u20ac";
    Upload page = SendTo(server, report, kPage, L"a+b@x.org", L"why & how = 50%?\n\u00e9");
    ASSERT_EQ(page.targets.size(), 2u);
    EXPECT_EQ(page.targets[0],
              "/cgi-bin/reports.svr?sesion=77&packet=0&data="
              "line%201%0D%0AA%26B%3DC%20100%25%20%23x%09end%20%C3%BC%E2%82%AC");
    EXPECT_EQ(test::QueryValue(page.targets[1], "email"), "a+b@x.org");
    EXPECT_EQ(test::QueryValue(page.targets[1], "message"), "why & how = 50%?\n\xC3\xA9");
    // The keys and their order are as always.
    EXPECT_EQ(page.targets[1].rfind("/cgi-bin/reports.svr?sesion=77&packet=1&email=", 0), 0u);
    EXPECT_NE(page.targets[1].find("&software=Tarvex&last=1"), std::string::npos);

    test::HttpServer second(Always200);
    Upload noMessage = SendTo(second, L"", kConsole, L"me@x.org", L"");
    EXPECT_EQ(test::QueryValue(noMessage.targets.back(), "message"), "");
}

TEST(ReportUpload, ServerThatIsNotThere) {
    unsigned short port;
    {
        test::HttpServer gone(Always200);
        port = gone.Port();
    }
    report::WinInetTransport transport({L"127.0.0.1", port});
    report::TextReportSource source(L"abc");
    std::wstring text;
    report::ConsoleUploadText events([&](const std::wstring& t) { text += t; });
    EXPECT_EQ(report::CReportUploader::Send(source, L"e", L"m", kConsole, transport, events,
                                            [] { return 5; }),
              UploadResult::NotCompleted);
    EXPECT_EQ(text.rfind(L"Opening Sesion ID 5 \n\nSending packet ID 0 .\t", 0), 0u)
        << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"\nThe operation do not complete successefully."), std::wstring::npos);
}

TEST(ReportUpload, PageWords) {
    test::HttpServer server([](size_t i, const std::string&) { return i == 0 ? 500 : 200; });
    report::WinInetTransport transport({L"127.0.0.1", server.Port()});
    report::TextReportSource source(L"abc");
    std::wstring box;
    int steps = 0;
    report::PageUploadText events([&](const std::wstring& t) { box += t; }, [&] { ++steps; });
    EXPECT_EQ(report::CReportUploader::Send(source, L"e", L"m", kPage, transport, events),
              UploadResult::Completed);
    EXPECT_EQ(box, L"Connecting to 127.0.0.1 ...\tOK\n"
                   L"Sending packet Id: 0 ... \tInternal Server Error.  Starting attempt 2 ....\n"
                   L"Sending packet Id: 0 ... \tOK\n"
                   L"Sending packet Id: 1 ... \tOK\n"
                   L"The operation complete successfully.\nThank you.\n");
    EXPECT_EQ(steps, 4);  // connected, the refusal, packet 0, the final request
}

TEST(ReportUpload, SessionIdsAndServerSetting) {
    for (int i = 0; i < 3; ++i) {
        int id = report::DrawSessionId();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 32767);
    }
    report::ReportServer s;
    ASSERT_TRUE(report::ParseReportServer(L"reports.example.org", s));
    EXPECT_EQ(s.host, L"reports.example.org");
    EXPECT_EQ(s.port, 80);
    ASSERT_TRUE(report::ParseReportServer(L" 127.0.0.1:8080 ", s));
    EXPECT_EQ(s.host, L"127.0.0.1");
    EXPECT_EQ(s.port, 8080);
    for (const wchar_t* bad : {L"", L"host:", L"host:0", L"host:70000", L"host:8x", L"a/b", L"u@h"})
        EXPECT_FALSE(report::ParseReportServer(bad, s)) << bad;
}

}  // namespace
