// A document over a scratch profile, and a hidden window holding one of its panes.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_frame.h"
#include "document/document.h"
#include "test_support.h"

namespace test {

template <typename Pane>
class PaneHost {
public:
    PaneHost(int width, int height) {
        UseLanguageLibrary();
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), folder.Path());
        doc->Create();
        doc->SetFrame(&frame);
        doc->NewDocumentDuties();
        host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        pane = std::make_unique<Pane>(*doc);
        created = pane->CreateView(host);
        ::MoveWindow(pane->Hwnd(), 0, 0, width, height, TRUE);
    }
    ~PaneHost() {
        pane.reset();
        ::DestroyWindow(host);
    }
    PaneHost(const PaneHost&) = delete;
    PaneHost& operator=(const PaneHost&) = delete;

    ScratchKey profile{L"profile"};
    TempFolder folder;
    DialogFrame frame;
    std::unique_ptr<document::CTarvexDoc> doc;
    HWND host = nullptr;
    std::unique_ptr<Pane> pane;
    bool created = false;
};

// The names of an item's children in the key tree, as the tree shows them.
template <typename Tree>
std::vector<std::wstring> TreeChildren(Tree& tree, HTREEITEM item) {
    std::vector<std::wstring> names;
    for (auto c = TreeView_GetChild(tree.Hwnd(), item); c; c = TreeView_GetNextSibling(tree.Hwnd(), c))
        names.push_back(tree.ItemText(c));
    return names;
}

}  // namespace test
