/*
 * Provides the object that the system's security editor drives for one registry key, and the calls
 * that show that editor. CSecurityInformation answers the editor's general requests and hands
 * descriptor reads and writes to ReadDescriptor and WriteDescriptor. CRegSecurityInfo supplies the
 * key's rights and inheritance tables, does the registry work and collects problems instead of
 * showing them. EditKeySecurity opens the target, holds one reference while SecurityEditor() runs,
 * then reports the collected problems and returns 0, 1 or an error. EditPermissions wraps that
 * call with privileges enabled and sends every message to the document.
 */
#include "editors/permissions.h"

#include "dialogs/message.h"
#include "document/document.h"
#include "framework/app.h"
#include "framework/handles.h"
#include "ids.h"

namespace editors {
namespace {

// The interface the system's security editor asks for (no import library of the toolchain
// carries it).
const IID kSecurityInformationIid = {0x965FC360, 0x16FF, 0x11D0, {0x91, 0xCB, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x23}};

// The null object type: key rights and inheritance apply to keys as a whole.
const GUID kNoObjectType = {};

// One entry of the editor's rights list: the access mask, the resource number of its label, and
// the SI_ACCESS kind that says where the editor shows it.
struct AccessRow {
    ACCESS_MASK mask;
    UINT text;
    DWORD kind;
};
// The rights in the order the editor lists them; the first is the default for a new entry.
const AccessRow kAccessRows[] = {
    {0xF003F, IDS_ACCESS_FULL_CONTROL, SI_ACCESS_SPECIFIC},
    {0x1, IDS_ACCESS_QUERY_VALUE, SI_ACCESS_SPECIFIC},
    {0x2, IDS_ACCESS_SET_VALUE, SI_ACCESS_SPECIFIC},
    {0x4, IDS_ACCESS_CREATE_SUBKEYS, SI_ACCESS_SPECIFIC},
    {0x8, IDS_ACCESS_ENUMERATE_SUBKEYS, SI_ACCESS_SPECIFIC},
    {0x10, IDS_ACCESS_NOTIFY, SI_ACCESS_SPECIFIC},
    {0x20, IDS_ACCESS_CREATE_LINK, SI_ACCESS_SPECIFIC},
    {0x10000, IDS_ACCESS_DELETE, SI_ACCESS_SPECIFIC},
    {0x20000, IDS_ACCESS_READ_CONTROL, SI_ACCESS_SPECIFIC},
    {0x40000, IDS_ACCESS_WRITE_DAC, SI_ACCESS_SPECIFIC},
    {0x80000, IDS_ACCESS_WRITE_OWNER, SI_ACCESS_SPECIFIC},
    {0xF003F, IDS_ACCESS_FULL_CONTROL, SI_ACCESS_GENERAL},
    {0x20019, IDS_ACCESS_GENERIC_READ, SI_ACCESS_GENERAL},
    {0x30006, IDS_ACCESS_GENERIC_WRITE, SI_ACCESS_GENERAL},
};

// One inheritance choice: the entry flags it stands for and the resource number of its label.
struct InheritRow {
    ULONG flags;
    UINT text;
};
// Entry flags the editor gives an entry for each choice.
const InheritRow kInheritRows[] = {
    {0, IDS_INHERIT_THIS_KEY},
    {CONTAINER_INHERIT_ACE, IDS_INHERIT_KEY_AND_SUBKEYS},
    {OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, IDS_INHERIT_SUBKEYS_ONLY},
};

// Turns a registry result into the HRESULT the editor expects: ERROR_SUCCESS becomes S_OK, and any
// other code is wrapped, so ERROR_ACCESS_DENIED (5) becomes 0x80070005.
HRESULT FailureCode(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc)); }

// Fills only the first %u with the count and then only the first %s with the text; a placeholder
// that is absent is skipped, so a text with neither comes back unchanged.
std::wstring Fill(UINT textNumber, unsigned count, const std::wstring& what) {
    std::wstring text = fw::LoadText(textNumber);
    size_t at = text.find(L"%u");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(count));
    at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, what);
    return text;
}

