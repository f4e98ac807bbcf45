/*
 * Shows the contents of the current registry key in an owner-data list view. Refresh reads the
 * rows into rows_: machine roots, or else a "../" row, the values, an unset unnamed value and the
 * subkeys. The list asks for each cell through LVN_GETDISPINFOW, and CellText makes it from the
 * row; a subkey's access, owner and changed time are read only when the list first needs them.
 * Document hints change rows_ in place instead of reading the key again, and each change ends in
 * SetCount. Label editing creates and renames keys and values. CommandState decides for both the
 * context menus and OnCommand whether a command can run. A dragged subkey's path reaches the drop
 * window through SendKeyDrop and DroppingKey.
 */
#include "panes/value_list.h"

#include "panes/bookmarks.h"

#include <cwctype>

#include "dialogs/message.h"
#include "editors/permissions.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "registry/clipboard.h"
#include "registry/enumeration.h"
#include "registry/key_ops.h"
#include "registry/locations.h"

namespace panes {
namespace {

// The order of the pictures sets the indexes that the rows' image fields refer to: first the type
// pictures, then the key, then the error picture. The list starts with room for 20 and grows by
// 10.
fw::ImageList MakeImages(int size) {
    fw::ImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 20, 10));
    auto add = [&](UINT id) {
        fw::Icon icon(static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id),
                                                      IMAGE_ICON, size, size, 0)));
        ::ImageList_AddIcon(images.get(), icon.get());
    };
    // Takes every resource number from IDI_TYPE_FIRST to IDI_TYPE_CUSTOM, so the type pictures
    // must have consecutive numbers.
    for (UINT id = IDI_TYPE_FIRST; id <= IDI_TYPE_CUSTOM; ++id) add(id);
    add(IDI_KEY);
    add(IDI_ITEM_ERROR);
    return images;
}

// Links a column's menu command to the column it shows or hides.
struct ColumnCommand {
    UINT command;
    reg::ValueColumn column;
};
const ColumnCommand kColumnCommands[] = {
    {ID_COLUMNS_TYPE, reg::ValueColumn::Type},     {ID_COLUMNS_CHANGED, reg::ValueColumn::Changed},
    {ID_COLUMNS_LENGTH, reg::ValueColumn::Length}, {ID_COLUMNS_ACCESS, reg::ValueColumn::Access},
    {ID_COLUMNS_OWNER, reg::ValueColumn::Owner},
};

// Points at the column's setting, where -1 hides the column and 0 or more shows it. Gives null for
// any other column, such as the name or data column.
int* ColumnSetting(reg::ColumnSettings& s, reg::ValueColumn c) {
    switch (c) {
    case reg::ValueColumn::Type: return &s.type;
    case reg::ValueColumn::Changed: return &s.changed;
    case reg::ValueColumn::Length: return &s.length;
    case reg::ValueColumn::Access: return &s.access;
    case reg::ValueColumn::Owner: return &s.owner;
    default: return nullptr;
    }
}

}  // namespace

CRegList::~CRegList() {
    doc_.RemoveView(this);
}

// LVS_OWNERDATA: the list holds only a count of rows and asks for every cell, so rows_ is the only
// place the rows are kept. The columns are built before the pane joins the document's views.
bool CRegList::Create(HWND parent) {
    // The pane owns its picture lists: the list shares them and never frees them.
    list_ = fw::ListView(::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                               LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_SHAREIMAGELISTS,
                                           0, 0, 10, 10, parent, nullptr, fw::ProgramInstance(), nullptr));
    if (!list_) return false;
    BuildColumns();
    doc_.AddView(this);
    return true;
}

// Runs when the list is made and again after any change to the look. The column set comes from the
// settings each time. It can be called again at any time because old columns are deleted first and
// the old pictures and fonts are replaced only at the end.
void CRegList::BuildColumns() {
    const document::Settings& s = doc_.CurrentSettings();
    // The new pictures and fonts are set before the old ones go: the list never holds a freed one.
    // The settings' sizes are at 96 DPI.
    const fw::Dpi d = fw::DpiOf(list_.Hwnd());
    // The settings' sizes are at 96 DPI: a size of 16 becomes 24 pixels at 144 DPI.
    fw::ImageList small = MakeImages(d(s.imageSmallSize)), large = MakeImages(d(s.imageLargeSize));
    DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_LABELTIP | (s.gridLists ? LVS_EX_GRIDLINES : 0);
    list_.SetExtendedStyle(ex);
    // Tips come quickly and stay long enough to read a long value.
    if (fw::ToolTip tips = list_.ToolTips()) {
        // The times are in milliseconds: tips come after 0.3 s and stay for 25 s.
        tips.SetDelayTime(TTDT_INITIAL, 300);
        tips.SetDelayTime(TTDT_RESHOW, 300);
        tips.SetDelayTime(TTDT_AUTOPOP, 25000);
        tips.SetMargin(RECT{d(5), d(3), d(5), d(5)});
        tips.SetMaxTipWidth(d(300));
    }
    list_.SetHoverTime(2000);
    if (s.useTheme) {
        list_.SetBackColor(s.themedListBackground);
        list_.SetTextBackColor(s.themedListBackground);
    }
    fw::Font font = fw::CreatePointFont(s.listFont.name, s.listFont.size, s.listFont.bold, s.listFont.italic, d.dpi);
    fw::Font largeFont = fw::CreatePointFont(s.listFont.name, s.listFontSizeLarge, s.listFontBoldLarge, s.listFontItalicLarge, d.dpi);
    // DeleteColumn(0) fails once no column is left, and that ends the loop.
    while (list_.DeleteColumn(0)) {}
    // columns_ links each list column number to its ValueColumn; CellText and ToggleColumn depend
    // on this link.
    columns_ = BuildValueColumns(doc_.CurrentSettings().columns);
    for (size_t i = 0; i < columns_.size(); ++i)
        list_.InsertColumn(static_cast<int>(i), fw::LoadText(columns_[i].header), d(columns_[i].width));
    // listStyle 0 shows large icons and 3 a plain list; any other value, 1 included, shows
    // details.
    DWORD view = s.listStyle == 0 ? LV_VIEW_ICON : s.listStyle == 3 ? LV_VIEW_LIST : LV_VIEW_DETAILS;
    list_.SetView(view);
    // With large pictures the small-picture slot gets the large list too, and the list uses the
    // large font.
    const bool largePictures = s.imageList != 0;
    list_.SetImageList(largePictures ? large.get() : small.get(), LVSIL_SMALL);
    list_.SetImageList(large.get(), LVSIL_NORMAL);
    list_.SetFont(largePictures ? largeFont.get() : font.get(), true);
    small_ = std::move(small);
    large_ = std::move(large);
    font_ = std::move(font);
    largeFont_ = std::move(largeFont);
}

