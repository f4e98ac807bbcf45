#include "startup/startup_items.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "codec/bytes.h"
#include "registry/enumeration.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/path_text.h"
#include "registry/value_text.h"

namespace startup {
namespace {

// The registry homes: the live key below its root, the program's key that keeps its disabled
// items (below the same root), and its subkey of Windows' own startup state, if any.
struct RegistryHome {
    Home home;
    bool machine;
    const wchar_t* live;
    const wchar_t* store;
    const wchar_t* approval;
};

constexpr RegistryHome kRegistryHomes[] = {
    {Home::MachineRun, true, kRunKey, L"runkey", L"Run"},
    {Home::MachineRunOnce, true, kRunOnceKey, L"runoncekey", nullptr},
    {Home::UserRun, false, kRunKey, L"runkey", L"Run"},
    {Home::UserRunOnce, false, kRunOnceKey, L"runoncekey", nullptr},
    {Home::MachineRun32, true, kRun32Key, L"runkey32", L"Run32"},
    {Home::MachineRunOnce32, true, kRunOnce32Key, L"runoncekey32", nullptr},
};

constexpr wchar_t kShortcutStore[] = L"shortcut";
constexpr wchar_t kApprovedFolder[] = L"StartupFolder";

const RegistryHome* RegistryHomeOf(Home home) {
    for (const RegistryHome& h : kRegistryHomes)
        if (h.home == home) return &h;
    return nullptr;
}

bool Is32(Home home) { return home == Home::MachineRun32 || home == Home::MachineRunOnce32; }

const Root& RootOf(const Places& places, bool machine) { return machine ? places.machine : places.user; }

std::wstring Below(const Root& root, std::wstring_view sub) { return root.path + L"\\" + std::wstring(sub); }

std::wstring StoreKey(const Places& places, bool machine, const wchar_t* store) {
    return Below(RootOf(places, machine), std::wstring(kProgramKey) + L"\\" + store);
}

std::wstring Location(const Root& root, const wchar_t* sub) { return root.label + L"\\" + sub; }

// Value data as text: up to its first NUL, whatever its type says.
std::wstring DataText(const BYTE* data, DWORD size) {
    std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return text;
}

std::vector<BYTE> TextBytes(const std::wstring& text) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

// Each value of a key with a name (the default value starts nothing), its data as text.
template <typename OnValue>
void ForEachValue(const std::wstring& keyPath, OnValue onValue) {
    reg::Key key;
    if (reg::OpenKeyByPath(keyPath, KEY_READ, key) != ERROR_SUCCESS) return;
    reg::EnumOptions options;
    options.unreadable = reg::Unreadable::Skip;
    reg::EnumerateValues(key.get(), [&](const reg::ValueItem& v) {
        if (!v.name.empty()) onValue(std::wstring(v.name), DataText(v.data, v.size));
    }, options);
}

// Windows' own startup state of one item: a binary value whose first byte is odd when off.
bool ApprovalSaysDisabled(const std::wstring& keyPath, const std::wstring& name) {
    if (keyPath.empty()) return false;
    reg::Key key;
    if (reg::OpenKeyByPath(keyPath, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return false;
    reg::ValueData value;
    if (reg::ReadValue(key.get(), name, 0, value) != ERROR_SUCCESS || value.data.empty()) return false;
    return (value.data[0] & 1) != 0;
}

// Sets the state back to enabled (first byte 2, the rest kept); nothing to do when it is not off.
LONG ClearApproval(reg::ChangeRecorder* recorder, const Item& item) {
    if (item.approvalKey.empty()) return ERROR_SUCCESS;
    reg::Key key;
    if (reg::OpenKeyByPath(item.approvalKey, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return ERROR_SUCCESS;
    reg::ValueData value;
    if (reg::ReadValue(key.get(), item.approvalValue, 0, value) != ERROR_SUCCESS || value.data.empty() ||
        (value.data[0] & 1) == 0)
        return ERROR_SUCCESS;
    key.reset();
    value.data[0] = 2;
    return reg::SetValue(recorder, item.approvalKey, item.approvalValue, value.type, value.data);
}

std::wstring FileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithoutExtension(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// COM for the shell link object, for as long as the object lives.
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
    void** put() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// A shortcut's target (network names preferred); empty when the file is no shortcut.
std::wstring ShortcutTarget(const std::wstring& file) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
        return {};
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.put())) || FAILED(persist->Load(file.c_str(), STGM_READ)))
        return {};
    wchar_t target[MAX_PATH] = {};
    if (link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK) return {};
    return target;
}

// A new shortcut to `target`, for an item an older version kept only as text.
LONG MakeShortcut(const std::wstring& file, const std::wstring& target, const std::wstring& description) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put());
    ComPtr<IPersistFile> persist;
    if (SUCCEEDED(hr)) hr = link->SetPath(target.c_str());
    if (SUCCEEDED(hr)) hr = link->SetIconLocation(target.c_str(), 0);
    if (SUCCEEDED(hr)) hr = link->SetDescription(description.c_str());
    if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, persist.put());
    if (SUCCEEDED(hr)) hr = persist->Save(file.c_str(), TRUE);
    if (SUCCEEDED(hr) && !Exists(file)) return ERROR_WRITE_FAULT;
    return SUCCEEDED(hr) ? ERROR_SUCCESS : (HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : ERROR_WRITE_FAULT);
}

