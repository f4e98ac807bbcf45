// The inspector's pages in the main window over a scratch profile: the inspector page driven
// through its controls, scans of a scratch tree filling the output tab and turning into problem
// entries, and the problem page fixing an entry through the journal.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "framework/app.h"
#include "inspector/replacement.h"
#include "inspector/scan.h"
#include "panes/inspector_output.h"
#include "panes/inspector_page.h"
#include "panes/problem_page.h"
#include "registry/key_ops.h"
#include "main_window_host.h"
#include "scratch_places.h"
#include "test_support.h"

namespace {

using panes::CRegInspOutput;

using test::PumpUntil;

void Settle() { PumpUntil([] { return false; }, 150); }

// Lets through only the messages of the kinds given (PM_QS_SENDMESSAGE: those other threads
// send; PM_QS_POSTMESSAGE: those posted) until `done`.
bool PumpOnly(UINT kinds, const std::function<bool()>& done, DWORD ms = 60000) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | kinds)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } else {
            ::Sleep(5);
        }
    }
    return true;
}

// A click on a list's row as the list reports it to its parent.
void ClickRow(HWND list, int row) {
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(list));
    click.hdr.code = NM_CLICK;
    click.iItem = row;
    RECT r{LVIR_LABEL, 0, 0, 0};
    if (row >= 0 && ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
        click.ptAction = POINT{r.left + 4, (r.top + r.bottom) / 2};
    ::SendMessageW(::GetParent(list), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

class InspectorPagesTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        // Two folders for the walk of the replacement search.
        ::CreateDirectoryW((files / L"system").c_str(), nullptr);
        ::CreateDirectoryW((files / L"windows").c_str(), nullptr);
        walk.systemFolder = files / L"system";
        walk.windowsFolder = files / L"windows";

        Open();
        Output().places = places;
        Output().replacementPlaces = walk;
    }
    void TearDown() override {
        inspector::StopInspectorScan();
        inspector::StopReplacementSearch();
        Close();
    }

    CRegInspOutput& Output() { return frame->Output().Inspector(); }
    HWND Rows() { return Output().List(); }
    int RowCount() { return fw::ListView(Rows()).Count(); }
    std::wstring Cell(int row, int column) { return test::ListText(Rows(), row, column); }
    panes::CRegInspView* InspectorPage() { return dynamic_cast<panes::CRegInspView*>(frame->Right().Page()); }
    panes::CErrorForm* ProblemPage() { return dynamic_cast<panes::CErrorForm*>(frame->Right().Page()); }
    std::wstring Classes(const std::wstring& sub) const { return places.classes.PathOf(sub); }
    // The deep scan reaches the user's keys through the users root.
    std::wstring Users(const std::wstring& sub) const { return places.users.PathOf(sub); }

    // Options with only these groups.
    static inspector::ScanOptions Groups(std::initializer_list<int> groups) {
        inspector::ScanOptions options;
        for (int g : groups) options.bytes[static_cast<size_t>(g)] = 1;
        return options;
    }
    // Starts a scan in the output pane as the inspector page does, and waits until it and its
    // replacement search are over.
    void Scan(const inspector::ScanOptions& options) {
        ::SendMessageW(Output().Hwnd(), inspector::kMsgStartScan, 0, reinterpret_cast<LPARAM>(&options));
        ASSERT_TRUE(PumpUntil([&] { return !Output().ScanActive(); }));
    }
    // The summary row's data text for so many entries.
    static std::wstring Summary(int entries) {
        std::wstring text = fw::LoadText(IDS_INSPECTOR_SUMMARY);
        size_t colon = text.rfind(L':');
        return text.substr(0, colon) + L": " + std::to_wstring(entries) + L" " + text.substr(colon + 1);
    }
    // The second column of the problem page's row.
    std::wstring PageText(int row) { return test::ListText(ProblemPage()->List(), row, 1); }
    void PressOnPage(HWND page, int id) { fw::Button(::GetDlgItem(page, id)).Click(); }

    // The key planted with a ";" in its own name and its value's name.
    void PlantSemicolonValue() {
        ASSERT_TRUE(test::SetText(places.users.key, L"Soft;ware\\a;b", L"na;me", files / L"gone.exe"));
    }

    test::ScratchKey tree{L"InspectorPages"};
    test::TempFolder files;
    test::ScratchPlaces roots{tree};
    inspector::Places& places = roots.places;
    inspector::ReplacementPlaces walk;
};

