// The startup page of the right-hand pane: every program Windows starts at log-on, with a check
// box each; apply enables and disables those whose box was changed (through the journal), and
// closes the page once everything went through.
#pragma once
#include <windows.h>

#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "panes/tool_page.h"
#include "startup/startup_items.h"

namespace panes {

class CStratUpView : public ToolPage {
public:
    // `places`: where the items are read and kept; this machine's unless a test gives its own.
    explicit CStratUpView(document::CTarvexDoc& doc);
    CStratUpView(document::CTarvexDoc& doc, startup::Places places);

    HWND List() const { return list_.Hwnd(); }
    // The item a row shows (rows are in the reverse of the reading order).
    const startup::Item& RowItem(int row) const;
    bool Checked(int row) const;
    void SetChecked(int row, bool checked) const;
    // Changes the items whose box differs from their state. All went through: the page closes
    // and true. Otherwise the failures are reported, the list shows every item as it now is,
    // and false.
    bool Apply();

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexStartupPage"; }
    bool CreateContent() override;
    void LayoutContent(const RECT& content) override;
    RECT ContentRect(int width, int height) const override;
    void OnButton(int id) override;
    void PaintPage(HDC dc, const RECT& client) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Fill();
    int IconOf(const std::wstring& command);

    startup::Places places_;
    std::vector<startup::Item> items_;
    fw::ListView list_;
    fw::ImageList images_;
};

}  // namespace panes
