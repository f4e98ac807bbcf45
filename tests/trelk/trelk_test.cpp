// trelk.exe under Wine: the report's sections and line shapes, the usage text, and "send".
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "../report/http_server.h"
#include "test_support.h"
#include "version.h"
#include "trelk/output.h"
#include "trelk/partition_types.h"
#include "trelk/report_writer.h"

namespace {

// The trelk.exe of the ready folder, which every test here runs or copies.
std::wstring Trelk() { return std::wstring(test::kDistFolder) + L"\\trelk.exe"; }

// Splits only at CRLF, so a bare line feed stays inside its line. A last piece without a line end
// is kept, but a text ending in CRLF gets no empty last element: "a\r\n\r\nb" gives {"a", "",
// "b"}, and "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// regex_match must cover the whole line, not just part of it. The pattern is compiled once for all
// lines.
bool AnyLine(const std::vector<std::string>& lines, const std::string& pattern) {
    std::regex re(pattern);
    for (const std::string& l : lines)
        if (std::regex_match(l, re)) return true;
    return false;
}

TEST(TrelkReport, EverySectionWithItsRulesAndVerdict) {
    test::RunResult run = test::RunConsole(Trelk(), L"");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    // The first line feed must sit just after the first CR. With no CRLF at all, npos + 1 wraps to
    // 0 and the check fails. Only the first line end is checked this way.
    EXPECT_EQ(run.output.find('\n'), run.output.find("\r\n") + 1);  // CRLF line ends
    std::vector<std::string> lines = Lines(run.output);
    // Enough lines that the title lines read below and the section search have something to work
    // on.
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "Bug Repport Tool [Version: Version: 2.5.1]");
    EXPECT_EQ(lines[1], std::string(108, '*'));
    EXPECT_EQ(lines[2], "");

    struct Section {
        const char* header;
        size_t headerRule;
        const char* verdict;  // prefix of the verdict line
        size_t okRule;
    };
    const Section sections[] = {
        {"Vesrion Info:", 103, "Vesrion Info Test: - ", 55},
        {"Program Integrity:", 56, "Program Integrity Test: - ", 54},
        {"CPU Info:", 54, "CPU Info Test: - ", 54},
        {"Logical Drives:", 55, "Logical Drives Test: - ", 54},
        {"Physical Devices:", 56, "Physical Devices Test: - ", 54},
        {"Services:", 56, "Services Test: - ", 54},
        {"Working Processes:", 52, "Working Processes Test: - ", 52},
    };
    // The search starts below the three title lines. Because `at` only moves forward, the sections
    // must come in the order of the table.
    size_t at = 3;
    for (const Section& s : sections) {
        SCOPED_TRACE(s.header);
        while (at < lines.size() && lines[at] != s.header) ++at;
        // The header needs the rule line that follows it.
        ASSERT_LT(at + 1, lines.size());
        EXPECT_EQ(lines[at + 1], std::string(s.headerRule, '*'));
        size_t v = at + 2;
        while (v < lines.size() && lines[v].rfind(s.verdict, 0) != 0) ++v;
        ASSERT_LT(v, lines.size());
        // The verdict line is either exactly the prefix plus "OK", or the prefix plus "Filed: "
        // followed by a message.
        EXPECT_TRUE(lines[v] == std::string(s.verdict) + "OK" ||
                    lines[v].rfind(std::string(s.verdict) + "Filed: ", 0) == 0)
            << lines[v];
        // The line just above the verdict holds only asterisks, and the next check requires at
        // least 52 of them.
        EXPECT_EQ(lines[v - 1].find_first_not_of('*'), std::string::npos);
        EXPECT_GE(lines[v - 1].size(), 52u);
        EXPECT_EQ(lines[v + 1], "");
        // The next header is looked for from this verdict on, so one section's lines are never
        // taken for another's.
        at = v;
    }

