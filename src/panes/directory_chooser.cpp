/*
 * Runs the folder chooser: a path box, a tree of drives and a tree of the chosen drive's folders
 * that is filled as it is opened. Each showing calls FillDrives, which lists the logical drives
 * through MakeDriveEntry and selects one; the tree's selection notice then calls DriveChosen,
 * which lists the drive's top folders and the folders one level below them. Opening a folder for
 * the first time makes ExpandFirstTime add one more level, so an expand button shows where there
 * are subfolders. Choosing a folder writes the path that FolderPath builds into the box;
 * FolderPath relies on drive_, which DriveChosen sets.
 */
#include "panes/directory_chooser.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"

namespace panes {
namespace {

// Sizes in 96-DPI units, scaled in OnSize; kButtonRise is how far above the bottom edge the button
// tops sit.
constexpr int kButtonWidth = 75, kButtonHeight = 22, kButtonRise = 24;
// What the walk below a folder adds to its path at most: a backslash and the pattern.
constexpr size_t kPatternChars = 4;

// The order matches the Picture enum: folder, open folder, floppy, drive, disc.
const UINT kPictureIcons[] = {IDI_KEY, IDI_KEY_OPEN, IDI_DRIVE_FLOPPY, IDI_DRIVE_FIXED, IDI_DRIVE_DISC};

// Marks a folder item whose children have had their own subfolders added.
constexpr LPARAM kChildrenFilled = 1;

}  // namespace

// Every type except DRIVE_NO_ROOT_DIR gives an entry, and on false the entry is left as it was.
// Remote drives, RAM disks and unknown types share the drive picture. For example, 'c' with
// DRIVE_FIXED gives "C:" followed by the IDS_DRIVE_FIXED text.
bool MakeDriveEntry(wchar_t letter, UINT driveType, DriveEntry& entry) {
    UINT label;
    switch (driveType) {
    case DRIVE_NO_ROOT_DIR:
        return false;
    case DRIVE_REMOVABLE:
        label = IDS_DRIVE_REMOVABLE;
        entry.picture = CDirectory::kPictureFloppy;
        break;
    case DRIVE_FIXED:
        label = IDS_DRIVE_FIXED;
        entry.picture = CDirectory::kPictureDrive;
        break;
    case DRIVE_REMOTE:
        label = IDS_DRIVE_REMOTE;
        entry.picture = CDirectory::kPictureDrive;
        break;
    case DRIVE_CDROM:
        label = IDS_DRIVE_CDROM;
        entry.picture = CDirectory::kPictureDisc;
        break;
    case DRIVE_RAMDISK:
        label = IDS_DRIVE_RAMDISK;
        entry.picture = CDirectory::kPictureDrive;
        break;
    default:
        label = IDS_DRIVE_UNKNOWN;
        entry.picture = CDirectory::kPictureDrive;
        break;
    }
    entry.text = std::wstring(1, static_cast<wchar_t>(std::towupper(letter))) + L":" + fw::LoadText(label);
    return true;
}

std::vector<std::wstring> VisibleSubfolders(const std::wstring& folder) {
    std::vector<std::wstring> names;
    // The folder must leave room for "\*.*" within MAX_PATH. With MAX_PATH at 260, a folder of 256
    // characters plus 4 reaches 260, so the list comes back empty.
    if (folder.size() + kPatternChars >= MAX_PATH) return names;
    // A drive without its medium answers with an empty list, never with the system's box; only
    // this thread's mode changes, so other threads keep theirs meanwhile.
    DWORD oldMode = 0;
    // modeSet records whether there is an old mode to put back after the walk.
    const bool modeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode) != FALSE;
    WIN32_FIND_DATAW found{};
    fw::FindHandle find(::FindFirstFileW((folder + L"\\*.*").c_str(), &found));
    // When the search cannot open, the loop is skipped and the list stays empty.
    if (find) {
        do {
            const std::wstring name = found.cFileName;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
                continue;
            if (name == L"." || name == L"..") continue;
            // Each child must leave room for its own later walk: folder, backslash, name and
            // pattern together must stay under MAX_PATH, or AddFolders could not read it.
            if (folder.size() + 1 + name.size() + kPatternChars >= MAX_PATH) continue;
            names.push_back(name);
        } while (::FindNextFileW(find.get(), &found));
    }
    // The mode is put back as soon as the walk ends, before sorting.
    if (modeSet) ::SetThreadErrorMode(oldMode, nullptr);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return ::lstrcmpiW(a.c_str(), b.c_str()) < 0; });
    return names;
}

