// For tests of tarvex.exe itself: the ready folder's program copied into a folder of its own,
// laid out as a user unzips it, then started and closed as the user does.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support.h"

namespace test {

class ProgramFixture : public ::testing::Test {
protected:
    // Copies tarvex.exe, and the language library beside it unless told not to.
    void Install(bool withLanguage = true);
    std::wstring Program() const { return folder / L"tarvex.exe"; }

    // Starts the installed copy with `arguments` (a run still going is ended first).
    bool Launch(const std::wstring& arguments);
    // Launches and waits up to 20 seconds for the first window of the class: the main window
    // unless another is named; null when none showed.
    HWND Start(const std::wstring& arguments, const std::wstring& windowClass = {});
    // The run's first window of the class, waiting up to `ms`.
    HWND WaitForWindow(const std::wstring& windowClass, DWORD ms = 20000);
    // The run's exit code, or STILL_ACTIVE when it did not end within 20 seconds.
    DWORD WaitForExit();
    // Closes `window` as the user does and waits for the end: the exit code.
    DWORD Close(HWND window);

    ProgramKeys keys;  // put back as they were when the test ends
    TempFolder folder;

private:
    std::unique_ptr<ChildProcess> run_;
};

}  // namespace test
