/*
 * Shows one problem entry from the document's scan as a page: a list of the entry's level, value
 * name, current data, key, last change time, description and suggestion, then the replacement
 * candidates, under a painted title banner and above four buttons. Fill reads the entry through
 * Entry and the live registry and rebuilds the rows, and UpdateButtons enables the buttons from
 * the entry and the selected candidate row. Remove, Repair and RemoveAll change the registry
 * through the inspector calls with the document's journal, tell the views, then drop the entry
 * from the document. The page follows its entry's number through problem-removed notices, and
 * fixing_ and gone_ decide whether such a notice closes the page or leaves that to the code making
 * the fix.
 */
#include "panes/problem_page.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "editors/value_editor.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "inspector/context.h"
#include "inspector/fixes.h"
#include "registry/locations.h"
#include "registry/path_text.h"
#include "registry/value_text.h"

namespace panes {
namespace {

// Button size and banner height, which OnSize and OnPaint pass through d together with the other
// layout offsets.
constexpr int kButtonWidth = 75, kButtonHeight = 22;
constexpr int kBannerHeight = 55;

// The buttons along the bottom, with their texts and tips, from the left.
struct ButtonPlace {
    int id;
    // The distance from the page's right edge to the button's left edge: Open key's 85 leaves 10
    // after its 75 width, and each button starts 80 left of the next, so neighbours are 5 apart.
    int fromRight;
    UINT text, tip;
};
const ButtonPlace kButtons[] = {
    {IDC_PROBLEM_REMOVE, 325, IDS_PROBLEM_REMOVE, IDS_PROBLEM_REMOVE_TIP},
    {IDC_PROBLEM_REPAIR, 245, IDS_PROBLEM_REPAIR, IDS_PROBLEM_REPAIR_TIP},
    {IDC_PROBLEM_REMOVE_ALL, 165, IDS_PROBLEM_REMOVE_ALL, IDS_PROBLEM_REMOVE_ALL_TIP},
    {IDC_PROBLEM_OPEN_KEY, 85, IDS_PROBLEM_OPEN_KEY, IDS_PROBLEM_OPEN_KEY_TIP},
};

// Pictures 0 to 18 in order (0 for the system's application icon).
const UINT kPictureIcons[] = {IDI_TYPE_NONE, IDI_TYPE_SZ, IDI_TYPE_EXPAND_SZ, IDI_TYPE_BINARY, IDI_TYPE_DWORD,
                              IDI_TYPE_DWORD_BIG_ENDIAN, IDI_TYPE_LINK, IDI_TYPE_MULTI_SZ, IDI_TYPE_RESOURCE_LIST,
                              IDI_TYPE_FULL_RESOURCE, IDI_TYPE_REQUIREMENTS_LIST, IDI_TYPE_CUSTOM, IDI_KEY,
                              IDI_OUTPUT_UNDO, IDI_LEVEL_MINOR, IDI_LEVEL_NORMAL, IDI_LEVEL_SEVERE,
                              IDI_MESSAGE_INFORMATION, 0};
// The icons go into the image list in this order, so their positions are the Picture indices; this
// checks that the count is kPictureShortcut + 1, that is 19.
static_assert(sizeof(kPictureIcons) / sizeof(kPictureIcons[0]) == CErrorForm::kPictureShortcut + 1);

bool AnyOf(int code, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
// Inclusive at both ends: Between(65029, 65026, 65029) is true.
bool Between(int code, int first, int last) { return code >= first && code <= last; }

// What the page suggests doing about a problem, with or without candidates; 0 for nothing.
UINT SuggestionText(int code, bool candidates, DWORD currentType) {
    // With candidates the choice rests on the code alone; currentType matters only when there are
    // none.
    if (candidates) {
        if (AnyOf(code, {65001, 65002, 65008, 65010, 65013, 65017, 65020, 65023, 65036, 65037, 65043}) ||
            Between(code, 65026, 65029) || Between(code, 65031, 65034))
            return IDS_SUGGEST_CANDIDATE;
        if (AnyOf(code, {65003, 65004, 65035})) return IDS_SUGGEST_CANDIDATE_NAME;
        if (code == 65007 || Between(code, 65039, 65042)) return IDS_SUGGEST_REMOVE;
        return 0;
    }
    // Checked first, and only when the value read now is REG_EXPAND_SZ; with any other type the
    // code goes on to the lists below.
    if (code == inspector::FolderMissing && currentType == REG_EXPAND_SZ) return IDS_SUGGEST_EXPAND_FOLDER;
    if (AnyOf(code, {65001, 65002, 65003, 65004, 65017, 65020, 65023, 65033, 65043}) || Between(code, 65027, 65029) ||
        Between(code, 65035, 65037))
        return IDS_SUGGEST_REMOVE_OR_FIX;
    if (AnyOf(code, {65007, 65008, 65010, 65013, 65026, 65032, 65034}) || Between(code, 65038, 65042))
        return IDS_SUGGEST_REMOVE;
    if (code == inspector::ShortcutTargetMissing) return IDS_SUGGEST_FIND_SHORTCUT;
    // A code in none of the lists gives 0, which Fill shows as an empty suggestion row.
    return 0;
}

// Loads a format string and fills in the number as an int, leaving 32 characters beyond the format
// for the digits.
std::wstring Formatted(UINT text, unsigned number) {
    std::wstring format = fw::LoadText(text);
    std::vector<wchar_t> buffer(format.size() + 32);
    std::swprintf(buffer.data(), buffer.size(), format.c_str(), static_cast<int>(number));
    return buffer.data();
}

}  // namespace

// number is the entry's index in the document's problem list, kept current by OnUpdate.
CErrorForm::CErrorForm(document::CTarvexDoc& doc, unsigned number) : doc_(doc), number_(number) {}

// The page stops hearing document updates before its window goes.
CErrorForm::~CErrorForm() {
    doc_.RemoveView(this);
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool CErrorForm::CreatePage(HWND parent) {
    return editors::CreatePageWindow(*this, L"UVTarvexProblemPage", parent);
}

// Builds the brush, fonts, list, image list, buttons and tips, then registers as a view and fills
// the rows; false only when the list or a button can't be created.
bool CErrorForm::OnCreate() {
    const document::Settings& s = doc_.CurrentSettings();
    background_.reset(::CreateSolidBrush(s.useTheme ? s.themedFormBackground : ::GetSysColor(COLOR_BTNFACE)));
    const fw::Dpi d = fw::DpiOf(Hwnd());
    font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic, d.dpi);
    // The banner title uses the form font's face at a fixed 14 points, bold, whatever size the
    // settings give.
    titleFont_ = fw::CreatePointFont(s.formFont.name, 14, true, false, d.dpi);

    list_ = fw::ListView(::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                                               LVS_SINGLESEL | LVS_NOSORTHEADER | LVS_SHAREIMAGELISTS,
                                           0, 0, 10, 10, Hwnd(), reinterpret_cast<HMENU>(IDC_PROBLEM_LIST),
                                           fw::ProgramInstance(), nullptr));
    if (!list_) return false;
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | (s.showTips ? LVS_EX_LABELTIP : 0));
    list_.InsertColumn(0, fw::LoadText(IDS_EDITOR_VALUE_NAME), d(130));
    list_.InsertColumn(1, fw::LoadText(IDS_COLUMN_VALUE), d(400));
    const int iconSize = fw::SmallIconSize(d.dpi);
    // Room for the 19 fixed pictures, growing by 4 at a time for the shortcut icons Fill adds
    // later.
    images_.reset(::ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, kPictureShortcut + 1, 4));
    for (UINT id : kPictureIcons) {
        // The 0 at the end of kPictureIcons takes the system's application icon; icon holds a
        // loaded resource icon only while it is added.
        fw::Icon icon(id ? fw::LoadIconAt(fw::ProgramInstance(), id, iconSize) : nullptr);
        HICON use = id ? icon.get() : ::LoadIconW(nullptr, IDI_APPLICATION);
        ::ImageList_AddIcon(images_.get(), use);
    }
    list_.SetImageList(images_.get(), LVSIL_SMALL);
    list_.SetFont(font_.get(), false);

    tips_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, Hwnd(), nullptr,
                              fw::ProgramInstance(), nullptr);
    for (const ButtonPlace& b : kButtons) {
        HWND button = ::CreateWindowExW(0, L"BUTTON", fw::LoadText(b.text).c_str(),
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 10, 10, Hwnd(),
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), fw::ProgramInstance(), nullptr);
        if (!button) return false;
        fw::Control(button).SetFont(font_.get(), false);
        // Buttons are made either way; tips are attached only when the tooltip window exists and
        // the settings ask for tips.
        if (!tips_ || !doc_.CurrentSettings().showTips) continue;
        std::wstring tip = fw::LoadText(b.tip);
        TOOLINFOW info{};
        info.cbSize = sizeof(info);
        // With TTF_IDISHWND the uId is the button's handle, so the tip covers the whole button,
        // and TTF_SUBCLASS lets the tooltip see the button's mouse messages itself.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = Hwnd();
        info.uId = reinterpret_cast<UINT_PTR>(button);
        info.lpszText = tip.data();
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    // Registered before Fill, which may remove a vanished entry: the problem-removed notice then
    // reaches this page and marks it gone.
    doc_.AddView(this);
    // number_ counts from 0 and the title from 1, so entry 4 is titled with 5.
    title_ = Formatted(IDS_PROBLEM_PAGE_TITLE, number_ + 1);
    if (!Fill()) return true;  // the page closes: its problem has gone
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    // Lays out the children once at the size the window already has.
    OnSize(r.right, r.bottom);
    return true;
}