TEST_F(InspectorPagesTest, PageDrivenThroughItsControlsStartsTheChosenGroups) {
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rins:"));
    panes::CRegInspView* page = InspectorPage();
    ASSERT_NE(page, nullptr);
    const HWND pageWindow = page->Hwnd();
    // The welcome panel comes first; start moves on to the options, every one ticked.
    EXPECT_TRUE(page->WelcomeShown());
    PressOnPage(pageWindow, IDOK);
    ASSERT_FALSE(page->WelcomeShown());
    panes::CRegInspOptions& options = page->OptionsPanel();
    const HWND list = options.List();
    ASSERT_EQ(fw::ListView(list).Count(), 16);
    for (int row = 0; row < 16; ++row) EXPECT_TRUE(options.Ticked(row)) << row;
    EXPECT_EQ(test::ListText(list, 15, 0), fw::LoadText(IDS_INSPECTOR_OPTION_LAST));

    // Clear all, then a click on a row ticks it, a second click on another clears it again.
    fw::Button(::GetDlgItem(options.Hwnd(), IDC_INSPECTOR_CLEAR_ALL)).Click();
    for (int row = 0; row < 16; ++row) EXPECT_FALSE(options.Ticked(row)) << row;
    for (int row : {0, 5, 12, 14, 7}) ClickRow(list, row);
    ClickRow(list, 7);
    fw::Button(::GetDlgItem(options.Hwnd(), IDC_INSPECTOR_CHECK_ALL)).Click();
    EXPECT_TRUE(options.Ticked(9));
    fw::Button(::GetDlgItem(options.Hwnd(), IDC_INSPECTOR_CLEAR_ALL)).Click();
    for (int row : {0, 5, 12, 14, 15}) ClickRow(list, row);

    // Start: the inspector's tab comes up, the scan gets the bytes of the ticked rows (byte 15
    // always clear, byte 16 from the last row), and the page closes.
    ASSERT_NE(frame->Layout().viewOutput, panes::kInspectorTab);
    PressOnPage(pageWindow, IDOK);
    EXPECT_EQ(frame->Layout().viewOutput, panes::kInspectorTab);
    inspector::ScanOptions expected = Groups({0, 5, 12, 14});
    expected.bytes[inspector::kPageByte] = 1;
    EXPECT_EQ(Output().LastOptions().bytes, expected.bytes);
    ASSERT_TRUE(PumpUntil([&] { return InspectorPage() == nullptr && !Output().ScanActive(); }));

    // An empty tree: the scan ends with the summary row alone, and no entries.
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, CRegInspOutput::kColumnProblem), fw::LoadText(IDS_SEARCH_SUMMARY));
    EXPECT_EQ(Cell(0, CRegInspOutput::kColumnData), Summary(0));
    EXPECT_EQ(fw::ListView(Rows()).ItemImage(0), CRegInspOutput::kPictureSummary);
    EXPECT_EQ(doc->ProblemCount(), 0u);
    EXPECT_FALSE(doc->ProblemsInUse());

    // The last row asked for the choices to be kept: the next page opens with them.
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rins:"));
    ASSERT_NE(InspectorPage(), nullptr);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(InspectorPage()->OptionsPanel().Ticked(row), row == 0 || row == 5 || row == 12 || row == 14 || row == 15)
            << row;
    // Close leaves without starting anything.
    PressOnPage(InspectorPage()->Hwnd(), IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return InspectorPage() == nullptr; }));
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(InspectorPagesTest, RowsShowTheFindingsAndTheirEntriesKeepThemWhole) {
    // An extension key with nothing in it, a missing icon file, and a value whose key and name
    // hold ";".
    ASSERT_TRUE(test::SetText(places.classes.key, L".xyz", L"", L""));
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass", L"", L"Bad File"));
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass\\DefaultIcon", L"", files / L"bad.ico"));
    PlantSemicolonValue();
    Scan(Groups({inspector::kFileTypes, inspector::kDeepScan}));

    ASSERT_EQ(RowCount(), 4);
    struct Shown {
        std::wstring value, data, key;
        int code, valuePicture;
    };
    const Shown expected[] = {
        {L".xyz", fw::LoadText(IDS_INSPECTOR_WHOLE_KEY), Classes(L".xyz"), inspector::EmptyKey,
         CRegInspOutput::kPictureKey},
        {fw::LoadText(IDS_DEFAULT_VALUE_NAME), files / L"bad.ico", Classes(L"badclass\\DefaultIcon"),
         inspector::FileMissing, CRegInspOutput::kPictureType + REG_SZ},
        {L"na;me", files / L"gone.exe", Users(L"Soft;ware\\a;b"), inspector::FileMissing,
         CRegInspOutput::kPictureType + REG_SZ},
    };
    // The scan's order is its own; each planted problem has its row.
    for (const Shown& s : expected) {
        SCOPED_TRACE(testing::Message() << test::Utf8(s.key));
        int row = -1;
        for (int i = 0; i + 1 < RowCount(); ++i)
            if (Cell(i, CRegInspOutput::kColumnKey) == s.key) row = i;
        ASSERT_GE(row, 0);
        EXPECT_EQ(Cell(row, CRegInspOutput::kColumnValue), s.value);
        EXPECT_EQ(Cell(row, CRegInspOutput::kColumnData), s.data);
        EXPECT_EQ(Cell(row, CRegInspOutput::kColumnProblem), std::to_wstring(s.code));
        EXPECT_EQ(Cell(row, CRegInspOutput::kColumnLevel), fw::LoadText(inspector::kFirstLevelText + Output().Rows()[row].finding.level));
        // The entry of the row has the fields exactly, ";" and all.
        const inspector::CErrorLog* entry = doc->Problem(static_cast<size_t>(row));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->keyPath, s.key);
        EXPECT_EQ(entry->code, s.code);
    }
    EXPECT_EQ(Cell(3, CRegInspOutput::kColumnData), Summary(3));
    // The two missing files are what the replacement search worked on.
    EXPECT_EQ(doc->SearchList().size(), 2u);
}

