/* A component library for the registration tests, built in four kinds (REGIST_KIND):
   1 DllRegisterServer leaves a marker file and succeeds; 2 it fails with E_ACCESSDENIED;
   3 there is no DllRegisterServer; 4 as 1, but it takes 300 ms, with a marker when it begins and
   one when it ends. Markers go into the folder named by TARVEX_REGIST_MARKERS, named after the
   library's own file name, so copies under other names tell apart which of them was called. */
#include <windows.h>

static HINSTANCE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

#if REGIST_KIND != 3
static void Mark(const wchar_t* suffix) {
    wchar_t folder[MAX_PATH], own[MAX_PATH], path[2 * MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    if (!GetModuleFileNameW(self, own, MAX_PATH)) return;
    const wchar_t* name = own;
    for (const wchar_t* p = own; *p; ++p)
        if (*p == L'\\') name = p + 1;
    lstrcpyW(path, folder);
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    lstrcatW(path, suffix);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

__declspec(dllexport) HRESULT __stdcall DllRegisterServer(void) {
#if REGIST_KIND == 2
    return E_ACCESSDENIED;
#elif REGIST_KIND == 4
    Mark(L".begin");
    Sleep(300);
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