bool CDirectory::CreateChooser(HWND parent, int id, bool ownButtons) {
    const document::Settings& s = doc_.CurrentSettings();
    // The themed colour is a decimal number held in a resource string; text that does not parse
    // gives 0.
    colour_ = s.useTheme ? static_cast<COLORREF>(std::wcstoul(fw::LoadText(IDS_DEFAULT_FORM_BACKGROUND).c_str(), nullptr, 10))
                         : ::GetSysColor(COLOR_BTNFACE);
    background_ = fw::Brush(::CreateSolidBrush(colour_));
    RegisterClass(L"UVTarvexDirectory", nullptr, nullptr, nullptr);
    if (!Create(WS_EX_CONTROLPARENT, L"UVTarvexDirectory", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
        return false;
    // The font needs the window's DPI, so it is made only after Create.
    font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic, fw::WindowDpi(Hwnd()));
    auto add = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int child, DWORD exStyle) {
        HWND control = ::CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | style, 0, 0, 10, 10, Hwnd(),
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(child)), fw::ProgramInstance(),
                                         nullptr);
        if (control) fw::Control(control).SetFont(font_.get(), false);
        return control;
    };
    const DWORD treeStyle = WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                            TVS_SHOWSELALWAYS;
    HWND path = add(L"EDIT", L"C:", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, IDC_DIRECTORY_PATH, WS_EX_CLIENTEDGE);
    drives_ = fw::TreeView(add(WC_TREEVIEWW, L"", treeStyle, IDC_DIRECTORY_DRIVES, WS_EX_CLIENTEDGE));
    folders_ = fw::TreeView(add(WC_TREEVIEWW, L"", treeStyle, IDC_DIRECTORY_FOLDERS, WS_EX_CLIENTEDGE));
    if (!path || !drives_ || !folders_) return false;
    // Long typed paths are taken whole and refused with a message where they are used: cutting
    // them here would name another folder.
    fw::EditBox(path).LimitText(32767);
    // Without ownButtons the buttons still exist but are hidden, so GetDlgItem finds them and
    // OnSize places them.
    const DWORD buttonStyle = (ownButtons ? WS_VISIBLE : 0) | WS_TABSTOP;
    if (!add(L"BUTTON", fw::LoadText(IDS_EDITOR_OK), buttonStyle | BS_DEFPUSHBUTTON, IDOK, 0) ||
        !add(L"BUTTON", fw::LoadText(IDS_EDITOR_CANCEL), buttonStyle | BS_PUSHBUTTON, IDCANCEL, 0))
        return false;

    const int iconSize = fw::SmallIconSize(fw::WindowDpi(Hwnd()));
    // One image list serves both trees and is moved into the member once both use it.
    fw::ImageList images(fw::MakeIconList(fw::ProgramInstance(), kPictureIcons, std::size(kPictureIcons), iconSize));
    drives_.SetImageList(images.get());
    folders_.SetImageList(images.get());
    images_ = std::move(images);
    return true;
}

std::wstring CDirectory::Path() const { return fw::Control(::GetDlgItem(Hwnd(), IDC_DIRECTORY_PATH)).Text(); }

void CDirectory::SetPath(const std::wstring& path) { fw::Control(::GetDlgItem(Hwnd(), IDC_DIRECTORY_PATH)).SetText(path); }

