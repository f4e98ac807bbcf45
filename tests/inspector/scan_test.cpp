// The scan: its groups in their fixed order, a stop, and the worker's messages to a window.
#include "inspector/scan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "inspector_fixture.h"

namespace {

// Relative key paths and a class identifier, planted under the fixture's machine and classes
// roots.
constexpr wchar_t kRun[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr wchar_t kClass[] = L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Keeps what the worker sends, copying each problem as the output pane must.
struct Receiver {
    // lParam points at the Finding only for the length of the message, so its Line() is copied at
    // once; wParam carries the problem code.
    std::vector<std::wstring> lines;  // each problem's line and " #code" from wParam
    int ends = 0;
    test::MessageWindow window{[this](UINT id, WPARAM wParam, LPARAM lParam) {
        if (id == inspector::kMsgProblem) {
            const auto* f = reinterpret_cast<const inspector::Finding*>(lParam);
            lines.push_back(f->Line() + L" #" + std::to_wstring(wParam));
            return true;
        }
        // Counts the end message and leaves every other message unhandled by returning false.
        if (id != inspector::kMsgScanFinished) return false;
        ++ends;
        return true;
    }};
    HWND Hwnd() const { return window.Hwnd(); }
};

class InspectorScanTest : public test::InspectorFixture {
protected:
    // Stops any scan still running, so that no worker sends to the receiver after the test has
    // ended.
    void TearDown() override { inspector::StopInspectorScan(); }

    // One fault for each of three groups that run in a known order: application paths,
    // start-up entries, class identifiers.
    std::vector<std::wstring> PlantThree() {
        const std::wstring gone = Missing(L"gone.exe"), lib = Missing(L"gone.dll");
        // An application path whose default value names a missing program.
        test::SetText(Machine(), std::wstring(kAppPaths) + L"\\gone.exe", L"", gone);
        test::SetText(Machine(), kRun, L"tool", gone + L" -minimized");
        test::SetText(Classes(), std::wstring(L"CLSID\\") + kClass + L"\\InprocServer32", L"", lib);
        const std::wstring machine = places.machine.name + L"\\", classes = places.classes.name + L"\\";
        // The expected lines in scan order. The application-path key yields two problems, one with
        // its data and one without, followed by the start-up entry and then the class identifier.
        // Each line ends with " #" and the code that the receiver gets in wParam.
        return {
            L"1;" + machine + kAppPaths + L"\\gone.exe;;" + gone + L";1 #65032",
            L"1;" + machine + kAppPaths + L"\\gone.exe;;;0 #65042",
            L"2;" + machine + kRun + L";tool;" + gone + L" -minimized;1 #65036",
            L"1;" + classes + L"CLSID\\" + kClass + L"\\InprocServer32;;" + lib + L";1 #65034",
        };
    }
    static inspector::ScanOptions Groups(std::initializer_list<int> groups) {
        inspector::ScanOptions o;
        // Each chosen group's byte is set to 1; every other group keeps the value ScanOptions
        // starts with.
        for (int g : groups) o.bytes[static_cast<size_t>(g)] = 1;
        return o;
    }
    bool Run(const inspector::ScanOptions& o) {
        // Every finding is appended to found; a run does not clear it.
        return inspector::RunInspection(places, o, running, [this](const inspector::Finding& f) { found.push_back(f); });
    }
    // `count` start-up entries whose programs are gone.
    void PlantRunEntries(int count) {
        // Names the entries e0, e1 and so on, each pointing at a different missing program, so
        // that every entry gives its own problem.
        for (int i = 0; i < count; ++i)
            test::SetText(Machine(), kRun, L"e" + std::to_wstring(i), Missing(L"gone" + std::to_wstring(i) + L".exe"));
    }
    Receiver receiver;
};

TEST_F(InspectorScanTest, GroupsRunInTheirOrderAndOnlyWhenChosen) {
    const std::vector<std::wstring> expected = PlantThree();
    // The groups are chosen in reverse order, yet the lines still come in the scan's order.
    EXPECT_TRUE(Run(Groups({inspector::kClassIds, inspector::kStartup, inspector::kAppPaths})));
    EXPECT_EQ(TakeLines(), expected);
    EXPECT_TRUE(Run(Groups({inspector::kClassIds})));
    // With only class identifiers chosen, the other planted faults are skipped.
    EXPECT_EQ(TakeLines(), std::vector<std::wstring>{expected[3]});
}

// One fault for every group and a broken shortcut: the first problem of each group comes in
// the scan's fixed order, and with nothing chosen only the shortcut is reported.
TEST_F(InspectorScanTest, EveryGroupRunsInTheFixedOrder) {
    const std::wstring shellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const std::wstring cv = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
    // Desktop, Programs, Fonts and Common Programs are pointed at folders inside files, so the
    // checks that read these settings look there.
    const std::wstring desktop = files / L"Desktop", programs = files / L"Programs";
    ::CreateDirectoryW(desktop.c_str(), nullptr);
    ::CreateDirectoryW(programs.c_str(), nullptr);
    ASSERT_TRUE(test::MakeShortcut(desktop + L"\\Gone.lnk", Missing(L"gone target.exe")));
    test::SetText(User(), shellFolders, L"Desktop", desktop);
    test::SetText(User(), shellFolders, L"Programs", programs);
    test::SetText(User(), shellFolders, L"Fonts", files.Path());
    test::SetText(Machine(), shellFolders, L"Common Programs", programs);

    test::SetText(Machine(), cv + L"App Paths\\gone.exe", L"", Missing(L"gone.exe"));               // 5
    test::SetText(Classes(), L".tarvexzz", L"", L"NoSuch.Class");                                 // 0
    test::SetText(Machine(), cv + L"Fonts", L"Gone Font", L"gone.ttf");                          // 6
    test::SetText(Machine(), L"SOFTWARE\\Microsoft\\Windows\\Help", L"gone.hlp", files.Path());  // 7
    test::SetDword(Machine(), cv + L"SharedDLLs", Missing(L"shared.dll"), 1);                    // 8
    test::SetText(Machine(), cv + L"Run", L"gone", Missing(L"run.exe"));                         // 9
    test::CreateKey(Machine(), cv + L"Uninstall\\Gone");                                        // 10
    test::SetText(Machine(), L"System\\CurrentControlSet\\Control\\InstalledFiles", L"tarvex_gone.sys", L"");  // 11
    test::SetText(Users(), L"S-1\\Deep", L"file", Missing(L"deep.exe"));                        // 12
    test::CreateKey(Machine(), L"Software\\TarvexEmptyVendor");                                  // 13
    test::CreateKey(User(), L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\Gone Folder");  // 14
    test::SetText(Classes(), std::wstring(L"CLSID\\") + kClass + L"\\InprocServer32", L"", Missing(L"gone.dll"));  // 1
    test::SetText(Classes(), L"AppID\\{0F1E2D3C-0000-0000-0000-000000000001}", L"AppID", L"{nowhere}");  // 2
    test::SetText(Classes(), L"TypeLib\\{0F1E2D3C-0000-0000-0000-000000000002}\\1.0\\HELPDIR", L"", files / L"Gone 2.5");  // 3
    test::SetText(Classes(), L"Interface\\{0F1E2D3C-0000-0000-0000-000000000003}\\BaseInterface", L"", L"none");  // 4

    EXPECT_TRUE(Run(inspector::DefaultScanOptions()));
    // Keeps each code once, at its first appearance, in the order the scan reported it.
    std::vector<int> firsts;
    for (const inspector::Finding& f : found)
        if (std::find(firsts.begin(), firsts.end(), f.code) == firsts.end()) firsts.push_back(f.code);
    // Cleared so that the second run below starts with an empty list.
    found.clear();
    const std::vector<int> order = {
        inspector::AppPathProgramMissing, inspector::ExtensionWithoutMeaning, inspector::FontFileMissing,
        inspector::HelpFileMissing, inspector::SharedFileMissing, inspector::StartupProgramMissing,
        inspector::DeadUninstallEntry, inspector::FileInNameMissing, inspector::FileMissing,
        inspector::EmptySoftwareKey, inspector::DeadMenuOrderEntry, inspector::ServerFileMissing,
        inspector::AppIdMissing, inspector::FolderMissing, inspector::BadBaseInterface,
        inspector::ShortcutTargetMissing};
    std::vector<int> seen;
    // Codes outside the list are filtered out, so any other problems the planted values cause do
    // not affect the comparison; only the relative order of the listed codes counts.
    for (int code : firsts)
        if (std::find(order.begin(), order.end(), code) != order.end()) seen.push_back(code);
    EXPECT_EQ(seen, order);

    // Nothing chosen: the shortcut check still runs.
    EXPECT_TRUE(Run(inspector::ScanOptions{}));
    // Exactly one finding remains: the broken shortcut on the desktop.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, inspector::ShortcutTargetMissing);
}

TEST_F(InspectorScanTest, AClearedFlagEndsTheScan) {
    const std::vector<std::wstring> expected = PlantThree();
    PlantRunEntries(5);
    // The callback clears the flag on the first finding.
    bool ended = inspector::RunInspection(places, inspector::DefaultScanOptions(), running,
                                          [this](const inspector::Finding& f) {
                                              found.push_back(f);
                                              running = false;
                                          });
    // The stop makes the run return false. Even though the flag was cleared after the first
    // finding, the second problem of the same application-path key still arrives.
    EXPECT_FALSE(ended);
    // The key in hand is finished; nothing after it is looked at.
    EXPECT_EQ(TakeLines(), std::vector<std::wstring>(expected.begin(), expected.begin() + 2));
}

TEST_F(InspectorScanTest, TheWorkerSendsEachProblemThenTheEnd) {
    const std::vector<std::wstring> expected = PlantThree();
    inspector::ScanOptions o = Groups({inspector::kClassIds, inspector::kStartup, inspector::kAppPaths});
    // The options are passed by pointer; the scan runs on a worker thread and reports to the
    // window.
    ASSERT_TRUE(inspector::StartInspectorScan(receiver.Hwnd(), &o, THREAD_PRIORITY_NORMAL, places));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.ends > 0; }));
    // All four lines arrive before the end message, and in scan order.
    EXPECT_EQ(receiver.lines, expected);
    EXPECT_TRUE(test::PumpUntil([] { return !inspector::InspectorScanRunning(); }, 5000));
    EXPECT_EQ(receiver.ends, 1);

