// The registry walk of the search, over scratch keys.
#include "search/search.h"

#include <gtest/gtest.h>

#include <thread>

#include "registry/reg_api.h"
#include "test_support.h"

namespace {

struct Found {
    search::HitKind kind;
    std::wstring path;  // below the scratch key ("" for the scratch key itself)
    std::wstring name;
    DWORD type;
    bool operator==(const Found& o) const {
        return kind == o.kind && path == o.path && name == o.name && type == o.type;
    }
};

void PrintTo(const Found& f, std::ostream* os) {
    *os << static_cast<int>(f.kind) << " '" << std::string(f.path.begin(), f.path.end()) << "' '"
        << std::string(f.name.begin(), f.name.end()) << "' " << f.type;
}

constexpr auto Key = search::HitKind::KeyName;
constexpr auto Name = search::HitKind::ValueName;
constexpr auto Data = search::HitKind::ValueData;

class SearchTest : public ::testing::Test {
protected:
    // Runs the walk from `start` (below the scratch key) and lists the hits with paths made
    // relative to the scratch key.
    std::vector<Found> Find(search::SearchOptions options, const std::wstring& start = L"",
                           LONG* result = nullptr) {
        options.startPath = start.empty() ? scratch.Path() : scratch.Path() + L"\\" + start;
        std::vector<Found> hits;
        std::atomic<bool> running{true};
        LONG rc = search::Search(options, running, [&](const search::Hit& hit) {
            std::wstring path(hit.keyPath);
            EXPECT_EQ(path.rfind(scratch.Path(), 0), 0u);
            path.erase(0, std::min(path.size(), scratch.Path().size() + 1));
            hits.push_back({hit.kind, path, std::wstring(hit.name), hit.type});
        });
        if (result) *result = rc;
        return hits;
    }
    static search::SearchOptions Options(const std::wstring& text) {
        search::SearchOptions o;
        o.text = text;
        return o;
    }
    test::ScratchKey scratch{L"search"};
};

// A small tree in which the order and the rules of the hits show:
//   Bin       blob (REG_BINARY, "Needle" in UTF-16), text = "a needle here"
//   Run       Count (DWORD spelling "Ru"), Path = "C:\run\x.exe", Runner = "run fast"
//   Run\Deeper  Run = ""
//   RunOnce   Run = "notepad"
class SearchTreeTest : public SearchTest {
protected:
    void SetUp() override {
        HKEY s = scratch.Handle();
        ASSERT_TRUE(test::SetValue(s, L"Bin", L"blob", REG_BINARY, test::WideBytes(L"Needle")));
        ASSERT_TRUE(test::SetText(s, L"Bin", L"text", L"a needle here"));
        ASSERT_TRUE(test::SetDword(s, L"Run", L"Count", 0x00750052));  // the bytes of "Ru" in UTF-16
        ASSERT_TRUE(test::SetText(s, L"Run", L"Path", L"C:\\run\\x.exe"));
        ASSERT_TRUE(test::SetText(s, L"Run", L"Runner", L"run fast"));
        ASSERT_TRUE(test::SetText(s, L"Run\\Deeper", L"Run", L""));
        ASSERT_TRUE(test::SetText(s, L"RunOnce", L"Run", L"notepad"));
    }
};

TEST_F(SearchTreeTest, OrderAndRulesOfTheHits) {
    auto keysOnly = [](const wchar_t* text, bool matchCase, bool whole) {
        search::SearchOptions o = Options(text);
        o.valueNames = o.valueData = false;
        o.matchCase = matchCase;
        o.wholeText = whole;
        return o;
    };
    auto dataOnly = [](const wchar_t* text, bool binary, bool matchCase) {
        search::SearchOptions o = Options(text);
        o.keyNames = o.valueNames = false;
        o.binaryData = binary;
        o.matchCase = matchCase;
        return o;
    };
    struct Case {
        const char* what;
        search::SearchOptions options;
        std::vector<Found> expected;
    };
    const Case cases[] = {
        // A key named RunOnce is a key hit; the value Run inside it is not looked at.
        {"key names, case ignored", keysOnly(L"Run", false, false),
         {{Key, L"Run", L"Run", 0}, {Key, L"RunOnce", L"RunOnce", 0}}},
        {"whole text and case: run is not Run", keysOnly(L"run", true, true), {}},
        {"whole text and case: Run", keysOnly(L"Run", true, true), {{Key, L"Run", L"Run", 0}}},
        {"whole text, case ignored", keysOnly(L"rUN", false, true), {{Key, L"Run", L"Run", 0}}},
        // Subkeys come first, then the key's values (data before name, one hit a value), then
        // the key's own name.
        {"everything, case ignored", Options(L"run"),
         {{Name, L"Run\\Deeper", L"Run", REG_SZ},
          {Data, L"Run", L"Path", REG_SZ},
          {Data, L"Run", L"Runner", REG_SZ},
          {Key, L"Run", L"Run", 0},
          {Name, L"RunOnce", L"Run", REG_SZ},
          {Key, L"RunOnce", L"RunOnce", 0}}},
        // Text in REG_BINARY data is found only when binary data is included.
        {"data without binary", dataOnly(L"needle", false, false), {{Data, L"Bin", L"text", REG_SZ}}},
        {"data with binary", dataOnly(L"needle", true, false),
         {{Data, L"Bin", L"blob", REG_BINARY}, {Data, L"Bin", L"text", REG_SZ}}},
        {"binary with case", dataOnly(L"Needle", true, true), {{Data, L"Bin", L"blob", REG_BINARY}}},
        // Numbers never match, even when their bytes spell the text.
        {"numbers are not text", dataOnly(L"Ru", true, true), {}},
        // The terminator is not part of text data: whole text finds a stored text.
        {"whole-text data", [] {
             search::SearchOptions o = Options(L"NOTEPAD");
             o.wholeText = true;
             return o;
         }(),
         {{Data, L"RunOnce", L"Run", REG_SZ}}},
        // The empty text is in every name, the start key's own included.
        {"empty text, key names", keysOnly(L"", false, false),
         {{Key, L"Bin", L"Bin", 0},
          {Key, L"Run\\Deeper", L"Deeper", 0},
          {Key, L"Run", L"Run", 0},
          {Key, L"RunOnce", L"RunOnce", 0},
          {Key, L"", L"search", 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(c.options), c.expected) << c.what;
}

TEST_F(SearchTreeTest, ExpandsEnvironmentVariablesOnlyWhenAsked) {
    ::SetEnvironmentVariableW(L"TARVEX_SEARCH_TEST", L"C:\\Expanded Folder");
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"Env", L"where", L"%TARVEX_SEARCH_TEST%\\x", REG_EXPAND_SZ));
    search::SearchOptions o = Options(L"expanded folder");
    EXPECT_EQ(Find(o, L"Env"), std::vector<Found>{});
    o.expand = true;
    EXPECT_EQ(Find(o, L"Env"), (std::vector<Found>{{Data, L"Env", L"where", REG_EXPAND_SZ}}));
    o.wholeText = true;
    o.text = L"c:\\expanded folder\\X";
    EXPECT_EQ(Find(o, L"Env").size(), 1u);
    ::SetEnvironmentVariableW(L"TARVEX_SEARCH_TEST", nullptr);
}

TEST_F(SearchTreeTest, KeysThatCannotBeOpenedArePassedOver) {
    static decltype(&::RegOpenKeyExW) real = reg::Calls().OpenKeyEx;
    reg::Api api = reg::Calls();
    api.OpenKeyEx = [](HKEY parent, LPCWSTR name, DWORD options, REGSAM sam, PHKEY out) -> LONG {
        if (name && _wcsicmp(name, L"Run") == 0) return ERROR_ACCESS_DENIED;
        return real(parent, name, options, sam, out);
    };
    reg::ScopedApi seam(api);
    EXPECT_EQ(Find(Options(L"run")), (std::vector<Found>{{Name, L"RunOnce", L"Run", REG_SZ},
                                                         {Key, L"RunOnce", L"RunOnce", 0}}));
}

TEST_F(SearchTreeTest, AStartKeyThatCannotBeOpenedFindsNothing) {
    LONG rc = 0;
    EXPECT_TRUE(Find(Options(L"run"), L"Missing", &rc).empty());
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
}

TEST_F(SearchTreeTest, AStopEndsTheWalk) {
    search::SearchOptions o = Options(L"run");
    o.startPath = scratch.Path();
    std::atomic<bool> running{true};
    int hits = 0;
    search::Search(o, running, [&](const search::Hit&) {
        ++hits;
        running = false;
    });
    EXPECT_EQ(hits, 1);
}

// Sizes beyond the fixed buffers such a walk is easily written with: a key path of more than
// 2,601 characters, a value name of 16,000 characters, data of more than 0x1FFFF bytes.
TEST_F(SearchTest, LongPathsNamesAndData) {
    std::wstring relative;
    HKEY parent = scratch.Handle();
    std::vector<HKEY> opened;
    for (int level = 0; level < 12; ++level) {
        std::wstring name = std::wstring(250, static_cast<wchar_t>(L'a' + level));
        HKEY child = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
                  ERROR_SUCCESS) << level;
        opened.push_back(child);
        parent = child;
        relative += (relative.empty() ? L"" : L"\\") + name;
    }
    ASSERT_TRUE(test::SetText(parent, L"", L"deep", L"a needle at the bottom"));
    for (HKEY h : opened) ::RegCloseKey(h);
    ASSERT_GT(scratch.Path().size() + 1 + relative.size(), 2601u);

    std::wstring big(0x20000, L'x');  // 0x40000 bytes, the text at the very end
    big.replace(big.size() - 6, 6, L"needle");
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"Long", L"big", big));
    const std::wstring longName = std::wstring(16000 - 6, L'n') + L"needle";
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"Long", longName, L"short"));

    std::vector<Found> expected = {
        {Data, relative, L"deep", REG_SZ},
        {Data, L"Long", L"big", REG_SZ},
        {Name, L"Long", longName, REG_SZ},
    };
    EXPECT_EQ(Find(Options(L"needle")), expected);
}