inspector::CErrorLog* CErrorForm::Entry() const {
    // While a scan or its replacement search runs, a worker may be writing the entries.
    if (gone_ || doc_.ProblemsInUse()) return nullptr;
    // A page whose entry was removed gets null here, so it never reads the entry that has since
    // moved into its number.
    return doc_.Problem(number_);
}

// Appends at the end: the label with its picture in the first column, the text in the second.
void CErrorForm::AddRow(const std::wstring& label, const std::wstring& text, int picture) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = list_.Count();
    item.iImage = picture;
    item.pszText = const_cast<wchar_t*>(label.c_str());
    const int row = ListView_InsertItem(list_.Hwnd(), &item);
    ListView_SetItemText(list_.Hwnd(), row, 1, const_cast<wchar_t*>(text.c_str()));
}

// Rebuilds every row from scratch; with no usable entry the list stays empty and only the buttons
// change, which still counts as success.
bool CErrorForm::Fill() {
    ListView_DeleteAllItems(list_.Hwnd());
    description_.clear();
    inspector::CErrorLog* entry = Entry();
    if (!entry) {
        UpdateButtons();
        return true;
    }
    const inspector::ProblemKind kind = entry->Kind();
    const bool shortcut = kind == inspector::ProblemKind::Shortcut;
    const bool keyProblem = kind == inspector::ProblemKind::Key;

    // What is there now.
    std::wstring current, modified;
    DWORD currentType = REG_NONE;
    if (shortcut) {
        // For a shortcut the entry's own data stands for what is there now; the registry is not
        // read.
        current = entry->data;
    } else {
        reg::Key key;
        // Opened for query only; any error other than ERROR_FILE_NOT_FOUND goes on with key empty,
        // so the rows show the value as not set and no change time.
        const LONG rc = reg::OpenKeyByPath(entry->keyPath, KEY_QUERY_VALUE, key);
        if (rc == ERROR_FILE_NOT_FOUND) {
            // The problem has gone since the scan: so does its entry, and the page.
            fixing_ = true;
            doc_.RemoveProblem(number_);
            fixing_ = false;
            Close();
            return false;
        }
        // The key's last write time; modified stays empty when the key is missing or the query
        // fails.
        FILETIME lastWrite{};
        if (key && ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &lastWrite) == ERROR_SUCCESS)
            modified = reg::ChangedText(lastWrite, doc_.Windows9x());
        inspector::ValueData value;
        if (!keyProblem) {
            if (key && inspector::ReadValue(key.get(), entry->valueName.c_str(), value)) {
                currentType = value.type;
                current = inspector::TextOf(value);
                // A value that reads but gives no text is shown with a fixed text instead of a
                // blank cell.
                if (current.empty()) current = doc_.FixedText(IDS_ZERO_LENGTH_VALUE);
            } else {
                current = doc_.FixedText(IDS_VALUE_NOT_SET);
            }
        }
    }

    const std::wstring wholeKey = fw::LoadText(IDS_INSPECTOR_WHOLE_KEY);
    // Level 1 gives picture 15; a level below 0 or above 2 takes the first or last level picture.
    const int levelPicture = kPictureLevel + std::clamp(entry->level, 0, 2);
    AddRow(fw::LoadText(IDS_INSPECTOR_LEVEL), fw::LoadText(static_cast<UINT>(inspector::kFirstLevelText + entry->level)),
           levelPicture);
    // Value types 0 to 11 have their own pictures: type 4 stays 4, while type 20 becomes 11, the
    // custom type picture.
    const int valuePicture = shortcut     ? kPictureShortcut
                             : keyProblem ? kPictureKey
                                          : static_cast<int>(std::min<DWORD>(entry->valueType, 11));
    // An unnamed value is shown as the default value; a shortcut's empty name stays as it is.
    const std::wstring valueText = keyProblem ? wholeKey
                                   : entry->valueName.empty() && !shortcut ? doc_.FixedText(IDS_DEFAULT_VALUE_NAME)
                                                                           : entry->valueName;
    AddRow(fw::LoadText(shortcut ? IDS_PROBLEM_SHORTCUT : IDS_EDITOR_VALUE_NAME), valueText, valuePicture);
    AddRow(fw::LoadText(IDS_COLUMN_VALUE), keyProblem ? wholeKey : current, valuePicture);
    AddRow(fw::LoadText(shortcut ? IDS_PROBLEM_SHORTCUT_FILE : IDS_KEY_WORD), entry->keyPath,
           shortcut ? kPictureShortcut : kPictureKey);
    // When doc_.Windows9x() is true a fixed text takes the place of the change time.
    AddRow(fw::LoadText(IDS_COLUMN_CHANGED), doc_.Windows9x() ? fw::LoadText(IDS_TIME_NOT_KEPT) : modified,
           kPictureModified);
    // The problem code doubles as the string resource of its description, which OnPaint also draws
    // in the banner.
    description_ = fw::LoadText(static_cast<UINT>(entry->code));
    AddRow(fw::LoadText(IDS_PROBLEM_COLUMN), description_, levelPicture);
    const UINT suggestion = SuggestionText(entry->code, entry->candidateCount > 0, currentType);
    // Added even when empty, so the candidates always start at kFirstCandidateRow, row 7.
    AddRow(L"", suggestion ? fw::LoadText(suggestion) : L"", kPictureSuggestion);

    // The candidates, closest first.
    if (entry->candidateCount > 0) inspector::SortedCandidate(*entry, -1);
    for (int i = 0; i < entry->candidateCount; ++i) {
        const std::wstring candidate = inspector::SortedCandidate(*entry, i);
        int picture = valuePicture;
        if (shortcut) {
            // The file's first icon, read from it as data, never run.
            HICON small = nullptr;
            // Only the first small icon is asked for; if the image list takes it, the row shows it
            // at its new index, otherwise the value picture, and the extracted icon is destroyed
            // because the image list holds its own copy.
            if (::ExtractIconExW(candidate.c_str(), 0, nullptr, &small, 1) > 0 && small) {
                const int added = ::ImageList_AddIcon(images_.get(), small);
                if (added >= 0) picture = added;
                ::DestroyIcon(small);
            }
        }
        // Labels count from 1: candidate index 0 is labelled with 1.
        AddRow(fw::LoadText(IDS_CANDIDATE) + L" " + std::to_wstring(i + 1), candidate, picture);
    }
    UpdateButtons();
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
    return true;
}

