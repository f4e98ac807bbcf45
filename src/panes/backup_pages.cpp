/*
 * Draws and drives the job panel that the backup and optimizer pages share, and holds the steps
 * that start, hand over and close out a hive job. A page's Start first refuses while another job
 * waits for a restart, then sets its pending marks. It then runs the panel's RunHiveJob on the
 * calling thread; the panel repaints at once after each step, so progress shows without the
 * message loop running. The backup page records the new file and clears its marks. The optimizer
 * page passes the compacted hives to HandOverAndRestart, which stores the pending job before
 * anything is handed to the system, then asks for the restart.
 */
#include "panes/backup_pages.h"

#include "dialogs/backup_records.h"
#include "document/backup_record.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"

namespace panes {
namespace {

// The titles as the panel has always shown them, the running backup's spelling included.
constexpr wchar_t kBackupRunningTitle[] = L"Ulvar \u00AE Registrty Backup Wizard";
constexpr wchar_t kBackupTitle[] = L"Ulvar \u00AE Registry Backup Wizard";
constexpr wchar_t kOptimizerTitle[] = L"Ulvar \u00AE Registry Optimizer";

// `height` in 96-DPI pixels.
fw::Font MakeFont(int dpi, const wchar_t* face, int height, int weight, DWORD charset = DEFAULT_CHARSET) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = static_cast<BYTE>(charset);
    wcscpy(lf.lfFaceName, face);
    return fw::CreateScaledFont(lf, dpi);
}

// Selects `font` only for the call and puts the old one back, so the caller's dc keeps whatever
// font it had; the three colours go to DrawEmbossedText as one set.
void Emboss(HDC dc, HFONT font, int x, int y, const std::wstring& text, int dpi) {
    const COLORREF colours[3] = {RGB(255, 255, 255), RGB(160, 170, 190), RGB(20, 50, 110)};
    HGDIOBJ old = ::SelectObject(dc, font);
    DrawEmbossedText(dc, x, y, text, colours, dpi);
    ::SelectObject(dc, old);
}

// Embossed text broken into lines that fit `width`, from `y` on; the y after it.
int EmbossWrapped(HDC dc, HFONT font, int x, int y, int width, const std::wstring& text, int dpi) {
    // The font is selected here so that the metrics and the extents below measure with it; Emboss
    // selects it again for each line it draws.
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    std::wstring line;
    size_t at = 0;
    // Draws the gathered line, moves `y` down by the font height plus two scaled pixels, and
    // empties the line for the next word.
    auto flush = [&] {
        Emboss(dc, font, x, y, line, dpi);
        y += tm.tmHeight + fw::Scale(2, dpi);
        line.clear();
    };
    // Greedy wrap at single spaces: a word joins the line while the whole line still fits `width`;
    // otherwise the line is drawn and the word starts the next one. Example: if "aa bb" measures
    // 80 and "aa bb cc" measures 120 against a width of 100, "aa bb" is drawn and "cc" starts a
    // new line. A word wider than `width` on an empty line is kept whole, and on its own line.
    while (at < text.size()) {
        size_t end = text.find(L' ', at);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring word = text.substr(at, end - at);
        const std::wstring tried = line.empty() ? word : line + L" " + word;
        SIZE size{};
        ::GetTextExtentPoint32W(dc, tried.c_str(), static_cast<int>(tried.size()), &size);
        if (size.cx > width && !line.empty()) {
            flush();
            line = word;
        } else {
            line = tried;
        }
        // When no space was found, `end` is the text size, so `at` goes one past it and the loop
        // ends.
        at = end + 1;
    }
    // The last line is drawn after the loop; an empty text draws nothing and returns `y`
    // unchanged.
    if (!line.empty()) flush();
    ::SelectObject(dc, old);
    return y;
}

}  // namespace

// ---- Job panel -----------------------------------------------------------------------------

bool CRegOptimizerWelcome::CreatePanel(HWND parent) {
    RegisterClass(L"UVTarvexJobPanel", nullptr, nullptr, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Created at a placeholder size of 10 by 10; HiveJobPage::LayoutContent moves it to fill the
    // page's content area.
    return Create(WS_EX_CLIENTEDGE, L"UVTarvexJobPanel", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_JOB_PANEL)));
}

