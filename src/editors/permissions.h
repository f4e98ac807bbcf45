// The permissions editor: the system's security editor (aclui.dll), given an object that
// describes a registry key, reads its security and writes back what the user changed.
#pragma once
#include <windows.h>

#include <aclui.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "registry/key_security.h"

namespace document {
class CTarvexDoc;
}

namespace editors {

// The flags the key's object gives the editor: edit owner and auditing, container, advanced
// button, default button, owner recursion, page title, server is a domain controller, reset
// of permissions and of auditing down the subtree, object type.
constexpr DWORD kKeySecurityFlags = 0x1D937;

// The system's security-information object, apart from what depends on the kind of object.
// Reference counted; the last Release deletes it.
class CSecurityInformation : public ISecurityInformation {
public:
    CSecurityInformation(DWORD flags, std::wstring objectName, std::wstring serverName, std::wstring pageTitle);
    virtual ~CSecurityInformation() = default;
    CSecurityInformation(const CSecurityInformation&) = delete;
    CSecurityInformation& operator=(const CSecurityInformation&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetObjectInformation(PSI_OBJECT_INFO info) override;
    // The descriptor goes to the caller in a block it frees with LocalFree.
    HRESULT STDMETHODCALLTYPE GetSecurity(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR* descriptor,
                                          WINBOOL isDefault) override;
    HRESULT STDMETHODCALLTYPE SetSecurity(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) override;
    HRESULT STDMETHODCALLTYPE PropertySheetPageCallback(HWND, UINT, SI_PAGE_TYPE) override { return S_OK; }

    // Whether a write of the editor's reached the object.
    bool Changed() const { return changed_; }

protected:
    virtual LONG ReadDescriptor(SECURITY_INFORMATION parts, bool isDefault, reg::SecurityBytes& descriptor) = 0;
    // 0 or the error, which the editor is told; a write that reached the object marks it changed.
    virtual LONG WriteDescriptor(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) = 0;
    void MarkChanged() { changed_ = true; }

private:
    std::atomic<ULONG> references_{0};
    DWORD flags_;
    std::wstring objectName_, serverName_, pageTitle_;
    bool changed_ = false;
};

// A problem met while the editor was open, told to the user after it closes: a text of the
// language library filled with a count and a system message, or the code's own text.
struct SecurityProblem {
    UINT text = 0;  // 0: the system's text for `code`
    unsigned count = 0;
    DWORD code = 0;
};

// The object for one registry key. Made for one edit and gone with it, so nothing of one key's
// edit reaches another key.
class CRegSecurityInfo : public CSecurityInformation {
public:
    explicit CRegSecurityInfo(reg::SecurityTarget target);

    HRESULT STDMETHODCALLTYPE GetAccessRights(const GUID* type, DWORD flags, PSI_ACCESS* access, ULONG* count,
                                              ULONG* defaultAccess) override;
    HRESULT STDMETHODCALLTYPE MapGeneric(const GUID* type, UCHAR* aceFlags, ACCESS_MASK* mask) override;
    HRESULT STDMETHODCALLTYPE GetInheritTypes(PSI_INHERIT_TYPE* types, ULONG* count) override;

    const reg::SecurityTarget& Target() const { return target_; }
    const std::vector<SecurityProblem>& Problems() const { return problems_; }

protected:
    LONG ReadDescriptor(SECURITY_INFORMATION parts, bool isDefault, reg::SecurityBytes& descriptor) override;
    LONG WriteDescriptor(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) override;

private:
    void Note(const reg::SubtreeOutcome& outcome);

    reg::SecurityTarget target_;
    std::vector<std::wstring> texts_;
    std::vector<SI_ACCESS> access_;
    std::vector<SI_INHERIT_TYPE> inherit_;
    std::vector<SecurityProblem> problems_;
};

// How the system's security editor is shown: 0 when it ran, else the error. By default
// aclui.dll's EditSecurity, looked up when needed; tests put a stand-in in its place that drives
// the object as the system's editor does.
using SecurityEditorCall = std::function<DWORD(HWND owner, ISecurityInformation* info)>;
SecurityEditorCall& SecurityEditor();
DWORD ShowSystemSecurityEditor(HWND owner, ISecurityInformation* info);

// Puts a stand-in in place of the system's editor for its lifetime (tests only).
class ScopedSecurityEditor {
public:
    explicit ScopedSecurityEditor(SecurityEditorCall call) : saved_(SecurityEditor()) { SecurityEditor() = std::move(call); }
    ~ScopedSecurityEditor() { SecurityEditor() = saved_; }
    ScopedSecurityEditor(const ScopedSecurityEditor&) = delete;
    ScopedSecurityEditor& operator=(const ScopedSecurityEditor&) = delete;

private:
    SecurityEditorCall saved_;
};

// What went wrong during an edit, for the user: text (filled) and code, as the message window takes them.
using SecurityReport = std::function<void(const std::wstring& text, DWORD code)>;

// Shows the editor for the key at `path`: 0 nothing changed, 1 the security was changed, else
// the error that kept the editor from opening. Problems met while it was open go to `report`.
DWORD EditKeySecurity(HWND owner, const std::wstring& path, const SecurityReport& report);

// The permissions command of the key tree and the value list: the privileges that editing
// security needs are on while the editor runs, and every problem goes to the user through the
// document's messages. True when the security was changed.
bool EditPermissions(HWND owner, const std::wstring& path, document::CTarvexDoc& doc);

}  // namespace editors