// True when the current address lists a machine's roots rather than a key.
bool CRegList::AtMachine() const {
    const std::wstring& here = doc_.CurrentAddress();
    return reg::MachineRootList(here, doc_.ComputerName(), doc_.Version()).kind != reg::MachineKind::None;
}

// A root of the local machine is its own name. A root of a remote machine gets "\\", the machine
// name and "\" in front. Any other row is the current path, a backslash and its name: path "Soft"
// and row "A" give "Soft\A".
std::wstring CRegList::RowPath(const ListRow& row) const {
    if (AtMachine()) {
        const std::wstring& here = doc_.CurrentAddress();
        bool local = reg::MachineRootList(here, doc_.ComputerName(), doc_.Version()).kind == reg::MachineKind::Local;
        // A remote machine's keys keep the machine's "\\" in front.
        return local ? row.name : L"\\\\" + std::wstring(reg::StripMachinePrefix(here)) + L"\\" + row.name;
    }
    return CurrentPath() + L"\\" + row.name;
}

// Sets the list's count from rows_ and redraws it; every change to rows_ must end here for the
// list to see it.
void CRegList::SetCount() {
    list_.SetItemCount(rows_.size(), LVSICF_NOSCROLL);
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

// Starts again from nothing: it drops the open key, the rows and any new-key edit. At a machine
// address the rows are only the root names, and no key is opened.
void CRegList::Refresh() {
    newKeyMode_ = false;
    key_ = reg::KeyInfo();
    rows_.clear();
    list_.SetItemCount(0);
    const document::Settings& s = doc_.CurrentSettings();
    reg::MachineRoots roots = reg::MachineRootList(CurrentPath(), doc_.ComputerName(), doc_.Version());
    if (roots.kind != reg::MachineKind::None) {
        for (const std::wstring& name : roots.names) {
            ListRow row;
            row.kind = ListRow::Kind::Root;
            row.name = name;
            row.image = reg::kImageKey;
            rows_.push_back(row);
        }
        SetCount();
        return;
    }
    // The earlier cursor is put back by hand on both ways out below.
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // The owner is read only while the owner column is shown, that is while its setting is 0 or
    // more.
    LONG rc = reg::ReadKeyInfo(CurrentPath(), s.columns.owner >= 0 ? static_cast<unsigned>(reg::kInfoOwner) : 0u, key_);
    // A key that cannot be opened shows a single row holding the system's text for the error.
    if (rc != ERROR_SUCCESS) {
        ListRow row;
        row.kind = ListRow::Kind::Error;
        row.name = fw::SystemMessage(static_cast<DWORD>(rc));
        row.image = reg::kImageError;
        rows_.push_back(row);
        SetCount();
        ::SetCursor(previous);
        return;
    }
    if (s.showKeys > 0) {
        ListRow parent;
        parent.kind = ListRow::Kind::Parent;
        parent.name = L"../";
        parent.image = reg::kImageKey;
        rows_.push_back(parent);
    }
    // Values: name, type and data in one pass (the data is turned into text when drawn).
    rows_.reserve(rows_.size() + key_.values + key_.subkeys + 1);
    bool defaultSeen = false;
    reg::ValueReader values;
    values.Reserve(key_.longestValueName, key_.longestData);
    // An error ends the list (the key went away meanwhile): what was read stays.
    values.Enumerate(key_.key.get(), [&](const reg::ValueItem& value) {
        ListRow row;
        row.valueName.assign(value.name);
        row.name = row.valueName.empty() ? doc_.FixedText(IDS_DEFAULT_VALUE_NAME) : row.valueName;
        row.type = value.type;
        row.data.assign(value.data, value.data + value.size);
        row.image = reg::ValueTypeImage(value.type);
        defaultSeen = defaultSeen || row.valueName.empty();
        rows_.push_back(std::move(row));
    });
    // The key has no unnamed value, so a row stands for it; opening that row starts a new string
    // value.
    if (!defaultSeen) {
        ListRow unset;
        unset.kind = ListRow::Kind::UnsetDefault;
        unset.name = doc_.FixedText(IDS_DEFAULT_VALUE_NAME);
        unset.image = REG_SZ;
        rows_.push_back(unset);
    }
    // Subkey rows get only their name here; ReadSubkeyDetails reads the rest when the list first
    // asks for the row.
    if (s.showKeys > 0) {
        reg::EnumerateSubkeys(key_.key.get(), [&](const reg::SubkeyItem& item) {
            ListRow row;
            row.kind = ListRow::Kind::Subkey;
            row.name.assign(item.name);
            rows_.push_back(std::move(row));
        });
    }
    SetCount();
    ::SetCursor(previous);
}

// Reads a subkey only while its image is below zero, so each row is read at most once. The key
// picture is chosen when the access text shows 'r' first or 'w' second, and the error picture
// otherwise. The changed time stays empty when the key could not be opened.
void CRegList::ReadSubkeyDetails(ListRow& row) {
    if (row.image >= 0) return;
    reg::KeyInfo info;
    const bool owner = doc_.CurrentSettings().columns.owner >= 0;
    reg::ReadKeyInfo(RowPath(row), owner ? static_cast<unsigned>(reg::kInfoOwner) : 0u, info);
    row.image = (info.access[0] == L'r' || info.access[1] == L'w') ? reg::kImageKey : reg::kImageError;
    row.access = info.access;
    row.owner = info.owner;
    row.changed = info.key ? reg::ChangedText(info.lastWrite, doc_.Windows9x()) : std::wstring();
}

// An index or column out of range gives empty text. The name column always gives the row's name;
// every other cell depends on the row's kind.
std::wstring CRegList::CellText(int index, int column) {
    if (index < 0 || index >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= static_cast<int>(columns_.size()))
        return {};
    ListRow& row = rows_[static_cast<size_t>(index)];
    reg::ValueColumn c = columns_[static_cast<size_t>(column)].column;
    if (c == reg::ValueColumn::Name) return row.name;
    switch (row.kind) {
    case ListRow::Kind::Root:
        // The type column reads "Entry Point" only for roots of the local machine; a remote
        // machine's roots show no type.
        return c == reg::ValueColumn::Type && AtMachine() &&
                       reg::MachineRootList(CurrentPath(), doc_.ComputerName(), doc_.Version()).kind == reg::MachineKind::Local
                   ? L"Entry Point"
                   : L"";
    case ListRow::Kind::Parent:
        if (c == reg::ValueColumn::Type) return doc_.FixedText(IDS_PARENT_KEY);
        if (c == reg::ValueColumn::Access) return key_.access;
        return {};
    case ListRow::Kind::Subkey:
        ReadSubkeyDetails(row);
        if (c == reg::ValueColumn::Type) return doc_.FixedText(IDS_KEY_WORD);
        if (c == reg::ValueColumn::Changed) return row.changed;
        if (c == reg::ValueColumn::Access) return row.access;
        if (c == reg::ValueColumn::Owner) return row.owner;
        return {};
    case ListRow::Kind::UnsetDefault:
        if (c == reg::ValueColumn::Type) return reg::ValueTypeName(REG_SZ);
        if (c == reg::ValueColumn::Data) return doc_.FixedText(IDS_VALUE_NOT_SET);
        return {};
    case ListRow::Kind::Error:
        return {};
    case ListRow::Kind::Value:
        switch (c) {
        case reg::ValueColumn::Type: return reg::ValueTypeName(row.type);
        // A value shows the last write time of its key.
        case reg::ValueColumn::Changed: return reg::ChangedText(key_.lastWrite, doc_.Windows9x());
        // Length is the number of data bytes.
        case reg::ValueColumn::Length: return std::to_wstring(row.data.size());
        case reg::ValueColumn::Access: return key_.access;
        case reg::ValueColumn::Owner: return key_.owner;
        case reg::ValueColumn::Data: return reg::DataColumnText(row.type, row.data);
        default: return {};
        }
    }
    return {};
}

// Key rows (subkeys and roots) match the name without regard to case. Value rows match the exact
// value name, case included. The "../" row, the unset row and the error row never match. Gives -1
// when no row matches.
int CRegList::FindRow(const std::wstring& name, bool key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ListRow& r = rows_[i];
        bool isKey = r.kind == ListRow::Kind::Subkey || r.kind == ListRow::Kind::Root;
        if (isKey != key) continue;
        if (key ? reg::EqualNoCase(r.name, name) : (r.kind == ListRow::Kind::Value && r.valueName == name))
            return static_cast<int>(i);
    }
    return -1;
}

