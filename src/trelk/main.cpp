// trelk: the console tool that writes the machine diagnostics report.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** /*argv*/) {
    std::fputs("trelk: the diagnostics report is not available in this build yet.\n", stdout);
    return argc > 1 ? 1 : 0;
}
