/*
 * Shows the programs that start at log-on in a report list with a check box per row, and applies
 * the boxes the user changed. Fill reads the items from `places_` into `items_` and adds one row
 * per item, keeping the item's index in the row's lParam so RowItem and Apply can find it whatever
 * the row order. Icons come from each command's program file, which is loaded as data only, or
 * from the standard application icon at image 0. Apply gives every item's wanted state to
 * startup::Apply together with the journal, tells the other views of each change, and then either
 * closes the page or reports the failures and fills the list again.
 */
#include "panes/startup_page.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "framework/dpi.h"
#include "framework/app.h"
#include "registry/path_text.h"
#include "ids.h"

namespace panes {
namespace {

// Every button is 75 wide at 96 DPI; the tops are placed by the 25 passed to ToolPage as the
// button rise.
constexpr int kButtonWidth = 75;
// The layout treats a smaller page as this size.
constexpr int kMinWidth = 450, kMinHeight = 220;
// Column indexes, in the order CreateContent inserts the columns.
enum Column { kColumnName, kColumnLocation, kColumnCommand, kColumnState };
// The state column keeps this width at any page size, so LayoutContent takes space from the other
// columns instead.
constexpr int kStateWidth = 150;

// Help, apply and close, their tops 25 pixels above the bottom edge.
std::vector<ToolButton> StartupButtons() {
    // The third number is the left edge's distance from the right edge: help at width-255, OK at
    // width-165 and cancel at width-80, which leaves a 15-pixel gap between OK and help and a
    // 10-pixel gap between OK and cancel.
    return {{IDC_PAGE_HELP, IDS_TAB_HELP, 255, kButtonWidth},
            {IDOK, IDS_EDITOR_OK, 165, kButtonWidth, true},
            {IDCANCEL, IDS_EDITOR_CANCEL, 80, kButtonWidth}};
}

// Each state has its own text resource; any value the switch doesn't list is shown as enabled.
UINT StateText(startup::State state) {
    switch (state) {
    case startup::State::Enabled: return IDS_STARTUP_ENABLED;
    case startup::State::DisabledByProgram: return IDS_STARTUP_DISABLED_PROGRAM;
    case startup::State::DisabledByWindows: return IDS_STARTUP_DISABLED_WINDOWS;
    }
    return IDS_STARTUP_ENABLED;
}

// A file on another machine: its icon would cost a network round trip (or a long wait for a
// machine that is gone) while the list fills.
bool IsRemote(const std::wstring& path) {
    // A path that starts with two slashes of either kind, such as \\server\share\a.exe, is always
    // remote, with no lookup.
    if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/')) return true;
    if (path.size() >= 2 && path[1] == L':') {
        // The drive's root, such as "X:\", is all GetDriveTypeW needs to be asked about.
        const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
        return ::GetDriveTypeW(root) == DRIVE_REMOTE;
    }
    return false;
}

// The program file a command names: the whole text when it is a file, else its quoted first
// part, else its part before the first blank; environment names expanded. Files on other
// machines are not looked at.
std::wstring ProgramFile(const std::wstring& command) {
    // The buffer holds MAX_PATH*2 characters, terminator included. When expansion fails (0) or
    // would need more room (a larger count), the text is used as it was.
    auto expand = [](const std::wstring& text) {
        wchar_t buffer[MAX_PATH * 2];
        const DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), buffer, MAX_PATH * 2);
        return n > 0 && n <= MAX_PATH * 2 ? std::wstring(buffer) : text;
    };
    // Directories and unreadable paths don't count, and a remote path is turned down before any
    // file system call is made.
    auto isFile = [](const std::wstring& path) {
        if (path.empty() || IsRemote(path)) return false;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    const std::wstring whole = expand(command);
    if (isFile(whole)) return whole;
    std::wstring first;
    // For `"C:\Prog\a.exe" /x` the part is `C:\Prog\a.exe`. An opening quote with no closing quote
    // takes everything after it.
    if (!whole.empty() && whole[0] == L'"') {
        const size_t end = whole.find(L'"', 1);
        first = whole.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    } else {
        // For `C:\a.exe -b` the part is `C:\a.exe`. Text with no blank is taken whole, and it
        // already failed the whole-text check above.
        first = whole.substr(0, whole.find(L' '));
    }
    return isFile(first) ? first : std::wstring();
}

// The enumeration callback keeps the first name it sees and returns FALSE so no more are visited.
// A string name is copied because it is valid only during enumeration, while an integer id is kept
// as it is.
BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = IS_INTRESOURCE(name) ? name : _wcsdup(name);
    return FALSE;
}

