#include "panes/inspector_output.h"

#include <mmsystem.h>

#include <cstdio>
#include <memory>
#include <new>

#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "inspector/problem_entry.h"
#include "inspector/scan.h"
#include "registry/path_text.h"

namespace panes {
namespace {

constexpr UINT_PTR kAnimationTimer = 173;
constexpr UINT kAnimationMs = 100;
// Posted to itself by the end of a scan: the entries are made once the worker has let go.
constexpr UINT kMsgMakeEntries = WM_APP + 173;
// Posted to itself at the very end: the message about a shortage waits until no worker waits
// for this window.
constexpr UINT kMsgShowKept = WM_APP + 174;
// Posted at the end, so the pages hear of complete entries once the worker has been answered.
constexpr UINT kMsgEntriesReady = WM_APP + 175;
// The status bar's parts this pane writes: the text, and the count with its animation.
constexpr int kStatusText = 0, kStatusCount = 1;
constexpr int kTipWidth = 270;

// The pictures in the order of their numbers (0: the system's application icon).
const UINT kPictureIcons[] = {IDI_LEVEL_MINOR, IDI_LEVEL_NORMAL, IDI_LEVEL_SEVERE, IDI_MESSAGE_INFORMATION,
                              IDI_TYPE_NONE, IDI_TYPE_SZ, IDI_TYPE_EXPAND_SZ, IDI_TYPE_BINARY, IDI_TYPE_DWORD,
                              IDI_TYPE_DWORD_BIG_ENDIAN, IDI_TYPE_LINK, IDI_TYPE_MULTI_SZ, IDI_TYPE_RESOURCE_LIST,
                              IDI_TYPE_FULL_RESOURCE, IDI_TYPE_REQUIREMENTS_LIST, IDI_TYPE_CUSTOM, 0, IDI_KEY};
static_assert(sizeof(kPictureIcons) / sizeof(kPictureIcons[0]) == CRegInspOutput::kPictureKey + 1);

const UINT kFrameIcons[] = {IDI_SEARCH_FRAME_0, IDI_SEARCH_FRAME_1, IDI_SEARCH_FRAME_2, IDI_SEARCH_FRAME_3,
                            IDI_SEARCH_FRAME_4, IDI_SEARCH_FRAME_5, IDI_SEARCH_FRAME_6, IDI_SEARCH_FRAME_7,
                            IDI_SEARCH_FRAME_8, IDI_SEARCH_FRAME_9};

// A fully transparent picture, so that a missing icon does not shift the numbers after it.
void AddBlank(HIMAGELIST images, int size) {
    std::vector<BYTE> zeros(static_cast<size_t>(size) * size * 4, 0);
    std::vector<BYTE> ones(static_cast<size_t>((size + 15) / 16) * 2 * size, 0xFF);
    fw::Bitmap colour(::CreateBitmap(size, size, 1, 32, zeros.data()));
    fw::Bitmap mask(::CreateBitmap(size, size, 1, 1, ones.data()));
    ::ImageList_Add(images, colour.get(), mask.get());
}

fw::ImageList MakePictures(int dpi) {
    const int kSize = fw::SmallIconSize(dpi);
    const int count = static_cast<int>(sizeof(kPictureIcons) / sizeof(kPictureIcons[0]));
    fw::ImageList images(::ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, count, 0));
    for (UINT id : kPictureIcons) {
        // The system's icon is shared: never destroyed.
        HICON shared = id ? nullptr : ::LoadIconW(nullptr, IDI_APPLICATION);
        fw::Icon icon(id ? fw::LoadIconAt(fw::ProgramInstance(), id, kSize) : nullptr);
        HICON use = id ? icon.get() : shared;
        if (!use || ::ImageList_AddIcon(images.get(), use) < 0) AddBlank(images.get(), kSize);
    }
    return images;
}

void PlayNotice() {
    wchar_t folder[MAX_PATH];
    UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring sound = std::wstring(folder, length) + L"\\Media\\notify.wav";
    if (::GetFileAttributesW(sound.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    ::PlaySoundW(sound.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void CopyText(const std::wstring& text, LVITEMW& item) {
    if (!item.pszText || item.cchTextMax <= 0) return;
    size_t n = text.size() < static_cast<size_t>(item.cchTextMax - 1) ? text.size() : static_cast<size_t>(item.cchTextMax - 1);
    wmemcpy(item.pszText, text.c_str(), n);
    item.pszText[n] = 0;
}

// The summary text with the number put in after its last colon: "...: 12 rest".
std::wstring SummaryText(const std::wstring& text, int count) {
    size_t colon = text.rfind(L':');
    if (colon == std::wstring::npos) return text + L" " + std::to_wstring(count);
    return text.substr(0, colon) + L": " + std::to_wstring(count) + L" " + text.substr(colon + 1);
}

// The shortage message with both counts, sized from the text.
std::wstring KeptText(int found, int kept) {
    std::wstring format = fw::LoadText(IDS_INSPECTOR_KEPT_FEW);
    std::vector<wchar_t> buffer(format.size() + 64);
    std::swprintf(buffer.data(), buffer.size(), format.c_str(), found, kept);
    return buffer.data();
}

}  // namespace

CRegInspOutput::CRegInspOutput(document::CTarvexDoc& doc) : doc_(doc) {}

CRegInspOutput::~CRegInspOutput() {
    doc_.RemoveView(this);
    // The window goes while this object is whole: OnDestroy stops the workers first.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool CRegInspOutput::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexInspectorOutput", nullptr, nullptr, nullptr);
    if (!Create(0, L"UVTarvexInspectorOutput", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr))
        return false;
    list_ = CreateOutputList(Hwnd());
    if (!list_) return false;
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.InsertColumn(kColumnLevel, fw::LoadText(IDS_INSPECTOR_LEVEL), d(90));
    list_.InsertColumn(kColumnProblem, fw::LoadText(IDS_PROBLEM_COLUMN), d(90));
    list_.InsertColumn(kColumnValue, fw::LoadText(IDS_EDITOR_VALUE_NAME), d(80));
    list_.InsertColumn(kColumnData, fw::LoadText(IDS_COLUMN_VALUE), d(240));
    list_.InsertColumn(kColumnKey, fw::LoadText(IDS_COLUMN_KEY), d(1000));
    for (UINT id : kFrameIcons) {
        auto icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, d(16), d(16),
                                                    LR_SHARED));
        if (icon) frames_.push_back(icon);
    }
    ApplyLook();
    doc_.AddView(this);
    return true;
}

void CRegInspOutput::ApplyLook() {
    const document::Settings& s = doc_.CurrentSettings();
    rowColours_.Take(s);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | (s.gridLists ? LVS_EX_GRIDLINES : 0) |
                           (s.showTips ? LVS_EX_LABELTIP : 0));
    if (fw::ToolTip tips = list_.ToolTips()) tips.SetMaxTipWidth(kTipWidth);
    fw::ImageList pictures = MakePictures(fw::WindowDpi(Hwnd()));
    list_.SetImageList(pictures.get(), LVSIL_SMALL);
    images_ = std::move(pictures);
    ApplyListColoursAndFont(list_, s, font_);
}

void CRegInspOutput::OnSize(int width, int height) {
    ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.SetColumnWidth(kColumnLevel, d(90));
    list_.SetColumnWidth(kColumnProblem, d(90));
    list_.SetColumnWidth(kColumnValue, d(80));
    list_.SetColumnWidth(kColumnData, d(240));
    list_.SetColumnWidth(kColumnKey, width <= d(500) ? d(1000) : width - d(190));
}

void CRegInspOutput::OnDestroy() {
    ::KillTimer(Hwnd(), kAnimationTimer);
    // Both workers end before the entries they read go: the scan reports to this window, the
    // replacement search writes into the entries.
    inspector::StopInspectorScan();
    inspector::StopReplacementSearch();
    phase_ = Phase::Idle;
    doc_.SetProblemsInUse(false);
    doc_.EmptyProblems();
}

void CRegInspOutput::ShowStatus(int part, const std::wstring& text, HICON icon) const {
    if (showStatus) showStatus(part, text, icon);
}

bool CRegInspOutput::ScanActive() {
    // A scan stopped before its end sends nothing more: its rows stay, without entries.
    if (phase_ == Phase::Scanning && !inspector::InspectorScanRunning()) {
        phase_ = Phase::Idle;
        doc_.SetProblemsInUse(false);
    }
    return phase_ != Phase::Idle;
}

void CRegInspOutput::Start(const inspector::ScanOptions& options) {
    if (ScanActive()) return;
    lastOptions_ = options;
    problemCount_ = 0;
    keptCount_ = 0;
    rows_.clear();
    list_.SetItemCount(0);
    doc_.EmptyProblems();
    phase_ = Phase::Scanning;
    doc_.SetProblemsInUse(true);
    const bool started = places ? inspector::StartInspectorScan(Hwnd(), &options, THREAD_PRIORITY_NORMAL, *places)
                                : inspector::StartInspectorScan(Hwnd(), &options, THREAD_PRIORITY_NORMAL);
    if (!started) {
        phase_ = Phase::Idle;
        doc_.SetProblemsInUse(false);
        return;
    }
    frame_ = 0;
    ::SetTimer(Hwnd(), kAnimationTimer, kAnimationMs, nullptr);
    ShowStatus(kStatusText, fw::LoadText(IDS_INSPECTOR_SCANNING), nullptr);
    ShowStatus(kStatusCount, L"0", frames_.empty() ? nullptr : frames_[0]);
}

CRegInspOutput::Row CRegInspOutput::MakeRow(const inspector::Finding& f) const {
    Row row;
    row.finding = f;
    row.texts[kColumnLevel] = fw::LoadText(static_cast<UINT>(inspector::kFirstLevelText + f.level));
    row.texts[kColumnProblem] = std::to_wstring(f.code);
    row.texts[kColumnKey] = f.key;
    switch (f.Kind()) {
    case inspector::ProblemKind::Key:
        // The key's own name stands where a value's would: the whole key is the problem.
        row.texts[kColumnValue] = reg::PathLastPart(f.key);
        row.valuePicture = kPictureKey;
        row.texts[kColumnData] = fw::LoadText(IDS_INSPECTOR_WHOLE_KEY);
        break;
    case inspector::ProblemKind::Shortcut:
        row.texts[kColumnValue] = f.valueName;
        row.valuePicture = kPictureShortcut;
        row.texts[kColumnData] = f.data.empty() ? doc_.FixedText(IDS_VALUE_NOT_SET) : f.data;
        break;
    case inspector::ProblemKind::Value:
        row.texts[kColumnValue] = f.valueName.empty() ? doc_.FixedText(IDS_DEFAULT_VALUE_NAME) : f.valueName;
        row.valuePicture = kPictureType + static_cast<int>(f.type <= 11 ? f.type : 11);
        row.texts[kColumnData] = f.data.empty() ? doc_.FixedText(IDS_VALUE_NOT_SET) : f.data;
        break;
    }
    return row;
}

void CRegInspOutput::ShowRowCount() {
    ShowStatus(kStatusCount, std::to_wstring(problemCount_), frames_.empty() ? nullptr : frames_[frame_]);
}

void CRegInspOutput::AddProblem(const inspector::Finding& finding) {
    // Only the scan this pane started adds rows; a stopped one's last words are dropped.
    if (phase_ != Phase::Scanning) return;
    rows_.push_back(MakeRow(finding));
    ++problemCount_;
    list_.SetItemCount(rows_.size(), LVSICF_NOSCROLL);
    list_.EnsureVisible(static_cast<int>(rows_.size()) - 1, false);
    ShowRowCount();
}

void CRegInspOutput::MakeEntries() {
    if (phase_ != Phase::Finishing) return;
    // The entries come from the findings as reported, never from the texts shown.
    size_t made = 0;
    try {
        for (const Row& row : rows_) {
            doc_.AppendProblem(std::make_unique<inspector::CErrorLog>(inspector::MakeErrorLog(row.finding)));
            ++made;
        }
    } catch (const std::bad_alloc&) {
        // Short of memory: the first third stays, so that there is room to work with them.
        keptCount_ = static_cast<int>(made / 3);
        doc_.KeepProblems(static_cast<size_t>(keptCount_));
        rows_.resize(static_cast<size_t>(keptCount_));
    }
    const size_t searchable = doc_.BuildSearchList();

    Row summary;
    summary.summary = true;
    summary.texts[kColumnProblem] = fw::LoadText(IDS_SEARCH_SUMMARY);
    summary.texts[kColumnData] = SummaryText(fw::LoadText(IDS_INSPECTOR_SUMMARY), static_cast<int>(doc_.ProblemCount()));
    rows_.push_back(std::move(summary));
    list_.SetItemCount(rows_.size(), LVSICF_NOSCROLL);
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
    list_.EnsureVisible(static_cast<int>(rows_.size()) - 1, false);
    ShowStatus(kStatusText, fw::LoadText(IDS_INSPECTOR_FINISHED), nullptr);

    if (searchable == 0) {
        EndScan();
        return;
    }
    phase_ = Phase::Replacing;
    if (replacementPlaces)
        inspector::StartReplacementSearch(Hwnd(), doc_.SearchList(), *replacementPlaces);
    else
        inspector::StartReplacementSearch(Hwnd(), doc_.SearchList());
}

void CRegInspOutput::EndScan() {
    phase_ = Phase::Idle;
    doc_.SetProblemsInUse(false);
    PlayNotice();
    ::PostMessageW(Hwnd(), kMsgEntriesReady, 0, 0);
    // The message window lets other messages run, this pane's destruction among them: it comes
    // up once the worker that reported the end has been answered.
    if (keptCount_ > 0) ::PostMessageW(Hwnd(), kMsgShowKept, static_cast<WPARAM>(problemCount_), keptCount_);
}

void CRegInspOutput::OnTimer() {
    if (!ScanActive()) {
        ::KillTimer(Hwnd(), kAnimationTimer);
        ShowStatus(kStatusCount, fw::LoadText(IDS_INDICATOR_CAPS), nullptr);
        return;
    }
    if (!frames_.empty()) frame_ = (frame_ + 1) % frames_.size();
    ShowRowCount();
}

void CRegInspOutput::OpenRow(int row) {
    if (ScanActive() || row < 0 || static_cast<size_t>(row) >= doc_.ProblemCount()) return;
    if (static_cast<size_t>(row) < rows_.size() && rows_[static_cast<size_t>(row)].summary) return;
    doc_.OpenAddress(L"\\\\.\\Elog:" + std::to_wstring(row));
}

void CRegInspOutput::OnUpdate(fw::View*, int hint, const fw::ChangeNotice* notice) {
    switch (hint) {
    case document::kHintProblemRemoved: {
        // The entry's row goes; the rows after it, like the entries, move up by one. The same
        // hint without an entry's number is the undo of a group record, which takes no entry.
        if (!notice || notice->extra.empty()) return;
        const size_t number = static_cast<size_t>(std::wcstoul(notice->extra.c_str(), nullptr, 10));
        if (number >= rows_.size() || rows_[number].summary) return;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(number));
        // The summary row keeps the number of entries listed.
        if (!rows_.empty() && rows_.back().summary)
            rows_.back().texts[kColumnData] =
                SummaryText(fw::LoadText(IDS_INSPECTOR_SUMMARY), static_cast<int>(doc_.ProblemCount()));
        list_.SetItemCount(rows_.size(), LVSICF_NOSCROLL);
        ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
        // The row that took its place is selected, never the summary row.
        int select = static_cast<int>(number);
        if (select > static_cast<int>(rows_.size()) - 2) select = static_cast<int>(rows_.size()) - 2;
        list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (select >= 0) list_.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        break;
    }
    case document::kHintProblemsEmptied:
        rows_.clear();
        list_.SetItemCount(0);
        break;
    case document::kHintSettings:
        ApplyLook();
        break;
    default:
        break;
    }
}

