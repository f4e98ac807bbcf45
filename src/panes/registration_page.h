// The component registration page of the right-hand pane: a welcome panel, then the folder
// chooser; start hands the chosen folder to the registration output and closes the page.
#pragma once
#include <windows.h>

#include "document/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "panes/directory_chooser.h"
#include "panes/tool_page.h"

namespace panes {

class CRegistOutput;

// The welcome panel: the picture with the title and the welcome text embossed over it.
class CRegistWelcome : public fw::Window {
public:
    explicit CRegistWelcome(document::CTarvexDoc& doc) : doc_(doc) {}
    bool CreatePanel(HWND parent);

protected:
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    document::CTarvexDoc& doc_;
    fw::Font titleFont_, textFont_;
};

class CRegistView : public ToolPage {
public:
    // `output` is the pane the runs go to (none: start says so and starts nothing).
    CRegistView(document::CTarvexDoc& doc, CRegistOutput* output);

    // Whether the page is at its welcome panel (else at the chooser), whatever the windows
    // around it show.
    bool WelcomeShown() const { return welcomeShown_; }
    CDirectory& Chooser() { return chooser_; }
    // Start: from the welcome panel to the chooser; from the chooser, a run for its path (a
    // run that is refused, or cannot start for want of the output, keeps the page open).
    void Start();

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexRegistrationPage"; }
    bool CreateContent() override;
    void LayoutContent(const RECT& content) override;
    void OnButton(int id) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    CRegistOutput* output_;
    CRegistWelcome welcome_;
    CDirectory chooser_;
    bool welcomeShown_ = true;
};

}  // namespace panes
