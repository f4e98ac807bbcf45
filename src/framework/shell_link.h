// The component object model for a thread, interface pointers that release themselves, and
// reading a shortcut's target.
#pragma once
#include <objbase.h>

#include <string>

namespace fw {

// Holds the component object model for the calling thread while it lives, when this is the
// one that started it there.
class ComScope {
public:
    ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

// Releases a COM interface when it goes.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    void** put() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// The target path of a shortcut file (network names preferred); empty when it cannot be read
// or the shortcut names no file. The calling thread holds a ComScope.
std::wstring ShortcutTarget(const std::wstring& file);

}  // namespace fw