void CRegOptimizerWelcome::RedrawNow() {
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Called by the job after each step; the painted row of progress characters grows by one per call.
void CRegOptimizerWelcome::Step() {
    ++steps_;
    RedrawNow();
}

bool CRegOptimizerWelcome::RunHiveJob() {
    // All results of the previous run are reset first, so a failed run never shows or returns an
    // earlier run's file, outcome or folder error.
    steps_ = 0;
    busy_ = true;
    resultPath_.clear();
    backup_ = maintenance::BackupOutcome{};
    compacted_.clear();
    folderError_ = ERROR_SUCCESS;
    // With busy_ set and steps_ still 0, this paint shows the idle layout carrying the running
    // text, until the first step switches to the progress layout.
    RedrawNow();
    const std::wstring dataFolder = maintenance::DataFolderOf(doc_.JournalFile());
    maintenance::ClearWorkFolders(dataFolder, doc_.Profile());
    bool finished;
    {
        // The privileges object lives only for this block, so it ends before busy_ is cleared and
        // the final repaint.
        maintenance::HivePrivileges privileges;
        if (backupMode_) {
            backup_ = maintenance::BackupAllHives(dataFolder, sources, [this] { Step(); });
            // resultPath_ is filled only on success, so ResultPath stays empty after a failed
            // backup.
            resultPath_ = backup_.error == ERROR_SUCCESS ? backup_.file : std::wstring();
            finished = backup_.error == ERROR_SUCCESS && !resultPath_.empty();
        } else {
            // Success here rests on the folder error alone; each prepared hive carries its own
            // error inside compacted_, which HandOverAndRestart sorts out later.
            compacted_ = maintenance::SaveCompactedHives(sources, [this] { Step(); }, &folderError_);
            finished = folderError_ == ERROR_SUCCESS;
        }
    }
    busy_ = false;
    RedrawNow();
    return finished;
}

void CRegOptimizerWelcome::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // In backup mode the picture is stretched over the whole client area, so only the optimizer
    // layout needs the white fill under its smaller picture.
    if (!backupMode_) ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The bitmap is loaded on every paint and owned by `picture`. If loading fails, no picture is
    // drawn and the text stays at the 16-pixel margin.
    fw::Bitmap picture(static_cast<HBITMAP>(::LoadImageW(
        fw::ResourceModule(), MAKEINTRESOURCEW(backupMode_ ? IDB_BACKUP_PICTURE : IDB_OPTIMIZER_PICTURE), IMAGE_BITMAP,
        0, 0, 0)));
    const fw::Dpi d = fw::DpiOf(Hwnd());
    int textLeft = d(16), textTop = d(16);
    if (picture) {
        BITMAP info{};
        ::GetObjectW(picture.get(), sizeof(info), &info);
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, picture.get());
        // The memory dc is only used for the stretched copy; in optimizer mode the picture is
        // deselected from it before DrawScaledBitmap draws it, and the text starts 12 scaled
        // pixels right of the picture.
        if (backupMode_) {
            ::SetStretchBltMode(dc, HALFTONE);
            ::StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
            ::SelectObject(memory, old);
        } else {
            ::SelectObject(memory, old);
            textLeft = fw::DrawScaledBitmap(dc, picture.get(), 0, 0, d.dpi).cx + d(12);
        }
        ::DeleteDC(memory);
    }
    // On a panel narrower than the picture plus margins this goes below zero; EmbossWrapped then
    // puts each word on its own line.
    const int width = client.right - textLeft - d(16);
    // The progress layout needs at least one finished step; a busy panel with no step yet falls to
    // the idle layout with the running text.
    const bool running = busy_ && steps_ > 0;
    if (running) {
        fw::Font title = MakeFont(d.dpi, L"Courier New", 18, FW_BOLD), text = MakeFont(d.dpi, L"Courier New", 15, FW_BOLD);
        Emboss(dc, title.get(), textLeft, textTop, backupMode_ ? kBackupRunningTitle : kOptimizerTitle, d.dpi);
        EmbossWrapped(dc, text.get(), textLeft, textTop + d(36), width, fw::LoadText(IDS_JOB_RUNNING), d.dpi);
        // One block of the symbol font per finished step, at the bottom.
        const std::wstring label = fw::LoadText(IDS_PROGRESS_LABEL);
        // The progress row sits 30 scaled pixels above the bottom edge: the label first, then the
        // step characters right after its measured width.
        const int y = client.bottom - d(30);
        Emboss(dc, text.get(), d(16), y, label, d.dpi);
        HGDIOBJ old = ::SelectObject(dc, text.get());
        SIZE size{};
        ::GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
        ::SelectObject(dc, old);
        fw::Font blocks = MakeFont(d.dpi, L"Marlett", 15, FW_NORMAL, SYMBOL_CHARSET);
        // One character per finished step, so after 5 steps the row holds 5 characters after the
        // label.
        Emboss(dc, blocks.get(), d(16) + size.cx, y, std::wstring(static_cast<size_t>(steps_), L'g'), d.dpi);
    } else {
        fw::Font title = MakeFont(d.dpi, L"Courier New", 20, FW_HEAVY), text = MakeFont(d.dpi, L"Courier New", 15, FW_BOLD);
        Emboss(dc, title.get(), textLeft, textTop, backupMode_ ? kBackupTitle : kOptimizerTitle, d.dpi);
        // While busy, the idle layout shows the running text; otherwise it shows the welcome text
        // of the panel's mode.
        const UINT body = busy_ ? IDS_JOB_RUNNING : backupMode_ ? IDS_BACKUP_WELCOME : IDS_OPTIMIZER_WELCOME;
        EmbossWrapped(dc, text.get(), textLeft, textTop + d(40), width, fw::LoadText(body), d.dpi);
    }
}

