// Export and import of a large tree as a .reg file, beside Wine's own tools and a bare
// enumeration of the same tree (the floor). Prints times and ratios; run it pinned to one core
// together with the wineserver. Arguments: the number of keys (default 100000, 5 values each)
// and the number of rounds (default 3; the fastest of each is kept).
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench_support.h"
#include "journal/journal.h"
#include "registry/export_import.h"

namespace {

using bench::Seconds;

const std::wstring kBase = L"Software\\TarvexBench\\tree";


// A whole run of another program: its time, or -1 when it could not start or did not end with
// 0 (said on the output; the benchmark then fails).
bool g_toolFailed = false;
double RunTool(const std::wstring& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    auto start = std::chrono::steady_clock::now();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("could not start: %ls\n", commandLine.c_str());
        g_toolFailed = true;
        return -1;
    }
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    double t = Seconds(start);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    if (code != 0) {
        std::printf("ended with %lu: %ls\n", static_cast<unsigned long>(code), commandLine.c_str());
        g_toolFailed = true;
        return -1;
    }
    return t;
}

// Every file directly in `folder` goes.
void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring file = folder + L"\\" + found.cFileName;
            ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(file.c_str());
        }
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

size_t PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize >> 20;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    DWORD keys = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 100000;
    int rounds = argc > 2 ? static_cast<int>(std::wcstoul(argv[2], nullptr, 10)) : 3;
    if (rounds < 1) rounds = 1;
    std::wstring built;
    if (argc > 3) {
        built = argv[3];
    } else {
        wchar_t self[MAX_PATH];
        std::wstring me(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
        built = me.substr(0, me.find_last_of(L'\\')) + L"\\..\\dist\\tarvex.exe";
    }
    bench::FillTree(kBase, keys);
    wchar_t temp[MAX_PATH], system[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    ::GetSystemDirectoryW(system, MAX_PATH);
    // tarvex.exe runs as a whole process, like the tools it is compared with, from a copy whose
    // data folder (its journal) starts empty at every run.
    const std::wstring programFolder = std::wstring(temp) + L"tarvex-bench-program";
    const std::wstring tarvex = programFolder + L"\\tarvex.exe", dataFolder = programFolder + L"\\backups";
    ::CreateDirectoryW(programFolder.c_str(), nullptr);
    ::CreateDirectoryW((programFolder + L"\\lang").c_str(), nullptr);
    if (!::CopyFileW(built.c_str(), tarvex.c_str(), FALSE) ||
        !::CopyFileW((built.substr(0, built.find_last_of(L'\\')) + L"\\lang\\rcenu.dll").c_str(),
                     (programFolder + L"\\lang\\rcenu.dll").c_str(), FALSE)) {
        std::printf("tarvex.exe or its language library cannot be copied from %ls\n", built.c_str());
        return 1;
    }
    const std::wstring path = L"HKEY_CURRENT_USER\\" + kBase;
    const std::wstring ours = std::wstring(temp) + L"tarvex-bench-ours.reg", theirs = std::wstring(temp) + L"tarvex-bench-reg.reg",
                       regedit = std::wstring(temp) + L"tarvex-bench-regedit.reg";

    // Other programs on the machine disturb single runs: each measurement is taken `rounds`
    // times, interleaved with the ones it is compared with, and the fastest run counts.
    auto best = [](double& kept, double t) {
        if (kept < 0 || t < kept) kept = t;
    };
    double floor = -1, exportTime = -1, regeditExport = -1, importTime = -1, regeditImport = -1;
    double tarvexExport = -1, regExport = -1, tarvexImport = -1, regImport = -1;
    const std::wstring ourProcess = std::wstring(temp) + L"tarvex-bench-process.reg";
    DWORD rc = 0;
    size_t before = PeakMegabytes(), peak = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        HKEY base = nullptr;
        ::RegOpenKeyExW(HKEY_CURRENT_USER, kBase.c_str(), 0, KEY_READ, &base);
        bench::Enumerate(base, true);
        ::RegCloseKey(base);
        best(floor, Seconds(start));
        start = std::chrono::steady_clock::now();
        rc = reg::ExportRegFile(path, ours);
        best(exportTime, Seconds(start));
        peak = PeakMegabytes();
        best(tarvexExport, RunTool(L"\"" + tarvex + L"\" /e \"" + ourProcess + L"\" \"" + path + L"\""));
        best(regeditExport, RunTool(L"\"" + std::wstring(system) + L"\\..\\regedit.exe\" /E \"" + regedit + L"\" \"" + path + L"\""));
        best(regExport, RunTool(L"\"" + std::wstring(system) + L"\\reg.exe\" export \"" + path + L"\" \"" + theirs + L"\" /y"));
    }

    // Imports into an empty tree each time.
    auto reset = [&] { ::RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str()); };
    journal::Journal journal;
    journal.SetFolder(temp);
    reg::ImportResult result;
    size_t importPeak = 0;
    double plainWrites = -1;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& a : journal.Actions()) ::DeleteFileW(a.snapshotFile.c_str());
        journal.Actions().clear();
        // The floor of an import: the same keys and values written by plain registry calls.
        reset();
        auto start = std::chrono::steady_clock::now();
        bench::FillTree(kBase, keys);
        best(plainWrites, Seconds(start));
        reset();
        start = std::chrono::steady_clock::now();
        result = reg::ImportRegFile(&journal, ours);
        best(importTime, Seconds(start));
        importPeak = PeakMegabytes();
        reset();
        EmptyFolder(dataFolder);
        best(tarvexImport, RunTool(L"\"" + tarvex + L"\" /s \"" + ours + L"\""));
        reset();
        best(regeditImport, RunTool(L"\"" + std::wstring(system) + L"\\..\\regedit.exe\" /s \"" + ours + L"\""));
        reset();
        best(regImport, RunTool(L"\"" + std::wstring(system) + L"\\reg.exe\" import \"" + ours + L"\""));
    }
    // The journal's record of the import: one group whose file lists what was changed.
    unsigned long long groupBytes = 0;
    if (!journal.Actions().empty()) {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        if (::GetFileAttributesExW(journal.Actions().back().snapshotFile.c_str(), GetFileExInfoStandard, &info))
            groupBytes = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }

    std::printf("best of %d rounds\n", rounds);
    std::printf("%lu keys x 5 values (export result %lu, import result %lu, %zu actions journaled)\n",
                static_cast<unsigned long>(keys), static_cast<unsigned long>(rc),
                static_cast<unsigned long>(result.code), journal.Actions().size());
    std::printf("bare enumeration   %7.2f s\n", floor);
    std::printf("tarvex export      %7.2f s  %.2fx the floor  (peak memory %zu MB, %zu MB before)\n", exportTime,
                exportTime / floor, peak, before);
    std::printf("reg export         %7.2f s  %.2fx  (best of %d)\n", regExport, regExport / floor, rounds);
    std::printf("regedit /E         %7.2f s  %.2fx\n", regeditExport, regeditExport / floor);
    std::printf("tarvex import      %7.2f s  (journaled as one group of %llu bytes; peak memory %zu MB)\n",
                importTime, groupBytes, importPeak);
    std::printf("reg import         %7.2f s\n", regImport);
    std::printf("regedit /s         %7.2f s\n", regeditImport);
    std::printf("export: tarvex / regedit /E %.3fx, tarvex / bare enumeration %.3fx\n", exportTime / regeditExport,
                exportTime / floor);
    std::printf("import: tarvex / regedit /s %.3fx, group file %llu bytes\n", importTime / regeditImport, groupBytes);
    std::printf("plain writes       %7.2f s  (the floor of an import)\n", plainWrites);
    std::printf("tarvex /e (process) %6.2f s, tarvex /s (process) %6.2f s\n", tarvexExport, tarvexImport);
    // In-process figures against their floors; whole processes against the tools' whole runs.
    bench::Figure("reg_file_export", exportTime, "s", "bare_enumeration", floor);
    bench::Figure("tarvex_/e_.reg", tarvexExport, "s", "bare_enumeration", floor,
                  {{"regedit_/E", regeditExport}, {"reg_export", regExport}});
    bench::Figure("reg_file_import", importTime, "s", "plain_writes", plainWrites);
    bench::Figure("tarvex_/s_.reg", tarvexImport, "s", "plain_writes", plainWrites,
                  {{"regedit_/s", regeditImport}, {"reg_import", regImport}});
    for (const auto& a : journal.Actions()) ::DeleteFileW(a.snapshotFile.c_str());
    for (const std::wstring& f : {ours, theirs, regedit, ourProcess}) ::DeleteFileW(f.c_str());
    EmptyFolder(dataFolder);
    ::RemoveDirectoryW(dataFolder.c_str());
    return g_toolFailed || rc != ERROR_SUCCESS || result.code != ERROR_SUCCESS ? 1 : 0;
}