LONG MakeFolders(const std::wstring& folder) {
    if (folder.empty() || Exists(folder)) return ERROR_SUCCESS;
    const std::wstring parent = FolderOf(folder);
    if (!parent.empty() && parent != folder) {
        LONG rc = MakeFolders(parent);
        if (rc != ERROR_SUCCESS) return rc;
    }
    if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return ERROR_SUCCESS;
    return static_cast<LONG>(::GetLastError());
}

LONG MoveFile(const std::wstring& from, const std::wstring& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
    return static_cast<LONG>(::GetLastError());
}

// The program's stored text of a kept shortcut: "target|file", every ":" a "*".
std::wstring EncodeKept(const std::wstring& target, const std::wstring& file) {
    std::wstring text = target + L"|" + file;
    for (wchar_t& c : text)
        if (c == L':') c = L'*';
    return text;
}

// The kept copy of a folder item's file: below the keeping folder, apart for the two roots.
std::wstring KeptPath(const Places& places, bool machine, const std::wstring& file) {
    return places.keepingFolder + (machine ? L"\\machine\\" : L"\\user\\") + FileName(file);
}

Home FolderHome(const Places& places, const std::wstring& file) {
    const std::wstring folder = FolderOf(file);
    if (!places.userFolder.empty() && reg::EqualNoCase(folder, places.userFolder)) return Home::UserFolder;
    if (!places.commonFolder.empty() && reg::EqualNoCase(folder, places.commonFolder)) return Home::CommonFolder;
    return Home::OtherFolder;
}

std::wstring FolderApprovalKey(const Places& places, Home home) {
    if (home == Home::OtherFolder) return {};
    return Below(RootOf(places, home == Home::CommonFolder), std::wstring(kApprovedKey) + L"\\" + kApprovedFolder);
}

void ListFolder(const Places& places, Home home, std::vector<Item>& items) {
    const std::wstring& folder = home == Home::UserFolder ? places.userFolder : places.commonFolder;
    if (folder.empty()) return;
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.empty() || name[0] == L'.' ||
            reg::EqualNoCase(name, L"desktop.ini"))
            continue;
        Item item;
        item.home = home;
        item.name = WithoutExtension(name);
        item.location = item.filePath = folder + L"\\" + name;
        item.command = ShortcutTarget(item.filePath);
        if (item.command.empty()) item.command = item.filePath;
        item.approvalKey = FolderApprovalKey(places, home);
        item.approvalValue = name;
        if (ApprovalSaysDisabled(item.approvalKey, item.approvalValue)) item.state = State::DisabledByWindows;
        items.push_back(std::move(item));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

void ListLive(const Places& places, const RegistryHome& h, std::vector<Item>& items) {
    const Root& root = RootOf(places, h.machine);
    const std::wstring keyPath = Below(root, h.live);
    const std::wstring approvalKey =
        h.approval ? Below(root, std::wstring(kApprovedKey) + L"\\" + h.approval) : std::wstring();
    ForEachValue(keyPath, [&](std::wstring name, std::wstring data) {
        Item item;
        item.home = h.home;
        item.name = item.valueName = std::move(name);
        item.command = std::move(data);
        item.location = Location(root, h.live);
        item.keyPath = keyPath;
        item.approvalKey = approvalKey;
        item.approvalValue = item.valueName;
        if (ApprovalSaysDisabled(approvalKey, item.valueName)) item.state = State::DisabledByWindows;
        items.push_back(std::move(item));
    });
}