LRESULT CRegOptimizerWelcome::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Both the stretched picture and the wrap width depend on the client size, so a resize
    // repaints the whole panel, erase included.
    if (msg == WM_SIZE) ::InvalidateRect(Hwnd(), nullptr, TRUE);
    return fw::Window::HandleMessage(msg, wp, lp);
}

// ---- The pages -----------------------------------------------------------------------------

void HiveJobPage::LayoutContent(const RECT& r) {
    ::MoveWindow(panel_.Hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool HiveJobPage::RunJob() {
    // The page is disabled for the run so that its buttons cannot start the job again while it
    // runs on this thread; the cursor and the page are restored afterwards whatever the result.
    EnablePage(false);
    HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    const bool finished = panel_.RunHiveJob();
    ::SetCursor(old);
    EnablePage(true);
    return finished;
}

void HiveJobPage::Report(document::MessageKind kind, const std::wstring& text) { doc_.ShowMessage(kind, text, 0); }

CBackupView::CBackupView(document::CTarvexDoc& doc) : HiveJobPage(doc, IDS_HELP_BACKUP_PAGE, true) {}

void CBackupView::OnButton(int id) {
    // Only IDOK starts the job; other buttons are ignored here.
    if (id == IDOK) Start();
}

void CBackupView::Start() {
    using maintenance::PendingKind;
    // RefuseWhileJobWaits has already told the user, so the page just closes.
    if (RefuseWhileJobWaits(doc_)) return Close();
    // The marks let a backup cut short by a crash end in the restore summary at the next start;
    // no job waits for a restart here (refused above), so they are this backup's own.
    DWORD rc = maintenance::SetPendingMarks(doc_.Profile(), PendingKind::Restore, dialogs::RestartProgramPath());
    // The marks are cleared on this path too, as on every other way the backup ends.
    if (rc != ERROR_SUCCESS) {
        Report(document::kMessageError, dialogs::FillText(IDS_MARKS_NOT_SET, {fw::SystemMessage(rc)}));
        ClearMarksOrTell(doc_, PendingKind::Restore);
        return Close();
    }
    const bool finished = RunJob();
    // A backup needs no restart, so its marks are cleared whether or not the job finished.
    ClearMarksOrTell(doc_, PendingKind::Restore);

    const maintenance::BackupOutcome& outcome = panel_.LastBackup();
    const std::wstring& path = panel_.ResultPath();
    if (!finished) {
        // A job that did not finish but reports no error still gets an error to show,
        // ERROR_FILE_NOT_FOUND, since no backup file was put in place.
        const DWORD error = outcome.error != ERROR_SUCCESS ? outcome.error : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
        Report(document::kMessageError, dialogs::FillText(IDS_BACKUP_FAILED, {fw::SystemMessage(error)}));
    } else if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Only a file in place is recorded.
        Report(document::kMessageError,
               dialogs::FillText(IDS_BACKUP_FILE_MISSING, {path, fw::SystemMessage(ERROR_FILE_NOT_FOUND)}));
    } else {
        // The record is added and the document saved before the views are told with
        // kHintBackupMade, so the backup list sees the new record when it refreshes.
        document::AddBackupRecord(path, doc_);
        doc_.Save();
        doc_.UpdateAllViews(nullptr, document::kHintBackupMade);
        // A partial backup keeps its file and record; only the hives that failed are listed in the
        // warning.
        if (!outcome.Complete()) {
            std::vector<maintenance::HiveOutcome> missing;
            for (const maintenance::HiveOutcome& hive : outcome.hives)
                if (hive.error != ERROR_SUCCESS) missing.push_back(hive);
            Report(document::kMessageWarning,
                   dialogs::FillText(IDS_BACKUP_INCOMPLETE, {path, dialogs::HiveErrorLines(missing)}));
        }
    }
    // Every path ends with the page closed.
    Close();
}

CDefragView::CDefragView(document::CTarvexDoc& doc) : HiveJobPage(doc, IDS_HELP_OPTIMIZER_PAGE, false) {}

void CDefragView::OnButton(int id) {
    if (id == IDOK) Start();
}

void CDefragView::Start() {
    using maintenance::PendingKind;
    if (RefuseWhileJobWaits(doc_)) return Close();
    DWORD rc = maintenance::SetPendingMarks(doc_.Profile(), PendingKind::Optimizer, dialogs::RestartProgramPath());
    if (rc != ERROR_SUCCESS) {
        Report(document::kMessageError, dialogs::FillText(IDS_MARKS_NOT_SET, {fw::SystemMessage(rc)}));
        ClearMarksOrTell(doc_, PendingKind::Optimizer);
        return Close();
    }
    // A failed run clears the marks and closes. On success the marks stay set for the restart,
    // unless HandOverAndRestart clears them.
    if (!RunJob()) {
        Report(document::kMessageError, dialogs::FillText(IDS_OPTIMIZER_FAILED, {fw::SystemMessage(panel_.FolderError())}));
        ClearMarksOrTell(doc_, PendingKind::Optimizer);
        return Close();
    }
    maintenance::PendingJob job;
    job.kind = PendingKind::Optimizer;
    // The prepared hives are moved out of the panel into the job, so Compacted is left without
    // them afterwards.
    job.hives = std::move(panel_.Compacted());
    const bool restarting = HandOverAndRestart(doc_, std::move(job), panel_.sources, endProgram);
    // On a taken restart endProgram has already run, so the page is closed only when no restart
    // follows.
    if (!restarting) Close();
}

bool HandOverAndRestart(document::CTarvexDoc& doc, maintenance::PendingJob job, const maintenance::HiveSources& sources,
                        const std::function<void()>& endProgram) {
    // Stored first: a hive handed over with no stored job would be swapped at the restart with
    // no summary able to tell it.
    DWORD rc = maintenance::SavePendingJob(doc.Profile(), job);
    // Nothing has been handed over yet, so clearing the marks leaves no trace of the job.
    if (rc != ERROR_SUCCESS) {
        doc.ShowMessage(document::kMessageError, dialogs::FillText(IDS_PENDING_NOT_SAVED, {fw::SystemMessage(rc)}), 0);
        ClearMarksOrTell(doc, job.kind);
        return false;
    }
    // Each hive's `error` is read after this call to decide whether the system took it.
    maintenance::RequestReplacement(job.hives, sources);
    std::vector<maintenance::PreparedHive> handed, notHanded;
    std::vector<maintenance::HiveOutcome> refused;
    for (maintenance::PreparedHive& hive : job.hives) {
        if (hive.error == ERROR_SUCCESS) {
            handed.push_back(std::move(hive));
        } else {
            refused.push_back({maintenance::HiveFileName(hive.root, hive.subkey), hive.error});
            notHanded.push_back(std::move(hive));
        }
    }
    // Files the system was not asked to take would only be packed or found later as if they
    // had been; the staging folder may hold a waiting job's files, so only these go.
    maintenance::DeletePreparedFiles(notHanded);
    // When the system took no hive, the stored job is forgotten and the marks cleared, so the next
    // start shows no summary for it.
    if (handed.empty()) {
        // Nothing waits for a restart: no job, no marks, no restart.
        maintenance::ForgetPendingJob(doc.Profile(), job.kind);
        doc.ShowMessage(document::kMessageError, dialogs::FillText(IDS_NOTHING_HANDED_OVER, {dialogs::HiveErrorLines(refused)}), 0);
        ClearMarksOrTell(doc, job.kind);
        return false;
    }
    // A partial handover goes on with the hives that were taken; the refused ones are only
    // reported.
    if (!refused.empty())
        doc.ShowMessage(document::kMessageWarning, dialogs::FillText(IDS_SOME_NOT_HANDED_OVER, {dialogs::HiveErrorLines(refused)}), 0);
    // The stored job now names only what the system took; should that fail, the first one
    // still lists every prepared hive, and the summary finds the refused ones not replaced.
    job.hives = std::move(handed);
    rc = maintenance::SavePendingJob(doc.Profile(), job);
    if (rc != ERROR_SUCCESS)
        doc.ShowMessage(document::kMessageWarning, dialogs::FillText(IDS_PENDING_NOT_UPDATED, {fw::SystemMessage(rc)}), 0);
    // The document is saved before the restart notice and request, so nothing unsaved depends on
    // the program getting to close normally.
    doc.Save();
    doc.ShowMessage(document::kMessageInformation, fw::LoadText(IDS_RESTART_NOTICE), 0);
    rc = maintenance::RequestRestart();
    // A refused restart returns false with the job and the marks left stored; the caller's page
    // then closes.
    if (rc != ERROR_SUCCESS) {
        // The marks stay: the summary comes at whatever next start there is.
        doc.ShowMessage(document::kMessageError, dialogs::FillText(IDS_RESTART_FAILED, {fw::SystemMessage(rc)}), 0);
        return false;
    }
    // endProgram is optional; with none set, a taken restart just returns true.
    if (endProgram) endProgram();
    return true;
}

bool RefuseWhileJobWaits(document::CTarvexDoc& doc) {
    // Each kind is checked by its settings mark (key "Optimizer" or "Restore") and by its stored
    // job; either one, for either kind, is enough to refuse. Example: the Restore mark is 0 but a
    // Restore job is stored, so the second pass refuses.
    for (auto kind : {maintenance::PendingKind::Optimizer, maintenance::PendingKind::Restore}) {
        const wchar_t* mark = kind == maintenance::PendingKind::Optimizer ? L"Optimizer" : L"Restore";
        maintenance::PendingJob stored;
        if (doc.Profile().GetInt(document::kSettingsSection, mark, 0) == 0 &&
            !maintenance::LoadPendingJob(doc.Profile(), kind, stored))
            continue;
        doc.ShowMessage(document::kMessageError, fw::LoadText(IDS_OTHER_JOB_WAITING), 0);
        return true;
    }
    return false;
}

void ClearMarksOrTell(document::CTarvexDoc& doc, maintenance::PendingKind kind) {
    // Used on every path where a page's job ends without a pending restart; a failure to clear is
    // only a warning, since the job itself is already over.
    const DWORD rc = maintenance::ClearPendingMarks(doc.Profile(), kind);
    if (rc != ERROR_SUCCESS)
        doc.ShowMessage(document::kMessageWarning, dialogs::FillText(IDS_MARKS_NOT_CLEARED, {fw::SystemMessage(rc)}), 0);
}

}  // namespace panes