    // These shapes are matched anywhere in the report, not within a given section.
    EXPECT_TRUE(AnyLine(lines, R"(OS Platform: Windows NT.*)"));
    EXPECT_TRUE(AnyLine(lines, R"(OS Version Number: \d+\.\d+ build: \d+)"));
    EXPECT_TRUE(AnyLine(lines, R"(Number of processors: [1-9]\d*)"));
    EXPECT_TRUE(AnyLine(lines, R"(Active Processor Mask: [01]{8,})"));
    EXPECT_TRUE(AnyLine(lines, R"(Processor Architecture: \d+)"));
    EXPECT_TRUE(AnyLine(lines, R"(MMX Instruction: [01])"));
    EXPECT_TRUE(AnyLine(lines, R"(Maximum Application Address: 0x[0-9A-F]+)"));
    // A hard drive line has tab-separated sizes, each with exactly six decimals, and a trailing
    // tab.
    EXPECT_TRUE(AnyLine(lines, R"([A-Z]:   Hard Drive\tTotal: \d+\.\d{6} GB\tFree: \d+\.\d{6} GB\tUser Available: \d+\.\d{6} GB\t)"));
    EXPECT_TRUE(AnyLine(lines, "Name: [^\t]+\tStatus: [^\t]+\tType: [^\t]+"));
    EXPECT_TRUE(AnyLine(lines, "Process ID: \\d+\tName: [^\t]+\tThreads: \\d+\tFlags: 0x[0-9A-F]+"));
    // The module list names the tool's own file.
    EXPECT_TRUE(AnyLine(lines, "\tAddress: 0x[0-9A-F]+ Path: .*trelk\\.exe"));
}

TEST(TrelkReport, RenamedToolReportsTheVersionsOfItsNeighbours) {
    // The program's profile key marks tarvex as installed for this user.
    test::SavedProfileValue marker(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"test marker");
    // The marker is saved by `marker` before it is set, so the profile value is put back when the
    // test ends.
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"test marker", L""));
    test::TempFolder folder;
    const std::wstring dist = test::kDistFolder;
    // FALSE lets the copy overwrite. The tool gets another name and letter case, with tarvex.exe
    // placed beside it.
    ASSERT_TRUE(::CopyFileW(Trelk().c_str(), (folder / L"Report Tool.EXE").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((dist + L"\\tarvex.exe").c_str(), (folder / L"tarvex.exe").c_str(), FALSE));
    test::RunResult run = test::RunConsole(folder / L"Report Tool.EXE", L"");
    std::vector<std::string> lines = Lines(run.output);
    // header[2] is the line after the header's rule.
    auto header = std::find(lines.begin(), lines.end(), "Program Integrity:");
    ASSERT_NE(header, lines.end());
    // Only tarvex.exe carries a build mark, so these lines are its own, not the tool's.
    EXPECT_EQ(header[2], "Product Version: " TARVEX_VERSION_TEXT "\tBuild: " TARVEX_BUILD_TEXT);
}

// A copy of the tool in a folder whose name has a character of the ANSI code page and one
// outside it: the name shows in the report as the path of the tool's own module.
class ToolInNamedFolder {
public:
    // The result of CreateDirectoryW is not checked; if the folder is missing, the copy fails and
    // `copied` stays false for the test to assert.
    ToolInNamedFolder() {
        ::CreateDirectoryW((folder / kName).c_str(), nullptr);
        copied = ::CopyFileW(Trelk().c_str(), (folder / kName + L"\\trelk.exe").c_str(), FALSE) != 0;
    }
    std::wstring Tool() const { return folder / kName + L"\\trelk.exe"; }
    static constexpr const wchar_t* kName = L"Bericht \u00fc\u65e5";
    test::TempFolder folder;
    bool copied = false;
};

// The first call, with no buffer, returns the byte count; the second fills it. The length is
// passed explicitly, so no NUL ends the result. Characters the code page lacks are replaced as
// WideCharToMultiByte does.
std::string Encoded(const std::wstring& text, UINT codePage) {
    int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Through a pipe the report is ANSI text, as the bug report page decodes it.
TEST(TrelkReport, PipeGetsTheAnsiCodePage) {
    ToolInNamedFolder tool;
    ASSERT_TRUE(tool.copied);
    test::RunResult run = test::RunConsole(tool.Tool(), L"");
    ASSERT_TRUE(run.started);
    const std::wstring name = std::wstring(ToolInNamedFolder::kName) + L"\\trelk.exe";
    // The ANSI bytes of the path must appear in the piped output.
    EXPECT_NE(run.output.find(Encoded(name, CP_ACP)), std::string::npos);
    // When both code pages are the same, the two encodings match, so the absence check would
    // contradict the check above.
    if (::GetACP() != ::GetOEMCP()) {
        EXPECT_EQ(run.output.find(Encoded(name, CP_OEMCP)), std::string::npos);
    }
}

// A failed verdict is one line: the system's message loses its own line end.
TEST(TrelkReport, FailedVerdictIsOneLine) {
    // Collects everything written, so the exact verdict text can be compared.
    class Text : public trelk::Output {
    public:
        void Write(const std::wstring& t) override { text += t; }
        std::wstring text;
    } out;
    // Writes a rule of 54 asterisks, a line feed, the prefix with the message, then two line
    // feeds.
    trelk::FailedVerdict(out, 54, L"Services Test: - Filed: ", ERROR_ACCESS_DENIED);
    const std::wstring message = trelk::SystemMessageText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of(L"\r\n"), std::wstring::npos);
    EXPECT_EQ(out.text, std::wstring(54, L'*') + L"\nServices Test: - Filed: " + message + L"\n\n");
    // EncodeLines turns each line feed into CRLF. A message that kept its own CRLF would come out
    // as "\r\r\n".
    EXPECT_EQ(trelk::EncodeLines(out.text, 1252).find("\r\r"), std::string::npos);
}

