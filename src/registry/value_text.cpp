/*
 * Produces the value list's texts and its information tips from live registry data. ReadKeyInfo
 * gathers a key's access marks, counts, sizes, write time, owner, group and class into a KeyInfo
 * that keeps the key open. ReadValue reads one value whole, and the row and tip builders format
 * both through ValueDataText and the date helpers. BuildValueColumns has to run first, because
 * ValueRowTexts and UnsetDefaultRowTexts emit one text per column in the order it returns. Account
 * names are looked up on the machine named in a remote path.
 */
#include "registry/value_text.h"

#include <cstdio>

#include "framework/app.h"
#include "registry/enumeration.h"
#include "registry/locations.h"

namespace reg {
namespace {

// Expands environment strings into at most `capacity` characters counting the NUL. The API's count
// includes the terminating NUL, which is why `needed - 1` characters are kept.
std::wstring Expand(const std::wstring& source, size_t capacity) {
    if (capacity == 0) return {};
    std::wstring out(capacity, L'\0');
    DWORD needed = ::ExpandEnvironmentStringsW(source.c_str(), out.data(),
                                               static_cast<DWORD>(capacity));
    // A return of 0 is the API's failure, and the text is then shown unexpanded.
    if (needed == 0) return source;
    if (needed > capacity) {
        // Longer than the room the text has: cut, never overrun.
        out.assign(needed, L'\0');
        needed = ::ExpandEnvironmentStringsW(source.c_str(), out.data(), needed);
        if (needed == 0) return source;
        // Example: capacity 12 and an expansion needing 40 characters with its NUL keeps 39, then
        // cuts them to 11.
        out.resize(needed - 1);
        if (out.size() > capacity - 1) out.resize(capacity - 1);
        return out;
    }
    out.resize(needed - 1);
    return out;
}

// The system that holds a key's accounts: the machine of a remote path, else this one.
std::wstring AccountSystem(const std::wstring& path) {
    // An empty result means this computer; otherwise the text before the first backslash of the
    // stripped path, with "\\\\" put back, is the machine LookupAccountSidW asks.
    if (IsLocalPath(path)) return {};
    std::wstring_view rest = StripMachinePrefix(path);
    return L"\\\\" + std::wstring(rest.substr(0, rest.find(L'\\')));
}

std::wstring AccountOf(HKEY key, SECURITY_INFORMATION which, const std::wstring& system) {
    // Starts with 1300 bytes and retries once with the size the call reports, when that size is
    // larger.
    std::vector<BYTE> descriptor(1300);
    DWORD size = static_cast<DWORD>(descriptor.size());
    LONG rc = Calls().GetKeySecurity(key, which, descriptor.data(), &size);
    if (rc == ERROR_INSUFFICIENT_BUFFER && size > descriptor.size()) {
        descriptor.resize(size);
        rc = Calls().GetKeySecurity(key, which, descriptor.data(), &size);
    }
    if (rc != ERROR_SUCCESS) return fw::SystemMessage(static_cast<DWORD>(rc));
    PSID sid = nullptr;
    BOOL defaulted = FALSE;
    BOOL ok = which == OWNER_SECURITY_INFORMATION
                  ? ::GetSecurityDescriptorOwner(descriptor.data(), &sid, &defaulted)
                  : ::GetSecurityDescriptorGroup(descriptor.data(), &sid, &defaulted);
    // A descriptor with no owner or group shows the text for ERROR_NONE_MAPPED instead of a name.
    if (!ok || !sid) return fw::SystemMessage(ok ? ERROR_NONE_MAPPED : ::GetLastError());
    wchar_t name[256] = {}, domain[256] = {};
    DWORD nameLength = 256, domainLength = 256;
    SID_NAME_USE use;
    // The buffers hold 256 characters each; a name that does not fit fails the lookup and its
    // error text is shown.
    if (!::LookupAccountSidW(system.empty() ? nullptr : system.c_str(), sid, name, &nameLength,
                             domain, &domainLength, &use))
        return fw::SystemMessage(::GetLastError());
    // Only the account name is returned, without the domain.
    return name;
}

// Joins the names that were read and adds ", ..." when the key holds more than five. Example:
// seven subkeys whose first five are A to E give "A, B, C, D, E, ...".
std::wstring JoinFirstFive(const std::vector<std::wstring>& names, size_t total) {
    std::wstring text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) text += L", ";
        text += names[i];
    }
    if (total > 5) text += L", ...";
    return text;
}

