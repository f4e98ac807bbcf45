/* A component library for the registration tests, built in four kinds (REGIST_KIND):
   1 DllRegisterServer leaves a marker file and succeeds; 2 it fails with E_ACCESSDENIED;
   3 there is no DllRegisterServer; 4 as 1, but first it appends "enter NAME" to the log file
   named by TARVEX_REGIST_LOG, waits (at most 20 s) until the event named by TARVEX_REGIST_GATE
   is set, and appends "leave NAME". Markers go into the folder named by TARVEX_REGIST_MARKERS, named after the
   library's own file name, so copies under other names tell apart which of them was called. */
#include <windows.h>

static HINSTANCE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

#if REGIST_KIND != 3
/* The library's own file name, within `own`. */
static const wchar_t* OwnName(wchar_t own[MAX_PATH]) {
    const wchar_t* name = own;
    const wchar_t* p;
    if (!GetModuleFileNameW(self, own, MAX_PATH)) return NULL;
    for (p = own; *p; ++p)
        if (*p == L'\\') name = p + 1;
    return name;
}

static void Mark(const wchar_t* suffix) {
    wchar_t folder[MAX_PATH], own[MAX_PATH], path[2 * MAX_PATH];
    const wchar_t* name;
    DWORD n = GetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    if (!(name = OwnName(own))) return;
    lstrcpyW(path, folder);
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    lstrcatW(path, suffix);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

#if REGIST_KIND == 4
/* One line "WHAT NAME" at the end of the log; each write is one append, so lines of
   libraries called at once would interleave whole, never cut into each other. */
static void Log(const char* what) {
    wchar_t log[MAX_PATH], own[MAX_PATH];
    char line[3 * MAX_PATH];
    const wchar_t* name;
    int length, converted, tries;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD n = GetEnvironmentVariableW(L"TARVEX_REGIST_LOG", log, MAX_PATH), written;
    if (n == 0 || n >= MAX_PATH || !(name = OwnName(own))) return;
    lstrcpyA(line, what);
    lstrcatA(line, " ");
    length = lstrlenA(line);
    converted = WideCharToMultiByte(CP_UTF8, 0, name, -1, line + length, (int)sizeof(line) - length - 2, NULL, NULL);
    if (converted <= 0) return;
    length += converted - 1;
    line[length++] = '\n';
    /* A reader that shares less may hold the file a moment: try again rather than lose the line. */
    for (tries = 0; tries < 100; ++tries) {
        file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) break;
        Sleep(10);
    }
    if (file == INVALID_HANDLE_VALUE) return;
    WriteFile(file, line, (DWORD)length, &written, NULL);
    CloseHandle(file);
}

static void WaitAtGate(void) {
    wchar_t gate[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"TARVEX_REGIST_GATE", gate, MAX_PATH);
    HANDLE event;
    if (n == 0 || n >= MAX_PATH) return;
    event = OpenEventW(SYNCHRONIZE, FALSE, gate);
    if (!event) return;
    WaitForSingleObject(event, 20000);
    CloseHandle(event);
}
#endif

__declspec(dllexport) HRESULT __stdcall DllRegisterServer(void) {
#if REGIST_KIND == 2
    return E_ACCESSDENIED;
#elif REGIST_KIND == 4
    Log("enter");
    WaitAtGate();
    Log("leave");
    Mark(L".registered");
    return S_OK;
#else
    Mark(L".registered");
    return S_OK;
#endif
}
#else
__declspec(dllexport) HRESULT __stdcall DllUnregisterServer(void) { return S_OK; }
#endif
