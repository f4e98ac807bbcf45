#include <windows.h>

#include "app/tarvex_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    app::CTarvexApp theApp;
    if (!theApp.InitInstance()) {
        theApp.ExitRoutine();
        return theApp.ExitCode();
    }
    return theApp.Run();
}