std::wstring Line(UINT label, const std::wstring& content) {
    return fw::LoadText(label) + L": " + content;
}

}  // namespace

std::wstring ValueToText(DWORD type, const BYTE* data, size_t size, bool expand) {
    std::wstring text = ValueDataText(type, data, size);
    // Room for expansion is six characters per data byte: 20 bytes allow 120 characters counting
    // the NUL.
    if (expand && type == REG_EXPAND_SZ && size && data) return Expand(text, size * 6);
    return text;
}

std::wstring DataColumnText(DWORD type, const std::vector<BYTE>& data) {
    // Empty data shows the zero-length text rather than an empty cell.
    if (data.empty()) return fw::LoadText(IDS_ZERO_LENGTH_VALUE);
    std::wstring text = ValueToText(type, data.data(), data.size(), true);
    // For these types ValueDataText gave 8 hex digits, which DwordText turns into hex plus
    // decimal.
    if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) text = DwordText(text);
    return text;
}

LONG ReadValue(HKEY key, const std::wstring& name, DWORD sizeHint, ValueData& value) {
    value.name = name;
    // Five bytes more than the hint; with a hint of 0 the first read uses 5 bytes and grows from
    // there.
    value.data.assign(static_cast<size_t>(sizeHint) + 5, 0);
    for (;;) {
        DWORD size = static_cast<DWORD>(value.data.size());
        LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(),
                                     &size);
        if (rc == ERROR_SUCCESS) {
            // Trimmed to the size the read actually returned.
            value.data.resize(size);
            return rc;
        }
        if (rc != ERROR_MORE_DATA) {
            value.data.clear();
            return rc;
        }
        // The value grew since the key was measured: take what it says it needs, at least a
        // step more than before.
        size_t next = value.data.size() + kValueReadStep;
        // Example: a 10-byte buffer whose read reports 300,000 bytes needed grows to 300,000; one
        // reporting 20 grows to 10 + 131071 = 131081.
        value.data.assign(size > next ? size : next, 0);
    }
}

LONG ReadKeyInfo(const std::wstring& path, unsigned parts, KeyInfo& info) {
    info = KeyInfo();
    // Each access is probed with a separate open, and each one that succeeds puts its letter into
    // the "---" default. A key that opens for reading and READ_CONTROL but not for writing shows
    // "r-e".
    const REGSAM probes[3] = {KEY_READ, KEY_WRITE, READ_CONTROL};
    const wchar_t marks[3] = {L'r', L'w', L'e'};
    for (int i = 0; i < 3; ++i) {
        Key probe;
        if (OpenKeyByPath(path, probes[i], probe) == ERROR_SUCCESS) info.access[i] = marks[i];
    }
    // The name is taken from the path before the open, so tips still show it when the key cannot
    // be opened.
    if (parts & kInfoName) info.name = PathLastPart(path);
    LONG rc = OpenKeyByPath(path, KEY_READ, info.key);
    if (rc != ERROR_SUCCESS) return rc;
    // This code is returned only when the class is not asked for; the class query below replaces
    // it.
    rc = ::RegQueryInfoKeyW(info.key.get(), nullptr, nullptr, nullptr, &info.subkeys,
                            &info.longestSubkey, nullptr, &info.values, &info.longestValueName,
                            &info.longestData, nullptr, &info.lastWrite);
    const std::wstring system = AccountSystem(path);
    if (parts & kInfoOwner) info.owner = AccountOf(info.key.get(), OWNER_SECURITY_INFORMATION, system);
    if (parts & kInfoGroup) info.group = AccountOf(info.key.get(), GROUP_SECURITY_INFORMATION, system);
    if (parts & kInfoClass) {
        // The first call measures the class length in characters without its NUL. The second reads
        // into a buffer one longer, and `room` comes back as the number of characters copied.
        DWORD length = 0;
        ::RegQueryInfoKeyW(info.key.get(), nullptr, &length, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
        DWORD room = length + 1;
        rc = ::RegQueryInfoKeyW(info.key.get(), text.data(), &room, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) info.keyClass.assign(text.data(), room);
    }
    return rc;
}

std::wstring ChangedText(const FILETIME& lastWrite, bool windows9x) {
    // A zero time means the key has none recorded.
    if (lastWrite.dwLowDateTime == 0 && lastWrite.dwHighDateTime == 0)
        return fw::LoadText(IDS_NO_WRITE_TIME);
    if (windows9x) return fw::LoadText(IDS_TIME_NOT_KEPT);
    FILETIME local;
    SYSTEMTIME st;
    if (!::FileTimeToLocalFileTime(&lastWrite, &local) || !::FileTimeToSystemTime(&local, &st))
        return fw::LoadText(IDS_NO_WRITE_TIME);
    wchar_t text[32];
    std::swprintf(text, 32, L"%02u/%02u/%02u %02u:%02u:%02u", st.wMonth, st.wDay, st.wYear % 100,
                  st.wHour, st.wMinute, st.wSecond);
    return text;
}

std::wstring TipDateText(const FILETIME& lastWrite, bool windows9x) {
    if (windows9x) return fw::LoadText(IDS_TIME_NOT_KEPT);
    FILETIME local;
    SYSTEMTIME st;
    if (!::FileTimeToLocalFileTime(&lastWrite, &local) || !::FileTimeToSystemTime(&local, &st))
        return {};
    wchar_t date[128] = {}, time[64] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, L" dddd',' dd MMMM yyy gg", date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 64);
    return std::wstring(date) + time;
}

