/*
 * Runs the report uploader end to end against the local test HTTP server, through the real WinInet
 * transport, and checks the request targets the server recorded, the user agents, the result and
 * the progress text. SendTo wraps one CReportUploader::Send call: it builds the address,
 * transport, text source and console event sink, fixes the session id at 77, and reads the
 * server's targets once Send has returned. Each test builds its own server with a status function
 * keyed on the request index, so the sequence of 200, 500, 302 or no answer decides the retries
 * and the outcome. Recorder adds a hook per confirmed packet to the console events, which the stop
 * tests use to raise the flag between packets.
 */
#include "report/upload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "http_server.h"
#include "report/wininet_transport.h"

namespace {

using report::UploadResult;

// The first value comes back as the server's first User-Agent, the second as the software value of
// the final request. With the flag true, an empty report still sends an empty data packet 0 before
// the final request; with false, the final request itself is packet 0.
const report::UploadClient kPage{L"uvrep", L"Tarvex", false};
const report::UploadClient kConsole{L"Trelk", L"Kep", true};

// What one upload leaves behind: the result, every target the server recorded and the text the
// console events wrote.
struct Upload {
    UploadResult result;
    std::vector<std::string> targets;
    std::wstring consoleText;
};

// Passes nullptr as the stop flag and a session id source that returns 77, so every target starts
// with "sesion=77". The server belongs to the caller, so a test can still query it afterwards, for
// example for its user agents.
Upload SendTo(test::HttpServer& server, const std::wstring& text, const report::UploadClient& client,
           const std::wstring& email = L"me@example.org", const std::wstring& message = L"Hello") {
    report::ReportServer address{L"127.0.0.1", server.Port()};
    report::WinInetTransport transport(address);
    report::TextReportSource source(text);
    Upload upload;
    // Captures upload by reference, so every piece of progress text lands in the object that is
    // returned.
    report::ConsoleUploadText events([&](const std::wstring& t) { upload.consoleText += t; });
    upload.result = report::CReportUploader::Send(source, email, message, client, transport, events, nullptr,
                                                  [] { return 77; });
    upload.targets = server.Targets();
    return upload;
}

// Every packet is confirmed on its first attempt.
int Always200(size_t, const std::string&) { return 200; }

// Each client gets a fresh server, so one client's targets and user agents are never mixed with
// the other's.
TEST(ReportUpload, EmptyReportFromEitherClient) {
    {
        test::HttpServer server(Always200);
        Upload page = SendTo(server, L"", kPage);
        EXPECT_EQ(page.result, UploadResult::Completed);
        // The page client sends only the final request, as packet 0, with the "@" of the e-mail
        // travelling as %40.
        EXPECT_EQ(page.targets, (std::vector<std::string>{
                                    "/cgi-bin/reports.svr?sesion=77&packet=0&email=me%40example.org"
                                    "&message=Hello&software=Tarvex&last=1"}));
        EXPECT_EQ(server.UserAgents()[0], "uvrep");
    }
    {
        test::HttpServer server(Always200);
        Upload console = SendTo(server, L"", kConsole);
        EXPECT_EQ(console.result, UploadResult::Completed);
        // The console client first sends an empty data packet 0, which moves the final request to
        // packet 1.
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

// Each case gives a report length and the data lengths expected per packet. 1300 fits in one
// packet, 1301 leaves 1 character for a second, and 2600 fills exactly two. The text cycles
// through a to z, so any lost or reordered character shows in the joined data.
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
        // One target per chunk plus the final request; ASSERT ends the case before the loop could
        // index past the targets.
        ASSERT_EQ(page.targets.size(), c.chunks.size() + 1) << c.length;
        std::string joined;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(test::QueryValue(page.targets[i], "packet"), std::to_string(i));
            std::string data = test::QueryValue(page.targets[i], "data");
            EXPECT_EQ(data.size(), c.chunks[i]);
            joined += data;
        }
        // Narrowing each wchar_t to char holds only because the text is plain ASCII letters, which
        // also travel unencoded.
        EXPECT_EQ(joined, std::string(text.begin(), text.end()));
        // The final request takes the packet number after the last chunk: with chunks {1300, 1} it
        // is "2".
        EXPECT_EQ(test::QueryValue(page.targets.back(), "packet"), std::to_string(c.chunks.size()));
        EXPECT_EQ(test::QueryValue(page.targets.back(), "last"), "1");
    }
}

// Every answer is 500. After three failed attempts at packet 0 the upload gives up and never sends
// the final request. The text announces attempts 2 and 3 after the first two refusals and nothing
// after the third.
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

// Requests 0 and 1 get 500 and request 2 onward get 200. Packet 0 therefore goes out three times
// with an identical target, then the final request follows as packet 1: four targets in all.
TEST(ReportUpload, TwoFailuresThenSuccessRepeatsTheSameChunk) {
    test::HttpServer server([](size_t i, const std::string&) { return i < 2 ? 500 : 200; });
    Upload page = SendTo(server, L"abc", kPage);
    EXPECT_EQ(page.result, UploadResult::Completed);
    ASSERT_EQ(page.targets.size(), 4u);
    EXPECT_EQ(page.targets[0], page.targets[2]);
    EXPECT_EQ(page.targets[2], "/cgi-bin/reports.svr?sesion=77&packet=0&data=abc");
    EXPECT_EQ(test::QueryValue(page.targets[3], "packet"), "1");
}