// Maps the selected row to a candidate index: row 9 gives 2, and any row before kFirstCandidateRow
// gives -1.
int CErrorForm::SelectedCandidate() const {
    const int row = list_.FirstSelected();
    return row >= kFirstCandidateRow ? row - kFirstCandidateRow : -1;
}

// While a scan is using the problems, or the entry is gone, Entry is null and every button is off.
// Repair also needs a repairable entry and a selected candidate within its count, and Open key
// needs an entry that is not a shortcut.
void CErrorForm::UpdateButtons() {
    const inspector::CErrorLog* entry = Entry();
    const bool usable = entry != nullptr;
    auto enable = [&](int id, bool on) { fw::Control(::GetDlgItem(Hwnd(), id)).Enable(on); };
    enable(IDC_PROBLEM_REMOVE, usable);
    enable(IDC_PROBLEM_REPAIR, usable && inspector::Repairable(*entry) && SelectedCandidate() >= 0 &&
                                   SelectedCandidate() < entry->candidateCount);
    enable(IDC_PROBLEM_REMOVE_ALL, usable && doc_.ProblemCount() > 0);
    enable(IDC_PROBLEM_OPEN_KEY, usable && entry->Kind() != inspector::ProblemKind::Shortcut);
}

void CErrorForm::Close() { editors::ClosePage(*this); }