// The first icon group of a program file, `size` pixels square, with the file loaded as data only (none
// of its code runs); an icon file itself through the shell.
HICON SmallIcon(const std::wstring& file, int size) {
    // The image-resource flag is tried first. When loading with it fails, a plain data-file load
    // is tried as well.
    HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        HICON small = nullptr;
        // A file that doesn't load as a module gives an icon only when it ends in ".ico", in any
        // letter case. ExtractIconExW then fills just its small icon.
        const size_t dot = file.rfind(L'.');
        if (dot != std::wstring::npos && _wcsicmp(file.c_str() + dot, L".ico") == 0 &&
            ::ExtractIconExW(file.c_str(), 0, nullptr, &small, 1) > 0)
            return small;
        return nullptr;
    }
    LPWSTR group = nullptr;
    ::EnumResourceNamesW(module, RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&group));
    // LoadImageW picks the image from the group that best fits `size`. The group name is freed
    // only when the callback copied it, and the module stays loaded until the icon has been made.
    HICON icon = group ? static_cast<HICON>(::LoadImageW(module, group, IMAGE_ICON, size, size, 0)) : nullptr;
    if (group && !IS_INTRESOURCE(group)) free(group);
    ::FreeLibrary(module);
    return icon;
}

// Maps each kind of change to the hint the other views expect; any kind the switch doesn't list is
// sent as a value write.
UINT ChangeHint(startup::Change::Kind kind) {
    switch (kind) {
    case startup::Change::Kind::KeyCreated: return document::kHintKeyCreated;
    case startup::Change::Kind::ValueWritten: return document::kHintValueWritten;
    case startup::Change::Kind::ValueDeleted: return document::kHintValueDeleted;
    }
    return document::kHintValueWritten;
}

}  // namespace

// Items are read from this machine's places, with the journal's folder plus "\startup" passed as
// their own folder.
CStratUpView::CStratUpView(document::CTarvexDoc& doc)
    : CStratUpView(doc, startup::Places::OfThisMachine(doc.Journal().Folder() + L"\\startup")) {}

CStratUpView::CStratUpView(document::CTarvexDoc& doc, startup::Places places)
    : ToolPage(doc, IDS_HELP_STARTUP_PAGE, StartupButtons(), 25), places_(std::move(places)) {}

bool CStratUpView::CreateContent() {
    list_ = fw::ListView(AddControl(WC_LISTVIEWW, L"",
                                    WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                                    IDC_STARTUP_LIST, WS_EX_CLIENTEDGE));
    // If the list can't be made, page creation fails.
    if (!list_) return false;
    list_.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    const fw::Dpi d = PageDpi();
    // Image 0 is the standard application icon. Fill trims the list back to that one image and
    // IconOf falls back to it.
    images_.reset(::ImageList_Create(fw::SmallIconSize(d.dpi), fw::SmallIconSize(d.dpi), ILC_COLOR32 | ILC_MASK, 15, 200));
    ::ImageList_AddIcon(images_.get(), ::LoadIconW(nullptr, IDI_APPLICATION));
    list_.SetImageList(images_.get(), LVSIL_SMALL);
    const document::Settings& s = doc_.CurrentSettings();
    // Without the program's own look, the list keeps its system colours.
    if (s.useTheme) {
        list_.SetBackColor(s.themedListBackground);
        list_.SetTextBackColor(s.themedListBackground);
    }
    list_.InsertColumn(kColumnName, fw::LoadText(IDS_STARTUP_COLUMN_NAME), d(300));
    list_.InsertColumn(kColumnLocation, fw::LoadText(IDS_COLUMN_KEY), d(100));
    list_.InsertColumn(kColumnCommand, fw::LoadText(IDS_STARTUP_COLUMN_COMMAND), d(100));
    list_.InsertColumn(kColumnState, fw::LoadText(IDS_STARTUP_COLUMN_STATE), d(kStateWidth));
    // The rows are filled here, once, when the page is created; Apply fills them again after a
    // failure.
    Fill();
    return true;
}