// A report that cannot be written whole is an error, never half a report.
TEST(TrelkReport, FailedWriteIsReported) {
    FILE* full = _wfopen(L"Z:\\dev\\full", L"wb");  // a device that takes no byte
    ASSERT_NE(full, nullptr);
    trelk::FileOutput out(full, CP_UTF8);
    // About 101,000 characters, so the failure shows up whether it comes during Write or only at
    // Finish.
    for (int i = 0; i < 1000; ++i) out.Write(std::wstring(100, L'x') + L"\n");
    // Finish, Good and Error must all report the failure.
    EXPECT_FALSE(out.Finish());
    EXPECT_FALSE(out.Good());
    EXPECT_NE(out.Error(), 0u);
    std::fclose(full);
}

TEST(TrelkReport, UsageForAnythingElse) {
    const std::string usage =
        "Bug Repport Tool [Version: 2.5.1]\r\n" + std::string(108, '*') + "\r\n\r\n"
        "Usage: [command] [From Email] [Message]\r\n\r\n"
        "[command] - only \"send\" command is currently supported.\r\n"
        "[From Email] - the email to receive an answer.\r\n"
        "[Message] - the message explaining the problem.\r\n";
    // Covers "send" with no email and "Send" with another letter case. Each gets exactly the usage
    // text and exit code 0.
    for (const wchar_t* args : {L"help", L"send", L"Send a@b.c"}) {
        test::RunResult run = test::RunConsole(Trelk(), args);
        EXPECT_EQ(run.exitCode, 0u) << args;
        EXPECT_EQ(run.output, usage);
    }
}

// Sets the tool's report server value for a scope. `saved_` is built before the body changes
// anything, so the original value comes back when the object goes. An empty value deletes the
// setting.
class ReportServerSetting {
public:
    explicit ReportServerSetting(const std::wstring& value)
        : saved_(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"report server") {
        if (value.empty()) {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"report server");
        } else {
            test::SetText(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex", L"report server", value);
        }
    }

private:
    test::SavedProfileValue saved_;
};

TEST(TrelkSend, DeliversTheReportToTheServer) {
    // The handler returns 200 for every request.
    test::HttpServer server([](size_t, const std::string&) { return 200; });
    ReportServerSetting setting(L"127.0.0.1:" + std::to_wstring(server.Port()));
    test::TempFolder folder;
    test::RunResult run =
        test::RunConsole(Trelk(), L"send someone@example.org \"Tarvex & me = 100%\"", folder.Path());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("Opening Sesion ID "), std::string::npos);
    EXPECT_NE(run.output.find("\r\nThe operation complete successefully.\r\nThank you.\r\n"),
              std::string::npos);
    EXPECT_FALSE(test::FileExists(folder / L"~uvrep.tmp"));  // deleted afterwards

    // Every target but the last carries one data packet, in order, all in one session. The last
    // one carries the sender's details.
    std::vector<std::string> targets = server.Targets();
    ASSERT_GE(targets.size(), 3u);
    std::string report;
    const std::string session = test::QueryValue(targets[0], "sesion");
    for (size_t i = 0; i + 1 < targets.size(); ++i) {
        EXPECT_EQ(test::QueryValue(targets[i], "sesion"), session);
        EXPECT_EQ(test::QueryValue(targets[i], "packet"), std::to_string(i));
        std::string data = test::QueryValue(targets[i], "data");
        // With six targets, packets 0 to 2 must be full, 3 is the partial one, 4 is the empty one
        // and 5 is the final target; only the first three are checked for 1300 bytes.
        if (i + 3 < targets.size()) {
            EXPECT_EQ(data.size(), 1300u);  // all but the last two are full
        }
        report += data;
    }
    EXPECT_EQ(test::QueryValue(targets[targets.size() - 2], "data"), "");  // the empty packet
    // The joined data must begin with the title line and the rule, separated by a bare line feed.
    EXPECT_EQ(report.rfind("Bug Repport Tool [Version: Version: 2.5.1]\n" + std::string(108, '*'), 0), 0u);
    EXPECT_EQ(report.find('\r'), std::string::npos);  // line ends travel as line feeds
    for (const char* header : {"\nVesrion Info:\n", "\nProgram Integrity:\n", "\nCPU Info:\n",
                               "\nLogical Drives:\n", "\nPhysical Devices:\n", "\nServices:\n",
                               "\nWorking Processes:\n"})
        EXPECT_NE(report.find(header), std::string::npos) << header;
    // The final target takes the next packet number and carries the arguments, the software name
    // and last=1.
    const std::string& last = targets.back();
    EXPECT_EQ(test::QueryValue(last, "packet"), std::to_string(targets.size() - 1));
    EXPECT_EQ(test::QueryValue(last, "email"), "someone@example.org");
    EXPECT_EQ(test::QueryValue(last, "message"), "Tarvex & me = 100%");
    EXPECT_EQ(test::QueryValue(last, "software"), "Kep");
    EXPECT_EQ(test::QueryValue(last, "last"), "1");
    EXPECT_EQ(server.UserAgents().back(), "Trelk");
}