// Removing the whole key is announced as that key's deletion from its parent; a value problem as
// that value's deletion; other key problems and shortcuts send nothing.
void CErrorForm::NotifyRemoved(const inspector::CErrorLog& entry) {
    if (inspector::RemovesKey(entry)) {
        fw::ChangeNotice notice{reg::PathParent(entry.keyPath), reg::PathLastPart(entry.keyPath), L""};
        doc_.UpdateAllViews(nullptr, document::kHintKeyDeleted, &notice);
        return;
    }
    switch (entry.Kind()) {
    case inspector::ProblemKind::Key:
        break;
    case inspector::ProblemKind::Value: {
        fw::ChangeNotice notice{entry.keyPath, entry.valueName, L""};
        doc_.UpdateAllViews(nullptr, document::kHintValueDeleted, &notice);
        break;
    }
    case inspector::ProblemKind::Shortcut:
        break;  // a file: no view shows it
    }
}

void CErrorForm::Finish(const inspector::CErrorLog& done) {
    // Copies: the entry is destroyed on the way, and opening an address destroys this page.
    const inspector::ProblemKind kind = done.Kind();
    const bool wholeKey = inspector::RemovesKey(done);
    const std::wstring keyPath = done.keyPath;
    // fixing_ keeps OnUpdate from closing the page while its own entry is removed; the lines below
    // decide what becomes of the page.
    fixing_ = true;
    doc_.RemoveProblem(number_);
    fixing_ = false;
    if (kind == inspector::ProblemKind::Shortcut) {
        // A shortcut's path is a file: opened as an address it would be imported as a script.
        Close();
        return;
    }
    // A removed key is shown from its parent, where it was. The views hear of the new address
    // last: the right pane then takes this page away.
    document::CTarvexDoc& doc = doc_;
    doc.OpenAddress(wholeKey ? reg::PathParent(keyPath) : keyPath);
    doc.UpdateAllViews(nullptr, document::kHintAddress);
}

