/*
 * Parses and builds page addresses of the form "\\.\Tag:parameter" and takes registry or machine
 * addresses apart for titles and parents. A page address is matched against a fixed table of
 * five-character tags, ignoring case, which gives its page kind and caption text; the parameter
 * after the tag is then read as a key path with a value name and type, as a 16-bit number, as a
 * help file under the program folder, or kept as text. ValuePageAddress builds the form that the
 * Edit and Cval parsing reads back.
 */
#include "document/address.h"

#include <cwctype>

#include "ids.h"
#include "registry/locations.h"

namespace document {
namespace {

struct Tag {
    const wchar_t* tag;
    int kind;
    unsigned caption;
};

// A caption of 0 means the page takes its caption from the value name.
const Tag kTags[] = {
    {L"Edit:", kPageEdit, 0},
    {L"Cval:", kPageNewValue, IDS_PAGE_NEW_VALUE},
    {L"Find:", kPageFind, IDS_TOOL_SEARCH},
    {L"Elog:", kPageProblem, IDS_REGISTRY_INSPECTOR},
    {L"Rins:", kPageInspector, IDS_REGISTRY_INSPECTOR},
    {L"Rsvr:", kPageRegistration, IDS_TOOL_REGISTRATION},
    {L"Strt:", kPageStartup, IDS_TOOL_STARTUP},
    {L"Rbkp:", kPageBackup, IDS_TOOL_BACKUP},
    {L"Rest:", kPageRestore, IDS_PAGE_RESTORE},
    {L"Rdef:", kPageOptimizer, IDS_TOOL_OPTIMIZER},
    {L"Rini:", kPageIni, IDS_TOOL_INI_EDITOR},
    {L"Pref:", kPageSettings, IDS_PAGE_SETTINGS},
    {L"Brep:", kPageBugReport, IDS_PAGE_BUG_REPORT},
    {L"Help:", kPageHelp, IDS_TAB_HELP},
};

constexpr std::wstring_view kPagePrefix = L"\\\\.\\";
constexpr std::wstring_view kValueMarker = L"\\\\.\\[";

// The decimal number at the start of text; false when it is missing or above 16 bits.
bool Number16(std::wstring_view text, unsigned& number) {
    size_t i = 0;
    unsigned long long n = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        n = n * 10 + static_cast<unsigned>(text[i] - L'0');
        if (n > 0xFFFF) return false;
        ++i;
    }
    if (i == 0) return false;
    number = static_cast<unsigned>(n);
    return true;
}

}  // namespace

bool IsPageAddress(std::wstring_view address) { return address.substr(0, 4) == kPagePrefix; }

bool ParsePageAddress(std::wstring_view address, const std::wstring& programFolder,
                      PageAddress& page) {
    // Nine characters are the four of the prefix and the five of a tag, so a bare tag with an
    // empty parameter passes.
    if (!IsPageAddress(address) || address.size() < 9) return false;
    const Tag* tag = nullptr;
    for (const Tag& t : kTags)
        if (reg::StartsWithNoCase(address.substr(4), t.tag)) tag = &t;
    if (!tag) return false;
    std::wstring_view parameter = address.substr(9);
    PageAddress result;
    result.kind = tag->kind;
    result.captionText = tag->caption;
    switch (tag->kind) {
    case kPageEdit:
    case kPageNewValue: {
        // Key path, "\\.\[", value name, "]", type. A key path holds no "\\", so the first
        // marker ends it; the value name may hold "[" and "]" itself.
        size_t marker = parameter.find(kValueMarker);
        size_t close = parameter.rfind(L']');
        if (marker == std::wstring_view::npos || close == std::wstring_view::npos ||
            close < marker + kValueMarker.size())
            return false;
        // The type must follow the last "]" directly.
        if (!Number16(parameter.substr(close + 1), result.number)) return false;
        result.text = parameter.substr(0, marker);
        result.valueName = parameter.substr(marker + kValueMarker.size(),
                                            close - marker - kValueMarker.size());
        if (result.valueName.size() > kPageValueNameChars) return false;
        break;
    }
    case kPageProblem:
    case kPageRestore:
        if (!Number16(parameter, result.number)) return false;
        break;
    case kPageHelp:
        // The help file is found under the program folder's doc folder; the length limit below
        // counts that folder too.
        result.text = programFolder + L"doc\\" + std::wstring(parameter);
        break;
    case kPageBugReport:
        // The bug report page takes no parameter; any text after its tag is ignored.
        break;
    default:
        result.text = parameter;
        break;
    }
    // The limit holds for the text of every kind; `page` is written only when the whole address is
    // accepted.
    if (result.text.size() > kPageTextChars) return false;
    page = std::move(result);
    return true;
}

std::wstring ValuePageAddress(bool isNew, const std::wstring& keyPath,
                              const std::wstring& valueName, unsigned type) {
    return std::wstring(kPagePrefix) + (isNew ? L"Cval:" : L"Edit:") + keyPath +
           std::wstring(kValueMarker) + valueName + L"]" + std::to_wstring(type);
}

// Example: "HKEY_CURRENT_USER\Software" gives "Software"; "\\NAME" gives "NAME".
std::wstring AddressTitle(const std::wstring& address) {
    size_t slash = address.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash == 0) return address;
    return address.substr(slash + 1);
}

// Example: "HKCU\Software\Classes" gives "HKCU\Software"; "HKCU" and "\\NAME" give the empty text.
std::wstring ParentAddress(const std::wstring& current) {
    size_t slash = current.find_last_of(L'\\');
    // At a root, or at a machine ("\\NAME"), the parent is the local machine.
    if (slash == std::wstring::npos || slash <= 1) return {};
    return current.substr(0, slash);
}

}  // namespace document