// The temporary file holds UTF-8, so the report arrives with every character; a message left
// out arrives as "(null)".
TEST(TrelkSend, EveryCharacterAndAMissingMessage) {
    test::HttpServer server([](size_t, const std::string&) { return 200; });
    ReportServerSetting setting(L"127.0.0.1:" + std::to_wstring(server.Port()));
    ToolInNamedFolder tool;
    ASSERT_TRUE(tool.copied);
    test::TempFolder work;
    test::RunResult run = test::RunConsole(tool.Tool(), L"send someone@example.org", work.Path());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    std::vector<std::string> targets = server.Targets();
    ASSERT_GE(targets.size(), 3u);
    std::string report;
    // Joins the data of every target but the last, as in the previous test.
    for (size_t i = 0; i + 1 < targets.size(); ++i) report += test::QueryValue(targets[i], "data");
    // The UTF-8 bytes of the path must appear, including the character outside the ANSI code page.
    EXPECT_NE(report.find(Encoded(std::wstring(ToolInNamedFolder::kName) + L"\\trelk.exe", CP_UTF8)),
              std::string::npos);
    EXPECT_EQ(test::QueryValue(targets.back(), "message"), "(null)");
}

TEST(TrelkSend, ClearFailures) {
    // This server is reached only after the setting points at it below.
    test::HttpServer server([](size_t, const std::string&) { return 200; });
    {
        // With the value deleted, the tool must fail before sending anything.
        ReportServerSetting setting(L"");
        test::TempFolder folder;
        test::RunResult run = test::RunConsole(Trelk(), L"send a@b.c", folder.Path());
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_NE(run.output.find("no report server is set"), std::string::npos) << run.output;
    }
    // This setting stays for the rest of the test.
    ReportServerSetting setting(L"127.0.0.1:" + std::to_wstring(server.Port()));
    {
        // The temporary file's name is taken by a folder: it cannot be created.
        test::TempFolder folder;
        ::CreateDirectoryW((folder / L"~uvrep.tmp").c_str(), nullptr);
        // The tool must name the path of the temporary file it could not create.
        test::RunResult run = test::RunConsole(Trelk(), L"send a@b.c", folder.Path());
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_NE(run.output.find("cannot create the temporary file ./~uvrep.tmp"), std::string::npos)
            << run.output;
    }
    // Neither failure above may have sent a request.
    EXPECT_TRUE(server.Targets().empty());
    {
        test::HttpServer refusing([](size_t, const std::string&) { return 500; });
        // This inner setting is destroyed first, putting back the outer one; the outer one then
        // restores the original value.
        ReportServerSetting other(L"127.0.0.1:" + std::to_wstring(refusing.Port()));
        test::TempFolder folder;
        test::RunResult run = test::RunConsole(Trelk(), L"send a@b.c", folder.Path());
        EXPECT_EQ(run.exitCode, 1u);  // a failed upload is not reported as success
        // Against a server that answers 500, exactly three requests are expected.
        EXPECT_EQ(refusing.Targets().size(), 3u);
        EXPECT_NE(run.output.find("The operation do not complete successefully."), std::string::npos);
    }
}

