/*
 * Checks how the search form's fields become SearchOptions: check boxes and texts pass across, and
 * date and time pickers become UTC file-time bounds through the time zone passed in. Day builds a
 * SYSTEMTIME carrying 500 ms, and Utc turns one into the 64-bit file time the bounds are compared
 * against. The last test covers the picture index chosen for a hit and the summary line.
 */
#include "search/find_form.h"

#include <gtest/gtest.h>

namespace {

SYSTEMTIME Day(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    // The 500 ms lets the date test show that the bounds come out in whole seconds.
    t.wMilliseconds = 500;
    return t;
}

ULONGLONG Utc(const SYSTEMTIME& t) {
    FILETIME ft{};
    EXPECT_TRUE(::SystemTimeToFileTime(&t, &ft));
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Fields left unset give key names, value data and environment expansion on, whole text off and no
// date bounds.
TEST(FindForm, CheckBoxesAndTextsBecomeTheOptions) {
    search::FindFields fields;
    fields.startPath = L"HKEY_CURRENT_USER\\Software";
    fields.text = L"needle";
    fields.replacement = L"thread";
    fields.valueNames = false;
    fields.binaryData = false;
    fields.matchCase = true;
    search::SearchOptions o = search::OptionsFromFields(fields);
    EXPECT_TRUE(o.keyNames);
    EXPECT_FALSE(o.valueNames);
    EXPECT_TRUE(o.valueData);
    EXPECT_FALSE(o.binaryData);
    EXPECT_TRUE(o.expand);
    EXPECT_TRUE(o.matchCase);
    EXPECT_FALSE(o.wholeText);
    EXPECT_EQ(o.text, L"needle");
    EXPECT_EQ(o.replacement, L"thread");
    EXPECT_EQ(o.startPath, L"HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(o.dateBounds, 0);
}

// A Bias of -120 gives UTC as local time minus two hours. A date alone keeps its own time of day,
// so 10:20:30 becomes 08:20:30 UTC. A date with a time takes the day from the date and the clock
// from the time, so 23:59:58 becomes 21:59:58 UTC. An upper date of 6 March at 00:00 becomes 5
// March 22:00 UTC, and a time without a date sets no bound.
TEST(FindForm, DateBoundsTakeTheTimeOnlyWithADate) {
    // Two hours east of UTC, no daylight saving: local 10:00 is 08:00 UTC.
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = -120;
    struct Case {
        const char* what;
        search::DateTimePick lower, upper;
        WORD bounds;
        SYSTEMTIME lowerUtc, upperUtc;
    };
    const SYSTEMTIME date = Day(2024, 3, 5, 10, 20, 30);  // a picker's date keeps its time of day
    const SYSTEMTIME time = Day(1601, 1, 1, 23, 59, 58);
    const Case cases[] = {
        {"no pickers set", {}, {}, 0, {}, {}},
        {"lower date only: the date picker's own time of day", {true, date, false, {}}, {}, search::kLowerBoundGiven,
         Day(2024, 3, 5, 8, 20, 30), {}},
        {"lower date and time", {true, date, true, time}, {}, search::kLowerBoundGiven, Day(2024, 3, 5, 21, 59, 58), {}},
        {"a time without a date gives nothing", {false, {}, true, time}, {false, {}, true, time}, 0, {}, {}},
        {"upper only", {}, {true, date, true, time}, search::kUpperBoundGiven, {}, Day(2024, 3, 5, 21, 59, 58)},
        {"both", {true, date, false, {}}, {true, Day(2024, 3, 6), false, {}},
         search::kLowerBoundGiven | search::kUpperBoundGiven, Day(2024, 3, 5, 8, 20, 30), Day(2024, 3, 5, 22)},
    };
    for (const Case& c : cases) {
        search::FindFields fields;
        fields.lower = c.lower;
        fields.upper = c.upper;
        search::SearchOptions o = search::OptionsFromFields(fields, &zone);
        EXPECT_EQ(o.dateBounds, c.bounds) << c.what;
        SYSTEMTIME lowerUtc = c.lowerUtc, upperUtc = c.upperUtc;
        // The expected values drop their 500 ms to match the whole-second bounds.
        lowerUtc.wMilliseconds = upperUtc.wMilliseconds = 0;
        // A bound that is not given stays 0.
        if (c.bounds & search::kLowerBoundGiven) EXPECT_EQ(o.lowerBound, Utc(lowerUtc)) << c.what;
        else EXPECT_EQ(o.lowerBound, 0u) << c.what;
        if (c.bounds & search::kUpperBoundGiven) EXPECT_EQ(o.upperBound, Utc(upperUtc)) << c.what;
        else EXPECT_EQ(o.upperBound, 0u) << c.what;
    }
}

// A key hit gets kHitPictureKey whatever its type. For values, REG_SZ gives 1, type 10 gives 10,
// and both REG_QWORD and the unknown type 0x12345 give 11. The summary puts the text between the
// two parts and appends the count.
TEST(FindForm, HitPicturesAndSummary) {
    EXPECT_EQ(search::HitPicture(search::HitKind::KeyName, 0), search::kHitPictureKey);
    EXPECT_EQ(search::HitPicture(search::HitKind::ValueName, REG_SZ), 1);
    EXPECT_EQ(search::HitPicture(search::HitKind::ValueData, REG_QWORD), 11);
    EXPECT_EQ(search::HitPicture(search::HitKind::ValueData, 10), 10);
    EXPECT_EQ(search::HitPicture(search::HitKind::ValueName, 0x12345), 11);
    // A search text with "%" in it is shown as it is.
    EXPECT_EQ(search::SummaryText(L"Search for \"", L"100%s", L"\" found:", 0), L"Search for \"100%s\" found: 0");
}

}  // namespace
