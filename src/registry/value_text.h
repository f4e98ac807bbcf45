// Value type names and the one conversion of value data and key facts to text, shared by the
// value list, its information tips, the search and the inspector.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ids.h"
#include "registry/reg_api.h"
#include "registry/value_data_text.h"

namespace reg {


// Data read for a value: one buffer grows in steps of this size while the read says it is short.
constexpr DWORD kValueReadStep = 131071;
// The tips convert at most this many bytes of a value.
constexpr size_t kTipDataBytes = 4095;

// ValueDataText, with type 2 expanded when asked (to at most six times the data's size).
std::wstring ValueToText(DWORD type, const BYTE* data, size_t size, bool expand);
// The data column's text: ValueToText with expansion, DwordText for types 4 and 5, and the
// empty-data text when there is no data.
std::wstring DataColumnText(DWORD type, const std::vector<BYTE>& data);

// A value read whole.
struct ValueData {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};
// Reads a value, starting with `sizeHint` bytes (+5) and growing while the read is short.
LONG ReadValue(HKEY key, const std::wstring& name, DWORD sizeHint, ValueData& value);

// What the program knows of a key it shows.
struct KeyInfo {
    Key key;
    std::wstring name;
    std::wstring access = L"---";
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValueName = 0, longestData = 0;
    FILETIME lastWrite{};
    std::wstring owner, group, keyClass;
};
enum KeyInfoParts : unsigned {
    kInfoOwner = 1,
    kInfoClass = 2,
    kInfoGroup = 4,
    kInfoName = 8,
};
LONG ReadKeyInfo(const std::wstring& path, unsigned parts, KeyInfo& info);

// The changed column: local time "mm/dd/yy hh:mm:ss"; the no-time text when the key has none.
std::wstring ChangedText(const FILETIME& lastWrite, bool windows9x);
// The tips' date: the user's long date picture and time, in local time.
std::wstring TipDateText(const FILETIME& lastWrite, bool windows9x);

// The value list's columns.
enum class ValueColumn { Name, Type, Changed, Length, Access, Owner, Data };
struct ColumnSpec {
    ValueColumn column;
    UINT header;  // text number
    int width;
};
// The columns shown for the five settings (-1 hides); each shown setting becomes its index.
struct ColumnSettings {
    int type = 0, changed = 0, length = 0, access = 0, owner = -1;
};
std::vector<ColumnSpec> BuildValueColumns(ColumnSettings& settings);

// The texts of a value row, one per column in `columns`.
std::vector<std::wstring> ValueRowTexts(const std::vector<ColumnSpec>& columns,
                                        const KeyInfo& key, const ValueData& value,
                                        bool windows9x);
// The row shown for a default value that is not set.
std::vector<std::wstring> UnsetDefaultRowTexts(const std::vector<ColumnSpec>& columns);

// The information tips of the value list.
std::wstring KeyTipText(const std::wstring& keyPath, bool windows9x);
std::wstring ValueTipText(const std::wstring& keyPath, const std::wstring& valueName,
                          bool windows9x);
std::wstring ParentTipText(const std::wstring& currentPath, const std::wstring& computerName);

}  // namespace reg
