#include "panes/ini_page.h"

#include "dialogs/message.h"
#include "editors/value_editor.h"
#include "framework/app.h"
#include "ids.h"
#include "journal/journal.h"

namespace panes {
namespace {

constexpr int kButtonWidth = 75;
// Posted after a click or a space bar on a check box, once the tree has changed the box.
constexpr UINT kMessageBoxChanged = WM_APP + 40;

std::vector<ToolButton> IniButtons() {
    return {{IDC_PAGE_HELP, IDS_TAB_HELP, 255, kButtonWidth},
            {IDOK, IDS_EDITOR_OK, 176, kButtonWidth, true},
            {IDCANCEL, IDS_EDITOR_CANCEL, 88, kButtonWidth}};
}

// A new file beside the old one takes its place only when it is complete, so a failed save
// never leaves a half-written file; the old file's attributes (hidden, system) stay.
DWORD WriteFileInPlace(const std::wstring& file, const std::string& bytes) {
    std::wstring fresh;
    for (int n = 0; n < 1000 && fresh.empty(); ++n) {
        std::wstring name = file + L".new" + (n ? std::to_wstring(n) : std::wstring());
        if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND)
            fresh = name;
    }
    if (fresh.empty()) return ERROR_FILE_EXISTS;
    DWORD rc = ERROR_SUCCESS;
    {
        fw::File h(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) return ::GetLastError();
        rc = fw::WriteAll(h.get(), bytes);
        if (rc == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) rc = ::GetLastError();
    }
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (rc == ERROR_SUCCESS &&
        !::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        rc = ::GetLastError();
    if (rc != ERROR_SUCCESS) {
        ::DeleteFileW(fresh.c_str());
        return rc;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL)
        ::SetFileAttributesW(file.c_str(), attributes);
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
    // Check boxes are switched on after creation, as the control wants them.
    ::SetWindowLongPtrW(tree_.Hwnd(), GWL_STYLE, ::GetWindowLongPtrW(tree_.Hwnd(), GWL_STYLE) | TVS_CHECKBOXES);
    images_.reset(::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0));
    for (UINT id : {IDI_KEY, IDI_KEY_OPEN, IDI_TYPE_NONE}) {
        fw::Icon icon(static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0)));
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
    tree_.SetRedraw(false);
    HTREEITEM section = nullptr;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == codec::IniLine::Kind::Section) {
            if (section) tree_.Expand(section, TVE_EXPAND);
            section = AddItem(TVI_ROOT, TVI_LAST, i);
        } else {
            AddItem(section ? section : TVI_ROOT, TVI_LAST, i);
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
    return lines_.size() - 1;
}

codec::IniText CIniView::Collect() const {
    codec::IniText text = text_;
    auto take = [&](HTREEITEM item) {
        codec::IniLine line = lines_[static_cast<size_t>(tree_.ItemData(item))];
        line.checked = tree_.Checked(item);
        text.lines.push_back(std::move(line));
    };
    for (HTREEITEM root = tree_.Root(); root; root = tree_.Next(root)) {
        take(root);
        for (HTREEITEM row = tree_.Child(root); row; row = tree_.Next(row)) take(row);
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
    std::string bytes;
    if (!codec::WriteIni(Collect(), bytes, SystemCodePage())) {
        dialogs::ShowTextMessage(dialogs::kMessageError, IDS_INI_NOT_IN_CODE_PAGE);
        return false;
    }
    if (DWORD rc = WriteFileInPlace(path_, bytes)) {
        ShowFailure(IDS_INI_NOT_SAVED, rc);
        return false;
    }
    read_ = std::move(bytes);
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
    if (parent != TVI_ROOT) tree_.Expand(parent, TVE_EXPAND);
    tree_.Select(item);
    ::SetFocus(tree_.Hwnd());
    tree_.EditLabel(item);
}

void CIniView::DeleteSelected() {
    if (HTREEITEM item = tree_.Selection()) tree_.DeleteItem(item);
}

bool CIniView::MoveRow(HTREEITEM row, HTREEITEM target) {
    if (!row) return false;
    if (IsSection(row)) {
        dialogs::ShowTextMessage(dialogs::kMessageError, IDS_INI_SECTION_NOT_MOVABLE);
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
    // The moved row keeps its line (and so its bytes) and its check state.
    const bool checked = tree_.Checked(row);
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

void CIniView::CheckItem(HTREEITEM item, bool checked) {
    tree_.SetChecked(item, checked);
    PassCheckToRows(item);
}

void CIniView::PassCheckToRows(HTREEITEM item) {
    // Commenting out a section comments out its rows too, and checking it brings them back.
    if (!item || !IsSection(item)) return;
    const bool checked = tree_.Checked(item);
    for (HTREEITEM row = tree_.Child(item); row; row = tree_.Next(row)) tree_.SetChecked(row, checked);
}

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
    case NM_CLICK: {
        const DWORD pos = ::GetMessagePos();
        POINT pt{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        ::ScreenToClient(tree_.Hwnd(), &pt);
        TVHITTESTINFO hit{};
        hit.pt = pt;
        HTREEITEM item = TreeView_HitTest(tree_.Hwnd(), &hit);
        if (item && (hit.flags & TVHT_ONITEMSTATEICON))
            ::PostMessageW(Hwnd(), kMessageBoxChanged, 0, reinterpret_cast<LPARAM>(item));
        return true;
    }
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
        auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
        if (key->wVKey == VK_SPACE) {
            if (HTREEITEM item = tree_.Selection())
                ::PostMessageW(Hwnd(), kMessageBoxChanged, 0, reinterpret_cast<LPARAM>(item));
        } else if (key->wVKey == VK_DELETE) {
            DeleteSelected();
            result = 1;
        } else if (key->wVKey == VK_F2) {
            if (HTREEITEM item = tree_.Selection()) tree_.EditLabel(item);
        }
        return true;
    }
    case TVN_BEGINLABELEDITW:
        // Long lines are edited whole.
        if (HWND edit = tree_.EditControl()) fw::EditBox(edit).LimitText(0x7FFE);
        result = FALSE;
        return true;
    case TVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        result = FALSE;
        if (!info->item.pszText) return true;
        codec::IniLine& line = lines_[static_cast<size_t>(tree_.ItemData(info->item.hItem))];
        std::wstring label = info->item.pszText;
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
        if (IsSection(info->itemNew.hItem)) {
            dialogs::ShowTextMessage(dialogs::kMessageError, IDS_INI_SECTION_NOT_MOVABLE);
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
    case kMessageBoxChanged:
        PassCheckToRows(reinterpret_cast<HTREEITEM>(lp));
        return 0;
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