std::vector<ColumnSpec> BuildValueColumns(ColumnSettings& settings) {
    std::vector<ColumnSpec> columns;
    // Name is always the first column and Data always the last.
    columns.push_back({ValueColumn::Name, IDS_COLUMN_NAME, 140});
    struct Optional {
        int* setting;
        ColumnSpec entry;
    };
    const Optional optional[] = {
        {&settings.type, {ValueColumn::Type, IDS_COLUMN_TYPE, 50}},
        {&settings.changed, {ValueColumn::Changed, IDS_COLUMN_CHANGED, 90}},
        {&settings.length, {ValueColumn::Length, IDS_COLUMN_LENGTH, 55}},
        {&settings.access, {ValueColumn::Access, IDS_COLUMN_ACCESS, 65}},
        {&settings.owner, {ValueColumn::Owner, IDS_COLUMN_OWNER, 95}},
    };
    for (const Optional& o : optional) {
        // Hidden settings (-1) are skipped, and each shown setting is overwritten with its column
        // index. With the defaults: Name 0, Type 1, Changed 2, Length 3, Access 4, Owner hidden,
        // Data 5.
        if (*o.setting == -1) continue;
        *o.setting = static_cast<int>(columns.size());
        columns.push_back(o.entry);
    }
    columns.push_back({ValueColumn::Data, IDS_COLUMN_VALUE, 500});
    return columns;
}

std::vector<std::wstring> ValueRowTexts(const std::vector<ColumnSpec>& columns,
                                        const KeyInfo& key, const ValueData& value,
                                        bool windows9x) {
    std::vector<std::wstring> texts;
    for (const ColumnSpec& c : columns) {
        switch (c.column) {
        case ValueColumn::Name:
            // An empty name is the key's default value and shows that label.
            texts.push_back(value.name.empty() ? fw::LoadText(IDS_DEFAULT_VALUE_NAME) : value.name);
            break;
        case ValueColumn::Type: texts.push_back(ValueTypeName(value.type)); break;
        case ValueColumn::Changed: texts.push_back(ChangedText(key.lastWrite, windows9x)); break;
        case ValueColumn::Length: texts.push_back(std::to_wstring(value.data.size())); break;
        case ValueColumn::Access: texts.push_back(key.access); break;
        case ValueColumn::Owner: texts.push_back(key.owner); break;
        case ValueColumn::Data: texts.push_back(DataColumnText(value.type, value.data)); break;
        }
    }
    return texts;
}

// Only name, type and data are filled; every other column gets an empty text so the row keeps one
// text per column.
std::vector<std::wstring> UnsetDefaultRowTexts(const std::vector<ColumnSpec>& columns) {
    std::vector<std::wstring> texts;
    for (const ColumnSpec& c : columns) {
        switch (c.column) {
        case ValueColumn::Name: texts.push_back(fw::LoadText(IDS_DEFAULT_VALUE_NAME)); break;
        case ValueColumn::Type: texts.push_back(ValueTypeName(REG_SZ)); break;
        case ValueColumn::Data: texts.push_back(fw::LoadText(IDS_VALUE_NOT_SET)); break;
        default: texts.emplace_back(); break;
        }
    }
    return texts;
}