TEST_F(InspectorPagesTest, ClickOpensTheProblemPageOnlyOnceTheScanIsOver) {
    // A missing file gives the replacement search work to do; a file of the same name in the
    // walked folder becomes its candidate.
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass", L"", L"Bad File"));
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass\\DefaultIcon", L"", files / L"bad.ico"));
    ASSERT_TRUE(test::WriteTextFile(walk.systemFolder + L"\\bad.ico", ""));
    const inspector::ScanOptions options = Groups({inspector::kFileTypes});
    ::SendMessageW(Output().Hwnd(), inspector::kMsgStartScan, 0, reinterpret_cast<LPARAM>(&options));
    // The scan's messages are let through, then the entries are made; the replacement search
    // then still holds them (it waits for this thread to hear of its end, which is not let through).
    ASSERT_TRUE(PumpOnly(PM_QS_SENDMESSAGE, [] { return !inspector::InspectorScanRunning(); }));
    ASSERT_TRUE(PumpOnly(PM_QS_POSTMESSAGE, [&] { return doc->ProblemCount() == 1; }));
    ASSERT_TRUE(Output().ScanActive());
    ClickRow(Rows(), 0);
    EXPECT_EQ(frame->Right().PageKind(), document::kNoPage);
    // An address typed meanwhile shows no entry that a worker is writing.
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Elog:0"));
    ASSERT_NE(ProblemPage(), nullptr);
    EXPECT_EQ(fw::ListView(ProblemPage()->List()).Count(), 0);
    EXPECT_FALSE(fw::Control(::GetDlgItem(ProblemPage()->Hwnd(), IDC_PROBLEM_REMOVE)).Enabled());
    // Once the search has ended, the page left open fills.
    ASSERT_TRUE(PumpUntil([&] { return !Output().ScanActive(); }));
    ASSERT_TRUE(PumpUntil([&] { return fw::ListView(ProblemPage()->List()).Count() > 0; }, 5000));
    EXPECT_TRUE(fw::Control(::GetDlgItem(ProblemPage()->Hwnd(), IDC_PROBLEM_REMOVE)).Enabled());
    doc->OpenAddress(tree.Path());

    ClickRow(Rows(), 0);
    ASSERT_EQ(frame->Right().PageKind(), document::kPageProblem);
    ASSERT_NE(ProblemPage(), nullptr);
    // The page: level, value, data, key, changed, problem, suggestion, then the candidate.
    HWND list = ProblemPage()->List();
    ASSERT_EQ(fw::ListView(list).Count(), panes::CErrorForm::kFirstCandidateRow + 1);
    EXPECT_EQ(PageText(panes::CErrorForm::kRowValue), fw::LoadText(IDS_DEFAULT_VALUE_NAME));
    EXPECT_EQ(PageText(panes::CErrorForm::kRowData), files / L"bad.ico");
    EXPECT_EQ(PageText(panes::CErrorForm::kRowKey), Classes(L"badclass\\DefaultIcon"));
    EXPECT_EQ(PageText(panes::CErrorForm::kRowProblem), fw::LoadText(inspector::FileMissing));
    EXPECT_EQ(PageText(panes::CErrorForm::kRowSuggestion), fw::LoadText(IDS_SUGGEST_CANDIDATE));
    EXPECT_EQ(PageText(panes::CErrorForm::kFirstCandidateRow), walk.systemFolder + L"\\bad.ico");
    EXPECT_EQ(test::ListText(list, panes::CErrorForm::kFirstCandidateRow, 0), fw::LoadText(IDS_CANDIDATE) + L" 1");
    // Repair waits for a candidate to be chosen.
    HWND repair = ::GetDlgItem(ProblemPage()->Hwnd(), IDC_PROBLEM_REPAIR);
    EXPECT_FALSE(fw::Control(repair).Enabled());
    fw::ListView(list).SetItemState(panes::CErrorForm::kFirstCandidateRow, LVIS_SELECTED | LVIS_FOCUSED,
                                    LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(fw::Control(repair).Enabled());

    // Repair: the value names the candidate, the change is in the journal, the entry is gone
    // and the key is shown.
    const size_t journaled = doc->Journal().Actions().size();
    PressOnPage(ProblemPage()->Hwnd(), IDC_PROBLEM_REPAIR);
    Settle();
    DWORD type = 0;
    test::Bytes data;
    ASSERT_TRUE(test::ReadValue(places.classes.key, L"badclass\\DefaultIcon", L"", type, data));
    EXPECT_EQ(data, test::WideBytes(walk.systemFolder + L"\\bad.ico" + L'\0'));
    EXPECT_EQ(doc->Journal().Actions().size(), journaled + 1);
    EXPECT_EQ(doc->ProblemCount(), 0u);
    EXPECT_EQ(frame->Right().PageKind(), document::kNoPage);
    EXPECT_EQ(doc->CurrentAddress(), Classes(L"badclass\\DefaultIcon"));
    ASSERT_EQ(RowCount(), 1);  // the summary row
}

TEST_F(InspectorPagesTest, RemovingOnThePageTakesTheRowAndIsUndone) {
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass", L"", L"Bad File"));
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass\\DefaultIcon", L"", files / L"bad.ico"));
    ASSERT_TRUE(test::SetText(places.classes.key, L"emptyclass", L"", L""));
    PlantSemicolonValue();
    Scan(Groups({inspector::kFileTypes, inspector::kDeepScan}));
    ASSERT_EQ(doc->ProblemCount(), 3u);
    int semicolon = -1;
    for (int i = 0; i < 3; ++i)
        if (doc->Problem(static_cast<size_t>(i))->keyPath == Users(L"Soft;ware\\a;b")) semicolon = i;
    ASSERT_GE(semicolon, 0);
    std::vector<std::wstring> keysBefore;
    for (int i = 0; i < 4; ++i) keysBefore.push_back(Cell(i, CRegInspOutput::kColumnKey));

    // Remove on the page of the value whose names hold ";": that value goes, nothing else.
    ClickRow(Rows(), semicolon);
    ASSERT_NE(ProblemPage(), nullptr);
    PressOnPage(ProblemPage()->Hwnd(), IDC_PROBLEM_REMOVE);
    Settle();
    EXPECT_FALSE(test::ValueExists(places.users.key, L"Soft;ware\\a;b", L"na;me"));
    EXPECT_TRUE(test::KeyExists(places.users.key, L"Soft;ware\\a;b"));
    EXPECT_FALSE(test::KeyExists(places.users.key, L"Soft"));
    // The entry and its row are gone and those after it moved up; the key is shown.
    ASSERT_EQ(doc->ProblemCount(), 2u);
    ASSERT_EQ(RowCount(), 3);
    keysBefore.erase(keysBefore.begin() + semicolon);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Cell(i, CRegInspOutput::kColumnKey), keysBefore[static_cast<size_t>(i)]);
    EXPECT_EQ(Cell(2, CRegInspOutput::kColumnData), Summary(2));
    EXPECT_EQ(frame->Right().PageKind(), document::kNoPage);
    EXPECT_EQ(doc->CurrentAddress(), Users(L"Soft;ware\\a;b"));
    // Each row opens the page of its own entry, under its new number.
    for (int i = 0; i < 2; ++i) {
        ClickRow(Rows(), i);
        ASSERT_NE(ProblemPage(), nullptr);
        EXPECT_EQ(PageText(panes::CErrorForm::kRowKey), keysBefore[static_cast<size_t>(i)]);
    }

    // The journal undoes the removal: the value is back with its data.
    const auto& actions = doc->Journal().Actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().valueName, L"na;me");
    EXPECT_EQ(doc->Journal().UndoAction(actions.size() - 1).error, static_cast<DWORD>(ERROR_SUCCESS));
    DWORD type = 0;
    test::Bytes data;
    ASSERT_TRUE(test::ReadValue(places.users.key, L"Soft;ware\\a;b", L"na;me", type, data));
    EXPECT_EQ(data, test::WideBytes(files / L"gone.exe" + L'\0'));
}