// Reads the value again through the open key. Gives false, leaving the row as it was, when no key
// is open (for instance after kHintReleaseKeys) or the read fails.
bool CRegList::FillValueRow(ListRow& row) {
    reg::ValueData value;
    if (!key_.key || reg::ReadValue(key_.key.get(), row.valueName, key_.longestData, value) != ERROR_SUCCESS) return false;
    row.kind = ListRow::Kind::Value;
    row.type = value.type;
    row.data = std::move(value.data);
    row.image = reg::ValueTypeImage(row.type);
    row.name = row.valueName.empty() ? doc_.FixedText(IDS_DEFAULT_VALUE_NAME) : row.valueName;
    return true;
}

// A new address, the first update and new settings each read the key again. Every other hint needs
// a notice and changes rows_ in place; notice->path is compared with the current path without
// regard to case.
void CRegList::OnUpdate(fw::View*, int hint, const fw::ChangeNotice* notice) {
    const document::Settings& s = doc_.CurrentSettings();
    if (hint == document::kHintAddress || hint == document::kHintFirstUpdate) {
        Refresh();
        return;
    }
    if (hint == document::kHintSettings) {
        BuildColumns();
        Refresh();
        return;
    }
    if (!notice) return;
    if (hint == document::kHintReleaseKeys) {
        // A hive is about to be unloaded: the system refuses while a handle inside is open.
        if (reg::IsSameOrBelow(CurrentPath(), notice->path)) key_.key.reset();
        return;
    }
    const bool here = reg::EqualNoCase(notice->path, CurrentPath());
    // Opens the key again and reads its sizes again before FillValueRow, which needs both the open
    // key and the longest data size.
    auto reopen = [&] { reg::ReadKeyInfo(CurrentPath(), s.columns.owner >= 0 ? static_cast<unsigned>(reg::kInfoOwner) : 0u, key_); };
    switch (hint) {
    case document::kHintKeyAdded: {
        // Adds a row only when subkeys are shown and no row of that name is there already.
        if (s.showKeys <= 0 || !here || FindRow(notice->name, true) >= 0) return;
        ListRow row;
        row.kind = ListRow::Kind::Subkey;
        row.name = notice->name;
        rows_.push_back(row);
        break;
    }
    // The notice holds the old and the new full path. For example, "K\old" to "K\new" renames the
    // row "old" when "K" is shown.
    case document::kHintKeyRenamed: {
        // Only a subkey of the key shown here is one of its rows.
        if (s.showKeys <= 0 || !reg::EqualNoCase(reg::PathParent(notice->path), CurrentPath())) return;
        int i = FindRow(reg::PathLastPart(notice->path), true);
        if (i >= 0) rows_[static_cast<size_t>(i)].name = reg::PathLastPart(notice->name);
        break;
    }
    case document::kHintKeyDeleted: {
        if (s.showKeys <= 0 || !here) return;
        int i = FindRow(notice->name, true);
        if (i >= 0) rows_.erase(rows_.begin() + i);
        break;
    }
    // Setting the image directly means ReadSubkeyDetails will not read this row.
    case document::kHintKeyCreated: {
        if (s.showKeys <= 0 || !here) return;
        int i = FindRow(notice->name, true);
        if (i < 0) {
            ListRow row;
            row.kind = ListRow::Kind::Subkey;
            row.name = notice->name;
            rows_.push_back(row);
            i = static_cast<int>(rows_.size()) - 1;
        }
        rows_[static_cast<size_t>(i)].image = reg::kImageKey;
        break;
    }
    // The unnamed value goes back to its unset row, because the list always shows one; a named
    // value's row is removed.
    case document::kHintValueDeleted: {
        if (!here) return;
        int i = FindRow(notice->name, false);
        if (i < 0) return;
        if (notice->name.empty()) {
            ListRow& r = rows_[static_cast<size_t>(i)];
            r = ListRow();
            r.kind = ListRow::Kind::UnsetDefault;
            r.name = doc_.FixedText(IDS_DEFAULT_VALUE_NAME);
            r.image = REG_SZ;
        } else {
            rows_.erase(rows_.begin() + i);
        }
        break;
    }
    // notice->name is the old value name and notice->extra the new one.
    case document::kHintValueRenamed: {
        if (!here) return;
        int i = FindRow(notice->name, false);
        if (i < 0) return;
        rows_[static_cast<size_t>(i)].valueName = notice->extra;
        rows_[static_cast<size_t>(i)].name = notice->extra.empty() ? doc_.FixedText(IDS_DEFAULT_VALUE_NAME) : notice->extra;
        break;
    }
    case document::kHintValueWritten:
    case document::kHintValueEdited: {
        if (!here) return;
        reopen();
        int i = FindRow(notice->name, false);
        if (i < 0) {
            // The unnamed value replaces its unset row; others are added, but only a value
            // that is really there: a blank row would stand for nothing.
            ListRow row;
            row.valueName = notice->name;
            if (!FillValueRow(row)) return;
            // This runs only for the unnamed value.
            for (size_t j = 0; j < rows_.size() && notice->name.empty(); ++j)
                if (rows_[j].kind == ListRow::Kind::UnsetDefault) i = static_cast<int>(j);
            if (i < 0) rows_.push_back(std::move(row));
            else rows_[static_cast<size_t>(i)] = std::move(row);
            break;
        }
        FillValueRow(rows_[static_cast<size_t>(i)]);
        break;
    }
    default:
        return;
    }
    SetCount();
}

