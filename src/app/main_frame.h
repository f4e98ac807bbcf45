// The main window. For now it holds the menu, the accelerators and the current address; the
// panes come with the document and its views.
#pragma once
#include <windows.h>
#include <string>

#include "framework/window.h"
#include "registry/locations.h"

namespace app {

constexpr const wchar_t* kMainFrameClass = L"UVTarvexFrame";
enum : UINT {
    kTextAppTitle = 57344,
    kMainMenu = 128,
    kAccelerators = 128,
    kCommandExit = 57665,
};

class CMainFrame : public fw::Window {
public:
    explicit CMainFrame(reg::RemoteMachineList& machines) : machines_(machines) {}

    bool CreateFrame(const std::wstring& title);
    void OpenAddress(const std::wstring& address);
    const std::wstring& CurrentAddress() const { return address_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    void OnDestroy() override;

private:
    void Connect();
    reg::RemoteMachineList& machines_;
    std::wstring title_;
    std::wstring address_;
};

}  // namespace app
