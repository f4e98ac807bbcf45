// Document and views: one document, many views, kept in step by hints.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

namespace fw {

// What a change touched: key path, name, and a second name or a marker.
struct ChangeNotice {
    std::wstring path;
    std::wstring name;
    std::wstring extra;
};

class View {
public:
    virtual ~View() = default;
    virtual void OnUpdate(View* sender, int hint, const ChangeNotice* notice) = 0;
};

class Document {
public:
    virtual ~Document() = default;
    void AddView(View* view) { views_.push_back(view); }
    void RemoveView(View* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }
    // Every view but the sender hears of the change.
    void UpdateAllViews(View* sender, int hint, const ChangeNotice* notice = nullptr) {
        std::vector<View*> views = views_;  // a view may leave while being told
        for (View* v : views)
            if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end())
                v->OnUpdate(sender, hint, notice);
    }

private:
    std::vector<View*> views_;
};

}  // namespace fw
