/*
 * Copies the built program into a test's own folder, starts it as a child process, and waits for
 * its windows or its exit. Install must come before Launch or Start, and each Launch replaces the
 * run the waits and Close refer to.
 */
#include "program_fixture.h"

#include "app/main_frame.h"

namespace test {

void ProgramFixture::Install(bool withLanguage) {
    const std::wstring dist = kDistFolder;
    // FALSE lets the copy overwrite a program already in the folder, so Install can be called
    // again.
    ASSERT_TRUE(::CopyFileW((dist + L"\\tarvex.exe").c_str(), Program().c_str(), FALSE));
    if (withLanguage) {
        ::CreateDirectoryW((folder / L"lang").c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW((dist + L"\\lang\\rcenu.dll").c_str(), (folder / L"lang\\rcenu.dll").c_str(), FALSE));
    }
}

bool ProgramFixture::Launch(const std::wstring& arguments) {
    // Replacing run_ destroys the earlier ChildProcess, whose destructor ends that run if it is
    // still going.
    run_ = std::make_unique<ChildProcess>();
    return run_->Start(Program(), arguments);
}

HWND ProgramFixture::Start(const std::wstring& arguments, const std::wstring& windowClass) {
    if (!Launch(arguments)) return nullptr;
    return WaitForWindow(windowClass.empty() ? std::wstring(app::kMainFrameClass) : windowClass);
}

HWND ProgramFixture::WaitForWindow(const std::wstring& windowClass, DWORD ms) {
    // With no Launch yet there is no run, so there is no window.
    return run_ ? run_->WaitForWindow(windowClass, ms) : nullptr;
}

DWORD ProgramFixture::WaitForExit() { return run_ ? run_->WaitForExit(20000) : STILL_ACTIVE; }

// Posting, not sending, so the program closes from its own message loop as it does for the user.
DWORD ProgramFixture::Close(HWND window) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitForExit();
}

}  // namespace test
