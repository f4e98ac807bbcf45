// The main window over a document of a scratch profile and folder, opened as the program
// opens it, and closed with its document saved.
#pragma once
#include <windows.h>

#include <memory>

#include "app/main_frame.h"
#include "document/document.h"
#include "test_support.h"

namespace test {

class MainWindowHost {
public:
    void Open() {
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        doc->Create();
        frame = std::make_unique<app::CMainFrame>(*doc);
        ASSERT_TRUE(frame->CreateFrame(L"UVTarvex"));
        doc->SetFrame(frame.get());
        doc->NewDocumentDuties();
        frame->ShowFirstTime();
        doc->UpdateAllViews(nullptr, document::kHintFirstUpdate);
    }
    void Close() {
        ::DestroyWindow(frame->Hwnd());
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}  // the quit message
        doc->SetFrame(nullptr);
        doc->Save();
        frame.reset();
        doc.reset();
    }
    void Command(UINT id) { ::SendMessageW(frame->Hwnd(), WM_COMMAND, id, 0); }

    ScratchKey profile{L"profile"};
    TempFolder folder;
    std::unique_ptr<document::CTarvexDoc> doc;
    std::unique_ptr<app::CMainFrame> frame;
};

}  // namespace test