TEST(TrelkPieces, NumbersNamesAndTables) {
    // The mask is given in binary with at least eight digits; wider masks get more digits, so
    // 0x1FF gives nine.
    EXPECT_EQ(trelk::MaskText(3), L"00000011");
    EXPECT_EQ(trelk::MaskText(0x1FF), L"111111111");
    EXPECT_EQ(trelk::MaskText(0), L"00000000");
    // Bytes are divided by 2^30 and printed with six decimals, so 1536 << 20 gives 1.500000.
    EXPECT_EQ(trelk::GigabytesText(100ull << 30), L"100.000000");
    EXPECT_EQ(trelk::GigabytesText(4ull << 40), L"4096.000000");  // no 32-bit wrap
    EXPECT_EQ(trelk::GigabytesText(5ull << 40), L"5120.000000");
    EXPECT_EQ(trelk::GigabytesText(1536ull << 20), L"1.500000");
    EXPECT_EQ(trelk::ServiceStateText(4), L"Running");
    EXPECT_EQ(trelk::ServiceStateText(2), L"Satrting");
    // States and types without a name print their number.
    EXPECT_EQ(trelk::ServiceStateText(99), L"99");
    EXPECT_EQ(trelk::ServiceTypeText(32), L"Win32 Shared Process.");
    EXPECT_EQ(trelk::ServiceTypeText(0x110), L"272");  // combined flags print their number
    // The folder part is kept and only the file name is replaced.
    EXPECT_EQ(trelk::SiblingFile(L"C:\\Tools\\TRELK-old.EXE", L"tarvex.exe"), L"C:\\Tools\\tarvex.exe");

    EXPECT_EQ(trelk::KnownPartitionTypes(), 104);
    struct Row {
        unsigned code;
        const wchar_t* name;
        const wchar_t* description;
    };
    // Code 0x10 has no entry and 300 is beyond any byte; both give the Unknown entry.
    const Row rows[] = {
        {0x00, L"Empty", L"Empty partition-table entry"},
        {0x07, L"NTFS", L"Windows NTFS partition"},
        {0x0B, L"FAT32", L"Windows 95+ FAT32"},
        {0x0C, L"FAT32+", L"Windows 95+ FAT32 (using LBA-mode INT 13 extensions)"},
        {0x0F, L"Extended", L"Extended partition (using INT 13 extensions)"},
        {0x11, L"Hidden FAT12", L"Hidden FAT12 partiton"},
        {0x83, L"Linux Extended2", L"Linux native file system (ext2fs/xiafs)"},
        {0xFF, L"Bad Blocks Table", L"BBT (Bad Blocks Table)"},
        {0x10, L"Unknown", L"Unknown Partition Type"},
        {300, L"Unknown", L"Unknown Partition Type"},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(trelk::PartitionTypeOf(r.code).name, r.name) << r.code;
        EXPECT_STREQ(trelk::PartitionTypeOf(r.code).description, r.description) << r.code;
    }

    // In an ATA IDENTIFY block, words 27 to 46 hold the 40-character model, two characters per
    // word with the first in the high byte. The result drops the spaces around the model.
    WORD identify[256] = {};
    const char model[] = "  WDC WD10EZEX-08WN4A0                    ";  // 40 characters
    for (int i = 0; i < 20; ++i)
        identify[27 + i] = static_cast<WORD>((static_cast<BYTE>(model[2 * i]) << 8) |
                                             static_cast<BYTE>(model[2 * i + 1]));
    EXPECT_EQ(trelk::ModelFromIdentify(identify), L"WDC WD10EZEX-08WN4A0");
}

TEST(TrelkPieces, EightBitTextInTheCodePage) {
    const std::wstring text = L"Name: Dienst \u00fc\u00e9\nnext";
    // A line feed becomes CRLF, and Latin-1 characters become single bytes of code page 1252.
    // DecodeLines reverses both.
    std::string bytes = trelk::EncodeLines(text, 1252);
    EXPECT_EQ(bytes, "Name: Dienst \xFC\xE9\r\nnext");
    EXPECT_EQ(trelk::DecodeLines(bytes, 1252), text);
    // Code page 65001 is UTF-8, so one character can become two bytes.
    EXPECT_EQ(trelk::EncodeLines(L"\u00fc", 65001), "\xC3\xBC");
}

}  // namespace
