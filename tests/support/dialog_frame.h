// A frame for a document under test: it shows nothing of its own, but the messages and the
// replace question go through the real dialogs, as the main window's do, so a test answers
// them with a ModalWatcher.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/message.h"
#include "dialogs/replace_dialog.h"
#include "document/document.h"

namespace test {

struct DialogFrame : document::DocumentFrame {
    void SetTitle(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void PushAddress(const std::wstring&, int) override {}
    bool AskImport(const std::wstring&) override { return false; }
    void ShowImportResult(const std::wstring&) override {}
    int ShowMessage(document::MessageKind kind, const std::wstring& text, DWORD code) override {
        if (kind == document::kMessageError) errors.push_back(code);
        return dialogs::ShowErrorMessage(kind, text, code);
    }
    int AskReplace(const reg::ReplaceQuestion& question) override {
        dialogs::CReplaceMsgDlg dialog(question, false);
        return static_cast<int>(dialog.DoModal(nullptr));
    }
    void SetBusy(bool busy) override { busyCalls.push_back(busy); }

    std::vector<DWORD> errors;  // the codes of the error messages, in order
    std::vector<bool> busyCalls;
};

}  // namespace test
