/*
 * Builds the replace question a paste asks when an item already exists: the dialog's own texts are
 * templates whose [ITEM], [ITEMNAME], [LEN], [TYPE] and [MODIFIED] marks are filled from the
 * question, the old item's facts on the left and the pasted item's on the right. The mode tells a
 * key (0, 1) from a value (2, 3), and one item (1, 3) from several. Each of the four answer
 * buttons ends the dialog with its own id, which the caller reads as the answer.
 */
#include "dialogs/replace_dialog.h"

#include <cwctype>

#include "framework/app.h"
#include "framework/controls.h"
#include "registry/value_text.h"

namespace dialogs {
namespace {

// The buttons end the dialog with their own numbers, and those are the paste's answers.
static_assert(IDC_REPLACE_YES == reg::kAnswerYes && IDC_REPLACE_YES_TO_ALL == reg::kAnswerYesToAll &&
              IDC_REPLACE_NO == reg::kAnswerNo && IDC_REPLACE_NO_TO_ALL == reg::kAnswerNoToAll);

// The search resumes after the inserted text, so a replacement that holds `from` is not replaced
// again.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// LR_SHARED icons are owned by the system and are not destroyed here.
HICON ProgramIcon(UINT id) {
    return static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                           32, 32, LR_SHARED));
}

}  // namespace

std::wstring ReplaceTimeText(const FILETIME& time, bool windows9x) {
    if (windows9x) return fw::LoadText(IDS_TIME_NOT_KEPT);
    FILETIME local;
    SYSTEMTIME st;
    // A time that cannot be converted gives an empty text, so [MODIFIED] is filled with nothing.
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &st)) return {};
    wchar_t date[128] = {}, clock[64] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, L"dddd',' dd MMMM yyy gg", date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, 64);
    return std::wstring(date) + clock;
}

std::wstring CReplaceMsgDlg::Fill(std::wstring text, bool pasted) const {
    // Modes 0 and 1 describe a key, 2 and 3 a value.
    bool key = q_.mode < 2;
    std::wstring item = fw::LoadText(key ? IDS_KEY_WORD : IDS_COLUMN_VALUE);
    // The word is lowercased at its first letter so it reads inside a sentence.
    if (!item.empty()) item[0] = static_cast<wchar_t>(std::towlower(item[0]));
    // An unnamed value is called by the default value's name; an unnamed key keeps its empty name.
    std::wstring name = q_.name.empty() && !key ? fw::LoadText(IDS_DEFAULT_VALUE_NAME) : q_.name;
    ReplaceAll(text, L"[ITEM]", item);
    ReplaceAll(text, L"[ITEMNAME]", name);
    ReplaceAll(text, L"[LEN]", std::to_wstring(pasted ? q_.newSize : q_.oldSize));
    ReplaceAll(text, L"[TYPE]", reg::ValueTypeName(pasted ? q_.newType : q_.oldType));
    ReplaceAll(text, L"[MODIFIED]", ReplaceTimeText(pasted ? q_.newTime : q_.oldTime, windows9x_));
    return text;
}

bool CReplaceMsgDlg::OnInitDialog() {
    HWND dlg = Hwnd();
    wchar_t buffer[512];
    ::GetWindowTextW(dlg, buffer, 512);
    ::SetWindowTextW(dlg, Fill(buffer, false).c_str());
    // These texts name the existing item, so they take its old size, type and time.
    for (int id : {IDC_REPLACE_QUESTION, IDC_REPLACE_ASK, IDC_REPLACE_OLD_SIZE, IDC_REPLACE_OLD_TYPE,
                    IDC_REPLACE_OLD_MODIFIED, IDC_REPLACE_WITH})
        SetItemText(id, Fill(ItemText(id), false));
    for (int id : {IDC_REPLACE_NEW_SIZE, IDC_REPLACE_NEW_TYPE, IDC_REPLACE_NEW_MODIFIED})
        SetItemText(id, Fill(ItemText(id), true));
    bool key = q_.mode < 2;
    if (key) {
        // A key has no size or type.
        for (int id : {IDC_REPLACE_OLD_SIZE, IDC_REPLACE_OLD_TYPE, IDC_REPLACE_NEW_SIZE, IDC_REPLACE_NEW_TYPE})
            ::ShowWindow(Item(id), SW_HIDE);
    }
    // A value's icon is picked by its type: type 4 gives IDI_TYPE_FIRST + 4, and any type from 11
    // up shares IDI_TYPE_FIRST + 11.
    fw::Static(Item(IDC_REPLACE_OLD_ICON)).SetIcon(ProgramIcon(key ? IDI_KEY : IDI_TYPE_FIRST + (q_.oldType < 12 ? q_.oldType : 11)));
    fw::Static(Item(IDC_REPLACE_NEW_ICON)).SetIcon(ProgramIcon(key ? IDI_KEY : IDI_TYPE_FIRST + (q_.newType < 12 ? q_.newType : 11)));
    fw::Static(Item(IDC_REPLACE_ARROW)).SetIcon(ProgramIcon(IDI_REPLACE_ARROW));
    // The rectangles are mapped from screen to dialog coordinates before the buttons are moved
    // into them.
    if (q_.mode == 1 || q_.mode == 3) {
        // One item: no answers for all; yes and no take their places.
        RECT yesAll, noAll;
        ::GetWindowRect(Item(IDC_REPLACE_YES_TO_ALL), &yesAll);
        ::GetWindowRect(Item(IDC_REPLACE_NO_TO_ALL), &noAll);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&yesAll), 2);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&noAll), 2);
        ::ShowWindow(Item(IDC_REPLACE_YES_TO_ALL), SW_HIDE);
        ::ShowWindow(Item(IDC_REPLACE_NO_TO_ALL), SW_HIDE);
        ::SetWindowPos(Item(IDC_REPLACE_YES), nullptr, yesAll.left, yesAll.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::SetWindowPos(Item(IDC_REPLACE_NO), nullptr, noAll.left, noAll.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return true;
}

bool CReplaceMsgDlg::OnCommand(UINT id, UINT, HWND) {
    // Any other command, such as a cancel, is left to the base handling.
    if (id == reg::kAnswerYes || id == reg::kAnswerYesToAll || id == reg::kAnswerNo || id == reg::kAnswerNoToAll) {
        End(static_cast<INT_PTR>(id));
        return true;
    }
    return false;
}

}  // namespace dialogs
