// The one document: the current address and page, the settings, the remote machines, facts
// about the machine and the user, and the save that runs before every navigation.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/address.h"
#include "document/message_kind.h"
#include "document/settings.h"
#include "framework/document.h"
#include "framework/profile.h"
#include "inspector/problem_entry.h"
#include "journal/journal.h"
#include "registry/clipboard.h"
#include "registry/locations.h"

namespace document {

// View hints.
enum : int {
    // The first update after an address was opened: the right pane builds the page it names.
    kHintFirstUpdate = -1,
    kHintAddress = 0,
    kHintKeyAdded = 1,
    kHintKeyRemoved = 2,
    // A hive is about to be unloaded: views close every key handle they hold at or below the
    // notice's path.
    kHintReleaseKeys = 3,
    kHintKeyRenamed = 16,
    kHintKeyDeleted = 17,
    kHintKeyCreated = 18,
    kHintValueDeleted = 20,
    kHintValueRenamed = 21,
    kHintValueWritten = 22,
    kHintValueEdited = 23,
    kHintUndoNewest = 32,
    kHintBookmarkAdded = 33,
    kHintBackupMade = 48,
    kHintBackupRemoved = 49,
    kHintProblemRemoved = 65,
    kHintProblemsEmptied = 66,
    // The problem entries are complete (the replacement search has ended): pages showing one
    // fill again.
    kHintProblemsReady = 67,
    kHintMachineConnected = 80,
    kHintSettings = 96,
};

// What the frame shows for the document (title, status bar, address bar) and how the document
// talks to the user: the document builds no window and sets no cursor itself. A document
// without a frame answers questions "no" and keeps its messages for the frame to come or for a
// windowless run to write out.
class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;
    virtual void SetTitle(const std::wstring& title) = 0;
    virtual void SetStatusText(const std::wstring& text) = 0;
    virtual void PushAddress(const std::wstring& address, int maxStrings) = 0;
    // Asks whether to import a registry script given as an address.
    virtual bool AskImport(const std::wstring& file) = 0;
    virtual void ShowImportResult(const std::wstring& text) = 0;
    // A message through the one message window: the text, else the system's text for the
    // Windows error code. IDOK or IDCANCEL.
    virtual int ShowMessage(MessageKind kind, const std::wstring& text, DWORD code) = 0;
    // The question of a paste that meets an item of the same name: kAnswerYes and the others
    // of registry/clipboard.h.
    virtual int AskReplace(const reg::ReplaceQuestion& question) = 0;
    // The wait cursor, on while a long job runs.
    virtual void SetBusy(bool busy) = 0;
};

// Files that could not be removed, one a line with the reason (or that they were kept with the
// journal that names them), for the user's message.
std::wstring FilesLeftText(const std::vector<journal::FileLeft>& left);

class CTarvexDoc : public fw::Document {
public:
    CTarvexDoc(fw::Profile profile, std::wstring programFolder);
    ~CTarvexDoc() override;

    // Creation: settings, remote machines, names, privileges, fixed texts, folders.
    void Create();
    // The duties of a start without an address.
    void NewDocumentDuties();
    // The frame shows, first, the messages told while there was none (not the questions:
    // those were answered "no" when they were asked).
    void SetFrame(DocumentFrame* frame);
    // The messages told while there was no frame, taken away: a windowless run writes them to
    // standard error.
    std::vector<std::wstring> TakeUnshownMessages();
    // The same, each with its kind, for a window shown without the frame.
    struct KeptMessage {
        MessageKind kind;
        std::wstring text;
    };
    std::vector<KeptMessage> TakeUnshownMessagesWithKinds();

    // The one way to navigate. True when the address was opened (the views then update).
    bool OpenAddress(const std::wstring& address);
    void Save();

    // The open step: false to stop. The address step: takes the address in.
    bool OpenStep(const std::wstring& address);
    void AddressStep(const std::wstring& address);

    const std::wstring& CurrentAddress() const { return current_; }
    const PageAddress& Page() const { return page_; }
    const std::wstring& Title() const { return title_; }
    Settings& CurrentSettings() { return settings_; }
    reg::RemoteMachineList& Machines() { return machines_; }
    const std::wstring& ComputerName() const { return computer_; }
    const std::wstring& UserName() const { return user_; }
    const std::wstring& AccountText() const { return account_; }
    const OSVERSIONINFOW& Version() const { return version_; }
    bool Windows9x() const { return version_.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }
    const std::wstring& FixedText(unsigned id) const;
    const std::wstring& JournalFile() const { return journalFile_; }
    const std::wstring& ProgramFolder() const { return programFolder_; }
    bool NormalRun() const { return normalRun_; }
    const fw::Profile& Profile() const { return profile_; }