// Packet 0 is confirmed but the final request gets 500. Only two targets arrive, so a failed final
// request is not retried, and the upload is NotCompleted.
TEST(ReportUpload, FinalRequestIsSentOnce) {
    test::HttpServer server([](size_t i, const std::string&) { return i == 0 ? 200 : 500; });
    Upload page = SendTo(server, L"abc", kPage);
    EXPECT_EQ(page.result, UploadResult::NotCompleted);
    EXPECT_EQ(page.targets.size(), 2u);
}

// Space, CR LF, "&", "=", "%", "#", tab and non-ASCII characters all arrive percent-encoded, the
// non-ASCII ones as their UTF-8 bytes. QueryValue decodes the e-mail and message back to the UTF-8
// of what was passed.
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

    // A console upload with an empty report and an empty message: the message value reads back
    // empty.
    test::HttpServer second(Always200);
    Upload noMessage = SendTo(second, L"", kConsole, L"me@x.org", L"");
    EXPECT_EQ(test::QueryValue(noMessage.targets.back(), "message"), "");
}

// The server is created and destroyed inside the block, so the port is known but nothing listens
// on it and the send fails at connecting. The single dot followed by a tab, rather than "..", is
// the form a failure takes when no answer came back. The session id comes from the lambda, hence
// "5".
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
    EXPECT_EQ(report::CReportUploader::Send(source, L"e", L"m", kConsole, transport, events, nullptr,
                                            [] { return 5; }),
              UploadResult::NotCompleted);
    EXPECT_EQ(text.rfind(L"Opening Sesion ID 5 \n\nSending packet ID 0 .\t", 0), 0u)
        << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"\nThe operation do not complete successefully."), std::wstring::npos);
}

// Send gets no stop flag or session id source here. The page events write to box and count steps
// through their second callback. The first request is refused with 500 and the retry of packet 0
// succeeds. The page wording names the host when connecting and writes "Id:" and a tab before each
// outcome.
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

// Two successive draws must differ and stay within 0..32767. Each entry in others changes exactly
// one of the four inputs of base (seconds, process, ticks, sequence), and each change must move
// the id.
TEST(ReportUpload, SessionIdsAndServerSetting) {
    // Two uploads started in the same second get different ids.
    int first = report::DrawSessionId(), second = report::DrawSessionId();
    EXPECT_NE(first, second);
    for (int id : {first, second}) {
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 32767);
    }
    // Each input changes the id: two processes in the same second and tick, one process twice.
    const int base = report::SessionIdFrom(1700000000, 100, 5000, 1);
    const struct {
        uint64_t seconds;
        uint32_t process;
        uint64_t ticks;
        uint32_t sequence;
    } others[] = {{1700000000, 104, 5000, 1}, {1700000000, 100, 5001, 1}, {1700000000, 100, 5000, 2},
                  {1700000001, 100, 5000, 1}};
    for (const auto& o : others) {
        int id = report::SessionIdFrom(o.seconds, o.process, o.ticks, o.sequence);
        EXPECT_NE(id, base) << o.process << " " << o.ticks << " " << o.sequence;
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 32767);
    }
    // Without a port the server gets 80, and spaces around the setting are trimmed. The port is
    // refused when it is empty, 0, above 65535 or not all digits, and a "/" or "@" in the setting
    // is refused too. s is reused across calls; its contents after a refused parse are not
    // checked.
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