// With only the lower bound, a key written before it reports nothing of its own, but its
// subkeys are still searched.
TEST_F(SearchTest, LowerDateBoundAlone) {
    HKEY s = scratch.Handle();
    HKEY made = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(s, L"Old\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr), ERROR_SUCCESS);
    ::RegCloseKey(made);
    ::Sleep(50);
    ASSERT_TRUE(test::SetText(s, L"Old", L"needle", L""));
    ::Sleep(50);
    ASSERT_TRUE(test::SetText(s, L"Old\\New", L"needle", L""));
    auto written = [&](const std::wstring& subkey) {
        HKEY key = nullptr;
        ::RegOpenKeyExW(s, subkey.c_str(), 0, KEY_READ, &key);
        FILETIME t{};
        ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &t);
        ::RegCloseKey(key);
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    ULONGLONG oldTime = written(L"Old"), newTime = written(L"Old\\New");
    ASSERT_LT(oldTime, newTime);

    search::SearchOptions o = Options(L"needle");
    o.dateBounds = search::kLowerBoundGiven;
    o.lowerBound = newTime;  // the bound itself is inside
    o.upperBound = oldTime;  // not given, so not applied
    EXPECT_EQ(Find(o, L"Old"), (std::vector<Found>{{Name, L"Old\\New", L"needle", REG_SZ}}));
    o.dateBounds = search::kUpperBoundGiven;
    EXPECT_EQ(Find(o, L"Old"), (std::vector<Found>{{Name, L"Old", L"needle", REG_SZ}}));
}

// A date picked in local time becomes the UTC file time that last-write times are kept in.
TEST(SearchDates, LocalBoundsBecomeUtc) {
    auto fileTime = [](WORD year, WORD month, WORD day, WORD hour) {
        SYSTEMTIME st{year, month, 0, day, hour, 0, 0, 0};
        FILETIME ft{};
        ::SystemTimeToFileTime(&st, &ft);
        return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    };
    TIME_ZONE_INFORMATION plusTwo{};
    plusTwo.Bias = -120;
    // One hour ahead in winter and two in summer (last Sundays of March and October).
    TIME_ZONE_INFORMATION central{};
    central.Bias = -60;
    central.DaylightBias = -60;
    central.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    central.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    struct Case {
        const TIME_ZONE_INFORMATION* zone;
        WORD month, hour;
        WORD utcHour;
    };
    const Case cases[] = {{&plusTwo, 1, 12, 10}, {&central, 1, 12, 11}, {&central, 7, 12, 10}};
    for (const Case& c : cases) {
        SYSTEMTIME local{2024, c.month, 0, 15, c.hour, 0, 0, 0};
        ULONGLONG utc = 0;
        ASSERT_TRUE(search::FileTimeFromLocal(local, utc, c.zone));
        EXPECT_EQ(utc, fileTime(2024, c.month, 15, c.utcHour)) << c.month << " " << c.hour;
    }
}

TEST(SearchRoots, StartPathsAndTheKeysTheyOpen) {
    struct Case {
        const wchar_t* start;
        std::vector<std::vector<std::wstring>> roots;  // open path, shown path, own name counts
    };
    const Case cases[] = {
        {L"", {{L"HKEY_LOCAL_MACHINE", L"HKEY_LOCAL_MACHINE", L"0"}, {L"HKEY_USERS", L"HKEY_USERS", L"0"}}},
        {L"HKEY_CURRENT_USER", {{L"HKEY_CURRENT_USER", L"HKEY_CURRENT_USER", L"0"}}},
        {L"HKEY_CURRENT_USER\\Software\\", {{L"HKEY_CURRENT_USER\\Software", L"HKEY_CURRENT_USER\\Software", L"1"}}},
        {L"hkey_classes_root\\CLSID",
         {{L"HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID", L"hkey_classes_root\\CLSID", L"1"}}},
        {L"HKEY_CLASSES_ROOT", {{L"HKEY_LOCAL_MACHINE\\Software\\Classes", L"HKEY_CLASSES_ROOT", L"0"}}},
        // Only the root is renamed, not a key that happens to carry the name.
        {L"HKEY_CURRENT_USER\\HKEY_CLASSES_ROOT",
         {{L"HKEY_CURRENT_USER\\HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER\\HKEY_CLASSES_ROOT", L"1"}}},
        {L"server", {{L"server\\HKEY_LOCAL_MACHINE", L"server\\HKEY_LOCAL_MACHINE", L"0"},
                     {L"server\\HKEY_USERS", L"server\\HKEY_USERS", L"0"}}},
        // The key tree names a computer "\\name".
        {L"\\\\server", {{L"\\\\server\\HKEY_LOCAL_MACHINE", L"\\\\server\\HKEY_LOCAL_MACHINE", L"0"},
                         {L"\\\\server\\HKEY_USERS", L"\\\\server\\HKEY_USERS", L"0"}}},
        {L"\\\\server\\HKEY_CLASSES_ROOT\\.txt",
         {{L"\\\\server\\HKEY_LOCAL_MACHINE\\Software\\Classes\\.txt", L"\\\\server\\HKEY_CLASSES_ROOT\\.txt", L"1"}}},
        {L"\\\\server\\HKEY_USERS", {{L"\\\\server\\HKEY_USERS", L"\\\\server\\HKEY_USERS", L"0"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::wstring>> got;
        for (const search::SearchRoot& r : search::SearchRoots(c.start))
            got.push_back({r.openPath, r.shownPath, r.ownNameCounts ? L"1" : L"0"});
        EXPECT_EQ(got, c.roots) << std::string(c.start, c.start + wcslen(c.start));
    }
}

// HKEY_CLASSES_ROOT\CLSID is searched as HKEY_LOCAL_MACHINE\Software\Classes\CLSID, and its
// hits keep the name the search began with.
TEST(SearchClasses, ClsidBelowTheClassesRoot) {
    const std::wstring mark = L"TarvexSearchMark" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring subkey = L"Software\\Classes\\CLSID\\{" + mark + L"}";
    ASSERT_TRUE(test::SetText(HKEY_LOCAL_MACHINE, subkey, L"marker", mark));
    search::SearchOptions o;
    o.text = mark;
    o.keyNames = o.valueNames = false;
    o.startPath = L"HKEY_CLASSES_ROOT\\CLSID";
    std::vector<std::wstring> paths;
    std::atomic<bool> running{true};
    EXPECT_EQ(search::Search(o, running, [&](const search::Hit& hit) { paths.emplace_back(hit.keyPath); }), 0);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, subkey.c_str());
    EXPECT_EQ(paths, std::vector<std::wstring>{L"HKEY_CLASSES_ROOT\\CLSID\\{" + mark + L"}"});
}

TEST(SearchText, MatchingRules) {
    struct Case {
        const wchar_t* text;
        bool matchCase, whole;
        const wchar_t* candidate;
        bool matches;
    };
    const Case cases[] = {
        {L"run", false, false, L"RunOnce", true},   {L"run", true, false, L"RunOnce", false},
        {L"Once", true, false, L"RunOnce", true},   {L"run", false, true, L"RunOnce", false},
        {L"runonce", false, true, L"RunOnce", true}, {L"RunOnceX", false, false, L"RunOnce", false},
        {L"\u00E4rger", false, false, L"\u00C4RGER", true},  // beyond ASCII
        {L"", false, true, L"", true},              {L"", false, true, L"x", false},
        {L"", true, false, L"anything", true},
    };
    for (const Case& c : cases) {
        search::TextMatcher m(c.text, c.matchCase, c.whole);
        EXPECT_EQ(m.Matches(std::wstring_view(c.candidate)), c.matches)
            << std::string(c.text, c.text + wcslen(c.text)) << " in " << std::string(c.candidate, c.candidate + wcslen(c.candidate));
    }
}

}  // namespace