    // The change journal. It is read before the document first saves, whatever way the
    // program started, so a stored journal is never overwritten with empty lists.
    journal::Journal& Journal() { return journal_; }
    // Reading and writing the journal file; set to the journal file by Create(). A journal
    // that could not be read is never written in the same run; a failed save is reported.
    std::function<DWORD()> loadJournal;
    std::function<DWORD()> saveJournal;
    // The newest action undone after a question; false when there is none or it failed.
    bool UndoNewest();
    // Undoes action `index` (0 = oldest) and tells every view but `asking` what changed.
    journal::UndoResult UndoAction(size_t index, fw::View* asking);
    // The folder of the journal file, where snapshots and backups go.
    std::wstring DataFolder() const;
    // Makes `folder` the data folder: made ready, the journal and every file its records name
    // copied into it, the setting that names it stored and checked, and only then the old files
    // removed. 0, or the code of what failed, told to the user already: then the old folder
    // stays in use with everything in it. Files that could not be removed are named too.
    DWORD ChangeDataFolder(const std::wstring& folder);
    // Stores the setting that names the data folder ("data folder" and whether the user chose
    // it) and checks that it holds; 0 or why not. Set to the profile by Create().
    std::function<DWORD(const std::wstring& folder, bool chosen)> storeDataFolder;
    // Writes what the settings page changed and tells the views (settings hint).
    void ApplySettings();
    // A run from the command line shows no message window: journal failures are only kept,
    // and JournalError() gives the first that still holds (0 when the journal is safe).
    void SetWindowless(bool windowless) { windowless_ = windowless; }
    // Reads the journal file now (once), without the other new-document duties: for a command
    // that adds a record and saves.
    void ReadJournal() { EnsureJournalRead(); }
    DWORD JournalError() const { return journalReadError_ ? journalReadError_ : journalSaveError_; }
    // The last save's failure only (0 when the journal is on disk as it stands).
    DWORD JournalSaveError() const { return journalSaveError_; }
    // Flushes the current key to disk.
    void FlushCurrentKey();
    // Export and import of the current key (kinds 1 script, 2 hive, 3 .reg, as the file
    // dialogs offer them); the result is shown, and the text returned.
    std::wstring ExportCurrentKey(const std::wstring& file, int kind);
    std::wstring ImportIntoCurrentKey(const std::wstring& file, int kind);
    // A hive file as a key below HKEY_LOCAL_MACHINE or HKEY_USERS, and back.
    DWORD LoadHive(const std::wstring& file, const std::wstring& name);
    DWORD UnloadHive();
    bool CanExport() const { return !current_.empty(); }
    bool CanLoadHive() const;
    bool CanUnloadHive() const;
    // Keys and values on the clipboard: copy or cut, paste, and a key dragged onto another.
    bool PutItems(HWND owner, const std::wstring& source, const std::vector<std::wstring>& items, bool cut);
    bool PasteFromClipboard(HWND owner, const std::wstring& destination);
    bool MoveKeyByDrag(const std::wstring& source, const std::wstring& destinationParent);
    const reg::ClipboardState& Clipboard() const { return clipboard_; }
    // A message through the one message window (the frame's), as the document's own are.
    int ShowMessage(MessageKind kind, const std::wstring& text, DWORD code) { return Tell(kind, text, code); }

    // The problem entries of the last inspector scan, in the order of the output pane's rows:
    // an entry's index is its number in "\\.\Elog:". The search list holds those of them that
    // the replacement search works on.
    size_t ProblemCount() const { return problems_.size(); }
    // The entry of that number, or null.
    inspector::CErrorLog* Problem(size_t number) const {
        return number < problems_.size() ? problems_[number].get() : nullptr;
    }
    void AppendProblem(std::unique_ptr<inspector::CErrorLog> entry);
    // Takes the entry out of both lists and destroys it; the views hear hint 65 with the
    // number (as text) in the notice's `extra` and the entry's key path in `path`. False when
    // there is no such entry, or while the entries are in use.
    bool RemoveProblem(size_t number);
    // Destroys every entry (hint 66). Nothing happens while the entries are in use.
    void EmptyProblems();
    // Keeps only the first `count` entries (without hints: the caller removes their rows);
    // for the pane that makes them, before any worker reads them.
    void KeepProblems(size_t count);
    // Fills the search list anew from the problem list; its size.
    size_t BuildSearchList();
    const std::vector<inspector::CErrorLog*>& SearchList() const { return searchList_; }
    // While a scan or its replacement search runs, a worker may read and write the entries:
    // pages neither read them nor remove them then.
    bool ProblemsInUse() const { return problemsInUse_; }
    void SetProblemsInUse(bool inUse) { problemsInUse_ = inUse; }

    // Importing a registry script named on the command line or dropped on the window; the
    // text to show the user. Set to the registry script importer by Create().
    std::function<std::wstring(const std::wstring& file)> importScript;

private:
    int Tell(MessageKind kind, const std::wstring& text, DWORD code);
    int TellText(MessageKind kind, unsigned textNumber);
    void ShowPasteResult(LONG rc);
    int AskReplace(const reg::ReplaceQuestion& question);
    void EnsureJournalRead();
    void SendPasteHints(const std::vector<reg::PasteOutcome>& outcomes);
    DWORD SaveJournalFile();
    DWORD StoreDataFolder(const std::wstring& folder, bool chosen);
    // The data folder a start would take from the stored settings.
    std::wstring StoredDataFolder() const;

    fw::Profile profile_;
    std::wstring programFolder_;  // ends with a backslash
    DocumentFrame* frame_ = nullptr;
    struct Unshown {
        MessageKind kind;
        std::wstring text;
        DWORD code;
    };
    std::vector<Unshown> unshown_;
    std::wstring current_;
    PageAddress page_;
    std::wstring title_;
    Settings settings_;
    reg::RemoteMachineList machines_;
    std::wstring computer_, user_, account_;
    OSVERSIONINFOW version_{};
    std::wstring fixedTexts_[7];
    LANGID language_ = 0;
    std::wstring journalFile_;
    journal::Journal journal_;
    reg::ClipboardState clipboard_;
    bool normalRun_ = false;
    // The data folder the user chose, while it was missing at start and the program's own
    // "backups" stands in: it stays the stored choice, so a later start finds its journal.
    std::wstring chosenFolderAway_;
    bool journalRead_ = false;
    bool journalWritable_ = true;
    DWORD journalReadError_ = ERROR_SUCCESS;
    DWORD journalSaveError_ = ERROR_SUCCESS;
    bool windowless_ = false;
    bool created_ = false;
    std::vector<std::unique_ptr<inspector::CErrorLog>> problems_;
    std::vector<inspector::CErrorLog*> searchList_;
    bool problemsInUse_ = false;
};

}  // namespace document
