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
    fw::Bitmap picture_;
    fw::Brush background_;
    fw::Font titleFont_, textFont_;
};

}  // namespace dialogs
