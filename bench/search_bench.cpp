// The search over a large tree, beside a bare enumeration of the same tree (the floor) and
// Wine's "reg query /s", and the same search started from the find page into the result pane,
// timed to the first row the list draws. Prints times and ratios; run it pinned to one core
// together with the wineserver. Arguments: the number of keys (default 100000, 5 values each;
// one value in a hundred holds the text), and the path of tarvex.exe (default:
// ..\dist\tarvex.exe beside this program; the language library is taken from beside it).
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/panes.h"
#include "panes/search_output.h"
#include "search/find_form.h"
#include "search/search.h"
#include "search/search_worker.h"

namespace {

using bench::Seconds;

const wchar_t kText[] = L"needle";

std::wstring BaseKey(DWORD keys) { return L"Software\\TarvexBench\\search " + std::to_wstring(keys); }


double Floor(const std::wstring& subkey, bool sized) {
    auto start = std::chrono::steady_clock::now();
    HKEY base = nullptr;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &base);
    if (sized) bench::EnumerateSized(base);
    else bench::Enumerate(base, true);
    ::RegCloseKey(base);
    return Seconds(start);
}

// Runs a program with its standard output going to `output`; the time to its end and its code.
double RunProgram(const std::wstring& commandLine, const std::wstring& output, DWORD& code) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE out = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    auto start = std::chrono::steady_clock::now();
    code = static_cast<DWORD>(-1);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ::CloseHandle(out);
        return -1;
    }
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    double t = Seconds(start);
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(out);
    return t;
}

size_t CountLines(const std::wstring& file) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("(cannot read the output: error %lu)\n", ::GetLastError());
        return 0;
    }
    size_t lines = 0;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        for (DWORD i = 0; i < got; ++i) lines += buffer[i] == '\n';
    ::CloseHandle(h);
    return lines;
}

// The search in the window: the find page's start to the first row the result list draws (the
// list asks for a row's text only to draw it), and to the summary row.
struct WindowTimes {
    double firstRow = -1, finished = -1;
    size_t hits = 0;
    int paints = 0;  // times the list painted while the search ran
};

std::chrono::steady_clock::time_point g_started;
bool g_timing = false;
double g_firstRow = -1;
int g_paints = 0;

LRESULT CALLBACK CountPaints(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_PAINT && g_timing) ++g_paints;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK WatchResults(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_NOTIFY && g_timing && g_firstRow < 0) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lp);
        if (info->hdr.code == LVN_GETDISPINFOW && info->item.iItem == 0) g_firstRow = Seconds(g_started);
    }
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