int CRegList::SelectedRow() const {
    return list_.FirstSelected();
}

std::vector<int> CRegList::SelectedRows() const {
    return list_.SelectedItems();
}

// Does nothing with no path or at a machine's roots. The views are told only when the address
// really opened.
void CRegList::GoToParent() {
    if (CurrentPath().empty() || AtMachine()) return;  // no key above the machine
    if (doc_.OpenAddress(L"../")) doc_.UpdateAllViews(nullptr, document::kHintAddress);
}

// An index out of range does nothing.
void CRegList::OpenRow(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    const ListRow& row = rows_[static_cast<size_t>(index)];
    switch (row.kind) {
    case ListRow::Kind::Parent:
        doc_.OpenAddress(L"../");
        doc_.UpdateAllViews(nullptr, document::kHintAddress);
        break;
    case ListRow::Kind::Root:
    case ListRow::Kind::Subkey:
        doc_.OpenAddress(RowPath(row));
        doc_.UpdateAllViews(nullptr, document::kHintAddress);
        break;
    case ListRow::Kind::Value:
        // The value's real type, never its image. Types beyond 16 bits do not fit the address;
        // they travel as 0xFFFF and the editor takes the type from the value itself.
        doc_.OpenAddress(document::ValuePageAddress(false, CurrentPath(), row.valueName,
                                               row.type > 0xFFFF ? 0xFFFF : row.type));
        break;
    case ListRow::Kind::UnsetDefault:
        doc_.OpenAddress(document::ValuePageAddress(true, CurrentPath(), L"", REG_SZ));
        break;
    default:
        break;
    }
}

// Proposes a name that differs from every row's name, adds its row and starts editing its label.
// Nothing is written to the registry until EndLabelEdit. newKeyMode_ lets LVN_BEGINLABELEDITW
// allow the edit, and makes its end create the key.
void CRegList::NewKey() {
    std::vector<std::wstring> names;
    for (const ListRow& r : rows_) names.push_back(r.name);
    ListRow row;
    row.kind = ListRow::Kind::Subkey;
    row.name = reg::NewKeyName(names);
    row.image = reg::kImageKey;
    rows_.push_back(row);
    SetCount();
    int index = static_cast<int>(rows_.size()) - 1;
    newKeyMode_ = true;
    ::SetFocus(list_.Hwnd());
    list_.EnsureVisible(index, false);
    if (!list_.EditLabel(index)) {
        // No editor came up: the proposed name stands, as for a cancelled edit.
        EndLabelEdit(index, L"");
    }
}