// Disabled registry items hold their command unchanged: nothing in it is decoded.
void ListStore(const Places& places, const RegistryHome& h, std::vector<Item>& items) {
    const Root& root = RootOf(places, h.machine);
    const std::wstring keyPath = StoreKey(places, h.machine, h.store);
    ForEachValue(keyPath, [&](std::wstring name, std::wstring data) {
        Item item;
        item.home = h.home;
        item.state = State::DisabledByProgram;
        item.name = item.valueName = std::move(name);
        item.command = std::move(data);
        item.location = Location(root, h.live);
        item.keyPath = keyPath;
        if (h.approval) {
            item.approvalKey = Below(root, std::wstring(kApprovedKey) + L"\\" + h.approval);
            item.approvalValue = item.valueName;
        }
        items.push_back(std::move(item));
    });
}

// Kept shortcuts: "target|file" with every ":" stored as "*".
void ListKeptShortcuts(const Places& places, bool machine, std::vector<Item>& items) {
    const Root& root = RootOf(places, machine);
    const std::wstring keyPath = StoreKey(places, machine, kShortcutStore);
    ForEachValue(keyPath, [&](std::wstring name, std::wstring data) {
        for (wchar_t& c : data)
            if (c == L'*') c = L':';
        Item item;
        item.state = State::DisabledByProgram;
        item.name = item.valueName = std::move(name);
        item.keyPath = keyPath;
        const size_t bar = data.find(L'|');
        if (bar == std::wstring::npos) {
            // Nowhere to go back to: listed, but it cannot be enabled.
            item.command = std::move(data);
            item.location = root.label + L"\\" + kProgramKey + L"\\" + kShortcutStore;
            item.home = Home::OtherFolder;
        } else {
            item.command = data.substr(0, bar);
            item.location = data.substr(bar + 1);
            item.home = FolderHome(places, item.location);
            item.filePath = KeptPath(places, machine, item.location);
            item.approvalKey = FolderApprovalKey(places, item.home);
            item.approvalValue = FileName(item.location);
        }
        items.push_back(std::move(item));
    });
}

// Moves a value with its type and bytes from one key to another; a value of that name at the
// other end is never overwritten. On failure the value is where it was.
LONG MoveValue(reg::ChangeRecorder* recorder, const std::wstring& from, const std::wstring& to,
               const std::wstring& name) {
    reg::ValueData value;
    {
        reg::Key key;
        LONG rc = reg::OpenKeyByPath(from, KEY_QUERY_VALUE, key);
        if (rc == ERROR_SUCCESS) rc = reg::ReadValue(key.get(), name, 0, value);
        if (rc != ERROR_SUCCESS) return rc;
    }
    LONG rc = reg::CreateKey(recorder, to);
    if (rc != ERROR_SUCCESS) return rc;
    rc = reg::CreateValue(recorder, to, name, value.type, value.data);
    if (rc != ERROR_SUCCESS) return rc;
    rc = reg::DeleteValue(recorder, from, name, value.type, true);
    if (rc != ERROR_SUCCESS) reg::DeleteValue(recorder, to, name, value.type, true);
    return rc;
}

LONG DisableFolderItem(reg::ChangeRecorder* recorder, const Places& places, const Item& item) {
    if (places.keepingFolder.empty()) return ERROR_PATH_NOT_FOUND;
    const bool machine = item.home == Home::CommonFolder;
    const std::wstring kept = KeptPath(places, machine, item.filePath);
    LONG rc = MakeFolders(FolderOf(kept));
    if (rc != ERROR_SUCCESS) return rc;
    if (Exists(kept)) return ERROR_ALREADY_EXISTS;
    const std::wstring store = StoreKey(places, machine, kShortcutStore);
    rc = reg::CreateKey(recorder, store);
    if (rc != ERROR_SUCCESS) return rc;
    rc = reg::CreateValue(recorder, store, item.name, REG_SZ, TextBytes(EncodeKept(item.command, item.filePath)));
    if (rc != ERROR_SUCCESS) return rc;
    // The file itself is kept, not rebuilt later: a shortcut keeps its arguments and working
    // folder, and any other file its bytes.
    rc = MoveFile(item.filePath, kept);
    if (rc != ERROR_SUCCESS) reg::DeleteValue(recorder, store, item.name, REG_SZ, true);
    return rc;
}

LONG EnableFolderItem(reg::ChangeRecorder* recorder, const Item& item) {
    if (item.filePath.empty()) return ERROR_INVALID_DATA;  // no place to go back to
    const std::wstring& back = item.location;
    if (Exists(back)) return ERROR_ALREADY_EXISTS;
    const bool hasCopy = Exists(item.filePath);
    LONG rc = hasCopy ? MoveFile(item.filePath, back) : MakeShortcut(back, item.command, item.name);
    if (rc != ERROR_SUCCESS) return rc;
    rc = reg::DeleteValue(recorder, item.keyPath, item.valueName, REG_SZ, true);
    if (rc != ERROR_SUCCESS) {
        if (hasCopy) MoveFile(back, item.filePath);
        else ::DeleteFileW(back.c_str());
    }
    return rc;
}

}  // namespace

