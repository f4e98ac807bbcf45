#include "panes/search_output.h"

#include <mmsystem.h>

#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/key_tree.h"
#include "panes/value_list.h"
#include "registry/locations.h"
#include "registry/path_text.h"
#include "search/find_form.h"
#include "search/search_worker.h"

namespace panes {
namespace {

// The status bar's icons are of the small system size; tips wrap at this width.
constexpr int kStatusIconSize = 16;
constexpr int kTipWidth = 270;

constexpr UINT_PTR kAnimationTimer = 125;
// The position of the Results menu in the main menu: the pane's context menu.
constexpr int kResultsSubmenu = 5;
constexpr UINT kAnimationMs = 100;
// While hits pour in, the list hears of new rows at most this often: one redraw per batch,
// never one per hit.
constexpr DWORD kBatchMs = 100;

enum : int { kColumnPicture = 0, kColumnName = 1, kColumnKey = 2 };
constexpr int kPictureWidth = 45, kNameWidth = 105, kKeyWidth = 1200;

// Pictures in the order of their numbers: the value types 0 to 11, a key, three kept for other
// kinds of rows (0: no icon, a blank stays in its place), the summary row.
const UINT kPictureIcons[] = {IDI_TYPE_NONE, IDI_TYPE_SZ, IDI_TYPE_EXPAND_SZ, IDI_TYPE_BINARY, IDI_TYPE_DWORD,
                              IDI_TYPE_DWORD_BIG_ENDIAN, IDI_TYPE_LINK, IDI_TYPE_MULTI_SZ, IDI_TYPE_RESOURCE_LIST,
                              IDI_TYPE_FULL_RESOURCE, IDI_TYPE_REQUIREMENTS_LIST, IDI_TYPE_CUSTOM, IDI_KEY,
                              IDI_ITEM_ERROR, IDI_OUTPUT_INSPECTOR, 0, IDI_MESSAGE_INFORMATION};
static_assert(sizeof(kPictureIcons) / sizeof(kPictureIcons[0]) == search::kHitPictureSummary + 1);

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

fw::ImageList MakePictures(int size) {
    const int count = static_cast<int>(sizeof(kPictureIcons) / sizeof(kPictureIcons[0]));
    fw::ImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 0));
    for (UINT id : kPictureIcons) {
        fw::Icon icon(id ? static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                                           size, size, 0))
                         : nullptr);
        if (!icon || ::ImageList_AddIcon(images.get(), icon.get()) < 0) AddBlank(images.get(), size);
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

// Selects, alone, the first row of the value list with the label and the picture.
void SelectValueRow(CRegList& values, const std::wstring& label, int picture) {
    fw::ListView list(values.Hwnd());
    const std::vector<ListRow>& rows = values.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        if (!reg::EqualNoCase(rows[i].name, label) || list.ItemImage(row) != picture) continue;
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(row, false);
        return;
    }
}

}  // namespace

CSearchOutput::CSearchOutput(document::CTarvexDoc& doc) : doc_(doc) {}

CSearchOutput::~CSearchOutput() {
    doc_.RemoveView(this);
    // The window goes while this object is whole: the search stops in OnDestroy, and the list
    // lets go of the pictures and font before they are freed.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool CSearchOutput::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexSearchOutput", nullptr, nullptr, nullptr);
    if (!Create(0, L"UVTarvexSearchOutput", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr))
        return false;
    list_ = CreateOutputList(Hwnd());
    if (!list_) return false;
    const document::Settings& s = doc_.CurrentSettings();
    rowColours_.Take(s);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.InsertColumn(kColumnPicture, fw::LoadText(IDS_COLUMN_TYPE), d(kPictureWidth));
    list_.InsertColumn(kColumnName, fw::LoadText(IDS_COLUMN_NAME), d(kNameWidth));
    list_.InsertColumn(kColumnKey, fw::LoadText(IDS_COLUMN_KEY), d(kKeyWidth));
    for (UINT id : kFrameIcons) {
        auto icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                                    d(kStatusIconSize), d(kStatusIconSize), LR_SHARED));
        if (icon) frames_.push_back(icon);
    }
    ApplyLook();
    doc_.AddView(this);
    return true;
}