// Clears both trees and drive_, so no folder path can be built until a drive is chosen again.
void CDirectory::FillDrives() {
    drives_.DeleteAllItems();
    folders_.DeleteAllItems();
    drive_.clear();
    wchar_t buffer[512] = {};
    // A length of 0 (failure) or one that does not fit the buffer skips the loop and leaves the
    // tree empty. The roots are separated by nulls and end with an empty string.
    const DWORD length = ::GetLogicalDriveStringsW(511, buffer);
    for (const wchar_t* root = buffer; length > 0 && length < 512 && *root; root += wcslen(root) + 1) {
        DriveEntry entry;
        if (!MakeDriveEntry(root[0], ::GetDriveTypeW(root), entry)) continue;
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(entry.text.c_str());
        insert.item.iImage = insert.item.iSelectedImage = entry.picture;
        // The upper-case letter is kept in lParam; DriveChosen and the OpenAt match read it back.
        insert.item.lParam = static_cast<LPARAM>(std::towupper(root[0]));
        drives_.InsertItem(insert);
    }
    ::SetFocus(drives_.Hwnd());
    // The entry after the first one in view, past what is on older machines the floppy drive
    // (whose folders would be read from a medium). A single drive is chosen all the same.
    const HTREEITEM first = drives_.FirstVisible();
    // The request is taken out and cleared, so it applies to one showing only; a moved-from string
    // has no fixed value, so it is cleared as well.
    const std::wstring openAt = std::move(openAt_);
    openAt_.clear();
    if (openAt.size() >= 2 && openAt[1] == L':') {
        const wchar_t letter = static_cast<wchar_t>(std::towupper(openAt[0]));
        for (HTREEITEM drive = first; drive; drive = drives_.NextVisible(drive)) {
            if (static_cast<wchar_t>(drives_.ItemData(drive)) != letter) continue;
            // Select triggers DriveChosen, which puts "D:" in the box. SetPath must come after it,
            // or "d:\work" would be overwritten.
            drives_.Select(drive);
            SetPath(openAt);
            return;
        }
    }
    // With no match, the second visible drive is chosen, or the first when there is only one; an
    // empty tree selects nothing.
    const HTREEITEM second = first ? drives_.NextVisible(first) : nullptr;
    if (HTREEITEM select = second ? second : first) drives_.Select(select);
}

void CDirectory::DriveChosen(HTREEITEM item) {
    if (!item) return;
    const wchar_t letter = static_cast<wchar_t>(drives_.ItemData(item));
    drive_ = std::wstring(1, letter) + L":";
    SetPath(drive_);
    // Redraw stays off while the folder tree is emptied and refilled.
    folders_.SetRedraw(false);
    folders_.DeleteAllItems();
    AddFolders(TVI_ROOT, drive_, true);
    folders_.SetRedraw(true);
}

// withChildren true adds each folder's own subfolders with false, so the tree grows at most two
// levels below parent. An lParam of 0 marks an item whose children are not filled yet.
void CDirectory::AddFolders(HTREEITEM parent, const std::wstring& path, bool withChildren) {
    for (const std::wstring& name : VisibleSubfolders(path)) {
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(name.c_str());
        insert.item.iImage = kPictureFolder;
        insert.item.iSelectedImage = kPictureFolderOpen;
        insert.item.lParam = 0;
        HTREEITEM item = folders_.InsertItem(insert);
        if (withChildren && item) AddFolders(item, path + L"\\" + name, false);
    }
}

// Walks up through the parents and then reverses the parts. For example, "Beta" under "Alpha" with
// drive_ "C:" gives {Beta, Alpha}, then "C:\Alpha\Beta". Each name is read up to MAX_PATH
// characters.
std::wstring CDirectory::FolderPath(HTREEITEM item) const {
    std::vector<std::wstring> parts;
    for (HTREEITEM at = item; at; at = folders_.Parent(at)) parts.push_back(folders_.ItemText(at, MAX_PATH));
    std::wstring path = drive_;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) path += L"\\" + *part;
    return path;
}

void CDirectory::FolderChosen(HTREEITEM item) {
    if (item) SetPath(FolderPath(item));
}

