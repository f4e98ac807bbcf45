// The start-up check over a scratch profile: which summary a pending job brings up, which mark
// it takes away, and that the start then ends.
#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/startup_check.h"
#include "dialogs/summary_dialog.h"
#include "framework/app.h"
#include "ids.h"
#include "maintenance/hive_jobs.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

class StartupCheckTest : public ::testing::Test {
protected:
    void SetUp() override { test::UseLanguageLibrary(); }
    void TearDown() override {
        for (auto kind : {maintenance::PendingKind::Optimizer, maintenance::PendingKind::Restore})
            maintenance::ClearPendingMarks(fw::Profile(profile.Subkey()), kind);
    }
    bool Marked(const wchar_t* name) {
        DWORD value = 0;
        return test::ReadDword(HKEY_CURRENT_USER, profile.Subkey() + L"\\settings", name, value) && value == 1;
    }
    // Runs the check on a fresh document; the kinds of the summaries it showed.
    bool Check(std::vector<maintenance::PendingKind>& shown) {
        document::CTarvexDoc doc(fw::Profile(profile.Subkey()), folder.Path());
        doc.Create();
        return app::RunStartupCheck(doc, [&](dialogs::CSummaryDlg& summary) {
            shown.push_back(summary.Kind());
            if (!summary.CreateModeless(nullptr)) return false;
            summary.End(IDOK);
            return true;
        });
    }

    test::ScratchKey profile{L"profile"};
    test::TempFolder folder;
};

TEST_F(StartupCheckTest, OptimizerComesFirstAndEachSummaryEndsTheStart) {
    const fw::Profile p(profile.Subkey());
    std::vector<maintenance::PendingKind> shown;
    EXPECT_FALSE(Check(shown));  // nothing pending: the start goes on
    EXPECT_TRUE(shown.empty());

    ASSERT_EQ(maintenance::SetPendingMarks(p, maintenance::PendingKind::Optimizer, L"C:\\tarvex.exe"), 0u);
    ASSERT_EQ(maintenance::SetPendingMarks(p, maintenance::PendingKind::Restore, L"C:\\tarvex.exe"), 0u);
    EXPECT_TRUE(Check(shown));
    EXPECT_EQ(shown, std::vector<maintenance::PendingKind>{maintenance::PendingKind::Optimizer});
    EXPECT_FALSE(Marked(L"Optimizer"));
    EXPECT_TRUE(Marked(L"Restore"));

    // The restore summary follows at the next start, then the program starts normally.
    shown.clear();
    EXPECT_TRUE(Check(shown));
    EXPECT_EQ(shown, std::vector<maintenance::PendingKind>{maintenance::PendingKind::Restore});
    EXPECT_FALSE(Marked(L"Restore"));
    shown.clear();
    EXPECT_FALSE(Check(shown));
    EXPECT_TRUE(shown.empty());
}

TEST_F(StartupCheckTest, ASummaryThatCannotBeShownStillEndsTheJobAndTheStartGoesOn) {
    const fw::Profile p(profile.Subkey());
    ASSERT_EQ(maintenance::SetPendingMarks(p, maintenance::PendingKind::Optimizer, L"C:\\tarvex.exe"), 0u);
    maintenance::PendingJob job;
    job.kind = maintenance::PendingKind::Optimizer;
    ASSERT_EQ(maintenance::SavePendingJob(p, job), 0u);

    document::CTarvexDoc doc(p, folder.Path());
    doc.Create();
    // The window fails to open, as DoModal does without its template.
    EXPECT_FALSE(app::RunStartupCheck(doc, [](dialogs::CSummaryDlg&) { return false; }));
    EXPECT_FALSE(Marked(L"Optimizer"));
    EXPECT_FALSE(maintenance::LoadPendingJob(p, maintenance::PendingKind::Optimizer, job));
    // The main window to come shows what the summary found, as a warning.
    const auto kept = doc.TakeUnshownMessagesWithKinds();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, document::kMessageWarning);
    EXPECT_NE(kept[0].text.find(fw::LoadText(IDS_SUMMARY_OPTIMIZER_NONE)), std::wstring::npos) << test::Utf8(kept[0].text);

    // The next start is a normal one.
    std::vector<maintenance::PendingKind> shown;
    EXPECT_FALSE(Check(shown));
    EXPECT_TRUE(shown.empty());
}

using SummaryAtStart = test::ProgramFixture;

TEST_F(SummaryAtStart, APendingCompactionShowsItsSummaryInsteadOfTheMainWindow) {
    Install();
    const fw::Profile installed(L"Software\\Ulvar\\UVTarvex");
    ASSERT_EQ(maintenance::SetPendingMarks(installed, maintenance::PendingKind::Optimizer, Program()), 0u);
    HWND summary = Start(L"", L"#32770");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(::GetDlgItem(summary, IDC_SUMMARY_RESULTS), nullptr);
    EXPECT_EQ(WaitForWindow(L"UVTarvexFrame", 500), nullptr);
    ::PostMessageW(summary, WM_COMMAND, IDOK, 0);
    // The run ends without a main window (looked for above among this run's windows only:
    // other tests' main windows may be open at the same time).
    EXPECT_NE(WaitForExit(), static_cast<DWORD>(STILL_ACTIVE));
    DWORD value = 0;
    EXPECT_FALSE(test::ReadDword(HKEY_CURRENT_USER, L"Software\\Ulvar\\UVTarvex\\settings", L"Optimizer", value) &&
                 value == 1);
    // The next start opens as usual.
    HWND frame = Start(L"");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Close(frame), 0u);
}

}  // namespace