void CErrorForm::Remove() {
    inspector::CErrorLog* entry = Entry();
    if (!entry) return;
    // The document's journal goes with the removal so it can be undone.
    const LONG rc = inspector::RemoveProblem(&doc_.Journal(), *entry);
    if (rc == ERROR_SUCCESS) {
        NotifyRemoved(*entry);
    } else if (rc != ERROR_FILE_NOT_FOUND) {
        // Nothing was removed: the entry stays, for another try.
        doc_.ShowMessage(document::kMessageError, L"", static_cast<DWORD>(rc));
        return;
    }
    // Removed now, or gone already: either way the problem is no more.
    Finish(*entry);
}

// Does nothing unless the conditions UpdateButtons used still hold, with the candidate index
// checked again against the entry's count.
void CErrorForm::Repair() {
    inspector::CErrorLog* entry = Entry();
    const int index = SelectedCandidate();
    if (!entry || !inspector::Repairable(*entry) || index < 0 || index >= entry->candidateCount) return;
    const std::wstring candidate = inspector::SortedCandidate(*entry, index);
    // On failure the entry and the page stay as they were.
    const LONG rc = inspector::RepairProblem(&doc_.Journal(), *entry, candidate);
    if (rc != ERROR_SUCCESS) {
        doc_.ShowMessage(document::kMessageError, L"", static_cast<DWORD>(rc));
        return;
    }
    // The value's type travels as decimal text in the notice, e.g. "2" for REG_EXPAND_SZ.
    fw::ChangeNotice notice{entry->keyPath, entry->valueName, std::to_wstring(entry->valueType)};
    doc_.UpdateAllViews(nullptr, document::kHintValueEdited, &notice);
    Finish(*entry);
}

