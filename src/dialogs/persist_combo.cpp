#include "dialogs/persist_combo.h"

#include <algorithm>

#include "registry/enumeration.h"
#include "registry/locations.h"
#include "registry/reg_api.h"

namespace dialogs {

namespace {

// Row names ("row0", "row1", ...) are short; longer value names are not the history's.
constexpr DWORD kRowNameChars = 63;

// "row<n>" values in the order of n, other names after them in name order.
bool RowBefore(const std::wstring& a, const std::wstring& b) {
    auto number = [](const std::wstring& name) -> long long {
        if (name.size() < 4 || name.compare(0, 3, L"row") != 0 || name.size() > 12) return -1;
        long long n = 0;
        for (size_t i = 3; i < name.size(); ++i) {
            if (name[i] < L'0' || name[i] > L'9') return -1;
            n = n * 10 + (name[i] - L'0');
        }
        return n;
    };
    long long na = number(a), nb = number(b);
    if (na >= 0 && nb >= 0) return na < nb;
    if ((na >= 0) != (nb >= 0)) return na >= 0;
    return a < b;
}

}  // namespace

void CPersistComboBox::Load() {
    reg::Key key;
    if (reg::CreateKeyByPath(keyPath_, 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS) {
        std::vector<std::pair<std::wstring, std::wstring>> rows;
        // A name too long for a row is passed over; an error (the key went away meanwhile)
        // ends the list.
        reg::EnumOptions options;
        options.nameChars = kRowNameChars;
        options.data = false;
        options.unreadable = reg::Unreadable::SkipTooLong;
        reg::EnumerateValues(key.get(), [&](const reg::ValueItem& value) {
            if (value.type != REG_SZ) return;
            std::wstring name(value.name);
            std::vector<wchar_t> data(value.size / sizeof(wchar_t) + 1, L'\0');
            DWORD got = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
            if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
                return;
            rows.emplace_back(std::move(name), std::wstring(data.data()));
        }, options);
        // The registry does not keep value order everywhere; rows are named by position.
        // Adding the oldest first leaves "row0" at the top, as it was saved.
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return RowBefore(a.first, b.first); });
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) Add(it->second);
    }
    combo_.Select(-1);
}

std::vector<std::wstring> CPersistComboBox::Entries() const {
    std::vector<std::wstring> entries;
    for (int i = 0, count = combo_.Count(); i < count; ++i) {
        std::wstring text;
        if (combo_.ItemText(i, text)) entries.push_back(std::move(text));
    }
    return entries;
}

void CPersistComboBox::Add(const std::wstring& text) {
    if (text.empty() || limit_ == 0) return;
    // The entry just used goes to the top, so a full history loses the oldest one, never it.
    int found = combo_.FindExact(text);
    if (found != CB_ERR) combo_.DeleteString(found);
    int count = combo_.Count();
    if (static_cast<LRESULT>(count) >= static_cast<LRESULT>(limit_)) combo_.DeleteString(count - 1);
    combo_.InsertString(0, text);
}

void CPersistComboBox::Save() const {
    reg::Key key;
    if (reg::OpenKeyByPath(keyPath_, KEY_WRITE, key) != ERROR_SUCCESS) return;
    std::vector<std::wstring> entries = Entries();
    for (size_t i = 0; i < entries.size() && i < limit_; ++i) {
        std::wstring text = entries[i].substr(0, kRowChars);
        std::wstring name = L"row" + std::to_wstring(i);
        ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
}

}  // namespace dialogs
