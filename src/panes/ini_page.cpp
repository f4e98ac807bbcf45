#include "panes/ini_page.h"

#include "dialogs/message.h"
#include "editors/value_editor.h"
#include "framework/app.h"
#include "ids.h"
#include "journal/journal.h"

namespace panes {
namespace {

constexpr int kButtonWidth = 75;

std::vector<ToolButton> IniButtons() {
    return {{IDC_PAGE_HELP, IDS_TAB_HELP, 255, kButtonWidth},
            {IDOK, IDS_EDITOR_OK, 176, kButtonWidth, true},
            {IDCANCEL, IDS_EDITOR_CANCEL, 88, kButtonWidth}};
}

// A file replaced by a new one that is written completely first, so a failed save never
// leaves a half-written file. An existing file is replaced with ReplaceFileW, which keeps its
// security, owner, attributes and streams; where the file system cannot (or the call had no
// effect), a plain move takes over and the attributes are set again. `attributesError` tells
// when the file was saved but its attributes could not be restored.
DWORD WriteFileInPlace(const std::wstring& file, const std::string& bytes, DWORD& attributesError) {
    attributesError = ERROR_SUCCESS;
    std::wstring fresh;
    fw::File h;
    for (int n = 0; n < 1000 && !h; ++n) {
        fresh = file + L".new" + (n ? std::to_wstring(n) : std::wstring());
        h.reset(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (h) break;
        const DWORD error = ::GetLastError();
        // Only a name that is taken is worth another try; anything else is the answer.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
    }
    if (!h) return ERROR_FILE_EXISTS;
    DWORD rc = fw::WriteAll(h.get(), bytes);
    if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
    h.reset();
    if (rc != ERROR_SUCCESS) {
        ::DeleteFileW(fresh.c_str());
        return rc;
    }
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    bool placed = false;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A file that someone holds without letting it be deleted cannot be replaced; asked
        // first, so no replacement is tried half-way.
        fw::File probe(::CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
        if (!probe) {
            rc = ::GetLastError();
            ::DeleteFileW(fresh.c_str());
            return rc;
        }
        probe.reset();
        if (::ReplaceFileW(file.c_str(), fresh.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            // Success counts only when the new file is gone into the old one's place.
            placed = ::GetFileAttributesW(fresh.c_str()) == INVALID_FILE_ATTRIBUTES;
        } else {
            rc = ::GetLastError();
            if (rc != ERROR_CALL_NOT_IMPLEMENTED && rc != ERROR_NOT_SUPPORTED && rc != ERROR_INVALID_FUNCTION &&
                rc != ERROR_INVALID_PARAMETER) {
                ::DeleteFileW(fresh.c_str());
                return rc;
            }
            rc = ERROR_SUCCESS;
        }
    }
    if (!placed) {
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (attributes != INVALID_FILE_ATTRIBUTES ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!::MoveFileExW(fresh.c_str(), file.c_str(), flags)) {
            rc = ::GetLastError();
            ::DeleteFileW(fresh.c_str());
            return rc;
        }
    }
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const DWORD now = ::GetFileAttributesW(file.c_str());
        if (now == INVALID_FILE_ATTRIBUTES) {
            attributesError = ::GetLastError();
        } else if ((now & kKept) != (attributes & kKept) &&
                   !::SetFileAttributesW(file.c_str(), (now & ~kKept & ~FILE_ATTRIBUTE_NORMAL) | (attributes & kKept))) {
            attributesError = ::GetLastError();
        }
    }
    return ERROR_SUCCESS;
}

void ShowFailure(UINT text, DWORD code) {
    std::wstring message = fw::LoadText(text);
    if (code) message += L"\r\n" + dialogs::MessageTextFor(L"", code);
    dialogs::ShowErrorMessage(dialogs::kMessageError, message, 0);
}

}  // namespace

codec::AnsiCodePage SystemCodePage() {
    codec::AnsiCodePage page;
    page.decode = [](std::string_view bytes) {
        std::wstring text;
        if (bytes.empty()) return text;
        const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        text.resize(static_cast<size_t>(n));
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
        return text;
    };
    page.encode = [](std::wstring_view text, std::string& bytes) {
        bytes.clear();
        if (text.empty()) return true;
        BOOL lost = FALSE;
        const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                            nullptr, 0, nullptr, &lost);
        bytes.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                              nullptr, &lost);
        return n > 0 && !lost;
    };
    return page;
}

