/*
 * Runs the summary shown after a restart that a compaction or a restore asked for, and paints it.
 * Run does the work once: it clears the pending marks, loads the stored job, packs the staging
 * folder, forgets the job, and keeps a headline and the result lines. OnInitDialog loads the
 * picture, brush and fonts that HandleMessage and Paint use, then calls Run and puts the results
 * in their box. With the themed look, the OK and Cancel buttons become owner drawn and are painted
 * flat on the dialog's face colour.
 */
#include "dialogs/summary_dialog.h"

#include "codec/backup_format.h"
#include "dialogs/backup_records.h"
#include "framework/app.h"
#include "framework/controls.h"
#include "framework/flat_button.h"
#include "ids.h"

namespace dialogs {
namespace {

constexpr int kMargin = 10;

// Heights are in logical units; the caller owns the font through fw::Font.
fw::Font CourierFont(int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    wcscpy(lf.lfFaceName, L"Courier New");
    return fw::Font(::CreateFontIndirectW(&lf));
}

}  // namespace

CSummaryDlg::CSummaryDlg(maintenance::PendingKind kind, fw::Profile profile, std::wstring dataFolder,
                         const document::Settings& settings)
    : fw::Dialog(IDD_SUMMARY),
      kind_(kind),
      profile_(std::move(profile)),
      dataFolder_(std::move(dataFolder)),
      useTheme_(settings.useTheme),
      themedBackground_(settings.themedFormBackground) {
    job_.kind = kind;
}

bool CSummaryDlg::OnInitDialog() {
    const bool restore = kind_ == maintenance::PendingKind::Restore;
    picture_.reset(static_cast<HBITMAP>(::LoadImageW(fw::ResourceModule(),
                                                     MAKEINTRESOURCEW(restore ? IDB_BACKUP_PICTURE : IDB_OPTIMIZER_PICTURE),
                                                     IMAGE_BITMAP, 0, 0, 0)));
    // The brush must exist before WM_CTLCOLORDLG arrives, because that message hands it to the
    // system.
    background_.reset(::CreateSolidBrush(Face()));
    titleFont_ = CourierFont(17, FW_BOLD);
    textFont_ = CourierFont(16, FW_BOLD);
    // Only owner-drawn buttons get WM_DRAWITEM, so flat buttons appear only with the theme.
    if (useTheme_)
        for (int id : {IDOK, IDCANCEL}) fw::Button(Item(id)).SetStyle(BS_OWNERDRAW);

    Run();
    SetItemText(IDC_SUMMARY_RESULTS, results_);
    // The focus on OK, so the results are read, not selected.
    ::SetFocus(Item(IDOK));
    // False because the focus has already been set; true would let the dialog move it to its first
    // control.
    return false;
}

void CSummaryDlg::Run() {
    // Run may already have been called by a start whose window could not be shown; a second call
    // would clear, pack and forget again.
    if (ran_) return;
    ran_ = true;
    const bool restore = kind_ == maintenance::PendingKind::Restore;
    // The marks go first: whatever follows, this summary is not shown again.
    marksError_ = maintenance::ClearPendingMarks(profile_, kind_);
    closingText_ = fw::LoadText(IDS_SUMMARY_CLOSING);

    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // The name is taken from the local time, down to the millisecond, and PackStagingFolder uses
    // it for the new backup.
    timeName_ = codec::BackupTimeName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                                      now.wMilliseconds);
    // A restore marked by a backup that never ended has no stored job: only the staging folder.
    hadJob_ = maintenance::LoadPendingJob(profile_, kind_, job_);
    // The job is reset, with its kind set again, so a partly read job does not steer the packing.
    if (!hadJob_) {
        job_ = maintenance::PendingJob{};
        job_.kind = kind_;
    }
    outcome_ = maintenance::PackStagingFolder(job_, timeName_, dataFolder_);
    // Forgotten only after packing, which needs the job's contents.
    maintenance::ForgetPendingJob(profile_, kind_);

    // "Finished" only when the system is seen to have swapped a hive in.
    UINT headline;
    // No stored job: the summary cannot say what was swapped, so it only says the job is over.
    if (!hadJob_) headline = IDS_SUMMARY_JOB_OVER;
    else if (outcome_.AnySwapped()) headline = restore ? IDS_SUMMARY_RESTORE : IDS_SUMMARY_OPTIMIZER;
    else headline = restore ? IDS_SUMMARY_RESTORE_NONE : IDS_SUMMARY_OPTIMIZER_NONE;
    kindText_ = fw::LoadText(headline);
    results_ = MakeResults();
}