WindowTimes TimeInWindow(const std::wstring& path, const std::wstring& languageLibrary) {
    WindowTimes times;
    HMODULE language = ::LoadLibraryW(languageLibrary.c_str());
    if (!language) {
        std::printf("(no window figures: the language library %ls is missing)\n", languageLibrary.c_str());
        return times;
    }
    fw::SetResourceModule(language);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    document::CTarvexDoc doc(fw::Profile(L"Software\\TarvexBench\\profile"), temp);
    doc.Create();
    HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 900,
                                  700, nullptr, nullptr, nullptr, nullptr);
    {
        panes::CRightView right(doc);
        panes::CSearchOutput results(doc);
        right.CreateView(host);
        results.CreateView(host);
        ::MoveWindow(right.Hwnd(), 0, 0, 900, 400, TRUE);
        ::MoveWindow(results.Hwnd(), 0, 400, 900, 300, TRUE);
        ::ShowWindow(results.Hwnd(), SW_SHOW);
        right.searchResults = &results;
        ::SetWindowSubclass(results.Hwnd(), &WatchResults, 1, 0);
        ::SetWindowSubclass(results.List(), &CountPaints, 1, 0);
        doc.OpenAddress(L"\\\\.\\Find:" + path);
        HWND page = right.PageWindow();
        ::SetWindowTextW(::GetDlgItem(page, IDC_FIND_TEXT), kText);
        ::UpdateWindow(host);
        Pump();
        auto finished = [&] {
            return !results.Rows().empty() && results.Rows().back().picture == search::kHitPictureSummary;
        };
        g_started = std::chrono::steady_clock::now();
        g_timing = true;
        ::SendMessageW(page, WM_COMMAND, IDOK, 0);  // the start button
        while (!finished()) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            Pump();
        }
        times.finished = Seconds(g_started);
        g_timing = false;
        times.firstRow = g_firstRow;
        times.paints = g_paints;
        times.hits = results.Rows().size() - 1;
        search::StopSearch();
        ::RemoveWindowSubclass(results.Hwnd(), &WatchResults, 1);
        ::RemoveWindowSubclass(results.List(), &CountPaints, 1);
    }
    ::DestroyWindow(host);
    // The page's settings and search histories go with the run.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TarvexBench\\profile");
    return times;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    DWORD keys = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 100000;
    std::wstring tarvex;
    if (argc > 2) {
        tarvex = argv[2];
    } else {
        wchar_t self[MAX_PATH];
        std::wstring me(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
        tarvex = me.substr(0, me.find_last_of(L'\\')) + L"\\..\\dist\\tarvex.exe";
    }
    const std::wstring subkey = BaseKey(keys);
    auto fillStart = std::chrono::steady_clock::now();
    // Every twentieth key's text value holds the text: 1% of the values.
    bench::FillTree(subkey, keys, 20);
    double fillTime = Seconds(fillStart);
    const std::wstring path = L"HKEY_CURRENT_USER\\" + subkey;
    wchar_t temp[MAX_PATH], system[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring ours = std::wstring(temp) + L"tarvex-search-bench.txt",
                       theirs = std::wstring(temp) + L"tarvex-search-bench-reg.txt";

    Floor(subkey, false);  // warm-up, not counted
    double floor1 = Floor(subkey, false);
    double sized1 = Floor(subkey, true);

    search::SearchOptions options;
    options.text = kText;
    options.startPath = path;
    std::atomic<bool> running{true};
    size_t engineHits = 0;
    auto start = std::chrono::steady_clock::now();
    search::Search(options, running, [&](const search::Hit&) { ++engineHits; });
    double engine = Seconds(start);

    DWORD code = 0, regCode = 0;
    double whole = RunProgram(L"\"" + tarvex + L"\" /find " + kText + L" \"" + path + L"\"", ours, code);
    double floor2 = Floor(subkey, false);
    double sized2 = Floor(subkey, true);
    double regQuery = RunProgram(L"\"" + std::wstring(system) + L"\\reg.exe\" query \"" + path + L"\" /s", theirs, regCode);
    double floor = (floor1 + floor2) / 2, sized = (sized1 + sized2) / 2;

    std::printf("%lu keys x 5 values, %lu with the text (tree written in %.1f s)\n",
                static_cast<unsigned long>(keys), static_cast<unsigned long>((keys + 19) / 20), fillTime);
    std::printf("bare enumeration        %7.2f s  (%.2f s before, %.2f s after)\n", floor, floor1, floor2);
    std::printf("  with sized buffers    %7.2f s  (%.2f s before, %.2f s after)\n", sized, sized1, sized2);
    std::printf("search walk in-process  %7.2f s  %.2fx the floor, %.2fx with sized buffers  (%zu hits)\n", engine,
                engine / floor, engine / sized, engineHits);
    std::printf("tarvex /find (process)  %7.2f s  %.2fx the floor, %.2fx with sized buffers  (exit %lu, %zu lines)\n",
                whole, whole / floor, whole / sized, static_cast<unsigned long>(code), CountLines(ours));
    std::printf("reg query /s            %7.2f s  %.2fx the floor  (exit %lu, no filter)\n", regQuery, regQuery / floor,
                static_cast<unsigned long>(regCode));
    // Whole processes side by side; reg query /s lists every value (it has no filter), so it
    // is named as the unfiltered dump it is.
    bench::Figure("search_in_process", engine, "s", "bare_enumeration", floor);
    bench::Figure("tarvex_/find", whole, "s", "bare_enumeration", floor, {{"reg_query_/s_(unfiltered_dump)", regQuery}});
    if (CountLines(ours) > 0) ::DeleteFileW(ours.c_str());
    ::DeleteFileW(theirs.c_str());

    const std::wstring language = tarvex.substr(0, tarvex.find_last_of(L'\\') + 1) + L"lang\\rcenu.dll";
    WindowTimes window = TimeInWindow(path, language);
    if (window.finished >= 0) {
        std::printf("find page to result pane: first row drawn %.3f s after start, summary row %.2f s (%.2fx the floor,\n"
                    "  %zu hits, the list painted %d times)\n",
                    window.firstRow, window.finished, window.finished / floor, window.hits, window.paints);
        bench::Figure("find_page_to_summary", window.finished, "s", "bare_enumeration", floor);
    }
    // A run that could not search (1 is "nothing found") or a tool that failed fails the benchmark.
    return whole < 0 || code > 1 || regQuery < 0 || regCode != 0 ? 1 : 0;
}