// newKeyMode_ is cleared before anything else, so any way out leaves normal renaming in place. A
// new key that is refused for any reason loses its row and shows why. A rename that is refused
// leaves the row as it was.
void CRegList::EndLabelEdit(int index, const std::wstring& text) {
    bool creating = newKeyMode_;
    newKeyMode_ = false;
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    ListRow& row = rows_[static_cast<size_t>(index)];
    std::wstring name = text;
    if (creating) {
        if (name.empty()) name = row.name;  // a cancelled edit keeps the default name
        // "a\b" would make two keys, of which only one would be recorded.
        if (LONG bad = reg::CheckKeyName(name)) {
            rows_.erase(rows_.begin() + index);
            SetCount();
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(bad));
            return;
        }
        // The check covers all the rows without regard to case, so a value's name also blocks a
        // key of the same name.
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (static_cast<int>(i) != index && reg::EqualNoCase(rows_[i].name, name)) {
                dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_NAME_TAKEN);
                rows_.erase(rows_.begin() + index);
                SetCount();
                return;
            }
        }
        LONG rc = reg::CreateKey(&doc_.Journal(), CurrentPath() + L"\\" + name);
        if (rc != ERROR_SUCCESS) {
            rows_.erase(rows_.begin() + index);
            SetCount();
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
            return;
        }
        row.name = name;
        fw::ChangeNotice notice{CurrentPath(), name, L""};
        doc_.UpdateAllViews(this, document::kHintKeyCreated, &notice);
        SetCount();
        return;
    }
    // An empty text or an unchanged name renames nothing.
    if (text.empty() || text == row.name) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (static_cast<int>(i) != index && reg::EqualNoCase(rows_[i].name, text)) {
            dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_NAME_TAKEN);
            return;
        }
    }
    if (row.kind == ListRow::Kind::Value) {
        LONG rc = reg::RenameValue(&doc_.Journal(), CurrentPath(), row.valueName, text, true);
        if (rc != ERROR_SUCCESS) {
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
            return;
        }
        // The notice is made before the row changes, so it holds the old name and the new one.
        fw::ChangeNotice notice{CurrentPath(), row.valueName, text};
        row.valueName = row.name = text;
        doc_.UpdateAllViews(this, document::kHintValueRenamed, &notice);
    } else if (row.kind == ListRow::Kind::Subkey) {
        if (LONG bad = reg::CheckKeyName(text)) {
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(bad));
            return;
        }
        std::wstring oldPath = CurrentPath() + L"\\" + row.name, newPath = CurrentPath() + L"\\" + text;
        // RenameKey takes the new path first and then the old one.
        LONG rc = reg::RenameKey(&doc_.Journal(), newPath, oldPath, true);
        if (rc != ERROR_SUCCESS) {
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
            return;
        }
        row.name = text;
        fw::ChangeNotice notice{oldPath, newPath, L""};
        doc_.UpdateAllViews(this, document::kHintKeyRenamed, &notice);
    }
    SetCount();
}

// Goes from the last selected row to the first, so a row removed by a delete's hint does not move
// the rows still to come. Rows that are neither values nor subkeys are skipped. A row whose delete
// fails is unselected and its error is shown, and the loop goes on with the rest.
void CRegList::DeleteSelected() {
    std::vector<int> selected = SelectedRows();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        ListRow& row = rows_[static_cast<size_t>(*it)];
        LONG rc = ERROR_SUCCESS;
        if (row.kind == ListRow::Kind::Value) {
            rc = reg::DeleteValue(&doc_.Journal(), CurrentPath(), row.valueName, row.type, true);
            if (rc == ERROR_SUCCESS) {
                fw::ChangeNotice notice{CurrentPath(), row.valueName, L""};
                doc_.UpdateAllViews(nullptr, document::kHintValueDeleted, &notice);
                continue;
            }
        } else if (row.kind == ListRow::Kind::Subkey) {
            std::wstring name = row.name;
            rc = reg::DeleteKey(&doc_.Journal(), CurrentPath() + L"\\" + name, true);
            if (rc == ERROR_SUCCESS) {
                fw::ChangeNotice notice{CurrentPath(), name, L""};
                doc_.UpdateAllViews(nullptr, document::kHintKeyDeleted, &notice);
                continue;
            }
        } else {
            continue;
        }
        list_.SetItemState(*it, 0, LVIS_SELECTED);
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
    }
}

// Every earlier cut mark is cleared first. A subkey goes as its name with a backslash in front, to
// tell it from a value name. Only subkeys and values are taken, and a cut is passed on only when
// there is a current path.
void CRegList::CopySelected(bool cut) {
    std::vector<std::wstring> items;
    for (ListRow& r : rows_) r.cut = false;
    for (int i : SelectedRows()) {
        ListRow& r = rows_[static_cast<size_t>(i)];
        if (r.kind == ListRow::Kind::Subkey) items.push_back(L"\\" + r.name);
        else if (r.kind == ListRow::Kind::Value) items.push_back(r.valueName);
        else continue;
        r.cut = cut;
    }
    if (items.empty()) return;
    doc_.PutItems(::GetAncestor(list_.Hwnd(), GA_ROOT), CurrentPath(), items, cut && !CurrentPath().empty());
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

void CRegList::PasteHere() { doc_.PasteFromClipboard(::GetAncestor(list_.Hwnd(), GA_ROOT), CurrentPath()); }

// Flips the setting between -1 and 0 and rebuilds the columns. Refresh follows, so the owner is
// read when that column comes back. An id not in kColumnCommands changes nothing.
void CRegList::ToggleColumn(UINT id) {
    reg::ColumnSettings& s = doc_.CurrentSettings().columns;
    for (const ColumnCommand& c : kColumnCommands) {
        if (c.command != id) continue;
        int* setting = ColumnSetting(s, c.column);
        *setting = *setting == -1 ? 0 : -1;
        BuildColumns();
        // A column shown again starts 65 pixels wide.
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].column == c.column && *setting >= 0)
                list_.SetColumnWidth(static_cast<int>(i), fw::Scale(65, fw::WindowDpi(list_.Hwnd())));
        Refresh();
    }
}