void CSearchOutput::ApplyLook() {
    const document::Settings& s = doc_.CurrentSettings();
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | (s.gridLists ? LVS_EX_GRIDLINES : 0) |
                           (s.showTips ? LVS_EX_LABELTIP : 0));
    if (fw::ToolTip tips = list_.ToolTips()) tips.SetMaxTipWidth(kTipWidth);
    // New pictures and font are set before the old ones go.
    fw::ImageList pictures = MakePictures(fw::Scale(s.imageSmallSize, fw::WindowDpi(Hwnd())));
    list_.SetImageList(pictures.get(), LVSIL_SMALL);
    images_ = std::move(pictures);
    ApplyListColoursAndFont(list_, s, font_);
}

void CSearchOutput::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    if (hint == document::kHintSettings) ApplyLook();
}

void CSearchOutput::OnSize(int width, int height) {
    ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.SetColumnWidth(kColumnPicture, d(kPictureWidth));
    list_.SetColumnWidth(kColumnName, d(kNameWidth));
    list_.SetColumnWidth(kColumnKey, width);
}

void CSearchOutput::OnDestroy() {
    ::KillTimer(Hwnd(), kAnimationTimer);
    // A running search reports here: it ends before the pane goes, also one that has not yet
    // said it started.
    search::StopSearch();
}

void CSearchOutput::ShowStatus(const std::wstring& text, HICON icon) const {
    if (showStatus) showStatus(text, icon);
}

std::wstring CSearchOutput::NameText(const Row& row) const {
    return row.name.empty() ? doc_.FixedText(IDS_DEFAULT_VALUE_NAME) : row.name;
}

void CSearchOutput::OnSearchStarted() {
    rows_.clear();
    shownRows_ = 0;
    list_.SetItemCount(0);
    searching_ = true;
    frame_ = 0;
    ShowStatus(L"0", frames_.empty() ? nullptr : frames_[0]);
    ::SetTimer(Hwnd(), kAnimationTimer, kAnimationMs, nullptr);
}

void CSearchOutput::OnHit(const search::Hit& hit) {
    rows_.push_back(Row{search::HitPicture(hit.kind, hit.type), std::wstring(hit.name), std::wstring(hit.keyPath)});
    if (shownRows_ == 0) {
        // The first hit is drawn at once: the user sees the search find something.
        ShowPendingRows();
        ::UpdateWindow(list_.Hwnd());
    } else if (::GetTickCount() - lastShown_ >= kBatchMs) {
        ShowPendingRows();
    }
}

