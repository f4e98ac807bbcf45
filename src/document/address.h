// Addresses: registry paths, machine addresses and page addresses "\\.\Tag:parameter".
#pragma once
#include <string>
#include <string_view>

namespace document {

enum PageKind : int {
    kNoPage = -1,
    kPageEdit = 1,
    kPageFind = 2,
    kPageRegistration = 127,
    kPageOptimizer = 140,
    kPageIni = 141,
    kPageNewValue = 143,
    kPageSettings = 144,
    kPageInspector = 176,
    kPageProblem = 177,
    kPageHelp = 184,
    kPageBugReport = 190,
    kPageStartup = 208,
    kPageBackup = 210,
    kPageRestore = 211,
};

struct PageAddress {
    int kind = kNoPage;
    unsigned captionText = 0;  // 0: the caption is the value name (Edit:)
    std::wstring text;         // key path, file path, search start, help file...
    std::wstring valueName;
    unsigned number = 0;       // 16-bit: value type, entry or backup index
};

constexpr size_t kPageTextChars = 4095;
constexpr size_t kPageValueNameChars = 256;

bool IsPageAddress(std::wstring_view address);

// Takes a page address apart; false for an unknown tag or parameters that do not fit (a
// number beyond 16 bits, an "Edit:" address without its value marker). `programFolder` ends
// with a backslash.
bool ParsePageAddress(std::wstring_view address, const std::wstring& programFolder,
                      PageAddress& page);

// "\\.\Edit:" (or "Cval:") address of a value.
std::wstring ValuePageAddress(bool isNew, const std::wstring& keyPath,
                              const std::wstring& valueName, unsigned type);

// The title a registry or machine address gives the window: the part after its last
// backslash, or the whole address when it has none or only its first character is one.
std::wstring AddressTitle(const std::wstring& address);

// "../": the current address cut at its last backslash (empty at a root).
std::wstring ParentAddress(const std::wstring& current);

}  // namespace document