    // Null options are refused, and no scan starts.
    EXPECT_FALSE(inspector::StartInspectorScan(receiver.Hwnd(), nullptr, THREAD_PRIORITY_NORMAL, places));
    inspector::ScanOptions none;
    // With no group chosen the scan still runs and ends, but none of the planted faults is
    // reported, so the line count stays the same.
    ASSERT_TRUE(inspector::StartInspectorScan(receiver.Hwnd(), &none, THREAD_PRIORITY_NORMAL, places));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.ends > 1; }));
    EXPECT_EQ(receiver.lines.size(), expected.size());
}

TEST_F(InspectorScanTest, AStopSendsNoEndMessage) {
    const int entries = 300;
    // Enough entries that the scan is still running when its first line arrives.
    PlantRunEntries(entries);
    inspector::ScanOptions o = Groups({inspector::kStartup});
    ASSERT_TRUE(inspector::StartInspectorScan(receiver.Hwnd(), &o, THREAD_PRIORITY_NORMAL, places));
    ASSERT_TRUE(test::PumpUntil([&] { return !receiver.lines.empty(); }));
    // Stops the scan after its first line.
    inspector::StopInspectorScan();
    EXPECT_FALSE(inspector::InspectorScanRunning());
    const size_t seen = receiver.lines.size();
    // Pumps for 300 ms so that any message the worker sent late would arrive.
    test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(receiver.lines.size(), seen);
    EXPECT_EQ(receiver.ends, 0);
    // The stop cut the scan short; it did not simply come after a scan that had already finished.
    EXPECT_LT(seen, static_cast<size_t>(entries));
}

// A start while a scan runs stops that one first; the new one runs in full.
TEST_F(InspectorScanTest, AStartStopsTheRunningScan) {
    const int entries = 200;
    PlantRunEntries(entries);
    inspector::ScanOptions o = Groups({inspector::kStartup});
    // The first worker waits in its first message until this thread handles messages.
    ASSERT_TRUE(inspector::StartInspectorScan(receiver.Hwnd(), &o, THREAD_PRIORITY_NORMAL, places));
    // The second start stops the first worker before starting again. The lines received by this
    // point come from the first worker and are fewer than all the entries.
    ASSERT_TRUE(inspector::StartInspectorScan(receiver.Hwnd(), &o, THREAD_PRIORITY_NORMAL, places));
    const size_t before = receiver.lines.size();
    EXPECT_LT(before, static_cast<size_t>(entries));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.ends > 0; }));
    // After those lines, the second scan delivers every entry and alone sends an end.
    EXPECT_EQ(receiver.lines.size() - before, static_cast<size_t>(entries));
    test::PumpUntil([] { return !inspector::InspectorScanRunning(); }, 5000);
    // The stopped first scan sent no end, so exactly one end arrives.
    EXPECT_EQ(receiver.ends, 1);
}

}  // namespace
