// The request targets of the report upload, against hand-written bytes. Plain C++: also built
// natively. (upload_test.cpp sends them to a server.)
#include "report/upload_query.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UploadQuery, TargetsAsTheyTravel) {
    EXPECT_EQ(report::DataTarget(77, 0, L"line 1\r\nA&B=C 100% #x\tend \u00fc-_.~"),
              "/cgi-bin/reports.svr?sesion=77&packet=0&data="
              "line%201%0D%0AA%26B%3DC%20100%25%20%23x%09end%20%C3%BC-_.~");
    EXPECT_EQ(report::FinalTarget(5, 12, L"a+b@x.org", L"", L"Tarvex"),
              "/cgi-bin/reports.svr?sesion=5&packet=12&email=a%2Bb%40x.org&message=&software=Tarvex&last=1");
    EXPECT_EQ(report::EncodeQueryValue(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xDC00)}),
              "%F0%9F%98%80%EF%BF%BD");
}

// "GET " + target + " HTTP/1.1" may take 8192 bytes: with the longest session id and packet
// number, the fixed part of the final target and "Tarvex" leave 8082 bytes for the values as
// they travel.
TEST(UploadQuery, FinalRequestFitsToTheLastByte) {
    EXPECT_TRUE(report::FinalRequestFits(L"", std::wstring(8082, L'a'), L"Tarvex"));
    EXPECT_FALSE(report::FinalRequestFits(L"", std::wstring(8083, L'a'), L"Tarvex"));
    // Values count as they travel: "&" as "%26", "\u00e9" as "%C3%A9".
    EXPECT_TRUE(report::FinalRequestFits(L"ee", std::wstring(2693, L'&') + L"a", L"Tarvex"));
    EXPECT_FALSE(report::FinalRequestFits(L"ee", std::wstring(2693, L'&') + L"ab", L"Tarvex"));
    EXPECT_TRUE(report::FinalRequestFits(L"", std::wstring(1347, L'\u00e9'), L"Tarvex"));
    EXPECT_FALSE(report::FinalRequestFits(L"", std::wstring(1347, L'\u00e9') + L"a", L"Tarvex"));
}

}  // namespace
