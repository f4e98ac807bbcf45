// The inspector's class identifier check and deep scan over a synthetic registry, beside a bare
// enumeration of the same keys with buffers sized per key (the floor). Each size is a tree of class registrations (one in
// ten names a server file that is gone, the rest name one of a few present libraries, as real
// registrations share their libraries) and a tree of file references, two fifths of the number
// of classes (one in ten gone). Prints times and ratios for 10,000 and 50,000 classes, or for the
// sizes given as arguments. Run it pinned to one core together with the wineserver.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "inspector/class_checks.h"
#include "inspector/context.h"
#include "inspector/reference_checks.h"

namespace {

using bench::Seconds;

std::wstring Base(DWORD classes) { return L"Software\\TarvexBench\\inspector " + std::to_wstring(classes); }

std::wstring Folder() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"tarvex inspector bench";
}

void SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

HKEY Create(HKEY parent, const std::wstring& name) {
    HKEY key = nullptr;
    ::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

std::wstring Library(DWORD i) {
    return Folder() + (i % 10 == 9 ? L"\\gone" + std::to_wstring(i) : L"\\lib" + std::to_wstring(i % 16)) + L".dll";
}

// Builds what is not there yet: HKCR\CLSID\{...}\InprocServer32 for each class and
// HKLM\Software\Refs\<n> with three values (one names a file), below the base key.
void Fill(DWORD classes) {
    ::CreateDirectoryW(Folder().c_str(), nullptr);
    for (DWORD i = 0; i < 16; ++i) {
        std::wstring path = Folder() + L"\\lib" + std::to_wstring(i) + L".dll";
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
    HKEY clsid = Create(HKEY_CURRENT_USER, Base(classes) + L"\\HKCR\\CLSID");
    DWORD have = 0;
    ::RegQueryInfoKeyW(clsid, nullptr, nullptr, nullptr, &have, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (DWORD i = have; i < classes; ++i) {
        wchar_t id[40];
        swprintf(id, 40, L"{%08X-0000-4000-8000-%012X}", i, i);
        HKEY cls = Create(clsid, id);
        SetText(cls, nullptr, L"Bench class " + std::to_wstring(i));
        HKEY server = Create(cls, L"InprocServer32");
        SetText(server, nullptr, Library(i));
        SetText(server, L"ThreadingModel", L"Apartment");
        ::RegCloseKey(server);
        ::RegCloseKey(cls);
    }
    ::RegCloseKey(clsid);
    DWORD references = classes * 2 / 5;
    HKEY refs = Create(HKEY_CURRENT_USER, Base(classes) + L"\\HKLM\\Software\\Refs");
    ::RegQueryInfoKeyW(refs, nullptr, nullptr, nullptr, &have, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (DWORD i = have; i < references; ++i) {
        HKEY key = Create(refs, std::to_wstring(i));
        SetText(key, L"Path", Library(i));
        SetText(key, L"Name", L"Reference " + std::to_wstring(i));
        DWORD n = i;
        ::RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
        ::RegCloseKey(key);
    }
    ::RegCloseKey(refs);
    HKEY users = Create(HKEY_CURRENT_USER, Base(classes) + L"\\HKU");
    ::RegCloseKey(users);
    HKEY user = Create(HKEY_CURRENT_USER, Base(classes) + L"\\HKCU");
    ::RegCloseKey(user);
}

struct Result {
    double floor = 0, scan = 0;
    size_t problems = 0;
};

Result Measure(DWORD classes) {
    inspector::Places places = inspector::Places::OfThisMachine();
    HKEY roots[4];
    const wchar_t* names[4] = {L"HKCR", L"HKLM", L"HKCU", L"HKU"};
    for (int i = 0; i < 4; ++i) roots[i] = Create(HKEY_CURRENT_USER, Base(classes) + L"\\" + names[i]);
    places.classes = {roots[0], L"HKEY_CURRENT_USER\\" + Base(classes) + L"\\HKCR"};
    places.machine = {roots[1], L"HKEY_CURRENT_USER\\" + Base(classes) + L"\\HKLM"};
    places.user = {roots[2], L"HKEY_CURRENT_USER\\" + Base(classes) + L"\\HKCU"};
    places.users = {roots[3], L"HKEY_CURRENT_USER\\" + Base(classes) + L"\\HKU"};

    Result r;
    // Best of two for each, the floor first so both find the hive equally warm.
    for (int round = 0; round < 2; ++round) {
        auto start = std::chrono::steady_clock::now();
        bench::EnumerateSized(roots[0]);
        bench::EnumerateSized(roots[1]);
        double t = Seconds(start);
        r.floor = round == 0 ? t : std::min(r.floor, t);

        std::atomic<bool> running{true};
        size_t problems = 0;
        inspector::ScanContext scan(places, running, [&](const inspector::Finding&) { ++problems; });
        start = std::chrono::steady_clock::now();
        inspector::CheckClassIds(scan);
        inspector::DeepScan(scan, places.machine);
        t = Seconds(start);
        r.scan = round == 0 ? t : std::min(r.scan, t);
        r.problems = problems;
    }
    for (HKEY key : roots) ::RegCloseKey(key);
    return r;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<DWORD> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<DWORD>(_wtoi(argv[i])));
    if (sizes.empty()) sizes = {10000, 50000};
    std::printf("%10s %10s %10s %10s %10s %8s %12s\n", "classes", "refs", "problems", "floor s", "scan s", "ratio",
                "us/class");
    for (DWORD classes : sizes) {
        auto start = std::chrono::steady_clock::now();
        Fill(classes);
        std::fprintf(stderr, "tree of %lu classes ready in %.1f s\n", static_cast<unsigned long>(classes), Seconds(start));
        Result r = Measure(classes);
        std::printf("%10lu %10lu %10zu %10.3f %10.3f %8.2f %12.1f\n", static_cast<unsigned long>(classes),
                    static_cast<unsigned long>(classes * 2 / 5), r.problems, r.floor, r.scan, r.scan / r.floor,
                    r.scan * 1e6 / classes);
        const std::string name = "inspector_scan_" + std::to_string(classes);
        bench::Figure(name.c_str(), r.scan, "s", "sized_enumeration", r.floor);
    }
    return 0;
}
