/*
 * Registers the component files in a folder on a worker and lists one row per file in a virtual
 * list view, with totals at the end. Start checks the folder, clears the rows and starts the
 * worker, whose callbacks send each file and the final totals to this window tagged with a run
 * number. HandleMessage passes them to AddFile and End only while that number is current and a run
 * is in progress. A timer turns the frame icons beside the file count in the status bar, and Stop
 * or OnDestroy end both the worker and the animation.
 */
#include "panes/registration_output.h"

#include <mmsystem.h>

#include <cstdio>
#include <iterator>

#include "dialogs/backup_records.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"

namespace panes {
namespace {

// The animation's timer id; at 100 ms a frame, ten frames turn once a second.
constexpr UINT_PTR kAnimationTimer = 126;
constexpr UINT kAnimationMs = 100;
// The status bar's parts this pane writes: the text, and the count with its animation.
constexpr int kStatusText = 0, kStatusCount = 2;
// Shared by CreateView and OnSize so the result column keeps one width.
constexpr int kResultWidth = 220;

// The picture column's images, made into an image list by ApplyLook.
const UINT kPictureIcons[] = {IDI_TAB_HELP, IDI_COMPONENT_LIBRARY, IDI_TYPE_CUSTOM};
// Loaded in CreateView; an icon that fails to load is left out, so frames_ may hold fewer than
// ten.
const UINT kFrameIcons[] = {IDI_SEARCH_FRAME_0, IDI_SEARCH_FRAME_1, IDI_SEARCH_FRAME_2, IDI_SEARCH_FRAME_3,
                            IDI_SEARCH_FRAME_4, IDI_SEARCH_FRAME_5, IDI_SEARCH_FRAME_6, IDI_SEARCH_FRAME_7,
                            IDI_SEARCH_FRAME_8, IDI_SEARCH_FRAME_9};

// A case-insensitive suffix test: "Setup.EXE" matches ".exe", and a name shorter than the
// extension never matches.
bool EndsWithNoCase(const std::wstring& name, const wchar_t* extension) {
    const size_t n = wcslen(extension);
    return name.size() >= n && ::lstrcmpiW(name.c_str() + name.size() - n, extension) == 0;
}

// Copies at most cchTextMax - 1 characters and always terminates: with cchTextMax 5, "Skipped"
// becomes "Skip".
void CopyText(const std::wstring& text, LVITEMW& item) {
    if (!item.pszText || item.cchTextMax <= 0) return;
    size_t n = text.size() < static_cast<size_t>(item.cchTextMax - 1) ? text.size() : static_cast<size_t>(item.cchTextMax - 1);
    wmemcpy(item.pszText, text.c_str(), n);
    item.pszText[n] = 0;
}

// "Failed: <the system's text> (0x80070005)".
std::wstring FailureText(HRESULT code) {
    wchar_t number[16];
    // Eight hex digits and the prefix take 10 characters plus the terminator, well within 16.
    std::swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(code));
    std::wstring reason = fw::SystemMessage(static_cast<DWORD>(code));
    // Without a system text the reason is the number alone.
    reason = reason.empty() ? std::wstring(number) : reason + L" (" + number + L")";
    return dialogs::FillText(IDS_REGIST_FAILED, {reason});
}

}  // namespace

// Empty when the Windows folder can't be read or its path doesn't fit MAX_PATH; End checks whether
// the file exists.
std::wstring NoticeSoundFile() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    return std::wstring(folder, length) + L"\\Media\\notify.wav";
}