// Returns the index of the new image, or 0, the standard icon, when there is no program file, no
// icon, or the image can't be added. The HICON is destroyed at once because ImageList_AddIcon
// keeps its own copy.
int CStratUpView::IconOf(const std::wstring& command) {
    const std::wstring file = ProgramFile(command);
    HICON small = file.empty() ? nullptr : SmallIcon(file, fw::SmallIconSize(PageDpi().dpi));
    if (!small) return 0;
    const int index = ::ImageList_AddIcon(images_.get(), small);
    ::DestroyIcon(small);
    return index < 0 ? 0 : index;
}

void CStratUpView::Fill() {
    ListView_DeleteAllItems(list_.Hwnd());
    // The image list keeps only the standard icon between fills.
    ::ImageList_SetImageCount(images_.get(), 1);
    // Reads the items again, so after a partial apply the list shows every item's current state.
    items_ = startup::ListItems(places_);
    for (size_t i = 0; i < items_.size(); ++i) {
        const startup::Item& item = items_[i];
        // Each item goes on top: the first read ends up last.
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        // Inserting each row at index 0 reverses the order. Of items A, B and C read in that
        // order, C is row 0 and A is row 2.
        row.iItem = 0;
        row.pszText = const_cast<wchar_t*>(item.name.c_str());
        row.iImage = IconOf(item.command);
        // The index into `items_`, not the row number, is what ties a row to its item.
        row.lParam = static_cast<LPARAM>(i);
        const int at = ListView_InsertItem(list_.Hwnd(), &row);
        // A row that couldn't be inserted is skipped, and its item stays in `items_` with no row.
        if (at < 0) continue;
        ListView_SetItemText(list_.Hwnd(), at, kColumnLocation, const_cast<wchar_t*>(item.location.c_str()));
        ListView_SetItemText(list_.Hwnd(), at, kColumnCommand, const_cast<wchar_t*>(item.command.c_str()));
        const std::wstring state = fw::LoadText(StateText(item.state));
        ListView_SetItemText(list_.Hwnd(), at, kColumnState, const_cast<wchar_t*>(state.c_str()));
        // The box starts at the item's current state, so Apply treats only a changed box as a
        // change.
        SetChecked(at, item.Enabled());
    }
}

const startup::Item& CStratUpView::RowItem(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(list_.Hwnd(), &item);
    // at() throws when the row's lParam doesn't match an item, for example when ListView_GetItem
    // fails for a bad row.
    return items_.at(static_cast<size_t>(item.lParam));
}

bool CStratUpView::Checked(int row) const { return ListView_GetCheckState(list_.Hwnd(), row) != 0; }

void CStratUpView::SetChecked(int row, bool checked) const { ListView_SetCheckState(list_.Hwnd(), row, checked); }

bool CStratUpView::Apply() {
    // Each item starts out wanting the state it has. An item without a row therefore asks for no
    // change, and checked rows overwrite their own entry.
    std::vector<bool> wanted(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) wanted[i] = items_[i].Enabled();
    for (int row = 0; row < list_.Count(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (ListView_GetItem(list_.Hwnd(), &item)) wanted.at(static_cast<size_t>(item.lParam)) = Checked(row);
    }
    DWORD groupError = ERROR_SUCCESS;
    std::vector<startup::Change> changes;
    // Passes the journal, the group's text, and pointers that receive the error for making one
    // undo group and the list of changes made. `results` holds one code per item.
    const std::vector<LONG> results = startup::Apply(&doc_.Journal(), places_, items_, wanted,
                                                     fw::LoadText(IDS_STARTUP_UNDO_GROUP), &groupError, &changes);
    // The key tree and the value list hear of every key and value that changed.
    for (const startup::Change& change : changes) {
        // For a new key the notice names the parent key and the new key's last part. For a value
        // it names the key and the value.
        const fw::ChangeNotice notice =
            change.kind == startup::Change::Kind::KeyCreated
                ? fw::ChangeNotice{reg::PathParent(change.keyPath), reg::PathLastPart(change.keyPath), L""}
                : fw::ChangeNotice{change.keyPath, change.valueName, L""};
        doc_.UpdateAllViews(nullptr, static_cast<int>(ChangeHint(change.kind)), &notice);
    }
    std::wstring failures;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i] == ERROR_SUCCESS) continue;
        std::wstring reason = fw::SystemMessage(static_cast<DWORD>(results[i]));
        while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
        failures += L"\n" + items_[i].name + L" (" + items_[i].location + L"): " + reason;
    }
    // The changes that went through are each undoable even when they could not be one step.
    if (groupError != ERROR_SUCCESS) doc_.ShowMessage(document::kMessageError, L"", groupError);
    // Only failures keep the page open. A group error alone is reported and the page still closes.
    if (failures.empty()) {
        Close();
        return true;
    }
    doc_.ShowMessage(document::kMessageError, fw::LoadText(IDS_STARTUP_FAILED) + failures, 0);
    // Filling again shows each item as it now is, so boxes whose change failed go back to the
    // item's real state.
    Fill();
    return false;
}