CIniView::CIniView(document::CTarvexDoc& doc, std::wstring path)
    : ToolPage(doc, IDS_HELP_INI_PAGE, IniButtons(), 27), path_(std::move(path)) {}

RECT CIniView::ContentRect(int width, int height) const {
    return RECT{5, 5, 5 + (width > 10 ? width - 10 : 0), 5 + (height > 40 ? height - 40 : 0)};
}

void CIniView::LayoutContent(const RECT& r) {
    ::MoveWindow(tree_.Hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool CIniView::CreateContent() {
    tree_ = fw::TreeView(AddControl(WC_TREEVIEWW, L"",
                                    WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS |
                                        TVS_SHOWSELALWAYS,
                                    IDC_INI_TREE, WS_EX_CLIENTEDGE));
    if (!tree_) return false;
    tree_.UseCheckBoxes();
    const int iconSize = fw::SmallIconSize(PageDpi().dpi);
    images_.reset(::ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, 3, 0));
    for (UINT id : {IDI_KEY, IDI_KEY_OPEN, IDI_TYPE_NONE}) {
        fw::Icon icon(fw::LoadIconAt(fw::ProgramInstance(), id, iconSize));
        ::ImageList_AddIcon(images_.get(), icon.get());
    }
    tree_.SetImageList(images_.get());
    Load();
    return true;
}

void CIniView::Load() {
    if (path_.empty()) return;
    DWORD error = ERROR_SUCCESS;
    if (!journal::ReadWholeFile(path_, read_, &error)) {
        read_.clear();
        // A missing file is made by the save; one that is there but unreadable is never
        // overwritten with what this page could not see.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            unreadable_ = true;
            ShowFailure(IDS_INI_NOT_READ, error);
        }
        return;
    }
    text_ = codec::ReadIni(read_, SystemCodePage());
    lines_ = std::move(text_.lines);
    text_.lines.clear();
    home_.assign(lines_.size(), kNoSection);
    tree_.SetRedraw(false);
    HTREEITEM section = nullptr;
    size_t sectionLine = kNoSection;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == codec::IniLine::Kind::Section) {
            if (section) tree_.Expand(section, TVE_EXPAND);
            section = AddItem(TVI_ROOT, TVI_LAST, i);
            sectionLine = i;
        } else {
            AddItem(section ? section : TVI_ROOT, TVI_LAST, i);
            home_[i] = sectionLine;
        }
    }
    if (section) tree_.Expand(section, TVE_EXPAND);
    tree_.SetRedraw(true);
}

HTREEITEM CIniView::AddItem(HTREEITEM parent, HTREEITEM after, size_t line) {
    const codec::IniLine& l = lines_[line];
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(l.label.c_str());
    insert.item.iImage = insert.item.iSelectedImage = l.kind == codec::IniLine::Kind::Section ? kSectionImage : kRowImage;
    insert.item.lParam = static_cast<LPARAM>(line);
    HTREEITEM item = tree_.InsertItem(insert);
    if (item) tree_.SetChecked(item, l.checked);
    return item;
}

size_t CIniView::NewLine(codec::IniLine::Kind kind, const std::wstring& label) {
    codec::IniLine line;
    line.kind = kind;
    line.label = label;
    lines_.push_back(std::move(line));
    home_.push_back(kNoSection);
    return lines_.size() - 1;
}

codec::IniText CIniView::Collect() const {
    codec::IniText text = text_;
    for (HTREEITEM root = tree_.Root(); root; root = tree_.Next(root)) {
        const size_t section = static_cast<size_t>(tree_.ItemData(root));
        codec::IniLine head = lines_[section];
        head.checked = tree_.Checked(root);
        const bool sectionAsRead = head.fromFile && head.checked == head.readChecked;
        const bool sectionOn = head.checked || !IsSection(root);
        text.lines.push_back(std::move(head));
        for (HTREEITEM item = tree_.Child(root); item; item = tree_.Next(item)) {
            const size_t index = static_cast<size_t>(tree_.ItemData(item));
            codec::IniLine row = lines_[index];
            const bool box = tree_.Checked(item);
            // A row active under a commented-out section as the file had it stays as it was,
            // while its section and its own box are as read; any other row is active only
            // when both boxes are checked.
            const bool asRead = sectionAsRead && row.fromFile && home_[index] == section && box == row.readChecked &&
                                row.label == row.readLabel;
            row.checked = asRead ? row.readChecked : sectionOn && box;
            text.lines.push_back(std::move(row));
        }
    }
    return text;
}