// Leaves the document's view list before the window goes.
CRegistOutput::~CRegistOutput() {
    doc_.RemoveView(this);
    // The window goes while this object is whole: OnDestroy stops the worker first.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

// Creates the window and its list, adds the four columns, loads the frames and applies the
// settings before registering as a view, so updates reach only a complete pane.
bool CRegistOutput::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexRegistrationOutput", nullptr, nullptr, nullptr);
    if (!Create(0, L"UVTarvexRegistrationOutput", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr))
        return false;
    list_ = CreateOutputList(Hwnd());
    if (!list_) return false;
    list_.InsertColumn(kColumnPicture, fw::LoadText(IDS_COLUMN_TYPE), fw::Scale(45, fw::WindowDpi(Hwnd())));
    list_.InsertColumn(kColumnName, fw::LoadText(IDS_COLUMN_NAME), fw::Scale(105, fw::WindowDpi(Hwnd())));
    list_.InsertColumn(kColumnPath, fw::LoadText(IDS_REGIST_PATH_COLUMN), fw::Scale(1200, fw::WindowDpi(Hwnd())));
    list_.InsertColumn(kColumnResult, fw::LoadText(IDS_REGIST_RESULT_COLUMN), fw::Scale(kResultWidth, fw::WindowDpi(Hwnd())));
    for (UINT id : kFrameIcons) {
        // Icons loaded with LR_SHARED belong to the system, so frames_ never destroys them.
        auto icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, fw::Scale(16, fw::WindowDpi(Hwnd())), fw::Scale(16, fw::WindowDpi(Hwnd())),
                                                    LR_SHARED));
        if (icon) frames_.push_back(icon);
    }
    ApplyLook();
    doc_.AddView(this);
    return true;
}

// Runs again on every settings update; the new image list is handed to the list before it replaces
// the one in images_.
void CRegistOutput::ApplyLook() {
    const document::Settings& s = doc_.CurrentSettings();
    rowColours_.Take(s);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | (s.gridLists ? LVS_EX_GRIDLINES : 0) |
                           (s.showTips ? LVS_EX_LABELTIP : 0));
    const int iconSize = fw::SmallIconSize(fw::WindowDpi(Hwnd()));
    fw::ImageList pictures(fw::MakeIconList(fw::ProgramInstance(), kPictureIcons, std::size(kPictureIcons), iconSize));
    list_.SetImageList(pictures.get(), LVSIL_SMALL);
    images_ = std::move(pictures);
    ApplyListColoursAndFont(list_, s, font_);
}

// Picture and name widths are fixed and the path takes the rest: width 800 leaves it 800 - 410 =
// 390, width 500 would leave 90 and gets the minimum 200, and at width 270 or less it gets 1000
// and the list scrolls.
void CRegistOutput::OnSize(int width, int height) {
    ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.SetColumnWidth(kColumnPicture, d(45));
    list_.SetColumnWidth(kColumnName, d(170));
    // The path takes what the other columns leave; a narrow pane scrolls sideways instead.
    const int pathWidth = width - d(190 + kResultWidth);
    list_.SetColumnWidth(kColumnPath, width <= d(270) ? d(1000) : (pathWidth > d(200) ? pathWidth : d(200)));
    list_.SetColumnWidth(kColumnResult, d(kResultWidth));
}

void CRegistOutput::OnDestroy() {
    ::KillTimer(Hwnd(), kAnimationTimer);
    // The worker reports to this window: it ends before the window goes.
    Stop();
}

// showStatus is optional: with none set, status text is dropped.
void CRegistOutput::ShowStatus(int part, const std::wstring& text, HICON icon) const {
    if (showStatus) showStatus(part, text, icon);
}

void CRegistOutput::Stop() {
    // What the stopped worker still sends while it is waited for carries the old number.
    ++run_;
    // A wait that could not be made was replaced by a slower look at the worker: either way
    // it has ended here, so nothing is left for the user to act on.
    maintenance::StopRegistration();
    // The timer and the count indicator are reset only for a run that was in progress.
    if (running_) {
        running_ = false;
        ::KillTimer(Hwnd(), kAnimationTimer);
        ShowStatus(kStatusCount, fw::LoadText(IDS_INDICATOR_NUM), nullptr);
    }
}