void CStratUpView::OnButton(int id) {
    if (id == IDOK) Apply();
}

// Works in 96-DPI units, with a smaller page laid out as 450 by 220. A page 300 wide still gets a
// content right edge of 440, and the parts past the window are cut off.
RECT CStratUpView::ContentRect(int width, int height) const {
    width = std::max(width, kMinWidth);
    height = std::max(height, kMinHeight);
    return RECT{10, 50, width - 10, height - 40};
}

void CStratUpView::LayoutContent(const RECT& r) {
    const int width = r.right - r.left;
    ::MoveWindow(list_.Hwnd(), r.left, r.top, width, r.bottom - r.top, TRUE);
    // Name and location 150 each where there is room, the command the rest; a narrow page
    // shrinks the first two rather than hide the state.
    const fw::Dpi d = PageDpi();
    // The first two columns get 22% of the list width, but no more than 150. A list 600 wide at 96
    // DPI gets 132 for each, a command column of max(80, 600-264-154) = 182, and 150 for the
    // state.
    const int first = std::min(d(150), width * 22 / 100);
    list_.SetColumnWidth(kColumnName, first);
    list_.SetColumnWidth(kColumnLocation, first);
    list_.SetColumnWidth(kColumnCommand, std::max(d(80), width - 2 * first - d(kStateWidth + 4)));
    list_.SetColumnWidth(kColumnState, d(kStateWidth));
}

void CStratUpView::PaintPage(HDC dc, const RECT&) {
    const fw::Dpi d = PageDpi();
    LOGFONTW lf{};
    // Heights in 96-DPI logical units; CreateScaledFont brings them to the page's DPI.
    lf.lfHeight = 18;
    lf.lfWeight = FW_HEAVY;
    wcscpy(lf.lfFaceName, L"Courier New");
    fw::Font title = fw::CreateScaledFont(lf, d.dpi);
    lf.lfHeight = 14;
    lf.lfWeight = FW_NORMAL;
    fw::Font line = fw::CreateScaledFont(lf, d.dpi);
    // The old font is kept so it can be put back into the DC after drawing.
    HGDIOBJ old = ::SelectObject(dc, title.get());
    const COLORREF colours[3] = {::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW),
                                 ::GetSysColor(COLOR_BTNTEXT)};
    DrawEmbossedText(dc, d(14), d(10), fw::LoadText(IDS_STARTUP_TITLE), colours, d.dpi);
    ::SelectObject(dc, line.get());
    // Transparent background, so the subtitle is drawn straight onto the page colour the erase
    // filled in.
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const std::wstring subtitle = fw::LoadText(IDS_STARTUP_SUBTITLE);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::TextOutW(dc, d(12), d(31), subtitle.c_str(), static_cast<int>(subtitle.size()));
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, old);
}

LRESULT CStratUpView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Focus given to the page goes on to the list, so the keyboard works on the rows at once.
    if (msg == WM_SETFOCUS) {
        ::SetFocus(list_.Hwnd());
        return 0;
    }
    return ToolPage::HandleMessage(msg, wp, lp);
}

}  // namespace panes