COLORREF CSummaryDlg::Face() const { return useTheme_ ? themedBackground_ : ::GetSysColor(COLOR_BTNFACE); }

// Lines are joined with CR LF so a multi-line edit box shows one per line; there is no trailing
// break.
std::wstring CSummaryDlg::MakeResults() const {
    std::wstring lines;
    auto add = [&lines](const std::wstring& line) {
        if (!lines.empty()) lines += L"\r\n";
        lines += line;
    };
    if (!hadJob_) add(fw::LoadText(IDS_SUMMARY_NO_JOB));
    else if (outcome_.hives.empty()) add(fw::LoadText(IDS_SUMMARY_NO_HIVES));
    // Each hive gets one line: swapped when its error is ERROR_SUCCESS, else not swapped with the
    // system's text for the error.
    for (const maintenance::HiveOutcome& hive : outcome_.hives) {
        if (hive.error == ERROR_SUCCESS) add(FillText(IDS_SUMMARY_SWAPPED, {hive.name}));
        else add(FillText(IDS_SUMMARY_NOT_SWAPPED, {hive.name, fw::SystemMessage(hive.error)}));
    }
    if (kind_ == maintenance::PendingKind::Restore) {
        for (const maintenance::HiveOutcome& file : outcome_.skipped)
            add(FillText(IDS_SUMMARY_NOT_PACKED, {file.name, fw::SystemMessage(file.error)}));
        if (!outcome_.backupFile.empty()) add(FillText(IDS_SUMMARY_NEW_BACKUP, {outcome_.backupFile}));
        else add(FillText(IDS_SUMMARY_NO_BACKUP, {fw::SystemMessage(outcome_.error)}));
        // The old backup is reported as kept only when the job named one and no hive was swapped.
        if (!job_.backupFile.empty() && !outcome_.AnySwapped()) add(fw::LoadText(IDS_SUMMARY_OLD_KEPT));
    }
    if (marksError_ != ERROR_SUCCESS) add(FillText(IDS_MARKS_NOT_CLEARED, {fw::SystemMessage(marksError_)}));
    return lines;
}

void CSummaryDlg::Paint(HDC dc) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    int textLeft = kMargin;
    if (picture_) {
        BITMAP info{};
        ::GetObjectW(picture_.get(), sizeof(info), &info);
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, picture_.get());
        // A picture wider than 96 pixels is shown smaller, whole and in its proportions.
        const int width = info.bmWidth < 96 ? info.bmWidth : 96;
        // Example: a 192 by 128 bitmap is drawn 96 wide and 128 × 96 / 192 = 64 high; a 64 by 48
        // bitmap keeps its size. A zero width gives zero height and avoids dividing by zero.
        const int height = info.bmWidth > 0 ? info.bmHeight * width / info.bmWidth : 0;
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, kMargin, kMargin, width, height, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        // The texts start to the right of the picture, or at the margin when there is none.
        textLeft += width + kMargin;
    }
    RECT results{};
    ::GetWindowRect(Item(IDC_SUMMARY_RESULTS), &results);
    ::MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&results), 2);

    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, titleFont_.get());
    const std::wstring title = kind_ == maintenance::PendingKind::Restore ? L"Ulvar \u00AE Registry Restore Wizard"
                                                                          : L"Ulvar \u00AE Registry Optimizer";
    ::TextOutW(dc, textLeft, kMargin, title.c_str(), static_cast<int>(title.size()));
    ::SelectObject(dc, textFont_.get());
    // The body fills the space between the title line and 4 pixels above the results box, so it
    // never covers that box.
    RECT text{textLeft, kMargin + 30, client.right - kMargin, results.top - 4};
    const std::wstring body = kindText_ + L"\n\n" + closingText_;
    ::DrawTextW(dc, body.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

bool CSummaryDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(Hwnd(), &ps);
        Paint(dc);
        ::EndPaint(Hwnd(), &ps);
        result = 0;
        return true;
    }
    // SetBkColor makes text drawn on the dialog match the brush.
    case WM_CTLCOLORDLG:
        // The themed look gives the dialog the colour of the themed pages.
        ::SetBkColor(reinterpret_cast<HDC>(wp), Face());
        result = reinterpret_cast<LRESULT>(background_.get());
        return true;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // Only buttons are drawn here; IDOK is drawn as the default button.
        if (item->CtlType != ODT_BUTTON) return false;
        fw::DrawFlatButton(*item, Face(), item->CtlID == IDOK);
        result = TRUE;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace dialogs