std::wstring KeyTipText(const std::wstring& keyPath, bool windows9x) {
    KeyInfo info;
    // The result code is ignored. A key that cannot be opened leaves info.key empty with zero
    // counts, and both name lists then say so.
    ReadKeyInfo(keyPath, kInfoOwner | kInfoClass | kInfoGroup | kInfoName, info);
    std::wstring subkeyNames, valueNames;
    if (!info.key) {
        subkeyNames = valueNames = fw::LoadText(IDS_KEY_CANNOT_OPEN);
    } else {
        // The first five names of each; a name that cannot be read ends its list there.
        std::vector<std::wstring> names;
        EnumOptions keyNames;
        keyNames.nameChars = 255;
        EnumerateSubkeys(info.key.get(), [&](const SubkeyItem& item) { names.emplace_back(item.name); },
                         keyNames, 5);
        subkeyNames = JoinFirstFive(names, info.subkeys);
        names.clear();
        EnumOptions valueNamesOnly;
        valueNamesOnly.data = false;
        EnumerateValues(info.key.get(), [&](const ValueItem& value) {
            names.push_back(!value.name.empty() ? std::wstring(value.name) : fw::LoadText(IDS_DEFAULT_VALUE_NAME));
        }, valueNamesOnly, 5);
        valueNames = JoinFirstFive(names, info.values);
    }
    // The changed line stays empty when the key could not be opened.
    return Line(IDS_COLUMN_NAME, info.name) + L"\n" + Line(IDS_COLUMN_OWNER, info.owner) + L"\n" +
           Line(IDS_TIP_GROUP, info.group) + L"\n" + Line(IDS_COLUMN_ACCESS, info.access) +
           L"\n" + Line(IDS_TIP_CLASS, info.keyClass) + L"\n" +
           Line(IDS_TIP_VALUE_COUNT, std::to_wstring(info.values)) + L"\n" +
           Line(IDS_TIP_VALUE_NAMES, valueNames) + L"\n" +
           Line(IDS_TIP_SUBKEY_COUNT, std::to_wstring(info.subkeys)) + L"\n" +
           Line(IDS_TIP_SUBKEY_NAMES, subkeyNames) + L"\n" +
           Line(IDS_COLUMN_CHANGED, info.key ? TipDateText(info.lastWrite, windows9x) : L"");
}

std::wstring ValueTipText(const std::wstring& keyPath, const std::wstring& valueName,
                          bool windows9x) {
    KeyInfo info;
    ReadKeyInfo(keyPath, kInfoOwner | kInfoClass | kInfoGroup | kInfoName, info);
    ValueData value;
    // The key's longest data size is the starting hint, so the read does not have to grow unless
    // the value grew after the key was measured.
    if (!info.key || ReadValue(info.key.get(), valueName, info.longestData, value) != ERROR_SUCCESS)
        return fw::LoadText(IDS_VALUE_CANNOT_READ);
    // At most 4095 bytes are converted, while the length line still reports the full size.
    size_t converted = value.data.size() < kTipDataBytes ? value.data.size() : kTipDataBytes;
    std::wstring text = ValueToText(value.type, value.data.data(), converted, true);
    if (value.type == REG_DWORD || value.type == REG_DWORD_BIG_ENDIAN) text = DwordText(text);
    // The cut depends on the data's byte count: a value of 131 bytes or more shows at most 130
    // characters followed by " ...".
    if (value.data.size() >= 131) text = text.substr(0, 130) + L" ...";
    return Line(IDS_COLUMN_NAME, valueName.empty() ? fw::LoadText(IDS_DEFAULT_VALUE_NAME) : valueName) +
           L"\n" + Line(IDS_COLUMN_OWNER, info.owner) + L"\n" + Line(IDS_TIP_GROUP, info.group) +
           L"\n" + Line(IDS_COLUMN_ACCESS, info.access) + L"\n" +
           Line(IDS_COLUMN_TYPE, ValueTypeName(value.type)) + L"\n" +
           Line(IDS_COLUMN_LENGTH, std::to_wstring(value.data.size()) + L" bytes") + L"\n" +
           Line(IDS_TIP_DATA, text) + L"\n" +
           Line(IDS_COLUMN_CHANGED, TipDateText(info.lastWrite, windows9x));
}

std::wstring ParentTipText(const std::wstring& currentPath, const std::wstring& computerName) {
    // Example: "HKEY_USERS\\S\\A" gives "HKEY_USERS\\S". A path with no backslash has no parent
    // text and falls back to the computer name.
    size_t slash = currentPath.find_last_of(L'\\');
    std::wstring parent = slash == std::wstring::npos ? std::wstring() : currentPath.substr(0, slash);
    if (parent.empty()) parent = computerName;
    return fw::LoadText(IDS_TIP_PARENT) + L" " + parent;
}

}  // namespace reg