Places Places::OfThisMachine(const std::wstring& keepingFolder) {
    Places places;
    places.wow32 = sizeof(void*) == 8;
    places.keepingFolder = keepingFolder;
    auto read = [](HKEY root, const wchar_t* name) {
        reg::Key key;
        reg::ValueData value;
        if (reg::OpenChild(root, kShellFoldersKey, KEY_QUERY_VALUE, key) != ERROR_SUCCESS ||
            reg::ReadValue(key.get(), name, 0, value) != ERROR_SUCCESS)
            return std::wstring();
        std::wstring folder = DataText(value.data.data(), static_cast<DWORD>(value.data.size()));
        while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
        return folder;
    };
    places.userFolder = read(HKEY_CURRENT_USER, L"Startup");
    if (!places.userFolder.empty()) places.commonFolder = read(HKEY_LOCAL_MACHINE, L"Common Startup");
    return places;
}

std::vector<Item> ListItems(const Places& places) {
    std::vector<Item> items;
    ListFolder(places, Home::UserFolder, items);
    ListFolder(places, Home::CommonFolder, items);
    for (const RegistryHome& h : kRegistryHomes)
        if (places.wow32 || !Is32(h.home)) ListLive(places, h, items);
    // The keeping: runkey of both roots, then runoncekey, then the 32-bit view's.
    for (Home home : {Home::MachineRun, Home::UserRun, Home::MachineRunOnce, Home::UserRunOnce, Home::MachineRun32,
                      Home::MachineRunOnce32})
        if (places.wow32 || !Is32(home)) ListStore(places, *RegistryHomeOf(home), items);
    ListKeptShortcuts(places, false, items);
    ListKeptShortcuts(places, true, items);
    return items;
}

LONG SetEnabled(reg::ChangeRecorder* recorder, const Places& places, const Item& item, bool enable) {
    if (item.Enabled() == enable) return ERROR_SUCCESS;
    if (!enable) {
        if (item.InFolder()) return DisableFolderItem(recorder, places, item);
        const RegistryHome* h = RegistryHomeOf(item.home);
        if (!h) return ERROR_INVALID_PARAMETER;
        return MoveValue(recorder, item.keyPath, StoreKey(places, h->machine, h->store), item.valueName);
    }
    LONG rc = ERROR_SUCCESS;
    if (item.state == State::DisabledByProgram) {
        if (item.InFolder()) {
            rc = EnableFolderItem(recorder, item);
        } else {
            const RegistryHome* h = RegistryHomeOf(item.home);
            if (!h) return ERROR_INVALID_PARAMETER;
            rc = MoveValue(recorder, item.keyPath, Below(RootOf(places, h->machine), h->live), item.valueName);
        }
        if (rc != ERROR_SUCCESS) return rc;
    }
    // Windows' own switch, whether it alone held the item back or it was off besides.
    return ClearApproval(recorder, item);
}

std::vector<LONG> Apply(reg::ChangeRecorder* recorder, const Places& places, const std::vector<Item>& items,
                        const std::vector<bool>& enabled, const std::wstring& description, DWORD* groupError) {
    std::vector<LONG> results(items.size(), ERROR_SUCCESS);
    if (groupError) *groupError = ERROR_SUCCESS;
    bool grouped = false;
    for (size_t i = 0; i < items.size() && i < enabled.size(); ++i) {
        if (items[i].Enabled() == enabled[i]) continue;
        if (recorder && !grouped) {
            recorder->BeginGroup(description);
            grouped = true;
        }
        results[i] = SetEnabled(recorder, places, items[i], enabled[i]);
    }
    if (grouped) {
        const DWORD kept = recorder->EndGroup();
        if (groupError) *groupError = kept;
    }
    return results;
}

const wchar_t* StateWord(State state) {
    switch (state) {
    case State::Enabled: return L"enabled";
    case State::DisabledByProgram: return L"disabled";
    case State::DisabledByWindows: return L"disabled-windows";
    }
    return L"";
}

std::wstring ItemLine(const Item& item) {
    std::wstring line = StateWord(item.state);
    for (const std::wstring* field : {&item.location, &item.name, &item.command}) {
        line += L'\t';
        codec::AppendLineEscaped(line, *field);
    }
    return line;
}

}  // namespace startup