bool CRegInspOutput::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_.Hwnd()) return false;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        result = 0;
        if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= rows_.size() || item.iSubItem < 0 ||
            item.iSubItem > kColumnKey)
            return true;
        const Row& row = rows_[static_cast<size_t>(item.iItem)];
        if (item.mask & LVIF_TEXT) CopyText(row.texts[item.iSubItem], item);
        if (item.mask & LVIF_IMAGE) {
            item.iImage = -1;
            if (item.iSubItem == kColumnLevel)
                item.iImage = row.summary ? kPictureSummary : kPictureLevel + row.finding.level;
            else if (item.iSubItem == kColumnValue && !row.summary)
                item.iImage = row.valuePicture;
        }
        return true;
    }
    case NM_CLICK: {
        OpenRow(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
        result = 0;
        return true;
    }
    case NM_CUSTOMDRAW: {
        result = rowColours_.Paint(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        return true;
    }
    default:
        return false;
    }
}

LRESULT CRegInspOutput::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case inspector::kMsgStartScan:
        if (lp) Start(*reinterpret_cast<const inspector::ScanOptions*>(lp));
        return 0;
    case inspector::kMsgProblem:
        if (lp) AddProblem(*reinterpret_cast<const inspector::Finding*>(lp));
        return 0;
    case inspector::kMsgScanFinished:
        // The worker waits for this answer: it gets it at once, and the entries are made after
        // it has let go, so nothing here ever waits for the worker while it waits for this.
        if (phase_ == Phase::Scanning) {
            phase_ = Phase::Finishing;
            ::PostMessageW(Hwnd(), kMsgMakeEntries, 0, 0);
        }
        return 0;
    case kMsgMakeEntries:
        MakeEntries();
        return 0;
    case kMsgEntriesReady:
        if (!ScanActive()) doc_.UpdateAllViews(this, document::kHintProblemsReady);
        return 0;
    case kMsgShowKept:
        doc_.ShowMessage(document::kMessageInformation, KeptText(static_cast<int>(wp), static_cast<int>(lp)), 0);
        return 0;
    case inspector::kMsgReplacementFinished:
        if (phase_ == Phase::Replacing) EndScan();
        return 0;
    case WM_TIMER:
        if (wp != kAnimationTimer) break;
        OnTimer();
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == ID_NEXT_TAB) {
            ::PostMessageW(::GetParent(Hwnd()), WM_COMMAND, wp, lp);
            return 0;
        }
        break;
    case WM_HELP:
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_INSPECTOR_OUTPUT));
        return TRUE;
    case WM_SETFOCUS:
        ::SetFocus(list_.Hwnd());
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
