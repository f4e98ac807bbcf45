#include "dialogs/replace_dialog.h"

#include <cwctype>

#include "framework/app.h"
#include "framework/controls.h"
#include "registry/value_text.h"

namespace dialogs {
namespace {

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

HICON ProgramIcon(UINT id) {
    return static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                           32, 32, LR_SHARED));
}

}  // namespace

std::wstring ReplaceTimeText(const FILETIME& time, bool windows9x) {
    if (windows9x) return fw::LoadText(reg::kTextWin9xDate);
    FILETIME local;
    SYSTEMTIME st;
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &st)) return {};
    wchar_t date[128] = {}, clock[64] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, L"dddd',' dd MMMM yyy gg", date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, 64);
    return std::wstring(date) + clock;
}

std::wstring CReplaceMsgDlg::Fill(std::wstring text, bool pasted) const {
    bool key = q_.mode < 2;
    std::wstring item = fw::LoadText(key ? reg::kTextKeyWord : reg::kTextColumnData);
    if (!item.empty()) item[0] = static_cast<wchar_t>(std::towlower(item[0]));
    std::wstring name = q_.name.empty() && !key ? fw::LoadText(reg::kTextDefaultValueName) : q_.name;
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
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005}) SetItemText(id, Fill(ItemText(id), false));
    for (int id : {1006, 1007, 1008}) SetItemText(id, Fill(ItemText(id), true));
    bool key = q_.mode < 2;
    if (key) {
        // A key has no size or type.
        for (int id : {1002, 1003, 1006, 1007}) ::ShowWindow(Item(id), SW_HIDE);
    }
    fw::Static(Item(1010)).SetIcon(ProgramIcon(key ? 341 : 140 + (q_.oldType < 12 ? q_.oldType : 11)));
    fw::Static(Item(1011)).SetIcon(ProgramIcon(key ? 341 : 140 + (q_.newType < 12 ? q_.newType : 11)));
    fw::Static(Item(1012)).SetIcon(ProgramIcon(358));
    if (q_.mode == 1 || q_.mode == 3) {
        // One item: no answers for all; yes and no take their places.
        RECT yesAll, noAll;
        ::GetWindowRect(Item(1), &yesAll);
        ::GetWindowRect(Item(2), &noAll);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&yesAll), 2);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&noAll), 2);
        ::ShowWindow(Item(1), SW_HIDE);
        ::ShowWindow(Item(2), SW_HIDE);
        ::SetWindowPos(Item(6), nullptr, yesAll.left, yesAll.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::SetWindowPos(Item(7), nullptr, noAll.left, noAll.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return true;
}

bool CReplaceMsgDlg::OnCommand(UINT id, UINT, HWND) {
    if (id == reg::kAnswerYes || id == reg::kAnswerYesToAll || id == reg::kAnswerNo || id == reg::kAnswerNoToAll) {
        End(static_cast<INT_PTR>(id));
        return true;
    }
    return false;
}

}  // namespace dialogs