// Returns false for a command this pane does not know. hasPath is false with no path and at a
// machine's roots, where keys and values cannot be made. first is the lowest selected row, or
// null.
bool CRegList::CommandState(UINT id, bool& enabled, bool& checked) {
    const document::Settings& s = doc_.CurrentSettings();
    const bool hasPath = !CurrentPath().empty() && !AtMachine();
    std::vector<int> selected = SelectedRows();
    const ListRow* first = selected.empty() ? nullptr : &rows_[static_cast<size_t>(selected[0])];
    auto isKind = [&](ListRow::Kind k) { return first && first->kind == k; };
    checked = false;
    switch (id) {
    case ID_EDIT_OPEN: enabled = first != nullptr; return true;
    case ID_EDIT_NEW_KEY:
    case ID_NEW_STRING_VALUE: case ID_NEW_EXPAND_STRING_VALUE: case ID_NEW_DWORD_VALUE: case ID_NEW_BINARY_VALUE:
    case ID_NEW_MULTI_STRING_VALUE: case ID_NEW_RESOURCE_LIST_VALUE: case ID_NEW_CUSTOM_VALUE:
        enabled = hasPath && selected.empty();
        return true;
    case ID_EDIT_DELETE:
        // Deleting is refused only when the one selected row is "../" or the unset row; a mixed
        // selection skips them in DeleteSelected.
        enabled = hasPath && first && !(selected.size() == 1 && (isKind(ListRow::Kind::Parent) || isKind(ListRow::Kind::UnsetDefault)));
        return true;
    case ID_EDIT_RENAME:
        // The unnamed value cannot be renamed.
        enabled = hasPath && first && (isKind(ListRow::Kind::Subkey) || (isKind(ListRow::Kind::Value) && !first->valueName.empty()));
        return true;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        enabled = first && !(selected.size() == 1 && (isKind(ListRow::Kind::Parent) || isKind(ListRow::Kind::UnsetDefault)));
        return true;
    // Paste is possible when the clipboard holds text in either format.
    case ID_EDIT_PASTE: enabled = hasPath && (::IsClipboardFormatAvailable(CF_UNICODETEXT) || ::IsClipboardFormatAvailable(CF_TEXT)); return true;
    case ID_VIEW_REFRESH:
    case ID_EDIT_FIND: enabled = true; return true;
    case ID_EDIT_PERMISSIONS:
        enabled = selected.size() == 1 && (isKind(ListRow::Kind::Subkey) || isKind(ListRow::Kind::Root));
        return true;
    case ID_EDIT_ADD_BOOKMARK:
        // A subkey, or the current key through its row "../".
        enabled = selected.size() == 1 &&
                  (isKind(ListRow::Kind::Subkey) || isKind(ListRow::Kind::Root) || (hasPath && isKind(ListRow::Kind::Parent)));
        return true;
    case ID_COLUMNS_SHOW_KEYS: enabled = true; checked = s.showKeys > 0; return true;
    case ID_VIEW_SMALL_IMAGES: enabled = true; checked = s.imageList == 0; return true;
    case ID_VIEW_LARGE_IMAGES: enabled = true; checked = s.imageList != 0; return true;
    case ID_VIEW_LARGE_ICONS: enabled = true; checked = s.listStyle == 0; return true;
    case ID_VIEW_DETAILS: enabled = true; checked = s.listStyle == 1; return true;
    case ID_VIEW_LIST: enabled = true; checked = s.listStyle == 3; return true;
    default:
        for (const ColumnCommand& c : kColumnCommands) {
            if (c.command == id) {
                enabled = true;
                checked = *ColumnSetting(doc_.CurrentSettings().columns, c.column) >= 0;
                return true;
            }
        }
        return false;
    }
}

// Runs the command only when CommandState knows it and finds it enabled. A disabled command still
// returns true, so it is swallowed.
bool CRegList::OnCommand(UINT id) {
    bool enabled = false, checked = false;
    if (!CommandState(id, enabled, checked)) return false;
    if (!enabled) return true;
    document::Settings& s = doc_.CurrentSettings();
    switch (id) {
    case ID_EDIT_OPEN: OpenRow(SelectedRow()); break;
    case ID_EDIT_NEW_KEY: NewKey(); break;
    case ID_EDIT_DELETE: DeleteSelected(); break;
    case ID_EDIT_RENAME:
        // F2 pressed in the label editor itself leaves that edit alone.
        if (list_.EditControl()) break;
        ::SetFocus(list_.Hwnd());
        list_.EditLabel(SelectedRow());
        break;
    case ID_EDIT_COPY: CopySelected(false); break;
    case ID_EDIT_CUT: CopySelected(true); break;
    case ID_EDIT_PASTE: PasteHere(); break;
    case ID_VIEW_REFRESH: Refresh(); break;
    case ID_EDIT_PERMISSIONS:
        // The new security may show more or less of the key: every view reads it again.
        if (editors::EditPermissions(::GetAncestor(list_.Hwnd(), GA_ROOT), RowPath(rows_[static_cast<size_t>(SelectedRow())]), doc_))
            doc_.UpdateAllViews(nullptr, document::kHintAddress);
        break;
    case ID_EDIT_ADD_BOOKMARK: {
        const ListRow& row = rows_[static_cast<size_t>(SelectedRow())];
        AddBookmark(doc_, row.kind == ListRow::Kind::Parent ? CurrentPath() : RowPath(row), this);
        break;
    }
    case ID_EDIT_FIND: {
        // A remote computer's name stays: the search then covers that computer's registry.
        const bool local = reg::MachineRootList(CurrentPath(), doc_.ComputerName(), doc_.Version()).kind ==
                           reg::MachineKind::Local;
        doc_.OpenAddress(L"\\\\.\\Find:" + (local ? std::wstring() : CurrentPath()));
        break;
    }
    case ID_COLUMNS_SHOW_KEYS:
        // Any showKeys above 0 becomes 0, and 0 or less becomes 1.
        s.showKeys = s.showKeys > 0 ? 0 : 1;
        Refresh();
        break;
    case ID_VIEW_SMALL_IMAGES:
    case ID_VIEW_LARGE_IMAGES:
        s.imageList = id == ID_VIEW_LARGE_IMAGES ? 1 : 0;
        BuildColumns();
        break;
    case ID_VIEW_LARGE_ICONS:
    case ID_VIEW_DETAILS:
    case ID_VIEW_LIST:
        s.listStyle = id == ID_VIEW_LARGE_ICONS ? 0 : id == ID_VIEW_DETAILS ? 1 : 3;
        BuildColumns();
        break;
    default: {
        struct NewValue {
            UINT command;
            unsigned type;
        };
        // The numbers are the registry's value types: 1 string, 2 expandable string, 3 binary, 4
        // DWORD, 7 multi-string and 8 resource list.
        const NewValue kinds[] = {
            {ID_NEW_STRING_VALUE, 1},       {ID_NEW_EXPAND_STRING_VALUE, 2}, {ID_NEW_DWORD_VALUE, 4},
            {ID_NEW_BINARY_VALUE, 3},       {ID_NEW_MULTI_STRING_VALUE, 7},  {ID_NEW_RESOURCE_LIST_VALUE, 8},
            {ID_NEW_CUSTOM_VALUE, 12}};
        for (const NewValue& k : kinds)
            if (k.command == id) {
                doc_.OpenAddress(document::ValuePageAddress(true, CurrentPath(), L"", k.type));
                return true;
            }
        // The last commands left here are the column toggles.
        ToggleColumn(id);
        break;
    }
    }
    return true;
}

