// What the find page's controls hold, turned into search options, and how a hit is shown as
// a row of the result pane: kept apart from the windows so both are exercised directly.
#pragma once
#include <windows.h>

#include <string>

#include "search/search.h"

namespace search {

// One bound of the last-write date: a date picker and a time picker, each with its "none" check.
struct DateTimePick {
    bool dateSet = false;
    SYSTEMTIME date{};
    bool timeSet = false;
    SYSTEMTIME time{};
};

// The fields of the find page, with the states a new page starts with.
struct FindFields {
    std::wstring startPath;
    std::wstring text;
    std::wstring replacement;
    bool keyNames = true;
    bool valueNames = true;
    bool valueData = true;
    bool binaryData = true;
    bool expand = true;
    bool matchCase = false;
    bool wholeText = false;
    DateTimePick lower;
    DateTimePick upper;
};

// The search options the page starts the worker with. A bound is given when its date is set;
// a set time replaces the date's hour, minute and second (a time without a date gives
// nothing). The bounds are local times, turned into UTC by `zone` (the system's current time
// zone when null); a bound that does not convert is left out.
SearchOptions OptionsFromFields(const FindFields& fields, const TIME_ZONE_INFORMATION* zone = nullptr);

// Pictures of the result pane's rows: the value types 0 to 11, a key, the summary row.
constexpr int kHitPictureKey = 12;
constexpr int kHitPictureSummary = 16;

// The picture of a hit's row: the key picture for a key-name hit, else the value's type, with
// 11 for every type above 10.
int HitPicture(HitKind kind, DWORD type);

// The text of the summary row's second column: the texts before and after the search text run
// together with it, a space and the number of hits.
std::wstring SummaryText(const std::wstring& before, const std::wstring& text,
                         const std::wstring& after, unsigned hits);

}  // namespace search
