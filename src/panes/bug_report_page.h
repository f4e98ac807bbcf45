// The bug report page of the right-hand pane: the user's e-mail address and message, the
// diagnostics report that trelk writes, and the status of the upload that sends all three to
// the report server.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "framework/worker.h"

namespace panes {

// Where the exit routine stops the upload among the workers.
constexpr int kUploadStopOrder = 5;

// The bounds send holds the texts to.
constexpr size_t kEmailMinChars = 8;
constexpr size_t kMessageMinChars = 35;
constexpr size_t kMessageMaxChars = 1024;
// A report shorter than this is made again before it is sent.
constexpr size_t kReportMinChars = 50;

// What send says of the e-mail and the message: 0 when both may go, else the number of the
// warning (and the box it concerns).
struct FieldCheck {
    UINT text = 0;
    int control = 0;
};
FieldCheck CheckReportFields(const std::wstring& email, const std::wstring& message);

class CBugReport : public fw::Window {
public:
    explicit CBugReport(document::CTarvexDoc& doc);
    ~CBugReport() override;

    bool CreatePage(HWND parent);

    // Runs trelk again and shows its report (or why there is none).
    void Rebuild();
    // Empties the report and the status.
    void Clean();
    // Checks the texts and starts their upload; false when nothing was started (the user was
    // told why).
    bool Send();
    bool Uploading() const { return worker_.Running(); }
    // The report as it will be sent (empty while trelk gave none).
    const std::wstring& ReportText() const { return report_; }

    // Where the page finds trelk; the program's folder unless a test says otherwise.
    std::wstring toolPath;

protected:
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    void OnDestroy() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    struct Upload;
    HWND AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id);
    fw::RichEditBox Box(int id) const { return fw::RichEditBox(::GetDlgItem(Hwnd(), id)); }
    // The texts into the controls.
    void ShowTexts();
    void StopUpload();

    document::CTarvexDoc& doc_;
    std::wstring email_, message_, report_;
    fw::ProgressBar progress_;
    fw::Font buttonFont_;
    fw::Brush background_;
    COLORREF backgroundColour_ = 0;
    // Set once the page is closing: what the upload still says is no longer shown.
    bool closing_ = false;
    std::shared_ptr<Upload> upload_;
    fw::Worker worker_{kUploadStopOrder};
};

}  // namespace panes