// Returns 0 on success or the error that stopped the run, which kMsgRegistStart hands back to its
// sender.
DWORD CRegistOutput::Start(const std::wstring& typedFolder) {
    // A folder that cannot be walked leaves the last run's rows as they are.
    std::wstring folder;
    if (DWORD rc = maintenance::RegistrationFolder(typedFolder, folder)) {
        doc_.ShowMessage(document::kMessageError,
                         dialogs::FillText(IDS_REGIST_FOLDER_REFUSED, {typedFolder, fw::SystemMessage(rc)}), 0);
        return rc;
    }
    // Only after the folder is accepted is the previous run stopped and its rows cleared.
    Stop();
    rows_.clear();
    rowCount_ = 0;
    list_.SetItemCount(0);
    doc_.Save();

    // Both callbacks capture the new number, and anything an older run still sends carries a
    // smaller one and is dropped.
    const WPARAM run = ++run_;
    const HWND window = Hwnd();
    // SendMessageW waits until this window has handled the message, so the file and totals the
    // pointers name stay valid while AddFile and End read them.
    const DWORD rc = maintenance::StartRegistration(
        folder,
        [window, run](const maintenance::ComponentFile& file) {
            ::SendMessageW(window, kMsgRegistFile, run, reinterpret_cast<LPARAM>(&file));
        },
        [window, run](const maintenance::RegistrationTotals& totals) {
            ::SendMessageW(window, kMsgRegistEnd, run, reinterpret_cast<LPARAM>(&totals));
        });
    if (rc != ERROR_SUCCESS) {
        // The folder went away since it was checked.
        doc_.ShowMessage(document::kMessageError,
                         dialogs::FillText(IDS_REGIST_FOLDER_REFUSED, {typedFolder, fw::SystemMessage(rc)}), 0);
        return rc;
    }
    // running_ is set only once the worker has started; worker messages are ignored without it.
    running_ = true;
    folder_ = folder;
    frame_ = 0;
    ::SetTimer(Hwnd(), kAnimationTimer, kAnimationMs, nullptr);
    ShowStatus(kStatusText, fw::LoadText(IDS_REGIST_RUNNING), nullptr);
    ShowStatus(kStatusCount, L"0", nullptr);
    return ERROR_SUCCESS;
}

// Rows live only in rows_, and the virtual list asks for their texts through LVN_GETDISPINFOW;
// LVSICF_NOSCROLL keeps the view still, and EnsureVisible then brings the new last row into view.
void CRegistOutput::AddRow(int picture, const std::wstring& name, const std::wstring& path, const std::wstring& result) {
    Row row;
    row.picture = picture;
    row.texts[kColumnName] = name;
    row.texts[kColumnPath] = path;
    row.texts[kColumnResult] = result;
    rows_.push_back(std::move(row));
    list_.SetItemCount(rows_.size(), LVSICF_NOSCROLL);
    list_.EnsureVisible(static_cast<int>(rows_.size()) - 1, false);
}

void CRegistOutput::AddFile(const maintenance::ComponentFile& file) {
    // rowCount_ counts files only; the three total rows End adds are not included.
    ++rowCount_;
    // The picture comes from the extension: .exe, .dll, or anything else.
    const int picture = EndsWithNoCase(file.name, L".exe")   ? kPictureProgram
                        : EndsWithNoCase(file.name, L".dll") ? kPictureLibrary
                                                             : kPictureOther;
    std::wstring result;
    switch (file.result) {
    case maintenance::RegistrationResult::Registered:
        result = fw::LoadText(IDS_REGIST_REGISTERED);
        break;
    case maintenance::RegistrationResult::Skipped:
        result = fw::LoadText(IDS_REGIST_SKIPPED);
        break;
    case maintenance::RegistrationResult::NoEntryPoint:
        result = fw::LoadText(IDS_REGIST_NO_ENTRY_POINT);
        break;
    case maintenance::RegistrationResult::Failed:
        result = FailureText(file.code);
        break;
    }
    AddRow(picture, file.name, file.path, result);
    // The count shows beside the current frame, or with no icon when no frame loaded.
    ShowStatus(kStatusCount, std::to_wstring(rowCount_), frames_.empty() ? nullptr : frames_[frame_]);
}

