// The backup page and the optimizer page of the right-hand pane, and the job panel both of
// them show: it runs the long hive job on this thread and paints its progress after every step.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "maintenance/hive_jobs.h"
#include "panes/tool_page.h"

namespace panes {

class CRegOptimizerWelcome : public fw::Window {
public:
    CRegOptimizerWelcome(document::CTarvexDoc& doc, bool backupMode) : doc_(doc), backupMode_(backupMode) {}
    // Child 204 of the page, with a sunken edge.
    bool CreatePanel(HWND parent);

    bool BackupMode() const { return backupMode_; }
    // After a backup: the new backup file's full path (empty when none was put in place).
    const std::wstring& ResultPath() const { return resultPath_; }
    int Steps() const { return steps_; }
    bool Busy() const { return busy_; }

    // Clears the work folders, then with the hive privileges on runs the backup (backup mode)
    // or the compacted copies; repaints at once after every step. True when the job finished:
    // a backup file is in place, or the staging folder could be made.
    bool RunHiveJob();
    // What the last job did.
    const maintenance::BackupOutcome& LastBackup() const { return backup_; }
    std::vector<maintenance::PreparedHive>& Compacted() { return compacted_; }
    DWORD FolderError() const { return folderError_; }

    // Where the jobs find the top-level keys (tests give scratch keys).
    maintenance::HiveSources sources;

protected:
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Step();
    void RedrawNow();

    document::CTarvexDoc& doc_;
    bool backupMode_;
    std::wstring resultPath_;
    int steps_ = 0;
    bool busy_ = false;
    maintenance::BackupOutcome backup_;
    std::vector<maintenance::PreparedHive> compacted_;
    DWORD folderError_ = ERROR_SUCCESS;
};

// What the backup page and the optimizer page share: the job panel filling the content area.
class HiveJobPage : public ToolPage {
public:
    HiveJobPage(document::CTarvexDoc& doc, UINT helpText, bool backupMode)
        : ToolPage(doc, helpText), panel_(doc, backupMode) {}
    CRegOptimizerWelcome& Panel() { return panel_; }
    // Asked to end the program once Windows took the restart request (the frame closes).
    std::function<void()> endProgram;

protected:
    bool CreateContent() override { return panel_.CreatePanel(Hwnd()); }
    void LayoutContent(const RECT& r) override;
    // The job with the page off and the wait cursor on.
    bool RunJob();
    void Report(document::MessageKind kind, const std::wstring& text);

    CRegOptimizerWelcome panel_;
};

// "\\.\Rbkp:": start saves every hive into a new backup file and records it.
class CBackupView : public HiveJobPage {
public:
    explicit CBackupView(document::CTarvexDoc& doc);
    void Start();

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexBackupPage"; }
    void OnButton(int id) override;
};

// "\\.\Rdef:": start writes compacted copies of the hives, hands them to the system and
// restarts Windows so that they take the hives' place.
class CDefragView : public HiveJobPage {
public:
    explicit CDefragView(document::CTarvexDoc& doc);
    void Start();

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexOptimizerPage"; }
    void OnButton(int id) override;
};

// What the restore and the optimizer do once their files are prepared: hands them to the
// system, keeps the job for the summary, saves the document and asks for the restart. Every
// failure is told through the document; true when the restart was asked for and taken.
// The job is stored before anything is handed over; when it cannot be, nothing is.
bool HandOverAndRestart(document::CTarvexDoc& doc, maintenance::PendingJob job, const maintenance::HiveSources& sources,
                        const std::function<void()>& endProgram);

// True, and told, when a job of either kind waits for the restart (its settings mark is set or
// its list of hives is stored): a new job would break the waiting one, so none starts.
bool RefuseWhileJobWaits(document::CTarvexDoc& doc);
// Clears the marks a page set itself; a failure is told.
void ClearMarksOrTell(document::CTarvexDoc& doc, maintenance::PendingKind kind);

}  // namespace panes
