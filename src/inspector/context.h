// What every check shares: the places of the scan, the running flag, where problems go, and
// the tests that decide whether a reference or a registration is still there. The first duty
// of every test here is never to call a present thing missing: whatever cannot be decided
// (a key or file refused for lack of access, a CD-ROM drive) counts as present.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inspector/places.h"
#include "inspector/problems.h"
#include "registry/enumeration.h"
#include "registry/reg_api.h"

namespace inspector {

// Capacities of every check: names of keys and values up to 4,095 characters, data up to
// 0x1FFFF bytes. A name or data beyond them is passed over alone.
constexpr DWORD kNameChars = 4095;
constexpr DWORD kDataBytes = 0x1FFFF;
// Environment expansions longer than this are taken as unreadable.
constexpr DWORD kExpansionChars = 32767;

// The options for reading names and values in a check: too long is skipped, other errors end
// the enumeration.
reg::EnumOptions NameOptions();
reg::EnumOptions ValueOptions();

// The view a registration was read in.
enum class View { Native, Wow32 };

using ReportFn = std::function<void(const Finding&)>;

// A value as read: its type and bytes.
struct ValueData {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    DWORD Size() const { return static_cast<DWORD>(bytes.size()); }
};

// Reads the value `name` (null or empty: the default value) of an open key: false when it is
// absent, cannot be read or is larger than kDataBytes.
bool ReadValue(HKEY key, const wchar_t* name, ValueData& value);

// Whether the value exists but holds more than kDataBytes: it is passed over, never taken for
// a missing one.
bool ValueTooLarge(HKEY key, const wchar_t* name);

// A value's data as text. Empty for size 0; strings up to their own terminator; REG_EXPAND_SZ
// with its variables expanded when `expand` is set (an expansion that fails or exceeds
// kExpansionChars gives the text as stored); REG_DWORD as "%08x", REG_DWORD_BIG_ENDIAN the same
// after swapping its bytes; REG_MULTI_SZ with its strings joined by ";"; anything else each
// byte as "%02x ".
std::wstring ValueToText(DWORD type, const BYTE* data, DWORD size, bool expand);
// The text of a read value (expanded) and its data as stored (not expanded).
std::wstring TextOf(const ValueData& value);
std::wstring StoredOf(const ValueData& value);

// Where `pattern` starts in `text`, compared without regard to case; npos when nowhere.
size_t FindNoCase(std::wstring_view text, std::wstring_view pattern);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);

// A braced identifier "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" of hexadecimal digits.
bool IsInterfaceId(std::wstring_view text);

// Whether a key has something in it: true when its information cannot be read, it has a
// subkey, or two or more values; with one value, true when that value has a name or more than
// 2 bytes of data, or when its text is not empty.
bool KeyHasContent(HKEY key);

class ScanContext {
public:
    ScanContext(const Places& places, const std::atomic<bool>& running, ReportFn report);

    const Places& Where() const { return places_; }
    bool Running() const { return running_.load(std::memory_order_relaxed); }

    // Sends one problem.
    void Report(int code, int level, std::wstring_view key, std::wstring_view valueName,
                std::wstring_view data, DWORD type);
    void ReportShortcut(int level, std::wstring_view file, std::wstring_view fileName,
                        std::wstring_view target);

    // Opens `subkey` of `parent` ("" for the key itself) for reading only, through the registry
    // seam.
    LONG Open(HKEY parent, std::wstring_view subkey, reg::Key& key) const;
    // The key opens, or exists and refuses access.
    bool KeyPresent(HKEY parent, std::wstring_view subkey) const;

    // The number of values of the key and of every subkey below it; counting stops once
    // `enough` is reached. What cannot be counted (a subkey that refuses access, information
    // that cannot be read) counts as `enough`.
    DWORD CountValuesDeep(HKEY key, DWORD enough = 0xFFFFFFFFu) const;

    // The file search of a path as given: found, or refused for lack of access. Answers are
    // kept for the scan (thousands of classes name the same library).
    bool FileFound(std::wstring_view path);
    // Whether a file or folder is present: a path on a CD-ROM drive always is; else the path,
    // the path with any extension, and the path followed by "*" are looked for.
    bool PathExists(std::wstring_view path);
    // Whether a registry text (a command line, a path with switches or extras, a quoted path,
    // a path with variables, a bare program name) still names something present. A text read
    // in the 32-bit view is tried again with the 32-bit system and program folders.
    bool ReferenceExists(std::wstring_view text, View view = View::Native);
    // Whether a bare program or library name is found where the system would look for it (for
    // a 32-bit registration, the 32-bit system folder too).
    bool ResolveBareName(std::wstring_view name, View view = View::Native);

    // Whether `name` is a key of the classes root.
    bool ClassKeyExists(std::wstring_view name) const;
    // Whether the text is a class identifier registered in either view ("CLSID\<text>").
    bool ClassIdRegistered(std::wstring_view text) const;
    bool AppIdRegistered(std::wstring_view text) const;    // "AppID\<text>", either view
    bool TypeLibRegistered(std::wstring_view text) const;  // "TypeLib\<text>", either view
    // The key of the classes root below which a view keeps its registrations: "" or "Wow6432Node\".
    static std::wstring_view ViewPrefix(View view);

private:
    bool ReferenceExistsIn(std::wstring_view text, View view);
    bool Registered(std::wstring_view folder, std::wstring_view text) const;

    const Places& places_;
    const std::atomic<bool>& running_;
    ReportFn report_;
    std::unordered_map<std::wstring, bool> found_;  // by the searched path in lower case
};

}  // namespace inspector
