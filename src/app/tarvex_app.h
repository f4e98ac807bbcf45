// The application object of tarvex: start-up order and the exit routine.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "app/main_frame.h"
#include "app/startup.h"
#include "framework/app.h"
#include "framework/profile.h"

namespace app {

// HKEY_LOCAL_MACHINE copy of the version values.
// The program's settings key under HKEY_CURRENT_USER.
constexpr const wchar_t* kProgramKey = L"Software\\Ulvar\\UVTarvex";
constexpr const wchar_t* kMachineVersionKey = L"HKEY_LOCAL_MACHINE\\Software\\Ulvar\\UVTarvex";

class CTarvexApp : public fw::App {
public:
    CTarvexApp();
    ~CTarvexApp() override;

    bool InitInstance() override;
    int ExitInstance(int loopResult) override;
    bool OnIdle(long count) override;

    // The exit routine; the restart paths call it before Windows restarts.
    void ExitRoutine();

    HMODULE LanguageLibrary() const { return language_.get(); }
    // The exit code when the start ended without running (a command of the command line).
    int ExitCode() const { return exitCode_; }
    document::CTarvexDoc* Document() { return doc_.get(); }

private:
    void CloseDocument();

    fw::Profile profile_{kProgramKey};
    fw::Module language_;
    std::wstring programFolder_;
    std::unique_ptr<document::CTarvexDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    bool exited_ = false;
    int exitCode_ = 1;
    // "/e FILE KEY" and "/s FILE": export or import with no window; true when one was given.
    bool RunCommandLine(const CommandLine& commandLine);
    // "/find ..." and unknown switches, before the language library and the document: true when
    // the start ends here (exit code set).
    bool RunConsoleCommand(const CommandLine& commandLine);
    // "/backup": a backup of the machine's hives, recorded in the journal; the exit code.
    DWORD RunBackupCommand(StdStream& out);
    bool oleStarted_ = false;
};

}  // namespace app