bool CIniView::Changed() const {
    std::string bytes;
    if (!codec::WriteIni(Collect(), bytes, SystemCodePage())) return true;
    return bytes != read_;
}

bool CIniView::Save() {
    if (path_.empty() || unreadable_) {
        ShowFailure(unreadable_ ? IDS_INI_NOT_READ : IDS_INI_NOT_SAVED, 0);
        return false;
    }
    if (!codec::IniEncodingKnown(text_.encoding)) {
        ShowFailure(IDS_INI_ENCODING_UNKNOWN, 0);
        return false;
    }
    std::string bytes;
    if (!codec::WriteIni(Collect(), bytes, SystemCodePage())) {
        dialogs::ShowTextMessage(dialogs::kMessageError, IDS_INI_NOT_IN_CODE_PAGE);
        return false;
    }
    DWORD attributesError = ERROR_SUCCESS;
    if (DWORD rc = WriteFileInPlace(path_, bytes, attributesError)) {
        ShowFailure(IDS_INI_NOT_SAVED, rc);
        return false;
    }
    read_ = std::move(bytes);
    // The text is in place; only the hidden or system mark was lost.
    if (attributesError) ShowFailure(IDS_INI_ATTRIBUTES_NOT_KEPT, attributesError);
    return true;
}

void CIniView::NewSection() {
    HTREEITEM item = AddItem(TVI_ROOT, TVI_LAST, NewLine(codec::IniLine::Kind::Section, L"NewSection"));
    tree_.Select(item);
    ::SetFocus(tree_.Hwnd());
    tree_.EditLabel(item);
}

void CIniView::NewRow() {
    // Rows stand in sections only: on a row the new one follows it in the same place, so no
    // row ever has rows below it that a save could not write.
    HTREEITEM selected = tree_.Selection();
    HTREEITEM parent = TVI_ROOT, after = TVI_LAST;
    if (selected && IsSection(selected)) {
        parent = selected;
    } else if (selected) {
        HTREEITEM up = tree_.Parent(selected);
        parent = up ? up : TVI_ROOT;
        after = selected;
    } else {
        // Nothing selected: the end of the last section (a root row after it would read back
        // as that section's).
        for (HTREEITEM root = tree_.Root(); root; root = tree_.Next(root))
            if (IsSection(root)) parent = root;
    }
    HTREEITEM item = AddItem(parent, after, NewLine(codec::IniLine::Kind::Row, L"NewRow"));
    // A new row starts as its section is: commented out under a commented-out section.
    if (item) tree_.SetChecked(item, parent == TVI_ROOT || tree_.Checked(parent));
    if (parent != TVI_ROOT) tree_.Expand(parent, TVE_EXPAND);
    tree_.Select(item);
    ::SetFocus(tree_.Hwnd());
    tree_.EditLabel(item);
}

void CIniView::DeleteSelected() {
    if (HTREEITEM item = tree_.Selection()) tree_.DeleteItem(item);
}

void CIniView::RenameSelected() {
    if (HTREEITEM item = tree_.Selection()) {
        ::SetFocus(tree_.Hwnd());
        tree_.EditLabel(item);
    }
}

bool CIniView::MoveRow(HTREEITEM row, HTREEITEM target) {
    if (!row) return false;
    // Root items (sections, and rows before the first section) keep their places.
    if (!tree_.Parent(row)) {
        ShowFailure(IDS_INI_SECTION_NOT_MOVABLE, 0);
        return false;
    }
    if (!target || target == row) return false;
    HTREEITEM parent = TVI_ROOT, after = TVI_LAST;
    if (IsSection(target)) {
        parent = target;
    } else {
        HTREEITEM up = tree_.Parent(target);
        parent = up ? up : TVI_ROOT;
        after = target;
    }
    // The moved row keeps its line (and so its bytes while it stays in its section); under a
    // commented-out section it is commented out too.
    const bool checked = tree_.Checked(row) && (parent == TVI_ROOT || tree_.Checked(parent));
    const size_t line = static_cast<size_t>(tree_.ItemData(row));
    lines_[line].checked = checked;
    HTREEITEM moved = AddItem(parent, after, line);
    if (!moved) return false;
    tree_.SetChecked(moved, checked);
    tree_.DeleteItem(row);
    if (parent != TVI_ROOT) tree_.Expand(parent, TVE_EXPAND);
    tree_.Select(moved);
    return true;
}

