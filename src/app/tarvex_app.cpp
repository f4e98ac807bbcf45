#include "app/tarvex_app.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include "app/language.h"
#include "app/startup_check.h"
#include "dialogs/message.h"
#include "document/backup_record.h"
#include "editors/hex_wnd.h"
#include "framework/worker.h"
#include "registry/export_import.h"
#include "inspector/inspect_command.h"
#include "maintenance/hive_jobs.h"
#include "search/find_command.h"
#include "startup/startup_command.h"

namespace app {

CTarvexApp::CTarvexApp() = default;

CTarvexApp::~CTarvexApp() { ExitRoutine(); }

bool CTarvexApp::InitInstance() {
    // 1. Controls and OLE; the start goes on whatever OLE reports.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                              ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                                              ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&icc);
    oleStarted_ = SUCCEEDED(::OleInitialize(nullptr));
    // 2. The hex editor control's window class and its clipboard.
    editors::RegisterHexWindowClass();

    // 3-4. Profile and version values.
    programFolder_ = ProgramFolder();
    std::wstring programFile(MAX_PATH, L'\0');
    programFile.resize(::GetModuleFileNameW(nullptr, programFile.data(), MAX_PATH));
    fw::FileVersion version;
    if (fw::ReadFileVersion(programFile, version))
        WriteVersionValues(profile_, kMachineVersionKey, version);

    // 6. Command line. A search or a misuse needs no window and no language library.
    CommandLine commandLine = ParseCommandLine(::GetCommandLineW());
    if (RunConsoleCommand(commandLine)) return false;

    // 7. Language library.
    language_ = LoadLanguageLibrary(programFolder_, ::GetUserDefaultLangID());
    std::wstring title = fw::LoadText(fw::ProgramInstance(), IDS_APP_TITLE);
    if (!language_) {
        ::MessageBoxW(nullptr, kNoLanguageText, title.c_str(), MB_OK);
        return false;
    }
    fw::SetResourceModule(language_.get());

    // 8. The document, its window, and the address or the new-document duties.
    doc_ = std::make_unique<document::CTarvexDoc>(profile_, programFolder_);
    doc_->Create();
    if (RunCommandLine(commandLine)) return false;
    // A compaction or restore that waited for a restart ends in its summary, and so does the start.
    if (commandLine.address.empty() && RunStartupCheck(*doc_)) return false;
    frame_ = std::make_unique<CMainFrame>(*doc_);
    if (!frame_->CreateFrame(title)) return false;
    doc_->SetFrame(frame_.get());
    SetMainWindow(frame_->Hwnd());
    SetAccelerators(::LoadAcceleratorsW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDR_MAIN_ACCELERATORS)));
    dialogs::SetAddressOpener([this](const std::wstring& address) {
        if (doc_) doc_->OpenAddress(address);
    });
    if (!commandLine.address.empty()) {
        // The address is opened as the document opens; a script file ends the start here.
        if (!doc_->OpenAddress(commandLine.address) && !doc_->NormalRun() &&
            commandLine.address.size() > 1 && commandLine.address[1] == L':') {
            // The import is in the journal: keep it, so it can be undone later.
            doc_->Save();
            return false;
        }
    } else {
        doc_->NewDocumentDuties();
    }

    // 9. Show.
    frame_->ShowFirstTime();
    doc_->UpdateAllViews(nullptr, document::kHintFirstUpdate);
    ::DragAcceptFiles(frame_->Hwnd(), TRUE);
    return true;
}

bool CTarvexApp::OnIdle(long count) {
    if (count == 0 && frame_) frame_->UpdateToolbar();
    return false;
}

bool CTarvexApp::RunCommandLine(const CommandLine& commandLine) {
    auto has = [&](const wchar_t* flag) {
        for (const std::wstring& f : commandLine.flags)
            if (_wcsicmp(f.c_str(), flag) == 0) return true;
        return false;
    };
    bool exporting = has(L"e"), importing = has(L"s");
    if (!exporting && !importing) return false;
    DWORD rc = ERROR_INVALID_PARAMETER;
    if (exporting && commandLine.arguments.size() >= 2) {
        rc = reg::ExportFile(commandLine.arguments[1], commandLine.arguments[0]);
    } else if (importing && !commandLine.arguments.empty()) {
        // Journaled like any change: the journal is read first and written back after. An
        // import whose record could not be kept cannot be undone: the script hears of it.
        doc_->SetWindowless(true);
        doc_->NewDocumentDuties();
        // What the document would have shown (a damaged journal set aside) goes to the script.
        auto tellScript = [this] {
            for (const std::wstring& text : doc_->TakeUnshownMessages()) StdStream(STD_ERROR_HANDLE).Write(text + L"\n");
        };
        tellScript();
        if (doc_->JournalError() != ERROR_SUCCESS) {
            exitCode_ = static_cast<int>(doc_->JournalError());
            return true;
        }
        rc = reg::ImportFile(&doc_->Journal(), commandLine.arguments[0],
                             commandLine.arguments.size() > 1 ? commandLine.arguments[1] : std::wstring()).code;
        doc_->Save();
        tellScript();
        if (rc == ERROR_SUCCESS) rc = doc_->JournalError();
    }
    exitCode_ = static_cast<int>(rc);
    return true;
}