// Holds one reference to the object for the length of an edit.
struct Reference {
    // The count starts at 0, so this reference is what keeps a new object alive; its Release after
    // the editor returns deletes the object unless the editor still holds one.
    explicit Reference(CRegSecurityInfo* object) : info(object) { info->AddRef(); }
    ~Reference() { info->Release(); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    CRegSecurityInfo* info;
};

// Privileges switched on for the length of the edit.
const wchar_t* const kSecurityPrivileges[3] = {L"SeSecurityPrivilege", L"SeAuditPrivilege",
                                               L"SeTakeOwnershipPrivilege"};

}  // namespace

CSecurityInformation::CSecurityInformation(DWORD flags, std::wstring objectName, std::wstring serverName,
                                           std::wstring pageTitle)
    : flags_(flags), objectName_(std::move(objectName)), serverName_(std::move(serverName)),
      pageTitle_(std::move(pageTitle)) {}

// Only IUnknown and the security-information interface are answered; both return the same pointer
// with a reference added, which the caller must release.
HRESULT CSecurityInformation::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kSecurityInformationIid)) {
        *object = static_cast<ISecurityInformation*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CSecurityInformation::AddRef() { return ++references_; }

// After a return of 0 the object is already deleted and must not be touched.
ULONG CSecurityInformation::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// The strings point into members, so they stay valid while the object lives; an empty title or
// server name becomes null, and SI_PAGE_TITLE is set only when there is a title.
HRESULT CSecurityInformation::GetObjectInformation(PSI_OBJECT_INFO info) {
    if (!info) return E_POINTER;
    *info = SI_OBJECT_INFO{};
    info->dwFlags = flags_ | (pageTitle_.empty() ? 0 : SI_PAGE_TITLE);
    info->hInstance = fw::ProgramInstance();
    info->pszServerName = serverName_.empty() ? nullptr : serverName_.data();
    info->pszObjectName = objectName_.data();
    info->pszPageTitle = pageTitle_.empty() ? nullptr : pageTitle_.data();
    info->guidObjectType = kNoObjectType;
    return S_OK;
}

// The derived class reads into a byte buffer, which is then copied into a LocalAlloc block; on any
// failure *descriptor stays null.
HRESULT CSecurityInformation::GetSecurity(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR* descriptor,
                                          WINBOOL isDefault) {
    if (!descriptor) return E_POINTER;
    *descriptor = nullptr;
    reg::SecurityBytes bytes;
    LONG rc = ReadDescriptor(parts, isDefault != FALSE, bytes);
    if (rc != ERROR_SUCCESS) return FailureCode(rc);
    HLOCAL block = ::LocalAlloc(LMEM_FIXED, bytes.size());
    if (!block) return E_OUTOFMEMORY;
    memcpy(block, bytes.data(), bytes.size());
    *descriptor = block;
    return S_OK;
}

// Only the result code reaches the editor; the details are kept as problems by the derived class.
HRESULT CSecurityInformation::SetSecurity(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) {
    if (!descriptor) return E_POINTER;
    return FailureCode(WriteDescriptor(parts, descriptor));
}

CRegSecurityInfo::CRegSecurityInfo(reg::SecurityTarget target)
    : CSecurityInformation(kKeySecurityFlags, target.objectName, target.serverName, fw::LoadText(IDS_SECURITY_PAGE_TITLE)),
      target_(std::move(target)) {
    // The texts live as long as the object; the tables point into them.
    texts_.reserve(std::size(kAccessRows) + std::size(kInheritRows));
    // The reserve above keeps these pointers valid: a reallocation during push_back could move
    // earlier strings, especially short ones held inline, and leave the labels dangling.
    for (const AccessRow& row : kAccessRows) {
        texts_.push_back(fw::LoadText(row.text));
        access_.push_back({&kNoObjectType, row.mask, texts_.back().c_str(), row.kind});
    }
    for (const InheritRow& row : kInheritRows) {
        texts_.push_back(fw::LoadText(row.text));
        inherit_.push_back({&kNoObjectType, row.flags, texts_.back().c_str()});
    }
}

// The same table is returned whatever object type or flags are asked for, and index 0, the first
// row, is the default for a new entry.
HRESULT CRegSecurityInfo::GetAccessRights(const GUID*, DWORD, PSI_ACCESS* access, ULONG* count, ULONG* defaultAccess) {
    if (!access || !count || !defaultAccess) return E_POINTER;
    *access = access_.data();
    *count = static_cast<ULONG>(access_.size());
    *defaultAccess = 0;
    return S_OK;
}

// Replaces generic bits with the key's own rights; the const_cast is needed only because the
// system call takes a non-const mapping.
HRESULT CRegSecurityInfo::MapGeneric(const GUID*, UCHAR*, ACCESS_MASK* mask) {
    if (!mask) return E_POINTER;
    ::MapGenericMask(mask, const_cast<GENERIC_MAPPING*>(&reg::KeyGenericMapping()));
    return S_OK;
}

HRESULT CRegSecurityInfo::GetInheritTypes(PSI_INHERIT_TYPE* types, ULONG* count) {
    if (!types || !count) return E_POINTER;
    *types = inherit_.data();
    *count = static_cast<ULONG>(inherit_.size());
    return S_OK;
}

// Every failure is recorded as a problem before it is returned; a failed default read gets its own
// text, any other failure only the system's text for the code.
LONG CRegSecurityInfo::ReadDescriptor(SECURITY_INFORMATION parts, bool isDefault, reg::SecurityBytes& descriptor) {
    if (isDefault) {
        LONG rc = reg::ReadDefaultKeySecurity(target_.Parent(), parts, descriptor);
        if (rc != ERROR_SUCCESS) problems_.push_back({IDS_SECURITY_DEFAULT_FAILED, 0, static_cast<DWORD>(rc)});
        return rc;
    }
    // The auditing part needs a right of its own that the key held for the edit may lack: the
    // key is opened afresh with just what this read needs, else the held one is used.
    reg::Key key;
    // For example, DACL plus SACL asks for READ_CONTROL | ACCESS_SYSTEM_SECURITY; if that open
    // fails, the held key is read instead, and that read may then fail for lack of the same right.
    REGSAM access = READ_CONTROL | ((parts & SACL_SECURITY_INFORMATION) ? ACCESS_SYSTEM_SECURITY : 0);
    LONG rc = reg::OpenChild(target_.Parent(), target_.keyName.c_str(), access, key);
    rc = reg::ReadKeySecurity(rc == ERROR_SUCCESS ? key.get() : target_.key.get(), parts, descriptor);
    if (rc != ERROR_SUCCESS) problems_.push_back({0, 0, static_cast<DWORD>(rc)});
    return rc;
}

// Records nothing when no key below failed. With failed = 3 and firstError = 5 the problem is the
// subkeys text, filled with count 3 and code 5.
void CRegSecurityInfo::Note(const reg::SubtreeOutcome& outcome) {
    if (outcome.failed == 0) return;
    UINT text = outcome.firstError == ERROR_NO_INHERITANCE ? IDS_SECURITY_NOTHING_INHERITED : IDS_SECURITY_SUBKEYS_FAILED;
    problems_.push_back({text, outcome.failed, static_cast<DWORD>(outcome.firstError)});
}

// Parts outside kDescriptorParts are dropped, so a call that names none of them succeeds without
// opening the key.
LONG CRegSecurityInfo::WriteDescriptor(SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor) {
    const SECURITY_INFORMATION named = parts & reg::kDescriptorParts;
    if (named == 0) return ERROR_SUCCESS;
    // The key is opened afresh with the rights these parts need, so a key that grants reading
    // its security but not changing it still shows in the editor and refuses only the write.
    reg::Key key;
    LONG rc = reg::OpenChild(target_.Parent(), target_.keyName.c_str(), reg::AccessToWrite(named), key);
    // The write is given the editor's full parts value, recursion flags included, not only the
    // named parts.
    if (rc == ERROR_SUCCESS) rc = reg::WriteKeySecurity(key.get(), parts, descriptor);
    if (rc != ERROR_SUCCESS) {
        problems_.push_back({0, 0, static_cast<DWORD>(rc)});
        return rc;
    }
    // The key has changed, whatever happens below it.
    MarkChanged();

    // Down the subtree, each part from index 0 of every key's subkeys, as the editor asked.
    LONG below = ERROR_SUCCESS;
    // Every failing subtree pass is recorded, but only the first pass's first error is returned to
    // the editor.
    auto noteBelow = [&](const reg::SubtreeOutcome& outcome) {
        Note(outcome);
        if (below == ERROR_SUCCESS) below = outcome.firstError;
    };
    // Shared by the three passes below; each Get call sets them afresh before they are read.
    BOOL present = FALSE, defaulted = FALSE;
    // The owner goes down the subtree only when both the owner part and SI_OWNER_RECURSE are set
    // and the descriptor actually carries an owner.
    if ((named & OWNER_SECURITY_INFORMATION) && (parts & SI_OWNER_RECURSE)) {
        PSID owner = nullptr;
        if (::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner)
            noteBelow(reg::WriteOwnerBelow(target_.Parent(), target_.keyName, owner));
    }
    // A list that is not present is passed down as null.
    if ((named & SACL_SECURITY_INFORMATION) && (parts & SI_RESET_SACL_TREE)) {
        PACL sacl = nullptr;
        if (::GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted))
            noteBelow(reg::ResetListBelow(target_.Parent(), target_.keyName, SACL_SECURITY_INFORMATION,
                                          present ? sacl : nullptr));
    }
    if ((named & DACL_SECURITY_INFORMATION) && (parts & SI_RESET_DACL_TREE)) {
        PACL dacl = nullptr;
        if (::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
            noteBelow(reg::ResetListBelow(target_.Parent(), target_.keyName, DACL_SECURITY_INFORMATION,
                                          present ? dacl : nullptr));
    }
    // The key itself was written by now, so it stays marked changed even when this returns an
    // error from below.
    return below;
}

// A function-local static, set on the first call; ScopedSecurityEditor swaps its contents and puts
// them back.
SecurityEditorCall& SecurityEditor() {
    static SecurityEditorCall call = ShowSystemSecurityEditor;
    return call;
}

// The library is loaded on every call and freed by fw::Module when the call returns.
DWORD ShowSystemSecurityEditor(HWND owner, ISecurityInformation* info) {
    // From the system folder only: a copy beside the program is never loaded in its place.
    fw::Module library(::LoadLibraryExW(L"aclui.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!library) return ::GetLastError();
    using EditSecurityProc = BOOL(WINAPI*)(HWND, LPSECURITYINFO);
    auto edit = reinterpret_cast<EditSecurityProc>(
        reinterpret_cast<void*>(::GetProcAddress(library.get(), "EditSecurity")));
    if (!edit) return ::GetLastError();
    ::SetLastError(ERROR_SUCCESS);
    // The error code was cleared just before the call, so a code left over from earlier calls is
    // not taken as the reason for a failure.
    if (edit(owner, info)) return ERROR_SUCCESS;
    // A failure that gives no reason is a function that is not there in full.
    DWORD code = ::GetLastError();
    return code != ERROR_SUCCESS ? code : ERROR_CALL_NOT_IMPLEMENTED;
}

// Problems are reported even when the editor failed, since some may have arisen before it did.
DWORD EditKeySecurity(HWND owner, const std::wstring& path, const SecurityReport& report) {
    reg::SecurityTarget target;
    LONG rc = reg::OpenSecurityTarget(path, target);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    Reference object(new CRegSecurityInfo(std::move(target)));
    DWORD shown = SecurityEditor()(owner, object.info);
    // A problem without text number goes out with an empty text and only its code; otherwise the
    // text is filled with the count and the system message for the code.
    if (report) {
        for (const SecurityProblem& p : object.info->Problems()) {
            if (p.text == 0) report(L"", p.code);
            else report(Fill(p.text, p.count, dialogs::MessageTextFor(L"", p.code)), p.code);
        }
    }
    if (shown != ERROR_SUCCESS) return shown;
    // 1 when some write reached the key, 0 when none did.
    return object.info->Changed() ? 1 : 0;
}

bool EditPermissions(HWND owner, const std::wstring& path, document::CTarvexDoc& doc) {
    DWORD rc;
    {
        // The privileges are on only inside this block and are off again before any message below
        // is shown.
        reg::PrivilegesOn privileges(kSecurityPrivileges, std::size(kSecurityPrivileges));
        rc = EditKeySecurity(owner, path, [&doc](const std::wstring& text, DWORD code) {
            doc.ShowMessage(document::kMessageError, text, code);
        });
    }
    // Values above 1 are errors from opening or showing the editor; problems met inside it were
    // already shown through the report.
    if (rc > 1) doc.ShowMessage(document::kMessageError, L"", rc);
    return rc == 1;
}

}  // namespace editors
