/*
 * Holds the document's state and routes every change to the views. Create() picks the data folder
 * from the settings and wires the journal's load, save and keeper callbacks to it. The journal is
 * then read lazily, once, before anything may write it. Navigation runs through OpenAddress: it
 * saves, lets OpenStep decide whether to go on, lets AddressStep take the address in, then sends
 * the first-update hint. Undo, paste, hive load and unload, and data-folder moves report what
 * changed as hints carrying a ChangeNotice. Messages go to the frame, or wait in unshown_ until
 * SetFrame or a Take call drains them.
 */
#include "document/document.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>

#include "document/program_folder.h"
#include "framework/app.h"
#include "framework/version_info.h"
#include "ids.h"
#include "journal/data_folder.h"
#include "registry/key_ops.h"
#include "registry/export_import.h"
#include "registry/script_import.h"

namespace document {
namespace {

// Switched on only around RegLoadKeyW in LoadHive, and off again whatever the load returned.
const wchar_t* const kHivePrivileges[2] = {L"SeBackupPrivilege", L"SeRestorePrivilege"};
// Pairs of journal action kind and the text id that names it, searched by UndoNewest; a kind not
// listed leaves the kind's text empty in the question.
const unsigned kKindTexts[5][2] = {{1, IDS_ACTION_RENAME}, {2, IDS_ACTION_DELETE}, {3, IDS_ACTION_CHANGE},
                                   {4, IDS_ACTION_CREATE}, {255, IDS_ACTION_GROUP}};

// Loaded by Create into fixedTexts_ at the same index, and FixedText finds ids by that index, so
// both arrays must keep one order.
const unsigned kFixedTextIds[7] = {IDS_DEFAULT_VALUE_NAME, IDS_VALUE_NOT_SET, IDS_ZERO_LENGTH_VALUE,
                                   IDS_KEY_CANNOT_OPEN,    IDS_NO_WRITE_TIME, IDS_KEY_WORD,
                                   IDS_PARENT_KEY};
// Each fixed text is cut to at most this many characters when it is loaded.
constexpr size_t kFixedTextChars = 64;

// The text with each "%s" replaced by the next part, in order.
std::wstring FillText(unsigned id, std::initializer_list<std::wstring> parts) {
    std::wstring text = fw::LoadText(id);
    size_t from = 0;
    for (const std::wstring& part : parts) {
        // Each search starts after the part last put in, so a "%s" inside a part stays as it is:
        // "%s in %s" with {"a%s", "b"} gives "a%s in b". Parts beyond the placeholders are
        // dropped, and placeholders beyond the parts stay.
        size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos) break;
        text.replace(at, 2, part);
        from = at + part.size();
    }
    return text;
}

// The views hear of an undo as of the change it makes: a deletion undone is a creation.
int UndoHint(const journal::UndoResult& undone, fw::ChangeNotice& notice) {
    const std::wstring& path = undone.keyPath;
    switch (undone.kind) {
    // A key's notice carries the name it had before the undo first and the current path second; a
    // value's carries the key path, the earlier name, then the current value name.
    case journal::Undone::Rename:
        notice = undone.key ? fw::ChangeNotice{undone.renamedFrom, path, L""}
                            : fw::ChangeNotice{path, undone.renamedFrom, undone.valueName};
        return undone.key ? kHintKeyRenamed : kHintValueRenamed;
    case journal::Undone::Delete:
        // A key comes back split into its parent and its last part, so a view can add it under the
        // parent.
        notice = undone.key ? fw::ChangeNotice{reg::PathParent(path), reg::PathLastPart(path), L""}
                            : fw::ChangeNotice{path, undone.valueName, L""};
        return undone.key ? kHintKeyCreated : kHintValueWritten;
    case journal::Undone::Change:
        notice = fw::ChangeNotice{path, undone.valueName, L""};
        return kHintValueEdited;
    case journal::Undone::Create:
        notice = undone.key ? fw::ChangeNotice{reg::PathParent(path), reg::PathLastPart(path), L""}
                            : fw::ChangeNotice{path, undone.valueName, L""};
        return undone.key ? kHintKeyDeleted : kHintValueDeleted;
    default:
        // A group, or a record of no kind this program makes: its description as the name.
        notice = fw::ChangeNotice{L"", undone.description, L""};
        return kHintProblemRemoved;
    }
}

}  // namespace

// machines_ is built from profile_ after it was moved in; this holds because profile_ is declared
// before machines_.
CTarvexDoc::CTarvexDoc(fw::Profile profile, std::wstring programFolder)
    : profile_(std::move(profile)),
      programFolder_(std::move(programFolder)),
      machines_(profile_.Path()) {
    // The trailing backslash lets programFolder_ + L"backups" form a path; Create strips it again.
    // An empty folder stays empty.
    if (!programFolder_.empty() && programFolder_.back() != L'\\') programFolder_ += L'\\';
}

