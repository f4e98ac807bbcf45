// The summary window shown at the first start after a restart that a compaction or a restore
// asked for: it clears the job's marks, checks which hives the system really swapped, packs
// what a restore left in the staging folder into a new backup file, and says all of it.
#pragma once
#include <windows.h>

#include <string>

#include "document/settings.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "framework/profile.h"
#include "maintenance/hive_jobs.h"

namespace dialogs {

class CSummaryDlg : public fw::Dialog {
public:
    // `dataFolder`: where a restore's new backup file goes.
    CSummaryDlg(maintenance::PendingKind kind, fw::Profile profile, std::wstring dataFolder,
                const document::Settings& settings);

    maintenance::PendingKind Kind() const { return kind_; }
    // The summary's work, done once: clears the marks, checks the stored job's hives, packs a
    // restore's staging folder and forgets the job. The window does it when it opens; a start
    // whose window could not be shown calls it itself.
    void Run();
    bool Ran() const { return ran_; }
    // False when no job was stored: the summary cannot tell which hives were handed over.
    bool HadJob() const { return hadJob_; }
    // The sentence above the results, chosen by what happened.
    const std::wstring& Headline() const { return kindText_; }
    // What the initialisation found and did.
    const maintenance::PendingJob& Job() const { return job_; }
    const maintenance::SummaryOutcome& Outcome() const { return outcome_; }
    const std::wstring& TimeName() const { return timeName_; }
    DWORD MarksError() const { return marksError_; }
    // The lines the window lists below its texts.
    const std::wstring& Results() const { return results_; }

protected:
    bool OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Paint(HDC dc);
    COLORREF Face() const;
    std::wstring MakeResults() const;

    maintenance::PendingKind kind_;
    fw::Profile profile_;
    std::wstring dataFolder_;
    bool useTheme_;
    COLORREF themedBackground_;
    maintenance::PendingJob job_;
    maintenance::SummaryOutcome outcome_;
    std::wstring timeName_, kindText_, closingText_, results_;
    DWORD marksError_ = ERROR_SUCCESS;
    bool ran_ = false, hadJob_ = false;
    fw::Bitmap picture_;
    fw::Brush background_;
    fw::Font titleFont_, textFont_;
};

}  // namespace dialogs