// Handles only mouse messages that come while a subkey is being dragged. A move keeps the arrow
// cursor. Letting go ends the drag first, then offers the key to the parent of the child window
// under the pointer, as long as that window is not this list.
bool CRegList::OnMouse(UINT msg, POINT screen) {
    if (dragSource_.empty()) return false;
    if (msg == WM_MOUSEMOVE) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return true;
    }
    if (msg != WM_LBUTTONUP) return false;
    std::wstring source = dragSource_;
    EndDrag();
    // The window under the pointer decides (the key tree takes keys). The message carries a
    // pointer, so only a child of this main window is asked, never another program's window.
    HWND target = ::WindowFromPoint(screen);
    HWND holder = target ? ::GetParent(target) : nullptr;
    if (target && target != list_.Hwnd() && holder && (::GetWindowLongW(target, GWL_STYLE) & WS_CHILD) &&
        ::GetAncestor(target, GA_ROOT) == ::GetAncestor(list_.Hwnd(), GA_ROOT))
        SendKeyDrop(holder, source, screen);
    return true;
}

namespace {
// The path of the key being dropped, held only while SendKeyDrop's message is handled.
std::wstring& PendingDrop() {
    static std::wstring key;
    return key;
}
}  // namespace

// SendMessageW waits until the holder has handled the message, so DroppingKey gives the path only
// while it does, and is empty after. The screen point is packed into lParam.
void SendKeyDrop(HWND holder, const std::wstring& source, POINT screen) {
    PendingDrop() = source;
    ::SendMessageW(holder, kMessageDropKey, 0, MAKELPARAM(screen.x, screen.y));
    PendingDrop().clear();
}

const std::wstring& DroppingKey() { return PendingDrop(); }

// Capture was given to the list's parent when the drag began, so only that capture is let go here.
void CRegList::EndDrag() {
    if (dragSource_.empty()) return;
    // Cleared first: letting go of the mouse below reports a capture change that comes back here.
    dragSource_.clear();
    if (::GetCapture() == ::GetParent(list_.Hwnd())) ::ReleaseCapture();
}

// A point inside the column header gives the header's menu; any other point gives the rows' menu.
void CRegList::ShowContextMenuAt(POINT screen) {
    HWND headerWindow = list_.Header();
    RECT r{};
    if (headerWindow) ::GetWindowRect(headerWindow, &r);
    ShowContextMenu(screen, headerWindow && ::PtInRect(&r, screen));
}