// Every entry is gathered before the question, so the removal works on the same list the user
// agreed to.
void CErrorForm::RemoveAll() {
    if (!Entry()) return;
    std::vector<const inspector::CErrorLog*> entries;
    for (size_t i = 0; i < doc_.ProblemCount(); ++i) entries.push_back(doc_.Problem(i));
    // Every problem at once, shortcut files included: asked first.
    if (doc_.ShowMessage(document::kMessageQuestion, fw::LoadText(IDS_PROBLEM_REMOVE_ALL_QUESTION), 0) != IDOK)
        return;
    DWORD groupError = ERROR_SUCCESS;
    // One result per entry; groupError is set when the removals could not be kept as one undo
    // step. The loop below uses the smaller of the two counts.
    const std::vector<LONG> results = inspector::RemoveProblems(
        &doc_.Journal(), entries, fw::LoadText(IDS_PROBLEM_GROUP_REMOVAL), &groupError);
    LONG failure = ERROR_SUCCESS;
    fixing_ = true;
    // From the last to the first, so that the numbers of those still to go hold.
    for (size_t i = std::min(entries.size(), results.size()); i-- > 0;) {
        if (results[i] == ERROR_SUCCESS) {
            NotifyRemoved(*entries[i]);
        } else if (results[i] != ERROR_FILE_NOT_FOUND) {
            failure = results[i];
            continue;  // still there: its entry stays
        }
        // Each removal sends a problem-removed notice, so this page's number_ moves down, or gone_
        // is set, as the loop goes: removing entries 6 and then 2 makes a page on entry 4 end on
        // 3.
        doc_.RemoveProblem(i);
    }
    fixing_ = false;
    // Only after every removal does the page close or refill at its entry's current number.
    if (gone_) Close();
    else Fill();
    // Only the last failure met, which in this reverse loop is the lowest-numbered failing entry,
    // is shown.
    if (failure != ERROR_SUCCESS) doc_.ShowMessage(document::kMessageError, L"", static_cast<DWORD>(failure));
    // The removals are each undoable still, but no longer in one step.
    if (groupError != ERROR_SUCCESS)
        doc_.ShowMessage(document::kMessageWarning, fw::LoadText(IDS_PROBLEM_GROUP_NOT_KEPT), groupError);
}

// Shows the entry's key without changing anything; a shortcut has no key to show.
void CErrorForm::OpenKey() {
    const inspector::CErrorLog* entry = Entry();
    if (!entry || entry->Kind() == inspector::ProblemKind::Shortcut) return;
    // Path and document are copied first because opening the address may destroy this page.
    const std::wstring keyPath = entry->keyPath;
    document::CTarvexDoc& doc = doc_;
    doc.OpenAddress(keyPath);
    doc.UpdateAllViews(nullptr, document::kHintAddress);
}

