#include "app/document.h"

#include "app/message.h"
#include "app/startup.h"
#include "framework/app.h"

namespace app {
namespace {

const unsigned kFixedTextIds[7] = {61277, 61278, 61279, 61281, 65066, 61319, 65067};
constexpr size_t kFixedTextChars = 64;

}  // namespace

CTarvexDoc::CTarvexDoc(fw::Profile profile, std::wstring programFolder)
    : profile_(std::move(profile)),
      programFolder_(std::move(programFolder)),
      machines_(profile_.Path()) {
    if (!programFolder_.empty() && programFolder_.back() != L'\\') programFolder_ += L'\\';
}

CTarvexDoc::~CTarvexDoc() {
    if (!created_) return;
    SwitchPrivileges(kDocumentPrivileges, 4, false);
    for (const std::wstring& name : machines_.Names()) reg::DisconnectRemoteMachine(name, 0);
}

void CTarvexDoc::Create() {
    version_ = reg::RunningVersion();
    ReadSettings(profile_, settings_);
    machines_.Load();

    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (::GetComputerNameW(computer, &length)) computer_ = computer;
    wchar_t user[265] = {};
    length = 265;
    if (::GetUserNameW(user, &length)) user_ = user;
    account_ = computer_ + L"\\" + user_;

    SwitchPrivileges(kDocumentPrivileges, 4, true);
    for (int i = 0; i < 7; ++i) fixedTexts_[i] = fw::LoadText(kFixedTextIds[i]).substr(0, kFixedTextChars);
    language_ = ::GetUserDefaultLangID();

    std::wstring folder = programFolder_.substr(0, programFolder_.size() - 1);
    SwapUpdateProgram(folder);
    journalFile_ = EnsureBackupsFolder(folder) + L"\\uv_index";
    ReadStartSettings(profile_, current_, settings_);
    created_ = true;
}

const std::wstring& CTarvexDoc::FixedText(unsigned id) const {
    static const std::wstring none;
    for (int i = 0; i < 7; ++i)
        if (kFixedTextIds[i] == id) return fixedTexts_[i];
    return none;
}

void CTarvexDoc::EnsureJournalRead() {
    if (journalRead_) return;
    journalRead_ = true;
    if (!loadJournal) return;
    DWORD rc = loadJournal();
    if (rc != ERROR_SUCCESS) ShowErrorMessage(kMessageError, L"", rc);
}

void CTarvexDoc::NewDocumentDuties() {
    normalRun_ = true;
    EnsureJournalRead();
    if (settings_.rememberLastKey > 0) {
        current_ = settings_.lastOpenKey.compare(0, 4, L"HKEY") == 0 ? settings_.lastOpenKey
                                                                     : std::wstring();
    }
}

void CTarvexDoc::Save() {
    // Never write the journal over a stored one that was not read yet.
    EnsureJournalRead();
    SaveDocumentSettings(profile_, settings_, journalFile_, current_);
    machines_.Save();
    if (saveJournal) saveJournal();
}

bool CTarvexDoc::OpenAddress(const std::wstring& address) {
    Save();
    if (!OpenStep(address)) return false;
    AddressStep(address);
    UpdateAllViews(nullptr, kHintFirstUpdate);
    return true;
}

bool CTarvexDoc::OpenStep(const std::wstring& address) {
    if (address == current_) return false;
    if (!computer_.empty() && StartsWithNoCase(address, computer_)) return true;
    if (IsPageAddress(address)) return true;
    if (address.size() == 3 && StartsWithNoCase(address, L"../")) {
        AddressStep(ParentAddress(current_));
        return false;
    }
    if (StartsWithNoCase(address, L"HKEY")) {
        AddressStep(address);
        return false;
    }
    if (address.size() > 3) {
        if (address[1] == L':') {
            if (frame_ && frame_->AskImport(address)) {
                DWORD rc = importScript ? importScript(address) : ERROR_NOT_SUPPORTED;
                if (frame_) frame_->ShowImportResult(rc);
                normalRun_ = false;
            }
        } else {
            AddressStep(address);
        }
    }
    return false;
}

void CTarvexDoc::AddressStep(const std::wstring& address) {
    page_.kind = kNoPage;
    if (StartsWithNoCase(address, L"HKEY_") || !IsPageAddress(address)) {
        current_ = address;
        title_ = AddressTitle(address);
        if (frame_) {
            frame_->SetTitle(title_);
            frame_->SetStatusText(address);
            if (!address.empty() && settings_.showPath != 0)
                frame_->PushAddress(address, settings_.maxStrings);
        }
        return;
    }
    PageAddress page;
    if (!ParsePageAddress(address, programFolder_, page)) return;  // unknown: nothing changes
    page_ = page;
    std::wstring caption;
    if (page.kind == kPageEdit) {
        caption = page.valueName.empty() ? FixedText(61277) : page.valueName;
    } else {
        caption = fw::LoadText(page.captionText);
    }
    if (!caption.empty()) {
        title_ = caption;
        if (frame_) frame_->SetTitle(title_);
    }
}

}  // namespace app