void CSearchOutput::ShowPendingRows() {
    if (shownRows_ == rows_.size()) return;
    list_.SetItemCount(rows_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    shownRows_ = rows_.size();
    lastShown_ = ::GetTickCount();
    if (searching_) ShowStatus(std::to_wstring(shownRows_), frames_.empty() ? nullptr : frames_[frame_]);
}

void CSearchOutput::OnSearchFinished(const wchar_t* text) {
    const unsigned hits = static_cast<unsigned>(rows_.size());
    rows_.push_back(Row{search::kHitPictureSummary, fw::LoadText(IDS_SEARCH_SUMMARY),
                        search::SummaryText(fw::LoadText(IDS_SEARCH_SUMMARY_BEFORE), text ? text : L"",
                                            fw::LoadText(IDS_SEARCH_SUMMARY_AFTER), hits)});
    ::KillTimer(Hwnd(), kAnimationTimer);
    ShowPendingRows();
    searching_ = false;
    list_.EnsureVisible(static_cast<int>(rows_.size()) - 1, false);
    PlayNotice();
    ShowStatus(fw::LoadText(IDS_INDICATOR_SCRL), nullptr);
}

void CSearchOutput::GoToHit() {
    int index = list_.FirstSelected();
    if (index < 0 || static_cast<size_t>(index) >= shownRows_) return;
    // A copy: opening the key tells every view, this one included.
    const Row row = rows_[static_cast<size_t>(index)];
    if (row.picture == search::kHitPictureSummary) return;  // it names no key
    {
        // A key deleted since the search selects nothing, though the tree may still show it.
        reg::Key probe;
        if (reg::OpenKeyByPath(row.keyPath, KEY_QUERY_VALUE, probe) == ERROR_FILE_NOT_FOUND) return;
    }
    bool opened = false;
    for (CRegTree* tree : keyTrees) {
        HTREEITEM item = tree->FindItemByPath(row.keyPath, true);
        if (!item) continue;
        fw::TreeView view(tree->Hwnd());
        view.Select(item);
        view.EnsureVisible(item);
        opened = true;
    }
    // A key that is gone selects nothing, and no value of whatever key the list shows either.
    if (!opened || !reg::EqualNoCase(doc_.CurrentAddress(), row.keyPath)) return;
    const std::wstring label = NameText(row);
    for (CRegList* values : valueLists) SelectValueRow(*values, label, row.picture);
}

void CSearchOutput::ShowContextMenu(POINT screen) {
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), kResultsSubmenu);
    ::EnableMenuItem(popup, ID_RESULTS_GO_TO, MF_BYCOMMAND | (HasSelection() ? MF_ENABLED : MF_GRAYED));
    UINT chosen = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, Hwnd(), nullptr);
    menu.reset();
    if (chosen == ID_RESULTS_GO_TO) {
        GoToHit();
    } else if (chosen == ID_EDIT_FIND) {
        // Opens the find page as the value list's own find command does.
        for (CRegList* values : valueLists) {
            values->OnCommand(ID_EDIT_FIND);
            break;
        }
    } else if (chosen) {
        ::PostMessageW(::GetAncestor(Hwnd(), GA_ROOT), WM_COMMAND, chosen, 0);
    }
}

bool CSearchOutput::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_.Hwnd()) return false;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        result = 0;
        if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= rows_.size()) return true;
        const Row& row = rows_[static_cast<size_t>(item.iItem)];
        if (item.mask & LVIF_TEXT) {
            CopyText(item.iSubItem == kColumnName ? NameText(row) : item.iSubItem == kColumnKey ? row.keyPath : L"",
                     item);
        }
        if (item.mask & LVIF_IMAGE) item.iImage = row.picture;
        return true;
    }
    case NM_CLICK:
        GoToHit();
        result = 0;
        return true;
    case NM_CUSTOMDRAW: {
        result = rowColours_.Paint(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        return true;
    }
    default:
        return false;
    }
}

LRESULT CSearchOutput::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case search::kMsgSearchStarted:
        OnSearchStarted();
        return 0;
    case search::kMsgSearchHit:
        if (lp) OnHit(*reinterpret_cast<const search::Hit*>(lp));
        return 0;
    case search::kMsgSearchFinished:
        OnSearchFinished(reinterpret_cast<const wchar_t*>(lp));
        return 0;
    case WM_TIMER:
        if (wp != kAnimationTimer) break;
        if (!search::SearchRunning()) {
            // Stopped without its end message: nothing more comes.
            ::KillTimer(Hwnd(), kAnimationTimer);
            ShowPendingRows();
            searching_ = false;
            ShowStatus(fw::LoadText(IDS_INDICATOR_SCRL), nullptr);
            return 0;
        }
        if (!frames_.empty()) frame_ = (frame_ + 1) % frames_.size();
        ShowPendingRows();
        ShowStatus(std::to_wstring(shownRows_), frames_.empty() ? nullptr : frames_[frame_]);
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    case WM_CONTEXTMENU: {
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (lp == -1) ::GetCursorPos(&pt);
        ShowContextMenu(pt);
        return 0;
    }
    case WM_HELP:
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_SEARCH_RESULTS_PAGE));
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