TEST_F(InspectorPagesTest, RemoveAllIsOneStepAndAVanishedKeyTakesItsEntry) {
    ASSERT_TRUE(test::SetText(places.classes.key, L"emptyclass", L"", L""));
    ASSERT_TRUE(test::SetText(places.classes.key, L"hollow", L"", L""));
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass", L"", L"Bad File"));
    ASSERT_TRUE(test::SetText(places.classes.key, L"badclass\\DefaultIcon", L"", files / L"bad.ico"));
    Scan(Groups({inspector::kFileTypes}));
    ASSERT_EQ(doc->ProblemCount(), 3u);

    // A key deleted since the scan: opening its page removes the entry and closes the page.
    int hollow = -1;
    for (int i = 0; i < 3; ++i)
        if (doc->Problem(static_cast<size_t>(i))->keyPath == Classes(L"hollow")) hollow = i;
    ASSERT_GE(hollow, 0);
    ASSERT_EQ(::RegDeleteTreeW(places.classes.key, L"hollow"), ERROR_SUCCESS);
    ClickRow(Rows(), hollow);
    Settle();
    EXPECT_EQ(ProblemPage(), nullptr);
    ASSERT_EQ(doc->ProblemCount(), 2u);
    EXPECT_EQ(RowCount(), 3);

    // Undoing some other group record (as an import makes) tells the views with the same hint
    // as a removed entry, but without an entry's number: no row may go.
    std::vector<std::wstring> keys;
    for (int i = 0; i < RowCount(); ++i) keys.push_back(Cell(i, CRegInspOutput::kColumnKey));
    doc->Journal().BeginGroup(L"other changes");
    ASSERT_EQ(reg::CreateKey(&doc->Journal(), tree.Path() + L"\\other"), ERROR_SUCCESS);
    ASSERT_EQ(doc->Journal().EndGroup(), static_cast<DWORD>(ERROR_SUCCESS));
    fw::ListView(Rows()).SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    {
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, ::GetDlgItem(dlg, IDYES) ? IDYES : IDOK, 0);
            return true;
        });
        ASSERT_TRUE(doc->UndoNewest());
    }
    EXPECT_FALSE(test::KeyExists(tree.Handle(), L"other"));
    ASSERT_EQ(RowCount(), static_cast<int>(keys.size()));
    for (int i = 0; i < RowCount(); ++i) EXPECT_EQ(Cell(i, CRegInspOutput::kColumnKey), keys[static_cast<size_t>(i)]);
    EXPECT_EQ(doc->ProblemCount(), 2u);

    // Remove all asks first: "no" removes nothing; "yes" removes both as one group, which one
    // undo brings back.
    const size_t journaled = doc->Journal().Actions().size();
    ClickRow(Rows(), 0);
    ASSERT_NE(ProblemPage(), nullptr);
    {
        test::ModalWatcher no([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, ::GetDlgItem(dlg, IDNO) ? IDNO : IDCANCEL, 0);
            return true;
        });
        PressOnPage(ProblemPage()->Hwnd(), IDC_PROBLEM_REMOVE_ALL);
    }
    Settle();
    EXPECT_EQ(doc->ProblemCount(), 2u);
    EXPECT_TRUE(test::KeyExists(places.classes.key, L"emptyclass"));
    ASSERT_NE(ProblemPage(), nullptr);
    {
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, ::GetDlgItem(dlg, IDYES) ? IDYES : IDOK, 0);
            return true;
        });
        PressOnPage(ProblemPage()->Hwnd(), IDC_PROBLEM_REMOVE_ALL);
    }
    Settle();
    EXPECT_EQ(doc->ProblemCount(), 0u);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(ProblemPage(), nullptr);
    EXPECT_FALSE(test::KeyExists(places.classes.key, L"emptyclass"));
    EXPECT_FALSE(test::ValueExists(places.classes.key, L"badclass\\DefaultIcon", L""));
    const auto& actions = doc->Journal().Actions();
    ASSERT_EQ(actions.size(), journaled + 1);
    EXPECT_EQ(doc->Journal().UndoAction(actions.size() - 1).error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(test::KeyExists(places.classes.key, L"emptyclass"));
    EXPECT_TRUE(test::ValueExists(places.classes.key, L"badclass\\DefaultIcon", L""));
}