// Each item's state comes from CommandState. Separators (id 0) and submenus (-1) are skipped, and
// commands this pane does not know are greyed. The menu is freed before the chosen command runs.
void CRegList::ShowContextMenu(POINT screen, bool header) {
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(header ? IDR_LIST_HEADER_MENU : IDR_LIST_ROWS_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), 0);
    int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(popup, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        bool enabled = false, checked = false;
        if (!CommandState(id, enabled, checked)) enabled = false;
        ::EnableMenuItem(popup, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        ::CheckMenuItem(popup, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
    UINT chosen = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                   ::GetParent(list_.Hwnd()), nullptr);
    menu.reset();
    if (chosen) OnCommand(chosen);
}

bool CRegList::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_.Hwnd()) return false;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        LVITEMW& item = info->item;
        // An index outside rows_ is answered without filling anything.
        if (item.iItem < 0 || item.iItem >= static_cast<int>(rows_.size())) return true;
        ListRow& row = rows_[static_cast<size_t>(item.iItem)];
        if (item.mask & LVIF_TEXT) {
            std::wstring text = CellText(item.iItem, item.iSubItem);
            if (item.cchTextMax > 0) {
                // Copies at most cchTextMax - 1 characters, so the text always ends with a zero.
                size_t n = text.size() < static_cast<size_t>(item.cchTextMax - 1) ? text.size() : static_cast<size_t>(item.cchTextMax - 1);
                wmemcpy(item.pszText, text.c_str(), n);
                item.pszText[n] = 0;
            }
        }
        if (item.mask & LVIF_IMAGE) {
            // Asking for a subkey's picture is what makes its details get read.
            if (row.kind == ListRow::Kind::Subkey) ReadSubkeyDetails(row);
            item.iImage = row.image;
        }
        // Cut rows are drawn dimmed through LVIS_CUT.
        if (item.mask & LVIF_STATE) item.state = row.cut ? LVIS_CUT : 0;
        result = 0;
        return true;
    }
    // Typing in the list looks for a row whose name starts with the typed text, without regard to
    // case. The search begins at iStart and wraps round: with 5 rows and iStart 3 it tries 3, 4,
    // 0, 1 and 2. Gives -1 when no row matches or no text was given. With no rows the loop does
    // not run, so there is no remainder by zero.
    case LVN_ODFINDITEMW: {
        auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        result = -1;
        if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz) return true;
        std::wstring wanted = find->lvfi.psz;
        size_t n = rows_.size();
        for (size_t k = 0; k < n; ++k) {
            size_t i = (static_cast<size_t>(find->iStart) + k) % n;
            if (rows_[i].name.size() >= wanted.size() && reg::EqualNoCase(rows_[i].name.substr(0, wanted.size()), wanted)) {
                result = static_cast<LRESULT>(i);
                break;
            }
        }
        return true;
    }
    case LVN_GETINFOTIPW: {
        // The information tip of the row under the mouse.
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
        // Gives no tip while tips are off in the settings, for an index outside rows_, or with no
        // room for text.
        result = 0;
        if (!doc_.CurrentSettings().showTips || tip->iItem < 0 || tip->iItem >= static_cast<int>(rows_.size()) ||
            tip->cchTextMax <= 0)
            return true;
        const ListRow& row = rows_[static_cast<size_t>(tip->iItem)];
        std::wstring text;
        if (row.kind == ListRow::Kind::Parent) text = reg::ParentTipText(CurrentPath(), doc_.ComputerName());
        else if (row.kind == ListRow::Kind::Subkey || row.kind == ListRow::Kind::Root) text = reg::KeyTipText(RowPath(row), doc_.Windows9x());
        else if (row.kind == ListRow::Kind::Value) text = reg::ValueTipText(CurrentPath(), row.valueName, doc_.Windows9x());
        size_t n = text.size() < static_cast<size_t>(tip->cchTextMax - 1) ? text.size() : static_cast<size_t>(tip->cchTextMax - 1);
        wmemcpy(tip->pszText, text.c_str(), n);
        tip->pszText[n] = 0;
        return true;
    }
    case LVN_BEGINDRAG: {
        auto* info = reinterpret_cast<NMLISTVIEW*>(header);
        if (info->iItem < 0 || info->iItem >= static_cast<int>(rows_.size())) return true;
        const ListRow& row = rows_[static_cast<size_t>(info->iItem)];
        // Only subkeys can be dragged. The list's parent takes the mouse from here until EndDrag.
        if (row.kind != ListRow::Kind::Subkey) return true;
        dragSource_ = RowPath(row);
        ::SetCapture(::GetParent(list_.Hwnd()));
        return true;
    }
    case LVN_KEYDOWN: {
        auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
        if (key->wVKey == VK_ESCAPE && Dragging()) {
            EndDrag();
            return true;
        }
        // GetKeyState is negative while a key is held down, so plain means no Ctrl, Alt or Shift.
        bool plain = ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_SHIFT) >= 0;
        if (!plain) return false;
        // Delete without Ctrl deletes as Ctrl+Delete does; Backspace goes up one key.
        if (key->wVKey == VK_DELETE) {
            OnCommand(ID_EDIT_DELETE);
            return true;
        }
        if (key->wVKey == VK_BACK) {
            GoToParent();
            return true;
        }
        return false;
    }
    case NM_DBLCLK:
        OpenRow(SelectedRow());
        result = 0;
        return true;
    case NM_RETURN:
        OpenRow(SelectedRow());
        return true;
    case LVN_BEGINLABELEDITW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        int i = info->item.iItem;
        // TRUE refuses the edit. In new-key mode any row inside rows_ may be edited. Otherwise
        // "../", the unset row, roots, the error row and the unnamed value are refused.
        bool refuse = i < 0 || i >= static_cast<int>(rows_.size());
        if (!refuse && !newKeyMode_) {
            const ListRow& r = rows_[static_cast<size_t>(i)];
            refuse = r.kind == ListRow::Kind::Parent || r.kind == ListRow::Kind::UnsetDefault ||
                     r.kind == ListRow::Kind::Root || r.kind == ListRow::Kind::Error ||
                     (r.kind == ListRow::Kind::Value && r.valueName.empty());
        }
        result = refuse ? TRUE : FALSE;
        return true;
    }
    case LVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        std::wstring text = info->item.pszText ? info->item.pszText : L"";
        if (info->item.iItem < 0 || info->item.iItem >= static_cast<int>(rows_.size())) {
            newKeyMode_ = false;  // the row went while it was edited (a refresh)
            result = FALSE;
            return true;
        }
        // A null pszText means the edit was cancelled; a new key still goes on with its proposed
        // name.
        if (!info->item.pszText && !newKeyMode_) {
            result = FALSE;
            return true;
        }
        EndLabelEdit(info->item.iItem, text);
        result = FALSE;  // the rows hold the names; the list asks for them again
        return true;
    }
    case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        const document::Settings& s = doc_.CurrentSettings();
        // Row colours apply only when they are on and the list shows details; otherwise the list
        // draws itself.
        if (s.rowColors <= 0 || s.listStyle != 1) {
            result = CDRF_DODEFAULT;
            return true;
        }
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            result = CDRF_NOTIFYITEMDRAW;
            return true;
        }
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            size_t i = draw->nmcd.dwItemSpec;
            // Even and odd rows take the two background colours in turn, and cut rows take the
            // second text colour. CDRF_NEWFONT tells the list the colours were changed.
            draw->clrTextBk = s.itemBackground[i % 2];
            draw->clrText = (i < rows_.size() && rows_[i].cut) ? s.itemText[1] : s.itemText[0];
            result = CDRF_NEWFONT;
            return true;
        }
        result = CDRF_DODEFAULT;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace panes