// The events of the console tool, and a hook for each confirmed packet.
class Recorder : public report::ConsoleUploadText {
public:
    // The lambda reads text only while Send runs, after construction, so text exists by the time
    // it is used.
    explicit Recorder(std::function<void()> confirmed = nullptr)
        : ConsoleUploadText([this](const std::wstring& t) { text += t; }), confirmed_(std::move(confirmed)) {}
    void PacketConfirmed() override {
        // The base writes its confirmation text first, and only then does the hook run, for
        // example to raise a stop flag.
        ConsoleUploadText::PacketConfirmed();
        if (confirmed_) confirmed_();
    }
    std::wstring text;

private:
    std::function<void()> confirmed_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock keeps the elapsed time free of changes to the system clock.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A server that never answers: the receive time-out ends the upload as a client error.
TEST(ReportUpload, SilentServerTimesOut) {
    // Status 0 leaves every request unanswered, so only a time-out ends the wait.
    test::HttpServer server([](size_t, const std::string&) { return 0; });
    // Short time-outs keep the wait well under the 20 seconds checked below. The single recorded
    // target shows that the timed-out packet is not sent again.
    report::WinInetTransport transport({L"127.0.0.1", server.Port()}, report::Timeouts{2000, 2000, 1000});
    report::TextReportSource source(L"abc");
    Recorder events;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(report::CReportUploader::Send(source, L"e", L"m", kPage, transport, events),
              UploadResult::NotCompleted);
    EXPECT_LT(SecondsSince(start), 20.0);
    EXPECT_EQ(server.Targets().size(), 1u);
    EXPECT_NE(events.text.find(L"Sending packet ID 0 .\t"), std::wstring::npos)
        << std::string(events.text.begin(), events.text.end());  // reported as a client error
}

// A stop flag ends the upload between packets; closing the transport from the caller's thread
// ends a request that is waiting for its answer.
TEST(ReportUpload, StoppedBetweenPacketsOrDuringARequest) {
    {
        // 3000 characters need three data packets (1300, 1300, 400). The hook raises stop when
        // packet 0 is confirmed, so only one target arrives and no final request follows.
        test::HttpServer server(Always200);
        report::WinInetTransport transport({L"127.0.0.1", server.Port()});
        report::TextReportSource source(std::wstring(3000, L'r'));
        std::atomic<bool> stop{false};
        Recorder events([&] { stop = true; });
        EXPECT_EQ(report::CReportUploader::Send(source, L"e", L"m", kPage, transport, events, &stop),
                  UploadResult::NotCompleted);
        EXPECT_EQ(server.Targets().size(), 1u);  // packet 0 only
    }
    {
        // The answer to packet 0 is slow; meanwhile the caller stops the upload and closes the
        // connection from its own thread. (Windows ends the waiting request at once; Wine lets
        // it finish, and then its answer can no longer be read.)
        test::HttpServer server([](size_t i, const std::string&) {
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return 200;
        });
        // Time-outs of 10000 are longer than the 1.5-second delay, so only the abort can end the
        // wait early.
        report::WinInetTransport transport({L"127.0.0.1", server.Port()}, report::Timeouts{10000, 10000, 10000});
        report::TextReportSource source(std::wstring(3000, L'r'));
        std::atomic<bool> stop{false};
        Recorder events;
        // The thread waits until the server has recorded packet 0, which is in flight while its
        // answer is delayed, then raises the flag and aborts the transport from outside the
        // uploading thread.
        std::thread stopper([&] {
            while (server.Targets().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stop = true;
            transport.Abort();
        });
        auto start = std::chrono::steady_clock::now();
        UploadResult result = report::CReportUploader::Send(source, L"e", L"m", kPage, transport, events, &stop);
        // Joined before the checks, so the thread is done with transport and server before they go
        // out of scope.
        stopper.join();
        EXPECT_EQ(result, UploadResult::NotCompleted);
        EXPECT_LT(SecondsSince(start), 20.0);
        EXPECT_EQ(server.Targets().size(), 1u);
    }
}

// A redirect is a refusal like any other answer but 200: the request is never sent on.
TEST(ReportUpload, RedirectsAreNotFollowed) {
    // The first answer is a 302. No target carries "/moved", the retry repeats the same target,
    // and the console text calls the 302 "Refused."
    test::HttpServer server([](size_t i, const std::string&) { return i == 0 ? 302 : 200; });
    Upload page = SendTo(server, L"abc", kPage);
    EXPECT_EQ(page.result, UploadResult::Completed);
    ASSERT_EQ(page.targets.size(), 3u);  // packet 0 twice, then the final request
    for (const std::string& t : page.targets) EXPECT_EQ(t.find("/moved"), std::string::npos) << t;
    EXPECT_EQ(page.targets[0], page.targets[1]);
    EXPECT_NE(page.consoleText.find(L"Refused.  Starting attempt 2"), std::wstring::npos);
}

// An e-mail or message whose final request would not fit in 8 KB is refused before anything
// goes out; the limit counts the values as they travel, encoded.
TEST(ReportUpload, FinalRequestOver8KBIsRefusedBeforeSending) {
    // 7900 'a' still fits and 8200 does not. 2700 '&' is short in characters but too long as it
    // travels. A 9000-character e-mail fails on its own. The check comes before packet 0 goes out,
    // so a refused case records no target at all.
    const struct {
        std::wstring email, message;
        bool sent;
    } cases[] = {
        {L"me@example.org", std::wstring(1024, L'a'), true},
        {L"me@example.org", std::wstring(7900, L'a'), true},
        {L"me@example.org", std::wstring(8200, L'a'), false},
        {L"me@example.org", std::wstring(2700, L'&'), false},  // 8100 bytes as "%26"
        {std::wstring(9000, L'e'), L"", false},
    };
    for (const auto& c : cases) {
        test::HttpServer server(Always200);
        Upload upload = SendTo(server, L"report", kPage, c.email, c.message);
        EXPECT_EQ(upload.result, c.sent ? UploadResult::Completed : UploadResult::NotCompleted) << c.message.size();
        EXPECT_EQ(upload.targets.size(), c.sent ? 2u : 0u) << c.message.size();
        EXPECT_EQ(upload.consoleText.find(report::kTooLongText) != std::wstring::npos, !c.sent) << c.message.size();
    }
}

}  // namespace
