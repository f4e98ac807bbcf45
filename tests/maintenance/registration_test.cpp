// The registration engine over folders of small test libraries: which files are loaded and
// registered, what each result says, the folder checks, and a second run that waits for the
// first to end.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/registration.h"
#include "regist_folder.h"
#include "test_support.h"

namespace {

using maintenance::ComponentFile;
using maintenance::RegistrationResult;

class RegistrationTest : public ::testing::Test {
protected:
    // A failed assertion never leaves a worker running into the next test.
    void TearDown() override { EXPECT_EQ(maintenance::StopRegistration(), 0u); }
};

TEST_F(RegistrationTest, WalkRegistersTheFolderItselfAndTellsEachResult) {
    test::RegistFolder folder;
    ASSERT_TRUE(folder.Add(L"marker", L"one.dll"));
    ASSERT_TRUE(folder.Add(L"marker", L"two.OCX"));
    // On the skip list: listed, never called.
    ASSERT_TRUE(folder.Add(L"marker", L"MSXML.DLL"));
    ASSERT_TRUE(folder.Add(L"plain", L"noexport.dll"));
    ASSERT_TRUE(folder.Add(L"fails", L"refuses.dll"));
    ASSERT_TRUE(test::WriteTextFile(folder.files / L"junk.dll", "not a library"));
    ASSERT_TRUE(test::WriteTextFile(folder.files / L"readme.txt", "text"));
    // A library named like a component but with another extension, and one in a subfolder.
    ASSERT_TRUE(folder.Add(L"marker", L"copy.dll.bak"));
    ASSERT_TRUE(::CreateDirectoryW((folder.files / L"sub").c_str(), nullptr));
    ASSERT_TRUE(folder.Add(L"marker", L"sub\\inner.dll"));

    std::wstring path;
    ASSERT_EQ(maintenance::RegistrationFolder(folder.files.Path(), path), 0u);
    ASSERT_EQ(path, folder.files.Path() + L"\\");
    std::map<std::wstring, ComponentFile> seen;
    std::atomic<bool> running{true};
    maintenance::RegistrationTotals totals;
    ASSERT_TRUE(maintenance::RunRegistration(path, running, [&](const ComponentFile& f) { seen[f.name] = f; }, totals));

    EXPECT_EQ(totals.files, 8);
    EXPECT_EQ(totals.components, 6);
    EXPECT_EQ(totals.registered, 2);
    struct Expected {
        const wchar_t* name;
        RegistrationResult result;
        bool marker;
    };
    const Expected expected[] = {
        {L"one.dll", RegistrationResult::Registered, true},
        {L"two.OCX", RegistrationResult::Registered, true},
        {L"MSXML.DLL", RegistrationResult::Skipped, false},
        {L"noexport.dll", RegistrationResult::NoEntryPoint, false},
        {L"refuses.dll", RegistrationResult::Failed, false},
        {L"junk.dll", RegistrationResult::Failed, false},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(test::Utf8(e.name));
        ASSERT_EQ(seen.count(e.name), 1u);
        const ComponentFile& f = seen[e.name];
        EXPECT_EQ(f.path, path + e.name);
        EXPECT_EQ(f.result, e.result);
        EXPECT_EQ(folder.Registered(e.name), e.marker);
    }
    // The failure's own code comes back; a file that is no library fails its load.
    EXPECT_EQ(seen[L"refuses.dll"].code, E_ACCESSDENIED);
    EXPECT_TRUE(FAILED(seen[L"junk.dll"].code));
    EXPECT_FALSE(folder.Registered(L"copy.dll.bak"));
    EXPECT_FALSE(folder.Registered(L"inner.dll"));
}

TEST_F(RegistrationTest, FolderChecksRefuseWhatCannotBeWalkedSafely) {
    test::TempFolder temp;
    ASSERT_TRUE(test::WriteTextFile(temp / L"file.txt", "x"));
    struct Case {
        std::wstring typed;
        DWORD error;
        std::wstring folder;
    };
    const Case cases[] = {
        {temp.Path(), ERROR_SUCCESS, temp.Path() + L"\\"},
        {temp.Path() + L"\\", ERROR_SUCCESS, temp.Path() + L"\\"},
        {L"C:", ERROR_SUCCESS, L"C:\\"},
        {L"", ERROR_BAD_PATHNAME, L""},
        {L"relative\\folder", ERROR_BAD_PATHNAME, L""},
        {L"C:windows", ERROR_BAD_PATHNAME, L""},
        {temp / L"missing", ERROR_PATH_NOT_FOUND, L""},
        {temp / L"file.txt", ERROR_DIRECTORY, L""},
        // Room for the pattern "*.*" after the backslash, within the path limit.
        {L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(MAX_PATH - 129, L'b'), ERROR_PATH_NOT_FOUND, L""},
        {L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(MAX_PATH - 128, L'b'), ERROR_FILENAME_EXCED_RANGE,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Utf8(c.typed));
        std::wstring folder = L"left over";
        EXPECT_EQ(maintenance::RegistrationFolder(c.typed, folder), c.error);
        EXPECT_EQ(folder, c.folder);
    }
    // A refused folder starts nothing.
    EXPECT_EQ(maintenance::StartRegistration(L"relative", nullptr, nullptr), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_FALSE(maintenance::RegistrationRunning());
}

TEST_F(RegistrationTest, AFolderThatCannotBeListedIsNoFinishedRun) {
    test::TempFolder gone;
    const std::wstring path = gone.Path() + L"\\not-there\\";
    std::atomic<bool> running{true};
    maintenance::RegistrationTotals totals;
    maintenance::RunRegistration(path, running, nullptr, totals);
    EXPECT_EQ(totals.error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(totals.files, 0);

    // A folder walked to its end, empty or not, carries no error.
    maintenance::RegistrationTotals whole;
    maintenance::RunRegistration(gone.Path() + L"\\", running, nullptr, whole);
    EXPECT_EQ(whole.error, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(RegistrationTest, SecondRunStartsOnlyOnceTheFirstHasEnded) {
    test::RegistFolder first, second;
    test::RegistGate gate;
    ASSERT_TRUE(gate.Ready());
    for (const wchar_t* name : {L"a1.dll", L"a2.dll"}) ASSERT_TRUE(first.Add(L"gate", name));
    ASSERT_TRUE(second.Add(L"gate", L"b.dll"));
    // Both runs leave their markers in the first folder's marker folder.
    ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", first.markers.Path().c_str());

    std::mutex lock;
    std::vector<std::wstring> files;
    int firstEnds = 0, secondEnds = 0;
    auto record = [&](const ComponentFile& f) {
        std::lock_guard<std::mutex> hold(lock);
        files.push_back(f.name);
    };
    ASSERT_EQ(maintenance::StartRegistration(first.files.Path(), record,
                                             [&](const maintenance::RegistrationTotals&) { ++firstEnds; }),
              0u);
    // The first run is inside its first call, held at the gate.
    ASSERT_TRUE(test::PumpUntil([&] { return gate.Lines().size() == 1; }, 10000));

    // The gate opens only a while after the second start began: a start that did not wait for
    // the held call to return would have the second run's call enter meanwhile.
    std::thread opener([&] {
        ::Sleep(1000);
        gate.Open();
    });
    const DWORD started = maintenance::StartRegistration(second.files.Path(), record,
                                                         [&](const maintenance::RegistrationTotals& t) {
                                                             EXPECT_EQ(t.components, 1);
                                                             ++secondEnds;
                                                         });
    opener.join();
    ASSERT_EQ(started, 0u);
    ASSERT_TRUE(test::PumpUntil([&] { return !maintenance::RegistrationRunning(); }, 10000));

    // One call at a time; the first run stopped after its held call, then the second ran.
    const std::vector<std::string> calls = gate.Lines();
    EXPECT_TRUE(test::RegistGate::OneAtATime(calls)) << ::testing::PrintToString(calls);
    ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[2], "enter b.dll");
    EXPECT_EQ(firstEnds, 0);
    EXPECT_EQ(secondEnds, 1);
    EXPECT_TRUE(first.Registered(L"b.dll"));
    // The first run reported nothing after the second run's one file.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back(), L"b.dll");
    EXPECT_EQ(std::count(files.begin(), files.end(), std::wstring(L"b.dll")), 1);
}

}  // namespace
