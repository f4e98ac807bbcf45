/*
 * Copies the find form's fields into SearchOptions. Each date picker that has a date set becomes a
 * FILETIME bound converted from local time, with its flag set in dateBounds. The file also maps a
 * hit to its picture index and builds the summary text.
 */
#include "search/find_form.h"

namespace search {
namespace {

// With no date, there is no bound. The time fields are taken from the time picker only when it is
// set, and milliseconds are always zeroed. A failed conversion leaves the bound's flag unset.
bool Bound(const DateTimePick& pick, const TIME_ZONE_INFORMATION* zone, ULONGLONG& bound) {
    if (!pick.dateSet) return false;
    SYSTEMTIME when = pick.date;
    if (pick.timeSet) {
        when.wHour = pick.time.wHour;
        when.wMinute = pick.time.wMinute;
        when.wSecond = pick.time.wSecond;
    }
    when.wMilliseconds = 0;
    return FileTimeFromLocal(when, bound, zone);
}

}  // namespace

SearchOptions OptionsFromFields(const FindFields& fields, const TIME_ZONE_INFORMATION* zone) {
    SearchOptions options;
    options.keyNames = fields.keyNames;
    options.valueNames = fields.valueNames;
    options.valueData = fields.valueData;
    options.binaryData = fields.binaryData;
    options.matchCase = fields.matchCase;
    options.wholeText = fields.wholeText;
    options.expand = fields.expand;
    options.text = fields.text;
    options.replacement = fields.replacement;
    options.startPath = fields.startPath;
    if (Bound(fields.lower, zone, options.lowerBound)) options.dateBounds |= kLowerBoundGiven;
    if (Bound(fields.upper, zone, options.upperBound)) options.dateBounds |= kUpperBoundGiven;
    return options;
}

int HitPicture(HitKind kind, DWORD type) {
    // Values take the picture of their registry type; types above 10 share picture 11. For
    // example, REG_SZ (1) gives 1, and type 0x20 gives 11.
    if (kind == HitKind::KeyName) return kHitPictureKey;
    return type > 10 ? 11 : static_cast<int>(type);
}

std::wstring SummaryText(const std::wstring& before, const std::wstring& text,
                         const std::wstring& after, unsigned hits) {
    // The hit count follows the three texts after one space.
    return before + text + after + L" " + std::to_wstring(hits);
}

}  // namespace search