void CDirectory::ExpandFirstTime(HTREEITEM item) {
    // The mark is set before filling, so each item is filled only once.
    if (!item || folders_.ItemData(item) == kChildrenFilled) return;
    TVITEMW mark{};
    mark.mask = TVIF_PARAM;
    mark.hItem = item;
    mark.lParam = kChildrenFilled;
    folders_.SetItem(mark);
    const std::wstring path = FolderPath(item);
    // The item's children were added a level ahead; this adds their own children. A child that
    // already has children is skipped, so nothing is added twice.
    for (HTREEITEM child = folders_.Child(item); child; child = folders_.Next(child))
        if (!folders_.Child(child)) AddFolders(child, path + L"\\" + folders_.ItemText(child, MAX_PATH), false);
}

void CDirectory::OnCommand(UINT id, UINT code, HWND) {
    // Only clicks on OK or Cancel count. The parent gets ID_DIRECTORY_DONE with this window in
    // lParam and asks Accepted() which button it was.
    if (code != BN_CLICKED || (id != IDOK && id != IDCANCEL)) return;
    accepted_ = id == IDOK;
    ::SendMessageW(::GetParent(Hwnd()), WM_COMMAND, ID_DIRECTORY_DONE, reinterpret_cast<LPARAM>(Hwnd()));
}

void CDirectory::OnSize(int width, int height) {
    const fw::Dpi d = fw::DpiOf(Hwnd());
    ::MoveWindow(::GetDlgItem(Hwnd(), IDC_DIRECTORY_PATH), d(5), d(20), width > d(10) ? width - d(10) : 0, d(20), TRUE);
    const int half = width / 2;
    // The smaller of the height less 85 and two thirds of it: at 96 DPI a height of 300 gives
    // min(215, 200) = 200.
    int treeHeight = std::min(height - d(85), height * 2 / 3);
    if (treeHeight < 0) treeHeight = 0;
    ::MoveWindow(drives_.Hwnd(), d(5), d(55), half > d(10) ? half - d(10) : 0, treeHeight, TRUE);
    ::MoveWindow(folders_.Hwnd(), half, d(55), half > d(5) ? half - d(5) : 0, treeHeight, TRUE);
    // Both buttons sit kButtonRise above the bottom edge, OK left of Cancel near the right edge.
    const int top = height - d(kButtonRise);
    ::MoveWindow(::GetDlgItem(Hwnd(), IDOK), width - d(180), top, d(kButtonWidth), d(kButtonHeight), TRUE);
    ::MoveWindow(::GetDlgItem(Hwnd(), IDCANCEL), width - d(85), top, d(kButtonWidth), d(kButtonHeight), TRUE);
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void CDirectory::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    ::FillRect(dc, &client, background_.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, font_.get());
    auto caption = [dc](int x, int y, UINT text) {
        const std::wstring t = fw::LoadText(text);
        ::TextOutW(dc, x, y, t.c_str(), static_cast<int>(t.size()));
    };
    caption(5, 5, IDS_DIRECTORY_PATH);
    caption(5, 40, IDS_DIRECTORY_DRIVES);
    // The folders caption starts at the middle, where OnSize puts the folders tree.
    caption(client.right / 2 + 5, 40, IDS_DIRECTORY_FOLDERS);
    ::SelectObject(dc, old);
}

LRESULT CDirectory::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SHOWWINDOW:
        // The drives are filled anew each time the window is shown (wp non-zero), so a pending
        // OpenAt applies then.
        if (wp) FillDrives();
        break;
    case WM_ERASEBKGND:
        // OnPaint fills the whole client area, so erasing is skipped.
        return 1;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        if (header->code == TVN_SELCHANGEDW) {
            auto* change = reinterpret_cast<NMTREEVIEWW*>(lp);
            if (header->hwndFrom == drives_.Hwnd()) DriveChosen(change->itemNew.hItem);
            else if (header->hwndFrom == folders_.Hwnd()) FolderChosen(change->itemNew.hItem);
            return 0;
        }
        if (header->code == TVN_ITEMEXPANDINGW && header->hwndFrom == folders_.Hwnd()) {
            auto* expand = reinterpret_cast<NMTREEVIEWW*>(lp);
            if (expand->action & TVE_EXPAND) ExpandFirstTime(expand->itemNew.hItem);
            // FALSE lets the expansion go ahead.
            return FALSE;
        }
        break;
    }
    case WM_SETFOCUS:
        ::SetFocus(drives_.Hwnd());
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
