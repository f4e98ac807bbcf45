// Application object: the message loop, the current resource module (the language library
// once it is loaded), accelerators, modeless dialogs and idle handling.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

#include "framework/handles.h"

namespace fw {

// The module dialogs, menus and numbered texts are taken from. Until one is set, the program
// file itself.
HMODULE ResourceModule();
void SetResourceModule(HMODULE module);

// The program file's own module (icons, bitmaps, accelerators, the title).
HINSTANCE ProgramInstance();

// Numbered text of the resource module; empty when there is none.
std::wstring LoadText(UINT id);
std::wstring LoadText(HMODULE module, UINT id);

// The system's message for an error code (at most 260 characters, no final line break).
std::wstring SystemMessage(DWORD code);

// 8-bit text in the system's code page as UTF-16.
std::wstring AnsiText(std::string_view bytes);

// A font of the given face and size in points, for a window at `dpi` (0: the screen's).
Font CreatePointFont(const std::wstring& face, int points, bool bold, bool italic, int dpi = 0);

// Makes the program file the resource module while it lives, for loading the program's own
// icons and bitmaps.
class ProgramResources {
public:
    ProgramResources() : saved_(ResourceModule()) { SetResourceModule(ProgramInstance()); }
    ~ProgramResources() { SetResourceModule(saved_); }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

private:
    HMODULE saved_;
};

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App* Current() { return current_; }

    // Start-up: true to run the message loop.
    virtual bool InitInstance() = 0;
    // Called when the loop ends; its result is the process exit code.
    virtual int ExitInstance(int loopResult) { return loopResult; }
    // Called while the queue is empty; return true to be called again.
    virtual bool OnIdle(long /*count*/) { return false; }

    int Run();

    HWND MainWindow() const { return mainWindow_; }
    void SetMainWindow(HWND hwnd) { mainWindow_ = hwnd; }
    void SetAccelerators(HACCEL accel) { accel_ = accel; }

    // Modeless dialogs get keyboard navigation through the loop.
    void AddModeless(HWND dialog);
    void RemoveModeless(HWND dialog);
    // Child windows that hold controls like a dialog (the pages): Tab and Shift+Tab inside
    // them move between their controls, before the accelerators see the key.
    void AddTabWindow(HWND window);
    void RemoveTabWindow(HWND window);

    // The loop's own handling of a message before it is dispatched: true when it was taken.
    bool PreTranslate(MSG& msg);

private:

    static App* current_;
    HWND mainWindow_ = nullptr;
    HACCEL accel_ = nullptr;
    std::vector<HWND> modeless_;
    std::vector<HWND> tabWindows_;
};

}  // namespace fw