bool CTarvexApp::RunConsoleCommand(const CommandLine& commandLine) {
    const std::vector<std::wstring>& words = commandLine.words;
    auto usage = [&] {
        StdStream(STD_ERROR_HANDLE).Write(kUsageText);
        exitCode_ = ERROR_INVALID_PARAMETER;
        return true;
    };
    auto command = [&](const wchar_t* name) {
        return !words.empty() && words[0].size() > 1 && (words[0][0] == L'/' || words[0][0] == L'-') &&
               _wcsicmp(words[0].c_str() + 1, name) == 0;
    };
    // Standard output, flushed; a failed write ends the command with its error.
    auto finish = [&](StdStream& out, DWORD rc) {
        DWORD flushed = out.Flush();
        exitCode_ = static_cast<int>(rc <= 1 && flushed != ERROR_SUCCESS ? flushed : rc);
        return true;
    };
    if (command(L"inspect")) {
        inspector::ScanOptions options;
        if (inspector::ParseInspectArguments({words.begin() + 1, words.end()}, options) != ERROR_SUCCESS)
            return usage();
        StdStream out(STD_OUTPUT_HANDLE);
        return finish(out, inspector::RunInspect(options, [&](const std::wstring& line) { return out.Write(line + L"\n"); }));
    }
    if (command(L"find")) {
        search::SearchOptions options;
        if (search::ParseFindArguments({words.begin() + 1, words.end()}, options) != ERROR_SUCCESS) return usage();
        StdStream out(STD_OUTPUT_HANDLE);
        return finish(out, search::RunFind(options, [&](const std::wstring& line) { return out.Write(line + L"\n"); }));
    }
    if (command(L"startup")) {
        if (words.size() > 1) return usage();
        StdStream out(STD_OUTPUT_HANDLE);
        // The page keeps folder items in the journal's folder ("backups" beside the program).
        const std::wstring keeping =
            programFolder_.empty() ? std::wstring() : programFolder_.substr(0, programFolder_.size() - 1) + L"\\backups\\startup";
        return finish(out, startup::RunStartupList(keeping, [&](const std::wstring& line) { return out.Write(line + L"\n"); }));
    }
    if (command(L"backup")) {
        if (words.size() != 1) return usage();
        StdStream out(STD_OUTPUT_HANDLE);
        return finish(out, RunBackupCommand(out));
    }
    for (const std::wstring& flag : commandLine.flags)
        if (!IsKnownFlag(flag)) return usage();
    return false;
}

DWORD CTarvexApp::RunBackupCommand(StdStream& out) {
    StdStream errors(STD_ERROR_HANDLE);
    auto systemText = [](DWORD code) {
        std::wstring text = fw::SystemMessage(code);
        return text.empty() ? L"error " + std::to_wstring(code) : text;
    };
    // The document's texts (a damaged journal set aside) come from the language library.
    language_ = LoadLanguageLibrary(programFolder_, ::GetUserDefaultLangID());
    if (language_) fw::SetResourceModule(language_.get());
    document::CTarvexDoc doc(profile_, programFolder_);
    doc.Create();
    doc.SetWindowless(true);
    doc.ReadJournal();
    auto tellMessages = [&] {
        for (const std::wstring& text : doc.TakeUnshownMessages()) errors.Write(text + L"\n");
    };
    tellMessages();
    // Without the journal the backup could not be recorded, and the restore page would never
    // find it.
    if (DWORD rc = doc.JournalError()) {
        errors.Write(L"The journal cannot be read: " + systemText(rc) + L"\n");
        return rc;
    }
    // A backup an ended run put in place but never recorded is taken in (or, damaged, removed).
    {
        std::vector<std::pair<std::wstring, DWORD>> failed;
        if (document::AdoptUnrecordedBackups(maintenance::DataFolderOf(doc.JournalFile()), doc, failed) > 0)
            doc.Save();
        for (const auto& [file, why] : failed) errors.Write(file + L": " + systemText(why) + L"\n");
    }
    maintenance::BackupOutcome result;
    {
        maintenance::HivePrivileges privileges;
        result = maintenance::BackupAllHives(maintenance::DataFolderOf(doc.JournalFile()), {}, {});
    }
    // A line per key that failed, whether or not a file was made (a key too large for the
    // format fails the whole backup and is named here).
    auto tellFailedKeys = [&] {
        for (const maintenance::HiveOutcome& hive : result.hives)
            if (hive.error != ERROR_SUCCESS) out.Write(hive.name + L"\t" + systemText(hive.error) + L"\n");
    };
    if (result.error != ERROR_SUCCESS) {
        errors.Write(L"No backup was made: " + systemText(result.error) + L"\n");
        tellFailedKeys();
        return result.error;
    }
    document::AddBackupRecord(result.file, doc);
    doc.Save();
    tellMessages();
    out.Write(result.file + L"\n");
    tellFailedKeys();
    if (DWORD rc = doc.JournalError()) {
        errors.Write(L"The backup was made but the journal cannot be saved: " + systemText(rc) + L"\n");
        return rc;
    }
    return result.FirstError();
}

void CTarvexApp::CloseDocument() {
    if (!doc_) return;
    // Workers report to the document and the panes: they end first.
    fw::StopAllWorkers();
    doc_->Save();
    doc_->SetFrame(nullptr);
    frame_.reset();
    doc_.reset();
}

int CTarvexApp::ExitInstance(int loopResult) {
    CloseDocument();
    ExitRoutine();
    return loopResult;
}

void CTarvexApp::ExitRoutine() {
    if (exited_) return;
    exited_ = true;
    dialogs::SetAddressOpener(nullptr);
    // Workers end before anything they use goes away: each is stopped and waited for.
    fw::StopAllWorkers();
    if (doc_) doc_->SetFrame(nullptr);
    frame_.reset();
    doc_.reset();
    reg::SwitchPrivileges(kExitPrivileges, 6, false);
    editors::UnregisterHexWindowClass();
    if (language_) {
        fw::SetResourceModule(nullptr);
        language_.reset();
    }
    if (oleStarted_) {
        ::OleUninitialize();
        oleStarted_ = false;
    }
}

}  // namespace app