// Called once per run, from the worker's totals; the file and component counts come from the
// worker, the rows count from this pane.
void CRegistOutput::End(const maintenance::RegistrationTotals& totals) {
    running_ = false;
    ::KillTimer(Hwnd(), kAnimationTimer);
    AddRow(kPictureProgram, fw::LoadText(IDS_REGIST_ALL_FILES), std::to_wstring(totals.files), L"");
    AddRow(kPictureProgram, fw::LoadText(IDS_REGIST_COMPONENTS), std::to_wstring(totals.components), L"");
    AddRow(kPictureProgram, fw::LoadText(IDS_REGIST_ROWS), std::to_wstring(rowCount_), L"");
    // A folder whose listing broke off is not a finished run: the user hears why.
    if (totals.error != ERROR_SUCCESS)
        doc_.ShowMessage(document::kMessageError,
                         dialogs::FillText(IDS_REGIST_LISTING_STOPPED, {folder_, fw::SystemMessage(totals.error)}), 0);
    ShowStatus(kStatusText, fw::LoadText(IDS_REGIST_FINISHED), nullptr);
    ShowStatus(kStatusCount, fw::LoadText(IDS_INDICATOR_NUM), nullptr);
    const std::wstring sound = NoticeSoundFile();
    if (sound.empty()) return;
    // A playSound callback, when set, takes the sound; otherwise the file is played only if it
    // exists, asynchronously, and with no default sound in its place.
    if (playSound) {
        playSound(sound);
        return;
    }
    // No sound file, no sound: nothing to report.
    if (::GetFileAttributesW(sound.c_str()) != INVALID_FILE_ATTRIBUTES)
        ::PlaySoundW(sound.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void CRegistOutput::OnTimer() {
    // A tick that arrives after the run has ended only stops the timer.
    if (!running_) {
        ::KillTimer(Hwnd(), kAnimationTimer);
        return;
    }
    // The frame wraps around: with ten frames, frame 9 is followed by 0.
    if (!frames_.empty()) frame_ = (frame_ + 1) % frames_.size();
    ShowStatus(kStatusCount, std::to_wstring(rowCount_), frames_.empty() ? nullptr : frames_[frame_]);
}

void CRegistOutput::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    // Only settings changes matter here: colours, grid lines, tips, pictures and font are taken
    // again.
    if (hint == document::kHintSettings) ApplyLook();
}

LRESULT CRegistOutput::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMsgRegistStart:
        // The folder arrives as a pointer to a string; without one the answer is
        // ERROR_INVALID_PARAMETER.
        return lp ? static_cast<LRESULT>(Start(*reinterpret_cast<const std::wstring*>(lp))) : ERROR_INVALID_PARAMETER;
    case kMsgRegistFile:
        // Messages from a stopped or older run are answered with 0 and dropped.
        if (wp == run_ && running_ && lp) AddFile(*reinterpret_cast<const maintenance::ComponentFile*>(lp));
        return 0;
    case kMsgRegistEnd:
        if (wp == run_ && running_ && lp) End(*reinterpret_cast<const maintenance::RegistrationTotals*>(lp));
        return 0;
    case WM_TIMER:
        if (wp != kAnimationTimer) break;
        OnTimer();
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        if (header->hwndFrom != list_.Hwnd()) break;
        if (header->code == LVN_GETDISPINFOW) {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
            // Requests outside the rows or past the result column are left unanswered.
            if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= rows_.size() || item.iSubItem < 0 ||
                item.iSubItem > kColumnResult)
                return 0;
            const Row& row = rows_[static_cast<size_t>(item.iItem)];
            if (item.mask & LVIF_TEXT) CopyText(row.texts[item.iSubItem], item);
            // Only the picture column shows an image; -1 leaves the other columns without one.
            if (item.mask & LVIF_IMAGE) item.iImage = item.iSubItem == kColumnPicture ? row.picture : -1;
            return 0;
        }
        // Row colours come from the settings taken in ApplyLook.
        if (header->code == NM_CUSTOMDRAW) return rowColours_.Paint(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        break;
    }
    case WM_COMMAND:
        // Moving to the next tab belongs to the parent, so the command is posted on to it.
        if (LOWORD(wp) == ID_NEXT_TAB) {
            ::PostMessageW(::GetParent(Hwnd()), WM_COMMAND, wp, lp);
            return 0;
        }
        break;
    case WM_HELP:
        // Help opens through the document's address handling, with the help topic's text appended.
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_REGIST));
        return TRUE;
    // Focus given to the pane moves on to the list.
    case WM_SETFOCUS:
        ::SetFocus(list_.Hwnd());
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