void CIniView::CheckItem(HTREEITEM item, bool checked) { tree_.SetChecked(item, checked); }

void CIniView::OnButton(int id) {
    if (id != IDOK) return;
    if (Changed() && !Save()) return;
    Close();
}

void CIniView::OnContentCommand(UINT id, UINT, HWND) {
    switch (id) {
    case ID_INI_NEW_ROW: NewRow(); break;
    case ID_INI_NEW_SECTION: NewSection(); break;
    case ID_INI_DELETE: DeleteSelected(); break;
    default: break;
    }
}

void CIniView::ShowMenu(POINT screen) {
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_INI_TREE_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), 0);
    const UINT id = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, Hwnd(), nullptr));
    if (id) OnContentCommand(id, 0, nullptr);
}

void CIniView::EndDrag() {
    if (!dragging_) return;
    dragging_ = nullptr;
    tree_.SelectDropTarget(nullptr);
    if (::GetCapture() == Hwnd()) ::ReleaseCapture();
}

bool CIniView::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != tree_.Hwnd()) return false;
    switch (header->code) {
    case NM_RCLICK: {
        const DWORD pos = ::GetMessagePos();
        POINT screen{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        POINT client = screen;
        ::ScreenToClient(tree_.Hwnd(), &client);
        if (HTREEITEM item = tree_.HitTest(client)) {
            tree_.Select(item);
            ShowMenu(screen);
        }
        result = 1;
        return true;
    }
    case TVN_KEYDOWN: {
        // F2 comes from the frame's key table (RenameSelected).
        auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
        if (key->wVKey == VK_DELETE) {
            DeleteSelected();
            result = 1;
        }
        return true;
    }
    case TVN_BEGINLABELEDITW: {
        // Long lines are edited whole: the control hands its editor a cut text and takes a cut
        // one back, so the page fills the editor and reads it itself.
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        if (HWND edit = tree_.EditControl()) {
            fw::EditBox box(edit);
            box.LimitText(0x7FFE);
            box.SetText(lines_[static_cast<size_t>(tree_.ItemData(info->item.hItem))].label);
            box.Select(0, static_cast<DWORD>(-1));
        }
        result = FALSE;
        return true;
    }
    case TVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        result = FALSE;
        if (!info->item.pszText) return true;
        codec::IniLine& line = lines_[static_cast<size_t>(tree_.ItemData(info->item.hItem))];
        HWND edit = tree_.EditControl();
        std::wstring label = edit ? fw::Control(edit).Text() : std::wstring(info->item.pszText);
        // "[Name]" typed for a section is its name.
        if (line.kind == codec::IniLine::Kind::Section && label.size() >= 2 && label.front() == L'[' &&
            label.back() == L']')
            label = label.substr(1, label.size() - 2);
        if (!codec::IniLabelAllowed(line.kind, label)) return true;
        line.label = label;
        tree_.SetItemText(info->item.hItem, label);
        return true;
    }
    case TVN_BEGINDRAGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        if (!tree_.Parent(info->itemNew.hItem)) {
            ShowFailure(IDS_INI_SECTION_NOT_MOVABLE, 0);
            return true;
        }
        dragging_ = info->itemNew.hItem;
        ::SetCapture(Hwnd());
        return true;
    }
    default:
        return false;
    }
}

LRESULT CIniView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wp) == tree_.Hwnd() && lp == -1) {
            // The menu key: at the selected item.
            HTREEITEM item = tree_.Selection();
            RECT r;
            if (item && tree_.ItemRect(item, true, r)) {
                POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ::ClientToScreen(tree_.Hwnd(), &pt);
                ShowMenu(pt);
            }
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (dragging_) {
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            ::MapWindowPoints(Hwnd(), tree_.Hwnd(), &pt, 1);
            HTREEITEM over = tree_.HitTest(pt);
            tree_.SelectDropTarget(over);
            if (over) tree_.EnsureVisible(over);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (dragging_) {
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            ::MapWindowPoints(Hwnd(), tree_.Hwnd(), &pt, 1);
            HTREEITEM row = dragging_;
            EndDrag();
            MoveRow(row, tree_.HitTest(pt));
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        if (dragging_) {
            dragging_ = nullptr;
            tree_.SelectDropTarget(nullptr);
        }
        break;
    case WM_SETFOCUS:
        ::SetFocus(tree_.Hwnd());
        return 0;
    default:
        break;
    }
    return ToolPage::HandleMessage(msg, wp, lp);
}

}  // namespace panes