CTarvexDoc::~CTarvexDoc() {
    // Only a document that finished Create() gives back its privileges and remote connections.
    if (!created_) return;
    reg::SwitchPrivileges(kDocumentPrivileges, 4, false);
    for (const std::wstring& name : machines_.Names()) reg::DisconnectRemoteMachine(name, 0);
}

void CTarvexDoc::Create() {
    fw::ReadWindowsVersion(version_);
    ReadSettings(profile_, settings_);
    machines_.Load();

    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    // On failure computer_ stays empty, and OpenStep then skips its check for this computer's
    // prefix.
    if (::GetComputerNameW(computer, &length)) computer_ = computer;
    wchar_t user[265] = {};
    length = 265;
    if (::GetUserNameW(user, &length)) user_ = user;
    // Built even when a name could not be read: an empty side still gets the backslash.
    account_ = computer_ + L"\\" + user_;

    // Switched off again in the destructor, which runs that step only once created_ is set.
    reg::SwitchPrivileges(kDocumentPrivileges, 4, true);
    for (int i = 0; i < 7; ++i) fixedTexts_[i] = fw::LoadText(kFixedTextIds[i]).substr(0, kFixedTextChars);
    language_ = ::GetUserDefaultLangID();

    // The program folder without its trailing backslash, the form SwapUpdateProgram and
    // EnsureBackupsFolder are given.
    std::wstring folder = programFolder_.substr(0, programFolder_.size() - 1);
    SwapUpdateProgram(folder);
    std::wstring dataFolder = EnsureBackupsFolder(folder);
    // A data folder chosen on the settings page holds the journal from then on.
    if (settings_.dataFolderChosen && !settings_.dataFolder.empty() &&
        !journal::SameFolder(settings_.dataFolder, dataFolder)) {
        // The chosen folder is taken only if it exists as a directory now. Otherwise it is kept in
        // chosenFolderAway_, Save goes on storing it as the choice, and the warning names both
        // folders.
        const DWORD attributes = ::GetFileAttributesW(journal::FolderToProbe(settings_.dataFolder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            dataFolder = journal::TrimFolder(settings_.dataFolder);
        else {
            chosenFolderAway_ = journal::TrimFolder(settings_.dataFolder);
            Tell(kMessageWarning, FillText(IDS_DATA_FOLDER_MISSING, {settings_.dataFolder, dataFolder}), 0);
        }
    }
    // DataFolder() is derived from this path, so both move together.
    journalFile_ = dataFolder + L"\\" + journal::kJournalFileName;
    journal_.SetFolder(dataFolder);
    journal_.SetUser(user_);
    // Runs only from EnsureJournalRead. A successful read can still report a damaged-copy path,
    // and the user is then told that path.
    loadJournal = [this]() -> DWORD {
        std::wstring damagedCopy;
        DWORD rc = journal::LoadJournal(journalFile_, journal_.Lists(), &damagedCopy);
        if (rc == ERROR_SUCCESS && !damagedCopy.empty()) {
            std::wstring text = fw::LoadText(IDS_JOURNAL_DAMAGED);
            size_t at = text.find(L"%s");
            if (at != std::wstring::npos) text.replace(at, 2, damagedCopy);
            Tell(kMessageWarning, text, 0);
        }
        // What ended runs left half-written goes; what cannot go is said, one line a file.
        if (rc == ERROR_SUCCESS) {
            std::vector<std::pair<std::wstring, DWORD>> failed;
            // Leftover temporaries are removed only after a successful read, never beside a
            // journal that could not be read.
            journal::RemoveLeftTemporaries(journal_.Folder(), failed);
            for (const auto& [file, why] : failed) {
                std::wstring text = fw::LoadText(IDS_TEMPORARY_NOT_REMOVED);
                for (const std::wstring& part : {file, fw::SystemMessage(why)}) {
                    size_t at = text.find(L"%s");
                    if (at != std::wstring::npos) text.replace(at, 2, part);
                }
                Tell(kMessageWarning, text, 0);
            }
        }
        return rc;
    };
    // Writes the journal's current lists to the journal file; SaveJournalFile decides whether it
    // may run.
    saveJournal = [this] { return journal::SaveJournal(journalFile_, journal_.Lists()); };
    storeDataFolder = [this](const std::wstring& folder, bool chosen) { return StoreDataFolder(folder, chosen); };
    // A group (an import) has its record on the disk before its first change, or makes none.
    // A journal not read yet is never written over: then nothing can be kept.
    journal_.SetKeeper([this]() -> DWORD { return journalRead_ ? SaveJournalFile() : DWORD(ERROR_NOT_READY); });
    // The script's kind decides how it is read, through the same path a dropped file takes.
    importScript = [this](const std::wstring& file) {
        // Read by its kind, as the import command reads it.
        return reg::ImportResultText(reg::ImportDroppedFile(&journal_, file));
    };
    // Run after every callback is set; created_ is set last, so a Create that throws leaves the
    // destructor with nothing to undo.
    ReadStartSettings(profile_, current_, settings_);
    created_ = true;
}

// A linear search of the seven ids. An unknown id gives a static empty string, so the reference
// returned always stays valid.
const std::wstring& CTarvexDoc::FixedText(unsigned id) const {
    static const std::wstring none;
    for (int i = 0; i < 7; ++i)
        if (kFixedTextIds[i] == id) return fixedTexts_[i];
    return none;
}

namespace {
// A journal text with the file and the system's message for `code` in place of its "%s".
std::wstring JournalText(unsigned id, const std::wstring& file, DWORD code) {
    std::wstring text = fw::LoadText(id);
    for (const std::wstring& part : {file, fw::SystemMessage(code)}) {
        size_t at = text.find(L"%s");
        if (at != std::wstring::npos) text.replace(at, 2, part);
    }
    return text;
}
}  // namespace

void CTarvexDoc::EnsureJournalRead() {
    if (journalRead_) return;
    // Set before the load, so there is one attempt per run even when it fails, and the keeper may
    // save from then on. With no loadJournal the journal counts as read and writable.
    journalRead_ = true;
    if (!loadJournal) return;
    DWORD rc = loadJournal();
    if (rc == ERROR_SUCCESS) {
        // Records older than the days the user keeps go, with their files: the data folder
        // does not grow without bound. A value set by hand outside 1 to 90 counts as its
        // nearest end.
        const int days = std::clamp(settings_.keepUndoDays, 1, 90);
        // The cutoff is now minus the kept days in seconds: with 30 days, 30 × 86400 = 2592000
        // seconds back.
        journal::ForgetActionsBefore(journal_, static_cast<int64_t>(std::time(nullptr)) - int64_t{days} * 86400);
        return;
    }
    // What is stored was not read (another program holds the file, no access): written now,
    // it would be replaced by this run's records. It is left alone until the program ends.
    journalWritable_ = false;
    // Kept for JournalError() and for every later save, which returns it instead of writing.
    journalReadError_ = rc;
    // A windowless run shows nothing; the error stays available through JournalError().
    if (!windowless_) Tell(kMessageError, JournalText(IDS_JOURNAL_UNREAD, journalFile_, rc), 0);
}

DWORD CTarvexDoc::SaveJournalFile() {
    // With no saveJournal set, a save counts as done.
    if (!saveJournal) return ERROR_SUCCESS;
    // ERROR_READ_FAULT stands in when the read failed with code 0, so a save never reports success
    // over an unread journal.
    if (!journalWritable_) return journalReadError_ ? journalReadError_ : DWORD(ERROR_READ_FAULT);
    DWORD rc = saveJournal();
    // Said once for each spell of failures: the records stay in memory, and the next save
    // that works writes them all.
    if (rc != ERROR_SUCCESS && rc != journalSaveError_ && !windowless_)
        Tell(kMessageError, JournalText(IDS_JOURNAL_NOT_SAVED, journalFile_, rc), 0);
    // A success resets the code. For example fail 5, fail 5, success, fail 5 gives two messages.
    journalSaveError_ = rc;
    return rc;
}

void CTarvexDoc::NewDocumentDuties() {
    normalRun_ = true;
    EnsureJournalRead();
    if (settings_.rememberLastKey > 0) {
        // The remembered key is reused only if it begins with "HKEY"; anything else clears
        // current_. A setting of 0 or below keeps the address ReadStartSettings gave.
        current_ = settings_.lastOpenKey.compare(0, 4, L"HKEY") == 0 ? settings_.lastOpenKey
                                                                     : std::wstring();
    }
}

void CTarvexDoc::Save() {
    // Never write the journal over a stored one that was not read yet.
    EnsureJournalRead();
    // While a chosen folder is missing, its path is stored in place of the folder in use, so the
    // choice survives for a later start.
    SaveDocumentSettings(profile_, settings_,
                         chosenFolderAway_.empty() ? journalFile_ : chosenFolderAway_ + L"\\" + journal::kJournalFileName,
                         current_);
    machines_.Save();
    SaveJournalFile();
}

bool CTarvexDoc::OpenAddress(const std::wstring& address) {
    // The save runs before every attempt, even when OpenStep then stops.
    Save();
    if (!OpenStep(address)) return false;
    AddressStep(address);
    // Sent only on true; every address OpenStep handles itself leaves the views to the hints
    // AddressStep's frame calls cause.
    UpdateAllViews(nullptr, kHintFirstUpdate);
    return true;
}

bool CTarvexDoc::OpenStep(const std::wstring& address) {
    // The same address again does nothing at all.
    if (address == current_) return false;
    // Addresses of this computer and page addresses go on to AddressStep through OpenAddress,
    // followed by the first-update hint.
    if (!computer_.empty() && reg::StartsWithNoCase(address, computer_)) return true;
    if (IsPageAddress(address)) return true;
    // Exactly "../" in any case moves to the parent of the current address.
    if (address.size() == 3 && reg::StartsWithNoCase(address, L"../")) {
        AddressStep(ParentAddress(current_));
        return false;
    }
    if (reg::StartsWithNoCase(address, L"HKEY")) {
        AddressStep(address);
        return false;
    }
    // Anything of three characters or fewer that matched nothing above is ignored.
    if (address.size() > 3) {
        // A drive letter in front, as in "C:\x.rxp", marks a file to import after the user agrees;
        // other addresses are taken in as they are.
        if (address[1] == L':') {
            if (frame_ && frame_->AskImport(address)) {
                std::wstring text = importScript ? importScript(address) : fw::SystemMessage(ERROR_NOT_SUPPORTED);
                if (frame_) frame_->ShowImportResult(text);
                // Set only after an import ran, so the run no longer counts as a normal one.
                normalRun_ = false;
            }
        } else {
            AddressStep(address);
        }
    }
    return false;
}

void CTarvexDoc::AddressStep(const std::wstring& address) {
    // Reset first, so a registry address drops any page shown.
    page_.kind = kNoPage;
    if (reg::StartsWithNoCase(address, L"HKEY_") || !IsPageAddress(address)) {
        current_ = address;
        title_ = AddressTitle(address);
        if (frame_) {
            frame_->SetTitle(title_);
            frame_->SetStatusText(address);
            // An empty address is never pushed, and neither is any address when the path display
            // is off.
            if (!address.empty() && settings_.showPath != 0)
                frame_->PushAddress(address, settings_.maxStrings);
        }
        return;
    }
    PageAddress page;
    if (!ParsePageAddress(address, programFolder_, page)) {
        // Unknown, or a name beyond what a page takes: nothing changes, and the user hears why.
        Tell(kMessageError, L"", ERROR_BAD_PATHNAME);
        return;
    }
    page_ = page;
    std::wstring caption;
    // An edit page is titled by its value name, or by the default-value text when that name is
    // empty.
    if (page.kind == kPageEdit) {
        caption = page.valueName.empty() ? FixedText(IDS_DEFAULT_VALUE_NAME) : page.valueName;
    } else {
        caption = fw::LoadText(page.captionText);
    }
    // An empty caption keeps the previous title.
    if (!caption.empty()) {
        title_ = caption;
        if (frame_) frame_->SetTitle(title_);
    }
}

bool CTarvexDoc::UndoNewest() {
    auto& actions = journal_.Actions();
    if (actions.empty()) return false;
    const journal::CLogAction& a = actions.back();
    std::wstring kind;
    // The last match wins; with no match the kind text stays empty.
    for (const auto& k : kKindTexts)
        if (k[0] == a.kind) kind = fw::LoadText(k[1]);
    std::wstring item = fw::LoadText(a.object == journal::kObjectKey ? IDS_KEY_WORD : IDS_COLUMN_VALUE);
    // A value is named by its key path, a backslash and its value name.
    std::wstring what = a.object == journal::kObjectKey ? a.keyPath : a.keyPath + L"\\" + a.valueName;
    std::wstring text = fw::LoadText(IDS_UNDO_QUESTION);
    for (const std::wstring& part : {kind, item, what}) {
        size_t at = text.find(L"%s");
        if (at != std::wstring::npos) text.replace(at, 2, part);
    }
    // Without a frame Tell answers IDCANCEL, so nothing is ever undone without a question
    // answered.
    if (Tell(kMessageQuestion, text, 0) != IDOK) return false;
    // The newest action is the last in the list.
    const journal::UndoResult undone = journal_.UndoAction(actions.size() - 1);
    if (undone.error != ERROR_SUCCESS) {
        // A group undone in part changed some keys: the views read them again.
        if (undone.kind != journal::Undone::Nothing) UpdateAllViews(nullptr, kHintAddress);
        Tell(kMessageError, L"", undone.error);
        return false;
    }
    fw::ChangeNotice change;
    const int hint = UndoHint(undone, change);
    UpdateAllViews(nullptr, hint, &change);
    // The exact change first, then a general address hint so every view reads its key again.
    UpdateAllViews(nullptr, kHintAddress);
    // The undo itself worked; the warning lists files that could not be removed.
    if (!undone.filesLeft.empty()) Tell(kMessageWarning, FillText(IDS_UNDO_FILES_LEFT, {FilesLeftText(undone.filesLeft)}), 0);
    return true;
}

// Unlike UndoNewest, no question is asked and no address hint is sent on success. The view that
// asked is left out, and it gets the result to report itself.
journal::UndoResult CTarvexDoc::UndoAction(size_t index, fw::View* asking) {
    const journal::UndoResult undone = journal_.UndoAction(index);
    if (undone.error != ERROR_SUCCESS) {
        // A group undone in part changed some keys: the views read them again.
        if (undone.kind != journal::Undone::Nothing) UpdateAllViews(asking, kHintAddress);
        return undone;
    }
    fw::ChangeNotice change;
    const int hint = UndoHint(undone, change);
    UpdateAllViews(asking, hint, &change);
    return undone;
}

std::wstring CTarvexDoc::DataFolder() const {
    const size_t slash = journalFile_.find_last_of(L'\\');
    // Empty while journalFile_ holds no backslash, as before Create().
    return slash == std::wstring::npos ? std::wstring() : journalFile_.substr(0, slash);
}

std::wstring FilesLeftText(const std::vector<journal::FileLeft>& left) {
    std::wstring text;
    for (const journal::FileLeft& f : left) {
        // One line a file, joined by CRLF, for example "f.dat: Access is denied.".
        if (!text.empty()) text += L"\r\n";
        text += f.file + L": " + (f.error == ERROR_SUCCESS ? fw::LoadText(IDS_FILE_KEPT_WITH_JOURNAL) : fw::SystemMessage(f.error));
    }
    return text;
}

namespace {
// The wait cursor while the files move: to another volume they are copied whole. It is gone
// again before any message is shown.
class BusyFrame {
public:
    // Every way out of the enclosing block turns the wait cursor off, so ChangeDataFolder shows
    // its messages only after the block has closed.
    explicit BusyFrame(DocumentFrame* frame) : frame_(frame) {
        if (frame_) frame_->SetBusy(true);
    }
    ~BusyFrame() {
        if (frame_) frame_->SetBusy(false);
    }
    BusyFrame(const BusyFrame&) = delete;
    BusyFrame& operator=(const BusyFrame&) = delete;

private:
    DocumentFrame* frame_;
};

// `text`, then `more` on a line of its own when there is any.
std::wstring WithLine(std::wstring text, const std::wstring& more) {
    if (!more.empty()) text += L"\r\n" + more;
    return text;
}
}  // namespace

DWORD CTarvexDoc::StoreDataFolder(const std::wstring& folder, bool chosen) {
    // Both values are written, then read back; a value that cannot be read back counts as nonzero,
    // which does not match chosen == false.
    const bool written = profile_.WriteString(kSettingsSection, L"data folder", folder) &&
                         profile_.WriteInt(kSettingsSection, L"data folder chosen", chosen ? 1 : 0);
    // Read back: the next start must find exactly this.
    const bool stored = written && profile_.GetString(kSettingsSection, L"data folder") == folder &&
                        (profile_.GetInt(kSettingsSection, L"data folder chosen", 2) != 0) == chosen;
    return stored ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

std::wstring CTarvexDoc::StoredDataFolder() const {
    // As a start reads it: a folder the user chose, else the program's own "backups".
    const std::wstring named = profile_.GetString(kSettingsSection, L"data folder");
    const bool chosen = profile_.GetInt(kSettingsSection, L"data folder chosen", 0) != 0;
    // An empty chosen name falls back to the program's own folder too.
    return chosen && !named.empty() ? journal::TrimFolder(named) : programFolder_ + L"backups";
}

DWORD CTarvexDoc::ChangeDataFolder(const std::wstring& given) {
    const std::wstring folder = journal::TrimFolder(given);
    const std::wstring old = DataFolder();
    // Compared after trimming, so the same folder given again does no work at all.
    if (journal::SameFolder(folder, old)) return ERROR_SUCCESS;
    EnsureJournalRead();
    // Moved without having been read, the stored journal would be replaced by this run's.
    if (!journalWritable_) {
        Tell(kMessageError, FillText(IDS_DATA_FOLDER_UNREAD_JOURNAL, {old}), 0);
        return journalReadError_ ? journalReadError_ : ERROR_READ_FAULT;
    }
    // Back in the program's own "backups", the folder moves with the program again.
    const bool chosen = !journal::SameFolder(folder, programFolder_ + L"backups");
    journal::DataFolderMove move(old, folder);
    journal::PreparedFolder prepared;
    std::wstring failed;
    DWORD rc = ERROR_SUCCESS;
    // Neither stored nor put back: both folders keep everything, and the one the settings
    // name now is used.
    bool bothKept = false;
    std::vector<journal::FileLeft> left;
    {
        BusyFrame busy(frame_);
        // Order: prepare the folder, copy, store the setting, then remove the old files. Any
        // failure before the last step throws away the new copies instead.
        rc = journal::PrepareDataFolder(folder, &prepared);
        if (rc == ERROR_SUCCESS) {
            rc = move.Copy(journal_.Lists());
            failed = move.FailedFile();
        }
        // The copies are complete: now the setting names the new folder, and it must hold.
        if (rc == ERROR_SUCCESS) {
            const std::wstring priorFolder = profile_.GetString(kSettingsSection, L"data folder");
            const bool priorChosen = profile_.GetInt(kSettingsSection, L"data folder chosen", 0) != 0;
            // The prior values were read just before, so a failed store can try to put them back.
            rc = storeDataFolder(folder, chosen);
            if (rc != ERROR_SUCCESS) {
                failed = profile_.SectionPath(kSettingsSection);
                // Put back, the setting names the old folder again.
                bothKept = storeDataFolder(priorFolder, priorChosen) != ERROR_SUCCESS;
            }
        }
        if (rc != ERROR_SUCCESS && !bothKept) {
            left = move.Abandon();
            left.insert(left.end(), prepared.left.begin(), prepared.left.end());
            // The folders the preparation made are removed only when no file stayed behind.
            if (left.empty()) left = journal::RemoveCreatedFolders(prepared.created);
        } else if (rc == ERROR_SUCCESS) {
            // Only now, with the setting stored, the old files go.
            left = move.Commit();
        }
    }

    // The target already holds a journal of its own: nothing was switched, and the message names
    // both folders.
    if (rc == ERROR_FILE_EXISTS && failed == folder + L"\\" + journal::kJournalFileName) {
        Tell(kMessageError, WithLine(FillText(IDS_DATA_FOLDER_HAS_JOURNAL, {folder, old}),
                                     left.empty() ? L"" : FillText(IDS_DATA_FOLDER_COPIES_LEFT, {FilesLeftText(left)})), 0);
        return rc;
    }
    // For example "X:\d\f: Access is denied.", or only the system text when no file is named.
    const std::wstring reason = (failed.empty() ? L"" : failed + L": ") + fw::SystemMessage(rc);
    // A start takes the folder the settings name: the session uses the same one.
    if (bothKept && !journal::SameFolder(StoredDataFolder(), folder)) {
        Tell(kMessageError, WithLine(FillText(IDS_DATA_FOLDER_REFUSED, {folder, reason, old}),
                                     FillText(IDS_DATA_FOLDER_KEPT_BOTH, {folder})), 0);
        return rc;
    }
    if (rc != ERROR_SUCCESS && !bothKept) {
        Tell(kMessageError, WithLine(FillText(IDS_DATA_FOLDER_REFUSED, {folder, reason, old}),
                                     left.empty() ? L"" : FillText(IDS_DATA_FOLDER_COPIES_LEFT, {FilesLeftText(left)})), 0);
        return rc;
    }
    // From here the new folder is in use: the file path, the journal's folder and its lists all
    // come from the finished move.
    journalFile_ = folder + L"\\" + journal::kJournalFileName;
    journal_.SetFolder(folder);
    journal_.Lists() = move.Moved();
    settings_.dataFolder = folder;
    settings_.dataFolderChosen = chosen;
    chosenFolderAway_.clear();
    // Writes the settings and the journal into the new folder.
    Save();
    if (bothKept) {
        Tell(kMessageWarning, FillText(IDS_DATA_FOLDER_NEW_KEPT_OLD, {failed + L": " + fw::SystemMessage(rc), folder, old}), 0);
        // The session has switched, so the result is success, though the old files remain.
        return ERROR_SUCCESS;
    }
    // Files the preparation could not clear are reported with those the commit left.
    left.insert(left.end(), prepared.left.begin(), prepared.left.end());
    if (!left.empty()) Tell(kMessageWarning, FillText(IDS_DATA_FOLDER_OLD_LEFT, {folder, FilesLeftText(left)}), 0);
    return ERROR_SUCCESS;
}

void CTarvexDoc::ApplySettings() {
    // The folder in use, or the chosen one while it is missing, so applying the page keeps that
    // choice.
    settings_.dataFolder = chosenFolderAway_.empty() ? DataFolder() : chosenFolderAway_;
    document::ApplySettings(profile_, settings_);
    UpdateAllViews(nullptr, kHintSettings);
}

bool CTarvexDoc::PutItems(HWND owner, const std::wstring& source,
                          const std::vector<std::wstring>& items, bool cut) {
    return reg::PutOnClipboard(owner, {source, items}, cut, clipboard_);
}

void CTarvexDoc::AppendProblem(std::unique_ptr<inspector::CErrorLog> entry) {
    // Null entries are skipped, so every stored entry is non-null; BuildSearchList and
    // RemoveProblem depend on this.
    if (entry) problems_.push_back(std::move(entry));
}

bool CTarvexDoc::RemoveProblem(size_t number) {
    if (problemsInUse_ || number >= problems_.size()) return false;
    // Out of both lists before the views hear of it; destroyed once they have.
    std::unique_ptr<inspector::CErrorLog> entry = std::move(problems_[number]);
    problems_.erase(problems_.begin() + static_cast<std::ptrdiff_t>(number));
    searchList_.erase(std::remove(searchList_.begin(), searchList_.end(), entry.get()), searchList_.end());
    // The number as text in the notice, for example "3".
    fw::ChangeNotice notice{entry->keyPath, entry->valueName, std::to_wstring(number)};
    UpdateAllViews(nullptr, kHintProblemRemoved, &notice);
    return true;
}

void CTarvexDoc::EmptyProblems() {
    if (problemsInUse_) return;
    searchList_.clear();
    problems_.clear();
    UpdateAllViews(nullptr, kHintProblemsEmptied);
}

void CTarvexDoc::KeepProblems(size_t count) {
    // A count of at least the size changes nothing, search list included. Otherwise the search
    // list is cleared first, because it may point at entries about to be destroyed.
    if (count >= problems_.size()) return;
    searchList_.clear();
    problems_.resize(count);
}

size_t CTarvexDoc::BuildSearchList() {
    searchList_.clear();
    for (const auto& entry : problems_)
        if (inspector::Searchable(entry->code)) searchList_.push_back(entry.get());
    return searchList_.size();
}

int CTarvexDoc::Tell(MessageKind kind, const std::wstring& text, DWORD code) {
    if (frame_) return frame_->ShowMessage(kind, text, code);
    // Questions are not kept; IDCANCEL makes every caller take them as "no".
    if (kind != kMessageQuestion) unshown_.push_back({kind, text, code});
    return IDCANCEL;
}

void CTarvexDoc::SetFrame(DocumentFrame* frame) {
    frame_ = frame;
    if (!frame_) return;
    std::vector<Unshown> kept;
    // The kept messages are taken away before they are shown, so they are shown once. A null frame
    // leaves them waiting.
    kept.swap(unshown_);
    for (const Unshown& m : kept) frame_->ShowMessage(m.kind, m.text, m.code);
}

std::vector<std::wstring> CTarvexDoc::TakeUnshownMessages() {
    std::vector<std::wstring> texts;
    // A message kept with empty text becomes the system's text for its code.
    for (const Unshown& m : unshown_) texts.push_back(m.text.empty() ? fw::SystemMessage(m.code) : m.text);
    unshown_.clear();
    return texts;
}

std::vector<CTarvexDoc::KeptMessage> CTarvexDoc::TakeUnshownMessagesWithKinds() {
    std::vector<KeptMessage> kept;
    for (const Unshown& m : unshown_) kept.push_back({m.kind, m.text.empty() ? fw::SystemMessage(m.code) : m.text});
    unshown_.clear();
    return kept;
}

int CTarvexDoc::TellText(MessageKind kind, unsigned textNumber) {
    return Tell(kind, fw::LoadText(textNumber), 0);
}

void CTarvexDoc::ShowPasteResult(LONG rc) {
    // A cancelled paste stays silent.
    if (rc == reg::kPasteOntoItself) TellText(kMessageWarning, IDS_PASTE_ONTO_ITSELF);
    else if (rc != ERROR_SUCCESS && rc != ERROR_CANCELLED) Tell(kMessageError, L"", static_cast<DWORD>(rc));
}

int CTarvexDoc::AskReplace(const reg::ReplaceQuestion& question) {
    // With no frame, every replace question is answered no.
    return frame_ ? frame_->AskReplace(question) : reg::kAnswerNo;
}

// Tells the views what each pasted item really did: nothing for an item that failed or was
// declined.
void CTarvexDoc::SendPasteHints(const std::vector<reg::PasteOutcome>& outcomes) {
    for (const reg::PasteOutcome& o : outcomes) {
        // Each outcome gives at most two hints: the source removed, then the destination arrived
        // or removed.
        const int removed = o.key ? kHintKeyDeleted : kHintValueDeleted;
        if (o.sourceRemoved) {
            fw::ChangeNotice from{o.source, o.name, L""};
            UpdateAllViews(nullptr, removed, &from);
        }
        fw::ChangeNotice to{o.destination, o.name, L""};
        if (o.arrived) UpdateAllViews(nullptr, o.key ? kHintKeyCreated : kHintValueWritten, &to);
        else if (o.destinationRemoved) UpdateAllViews(nullptr, removed, &to);
    }
}

bool CTarvexDoc::PasteFromClipboard(HWND owner, const std::wstring& destination) {
    reg::ClipboardItems items;
    bool ours = false;
    if (!reg::ReadClipboard(owner, clipboard_, items, ours)) return false;
    // A cut counts only for the text tarvex itself put there.
    bool move = clipboard_.cut && ours;
    reg::Paste paste(&journal_, [this](const reg::ReplaceQuestion& q) { return AskReplace(q); });
    LONG rc = paste.PasteItems(items, destination, move);
    clipboard_.cut = false;
    reg::EmptyClipboardText(owner);
    ShowPasteResult(rc);
    SendPasteHints(paste.Outcomes());
    return rc == ERROR_SUCCESS;
}

bool CTarvexDoc::MoveKeyByDrag(const std::wstring& source, const std::wstring& destinationParent) {
    // A dragged key goes through the same paste, result message and hints as a clipboard paste.
    reg::Paste paste(&journal_, [this](const reg::ReplaceQuestion& q) { return AskReplace(q); });
    LONG rc = paste.PasteKey(source, destinationParent, false, true);
    ShowPasteResult(rc);
    SendPasteHints(paste.Outcomes());
    return rc == ERROR_SUCCESS;
}

std::wstring CTarvexDoc::ExportCurrentKey(const std::wstring& chosen, int kind) {
    std::wstring file = chosen;
    auto endsWith = [&](const wchar_t* ext) {
        size_t n = wcslen(ext);
        return file.size() >= n && file.compare(file.size() - n, n, ext) == 0;
    };
    DWORD rc;
    if (frame_) frame_->SetBusy(true);
    if (kind == 1) {
        // The extension check is case-sensitive, so "a.RXP" becomes "a.RXP.rxp".
        if (!endsWith(L".rxp")) file += L".rxp";
        rc = reg::ExportScriptFile(current_, file);
    } else if (kind == 2) {
        // Any three-letter extension is kept, so "a.dat" stays as given, while "a" becomes
        // "a.hiv".
        if (file.size() < 4 || file[file.size() - 4] != L'.') file += L".hiv";
        rc = reg::ExportHiveFile(current_, file);
    } else {
        if (!endsWith(L".reg")) file += L".reg";
        rc = reg::ExportRegFile(current_, file);
    }
    if (frame_) frame_->SetBusy(false);
    // Code 0 is shown as information, with the system's text for success.
    Tell(rc ? kMessageError : kMessageInformation, L"", rc);
    return fw::SystemMessage(rc);
}

std::wstring CTarvexDoc::ImportIntoCurrentKey(const std::wstring& file, int kind) {
    reg::ImportResult result;
    if (kind == 1) {
        // A remote current key: the script goes to that machine.
        std::wstring machine;
        // A current key that does not begin with "HKEY" carries a machine prefix; the text before
        // the first backslash after it is the machine, and this computer's name counts as local.
        if (!reg::StartsWithNoCase(current_, L"HKEY")) {
            std::wstring_view bare = reg::StripMachinePrefix(current_);
            machine = std::wstring(bare.substr(0, bare.find(L'\\')));
            if (reg::EqualNoCase(machine, computer_)) machine.clear();
        }
        result = reg::ImportScript(&journal_, file, machine);
    } else if (kind == 2) {
        // Declining returns empty text with no message; with no current key nothing is asked.
        if (!current_.empty() && TellText(kMessageQuestion, IDS_RESTORE_HIVE_QUESTION) != IDOK) return {};
        result = reg::ImportHiveFile(&journal_, file, current_);
    } else {
        result = reg::ImportRegFile(&journal_, file);
    }
    std::wstring text = reg::ImportResultText(result);
    Tell(result.code ? kMessageError : kMessageInformation, text, 0);
    // Sent whatever the result, since a failed import may still have changed keys.
    UpdateAllViews(nullptr, kHintAddress);
    return text;
}

bool CTarvexDoc::CanLoadHive() const {
    // Only at exactly one of these two roots, never below them.
    return current_ == L"HKEY_LOCAL_MACHINE" || current_ == L"HKEY_USERS";
}

bool CTarvexDoc::CanUnloadHive() const {
    bool root = current_.compare(0, 18, L"HKEY_LOCAL_MACHINE") == 0 || current_.compare(0, 10, L"HKEY_USERS") == 0;
    // A direct child of a root: "HKEY_USERS\Temp" has one backslash and passes,
    // "HKEY_USERS\Temp\Sub" does not.
    return root && std::count(current_.begin(), current_.end(), L'\\') == 1;
}

DWORD CTarvexDoc::LoadHive(const std::wstring& file, const std::wstring& name) {
    // The hive's name must be 1 to 32 characters long.
    if (!CanLoadHive() || name.empty() || name.size() > 32) return ERROR_INVALID_PARAMETER;
    reg::SwitchPrivileges(kHivePrivileges, 2, true);
    reg::Key key;
    LONG rc = reg::OpenKeyByPath(current_, KEY_CREATE_SUB_KEY, key);
    if (rc == ERROR_SUCCESS) rc = ::RegLoadKeyW(key.get(), name.c_str(), file.c_str());
    reg::SwitchPrivileges(kHivePrivileges, 2, false);
    if (rc == ERROR_SUCCESS) {
        fw::ChangeNotice notice{current_, name, L""};
        UpdateAllViews(nullptr, kHintKeyAdded, &notice);
    }
    return static_cast<DWORD>(rc);
}

DWORD CTarvexDoc::UnloadHive() {
    if (!CanUnloadHive()) return ERROR_INVALID_PARAMETER;
    // Views close what they hold inside the hive first: the system refuses the unload while a
    // handle is open there.
    DWORD rc = reg::UnloadHive(current_, [this] {
        fw::ChangeNotice inside{current_, L"", L""};
        UpdateAllViews(nullptr, kHintReleaseKeys, &inside);
    });
    if (rc == ERROR_SUCCESS) {
        std::wstring name = reg::PathLastPart(current_);
        // After the unload the current address moves up to the root that held the hive.
        current_ = reg::PathParent(current_);
        fw::ChangeNotice notice{current_, name, L""};
        UpdateAllViews(nullptr, kHintKeyRemoved, &notice);
    }
    return rc;
}

void CTarvexDoc::FlushCurrentKey() {
    if (current_.empty()) return;
    LONG rc = reg::FlushKey(current_);
    // Only a failure is reported; success says nothing.
    if (rc != ERROR_SUCCESS) Tell(kMessageError, L"", static_cast<DWORD>(rc));
}

}  // namespace document
