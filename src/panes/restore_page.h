// The restore page ("\\.\Rest:<index>"): one backup record with its time and user; restore
// unpacks its file for the system to swap in at a restart, delete removes file and record.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "document/document.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "maintenance/hive_jobs.h"
#include "panes/tool_page.h"

namespace panes {

class CRestoreView : public ToolPage, public fw::View {
public:
    CRestoreView(document::CTarvexDoc& doc, int index);
    ~CRestoreView() override;

    // The record's place in the list now (it moves when records before it go).
    int Index() const { return index_; }
    // The record's backup file: how the page finds its record at every command.
    const std::wstring& BackupFile() const { return file_; }
    const std::wstring& UserName() const { return user_; }
    // The local date in the page's picture followed directly by the local time.
    std::wstring TimeText() const { return date_ + clock_; }
    // Restore: marks the job, unpacks the backup, hands the hives to the system and asks for
    // the restart. The backup and its record stay: the summary after the restart removes them
    // once the system has swapped a hive in. True when the restart was asked for.
    bool Restore();
    // Delete: the backup file and its record (a file that cannot be deleted keeps its record).
    void Delete();
    // A record removed elsewhere: the page follows its record, or closes when it is gone.
    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

    // Where the hives are swapped in (tests give scratch keys); asked to end the program once
    // Windows took the restart request.
    maintenance::HiveSources sources;
    std::function<void()> endProgram;

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexRestorePage"; }
    bool CreateContent() override;
    void LayoutContent(const RECT&) override {}
    void OnButton(int id) override;
    void PaintPage(HDC dc, const RECT& client) override;

private:
    // The record's index now, or -1 (told, when `tell`) once it has left the list.
    int FindRecord(bool tell);

    int index_;
    bool hadRecord_ = false;
    std::wstring file_, user_, date_, clock_;
    fw::Font titleFont_, textFont_;
};

}  // namespace panes
