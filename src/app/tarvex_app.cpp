#include "app/tarvex_app.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include "app/language.h"
#include "app/message.h"
#include "framework/worker.h"

namespace app {

CTarvexApp::CTarvexApp() : machines_(profile_.Path()) {}

CTarvexApp::~CTarvexApp() { ExitRoutine(); }

bool CTarvexApp::InitInstance() {
    // 1. Controls and OLE; the start goes on whatever OLE reports.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                              ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                                              ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&icc);
    oleStarted_ = SUCCEEDED(::OleInitialize(nullptr));

    // 3-4. Profile and version values.
    programFolder_ = ProgramFolder();
    std::wstring programFile(MAX_PATH, L'\0');
    programFile.resize(::GetModuleFileNameW(nullptr, programFile.data(), MAX_PATH));
    FileVersion version;
    if (ReadFileVersion(programFile, version))
        WriteVersionValues(profile_, kMachineVersionKey, version);

    // 6. Command line.
    CommandLine commandLine = ParseCommandLine(::GetCommandLineW());

    // 7. Language library.
    language_ = LoadLanguageLibrary(programFolder_, ::GetUserDefaultLangID());
    std::wstring title = fw::LoadText(fw::ProgramInstance(), kTextAppTitle);
    if (!language_) {
        ::MessageBoxW(nullptr, kNoLanguageText, title.c_str(), MB_OK);
        return false;
    }
    fw::SetResourceModule(language_);

    // 8. The document and its window.
    CreateDocument(commandLine.address);
    documentCreated_ = true;
    frame_ = std::make_unique<CMainFrame>(machines_);
    if (!frame_->CreateFrame(title)) return false;
    SetMainWindow(frame_->Hwnd());
    SetAccelerators(::LoadAcceleratorsW(fw::ProgramInstance(), MAKEINTRESOURCEW(kAccelerators)));
    SetAddressOpener([this](const std::wstring& address) {
        if (frame_) frame_->OpenAddress(address);
    });
    if (!commandLine.address.empty()) frame_->OpenAddress(commandLine.address);

    // 9. Show.
    ::ShowWindow(frame_->Hwnd(), SW_SHOWNORMAL);
    ::UpdateWindow(frame_->Hwnd());
    ::DragAcceptFiles(frame_->Hwnd(), TRUE);
    return true;
}

void CTarvexApp::CreateDocument(const std::wstring& address) {
    SwapUpdateProgram(programFolder_);
    backupsFolder_ = EnsureBackupsFolder(programFolder_);
    SwitchPrivileges(kDocumentPrivileges, 4, true);
    ReadSettings(profile_, settings_);
    // The value list's columns follow the settings; shown columns take their index.
    reg::BuildValueColumns(settings_.columns);
    machines_.Load();
    ReadStartSettings(profile_, address, settings_);
}

void CTarvexApp::SaveDocument() {
    SaveDocumentSettings(profile_, settings_, JournalFile(),
                         frame_ ? frame_->CurrentAddress() : std::wstring());
    machines_.Save();
}

void CTarvexApp::DestroyDocument() {
    SaveDocument();
    for (const std::wstring& name : machines_.Names()) reg::DisconnectRemoteMachine(name, 0);
    SwitchPrivileges(kDocumentPrivileges, 4, false);
}

int CTarvexApp::ExitInstance(int loopResult) {
    if (documentCreated_) DestroyDocument();
    frame_.reset();
    ExitRoutine();
    return loopResult;
}

void CTarvexApp::ExitRoutine() {
    if (exited_) return;
    exited_ = true;
    SetAddressOpener(nullptr);
    // Workers end before anything they use goes away: each is stopped and waited for.
    fw::StopAllWorkers();
    SwitchPrivileges(kExitPrivileges, 6, false);
    if (language_) {
        fw::SetResourceModule(nullptr);
        ::FreeLibrary(language_);
        language_ = nullptr;
    }
    if (oleStarted_) {
        ::OleUninitialize();
        oleStarted_ = false;
    }
}

}  // namespace app
