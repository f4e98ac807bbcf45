// A static splitter of two panes, side by side (columns) or one above the other (rows), with
// a bar the user drags. The first pane has an ideal and a smallest size; the second pane can
// be pushed out of view.
#pragma once
#include <windows.h>

#include "framework/window.h"

namespace fw {

class Splitter : public Window {
public:
    enum class Split { Columns, Rows };
    static constexpr int kBar = 4;  // at 96 DPI

    explicit Splitter(Split split) : split_(split) {}
    bool CreateSplitter(HWND parent, int id);
    void SetPanes(HWND first, HWND second) { first_ = first; second_ = second; Layout(); }

    // The first pane's ideal and smallest size, in the window's pixels. Columns narrower than the smallest size are
    // collapsed; rows are kept at their smallest size.
    void SetFirst(int ideal, int smallest) { ideal_ = ideal; min_ = smallest; }
    // The second pane's smallest size: the first pane gives way to it.
    void SetSecondSmallest(int smallest) { secondMin_ = smallest; }
    void ShowSecond(bool show) { secondShown_ = show; }
    bool SecondShown() const { return secondShown_; }
    // The first pane's size as laid out now.
    int FirstSize() const { return current_; }
    int Ideal() const { return ideal_; }
    void Layout();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int, int) override { Layout(); }

private:
    int Along(LPARAM lp) const { return split_ == Split::Columns ? (short)LOWORD(lp) : (short)HIWORD(lp); }
    Split split_;
    HWND first_ = nullptr, second_ = nullptr;
    int ideal_ = 200, min_ = 0, secondMin_ = 0, current_ = 0;
    bool secondShown_ = true;
    bool dragging_ = false;
};

}  // namespace fw
