// The application object of tarvex: start-up order and the exit routine.
#pragma once
#include <windows.h>
#include <memory>
#include <string>

#include "app/main_frame.h"
#include "app/settings.h"
#include "app/startup.h"
#include "framework/app.h"
#include "framework/profile.h"
#include "registry/locations.h"

namespace app {

// HKEY_LOCAL_MACHINE copy of the version values.
constexpr const wchar_t* kMachineVersionKey = L"HKEY_LOCAL_MACHINE\\Software\\Ulvar\\UVTarvex";

class CTarvexApp : public fw::App {
public:
    CTarvexApp();
    ~CTarvexApp() override;

    bool InitInstance() override;
    int ExitInstance(int loopResult) override;

    // The exit routine; the restart paths call it before Windows restarts.
    void ExitRoutine();

    HMODULE LanguageLibrary() const { return language_; }
    const std::wstring& BackupsFolder() const { return backupsFolder_; }
    std::wstring JournalFile() const { return backupsFolder_ + L"\\uv_index"; }
    Settings& CurrentSettings() { return settings_; }

private:
    void CreateDocument(const std::wstring& address);
    // The document's save: settings and the remote machine list.
    void SaveDocument();
    void DestroyDocument();

    fw::Profile profile_;
    HMODULE language_ = nullptr;
    std::wstring programFolder_;
    std::wstring backupsFolder_;
    reg::RemoteMachineList machines_;
    Settings settings_;
    std::unique_ptr<CMainFrame> frame_;
    bool exited_ = false;
    bool documentCreated_ = false;
    bool oleStarted_ = false;
};

}  // namespace app