TEST_F(InspectorPagesTest, ASecondScanAfterStoppingTheFirstRuns) {
    // Enough keys that the first scan is still running when it is stopped: the worker waits
    // for this thread at its first problem.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(test::SetText(places.classes.key, L"empty" + std::to_wstring(i), L"", L""));
    const inspector::ScanOptions options = Groups({inspector::kFileTypes});
    ::SendMessageW(Output().Hwnd(), inspector::kMsgStartScan, 0, reinterpret_cast<LPARAM>(&options));
    ASSERT_TRUE(Output().ScanActive());
    // A start while one runs is ignored.
    const inspector::ScanOptions other = Groups({inspector::kFonts});
    ::SendMessageW(Output().Hwnd(), inspector::kMsgStartScan, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(Output().LastOptions().bytes, options.bytes);

    inspector::StopInspectorScan();
    EXPECT_FALSE(Output().ScanActive());
    EXPECT_EQ(doc->ProblemCount(), 0u);  // a stopped scan leaves rows, never entries

    Scan(options);
    EXPECT_EQ(doc->ProblemCount(), 30u);
    EXPECT_EQ(RowCount(), 31);
    EXPECT_EQ(Cell(30, CRegInspOutput::kColumnData), Summary(30));
}

}  // namespace

namespace {

// Remove on a shortcut's page puts the shortcut file in the recycle bin and opens nothing: its
// path is never taken for an address (which would import it as a file).
TEST_F(InspectorPagesTest, RemovingAShortcutRecyclesItsFileAndOpensNothing) {
    const std::wstring desktop = files / L"Desktop", link = desktop + L"\\Gone.lnk";
    ASSERT_TRUE(::CreateDirectoryW(desktop.c_str(), nullptr));
    ASSERT_TRUE(test::MakeShortcut(link, files / L"gone target.exe"));
    ASSERT_TRUE(test::SetText(places.user.key, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              L"Desktop", desktop));
    const std::wstring address = doc->CurrentAddress();
    Scan(inspector::ScanOptions{});
    ASSERT_EQ(doc->ProblemCount(), 1u);
    EXPECT_EQ(doc->Problem(0)->keyPath, link);
    ClickRow(Rows(), 0);
    ASSERT_NE(ProblemPage(), nullptr);
    {
        // Where the recycle bin cannot take the file, the shell asks first; yes here.
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, ::GetDlgItem(dlg, IDYES) ? IDYES : IDOK, 0);
            return true;
        });
        PressOnPage(ProblemPage()->Hwnd(), IDC_PROBLEM_REMOVE);
    }
    Settle();
    EXPECT_FALSE(test::FileExists(link));
    EXPECT_EQ(doc->ProblemCount(), 0u);
    EXPECT_EQ(doc->CurrentAddress(), address);
    EXPECT_EQ(ProblemPage(), nullptr);
}

}  // namespace