// Problems ready refills unless the entry is gone; problems emptied closes the page in every case.
void CErrorForm::OnUpdate(fw::View*, int hint, const fw::ChangeNotice* notice) {
    if (hint == document::kHintProblemsReady) {
        if (!gone_) Fill();
        return;
    }
    if (hint == document::kHintProblemsEmptied) {
        gone_ = true;
        Close();
        return;
    }
    if (hint != document::kHintProblemRemoved || !notice || notice->extra.empty() || gone_) return;
    // The removed entry's index arrives as decimal text in notice->extra.
    const unsigned removed = static_cast<unsigned>(std::wcstoul(notice->extra.c_str(), nullptr, 10));
    // Removing entry 2 while this page shows entry 5 makes it entry 4; removals after it change
    // nothing.
    if (removed < number_) {
        --number_;
    } else if (removed == number_) {
        gone_ = true;
        // This page's own fix closes or replaces the page itself.
        if (!fixing_) Close();
    }
}

// Only button clicks count; other notifications from the buttons are ignored.
void CErrorForm::OnCommand(UINT id, UINT code, HWND) {
    if (code != BN_CLICKED) return;
    switch (id) {
    case IDC_PROBLEM_REMOVE: Remove(); break;
    case IDC_PROBLEM_REPAIR: Repair(); break;
    case IDC_PROBLEM_REMOVE_ALL: RemoveAll(); break;
    case IDC_PROBLEM_OPEN_KEY: OpenKey(); break;
    default: break;
    }
}

// Leaves 60 above the list for the banner, which runs from 5 to 55, and 28 below it for the button
// row at height - 25.
void CErrorForm::OnSize(int width, int height) {
    const fw::Dpi d = fw::DpiOf(Hwnd());
    ::MoveWindow(list_.Hwnd(), d(5), d(60), std::max(width - d(10), 0), std::max(height - d(88), 0), TRUE);
    // Column 0 is 130 wide, so column 1 takes the rest less 14 of margins, never under 100: width
    // 600 gives 456, width 200 gives 100.
    list_.SetColumnWidth(1, std::max(width - d(10 + 130 + 4), d(100)));
    // Every button keeps its distance from the right edge, so widening the page moves the buttons
    // and not the gaps between them.
    for (const ButtonPlace& b : kButtons)
        ::MoveWindow(::GetDlgItem(Hwnd(), b.id), width - d(b.fromRight), height - d(25), d(kButtonWidth), d(kButtonHeight), TRUE);
}

// The whole client area is painted here, which is why WM_ERASEBKGND is answered without erasing.
void CErrorForm::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    ::FillRect(dc, &client, background_.get());
    // The title banner: the entry's number, and what is wrong.
    const fw::Dpi d = fw::DpiOf(Hwnd());
    // The banner runs from 5 down to kBannerHeight, 55, across the page with a 5 margin on each
    // side.
    RECT banner{d(5), d(5), client.right - d(5), d(kBannerHeight)};
    fw::Brush band(::CreateSolidBrush(::GetSysColor(COLOR_ACTIVECAPTION)));
    ::FillRect(dc, &banner, band.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_CAPTIONTEXT));
    HGDIOBJ old = ::SelectObject(dc, titleFont_.get());
    // The title sits in the banner's upper strip, 4 to 26 from its top; the description takes 28
    // down to 2 above its bottom and is cut with an ellipsis when too long.
    RECT title{banner.left + d(10), banner.top + d(4), banner.right - d(10), banner.top + d(26)};
    ::DrawTextW(dc, title_.c_str(), -1, &title, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    ::SelectObject(dc, font_.get());
    RECT line{banner.left + d(10), banner.top + d(28), banner.right - d(10), banner.bottom - d(2)};
    ::DrawTextW(dc, description_.c_str(), -1, &line, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, old);
}

LRESULT CErrorForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;  // the paint fills everything
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        // A selection change can make Repair usable, so each list item change runs UpdateButtons
        // again.
        if (header->hwndFrom == list_.Hwnd() && header->code == LVN_ITEMCHANGED) UpdateButtons();
        break;
    }
    // Focus given to the page moves on to the list, so the keyboard works in it straight away.
    case WM_SETFOCUS:
        ::SetFocus(list_.Hwnd());
        return 0;
    case WM_DESTROY:
        // The tooltip popup goes with the page, and tips_ is cleared so it is not used again.
        if (tips_) ::DestroyWindow(tips_);
        tips_ = nullptr;
        break;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
