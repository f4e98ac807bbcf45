#include "startup/startup_items.h"

#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "codec/bytes.h"
#include "framework/shell_link.h"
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
constexpr wchar_t kSoftware[] = L"Software\\";
constexpr wchar_t kWowNode[] = L"Wow6432Node\\";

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

// A key as the operations here reach it: its path, the view it is opened in, and whether it
// lies below the machine root (the only one whose software keys differ between the views).
struct KeyRef {
    std::wstring path;
    REGSAM view = kNativeView;
    bool machine = false;
};

// The live key of a registry home. With split views the 32-bit keys are opened by their own
// path in the 32-bit view; otherwise (a scratch tree, 32-bit Windows) by the Wow6432Node path.
KeyRef LiveKey(const Places& places, const RegistryHome& h) {
    const bool is32 = Is32(h.home);
    const wchar_t* sub = is32 && places.splitViews ? (h.home == Home::MachineRun32 ? kRunKey : kRunOnceKey) : h.live;
    return {Below(RootOf(places, h.machine), sub), is32 ? k32BitView : kNativeView, h.machine};
}

// New items are always kept in the native view.
KeyRef NewStoreKey(const Places& places, bool machine, const wchar_t* store) {
    return {StoreKey(places, machine, store), kNativeView, machine};
}

// Windows keeps its startup state in the native view, for the 32-bit Run keys too (Run32).
KeyRef ApprovalKey(const Item& item) { return {item.approvalKey, kNativeView, item.machine}; }

// The path that names the key in this process's own view, which is how the journal and the
// other panes name it; empty when no path does (the native view from a 32-bit process).
std::wstring DefaultPath(const Places& places, const KeyRef& key) {
    if (!places.splitViews || !key.machine) return key.path;
    const bool native = key.view == kNativeView;
    if (places.wow64Process) return native ? std::wstring() : key.path;
    if (native) return key.path;
    const std::wstring software = places.machine.path + L"\\" + kSoftware;
    if (key.path.size() < software.size() || !reg::EqualNoCase(key.path.substr(0, software.size()), software))
        return {};
    return software + kWowNode + key.path.substr(software.size());
}

LONG OpenKey(const KeyRef& ref, REGSAM access, reg::Key& key) {
    return reg::OpenKeyByPath(ref.path, access | ref.view, key);
}

// Creates a key (with its parents) that holds items; never recorded, see SetEnabled.
LONG EnsureKey(const Places& places, const KeyRef& ref, std::vector<Change>* changes) {
    reg::Key key;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    LONG rc = reg::CreateKeyByPath(ref.path, 0, KEY_QUERY_VALUE | ref.view, key, &disposition);
    if (rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY && changes) {
        const std::wstring path = DefaultPath(places, ref);
        if (!path.empty()) changes->push_back({Change::Kind::KeyCreated, path, {}});
    }
    return rc;
}

void Note(std::vector<Change>* changes, const Places& places, const KeyRef& ref, Change::Kind kind,
          const std::wstring& name) {
    if (!changes) return;
    const std::wstring path = DefaultPath(places, ref);
    if (!path.empty()) changes->push_back({kind, path, name});
}

// The value operations in a key's view. Where a path names the key in this process's view the
// journaled operations do the work; otherwise the change is made through a handle opened in
// that view and cannot be recorded (the journal names keys by path only).
LONG CreateValueIn(reg::ChangeRecorder* recorder, const Places& places, const KeyRef& ref, const std::wstring& name,
                   DWORD type, const std::vector<BYTE>& data) {
    const std::wstring path = DefaultPath(places, ref);
    if (!path.empty()) return reg::CreateValue(recorder, path, name, type, data);
    reg::Key key;
    LONG rc = OpenKey(ref, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        return ERROR_ALREADY_EXISTS;
    return reg::WriteValueBytes(key.get(), name, type, data.data(), data.size());
}

LONG SetValueIn(reg::ChangeRecorder* recorder, const Places& places, const KeyRef& ref, const std::wstring& name,
                DWORD type, const std::vector<BYTE>& data) {
    const std::wstring path = DefaultPath(places, ref);
    if (!path.empty()) return reg::SetValue(recorder, path, name, type, data);
    reg::Key key;
    LONG rc = OpenKey(ref, KEY_SET_VALUE, key);
    return rc != ERROR_SUCCESS ? rc : reg::WriteValueBytes(key.get(), name, type, data.data(), data.size());
}

LONG DeleteValueIn(reg::ChangeRecorder* recorder, const Places& places, const KeyRef& ref, const std::wstring& name,
                   DWORD type) {
    const std::wstring path = DefaultPath(places, ref);
    if (!path.empty()) return reg::DeleteValue(recorder, path, name, type, recorder != nullptr);
    reg::Key key;
    LONG rc = OpenKey(ref, KEY_SET_VALUE, key);
    return rc != ERROR_SUCCESS ? rc : ::RegDeleteValueW(key.get(), name.c_str());
}

bool ValueExistsIn(const KeyRef& ref, const std::wstring& name) {
    reg::Key key;
    return OpenKey(ref, KEY_QUERY_VALUE, key) == ERROR_SUCCESS &&
           ::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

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
void ForEachValue(const KeyRef& ref, OnValue onValue) {
    reg::Key key;
    if (OpenKey(ref, KEY_READ, key) != ERROR_SUCCESS) return;
    reg::EnumOptions options;
    options.unreadable = reg::Unreadable::Skip;
    reg::EnumerateValues(key.get(), [&](const reg::ValueItem& v) {
        if (!v.name.empty()) onValue(std::wstring(v.name), DataText(v.data, v.size));
    }, options);
}

// Windows' own startup state of one item: a binary value whose first byte is odd when off.
bool ApprovalSaysDisabled(const Item& item) {
    if (item.approvalKey.empty()) return false;
    reg::Key key;
    if (OpenKey(ApprovalKey(item), KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return false;
    reg::ValueData value;
    if (reg::ReadValue(key.get(), item.approvalValue, 0, value) != ERROR_SUCCESS || value.data.empty()) return false;
    return (value.data[0] & 1) != 0;
}

// Sets the state back to enabled (first byte 2, the rest kept). Only a missing key or value
// means there is nothing to do; any other failure to read it is the result.
LONG ClearApproval(reg::ChangeRecorder* recorder, const Places& places, const Item& item,
                   std::vector<Change>* changes) {
    if (item.approvalKey.empty()) return ERROR_SUCCESS;
    const KeyRef ref = ApprovalKey(item);
    reg::ValueData value;
    {
        reg::Key key;
        LONG rc = OpenKey(ref, KEY_QUERY_VALUE, key);
        if (rc == ERROR_SUCCESS) rc = reg::ReadValue(key.get(), item.approvalValue, 0, value);
        if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
    }
    if (value.data.empty() || (value.data[0] & 1) == 0) return ERROR_SUCCESS;
    value.data[0] = 2;
    LONG rc = SetValueIn(recorder, places, ref, item.approvalValue, value.type, value.data);
    if (rc == ERROR_SUCCESS) Note(changes, places, ref, Change::Kind::ValueWritten, item.approvalValue);
    return rc;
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

// A plain file: no folder, no link to elsewhere, no device.
bool IsRegularFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

// A name that stays in the folder it is put in: no separators, no stream or drive colon, not
// "." or "..".
bool IsPlainFileName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

bool EndsWithNoCase(const std::wstring& text, std::wstring_view tail) {
    return text.size() >= tail.size() && reg::EqualNoCase(text.substr(text.size() - tail.size()), tail);
}

// A shortcut's target (network names preferred); empty when the file is no shortcut.
std::wstring ShortcutTarget(const std::wstring& file) {
    fw::ComScope com;
    return fw::ShortcutTarget(file);
}

// A new shortcut to `target`, for an item an older version kept only as text.
LONG MakeShortcut(const std::wstring& file, const std::wstring& target, const std::wstring& description) {
    fw::ComScope com;
    fw::ComPtr<IShellLinkW> link;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put());
    fw::ComPtr<IPersistFile> persist;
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

// The program's stored text of a kept folder item: "target|file|kept copy", every ":" a "*".
// Older versions stored "target|file" and kept no copy of their own.
std::wstring EncodeKept(const std::wstring& target, const std::wstring& file, const std::wstring& kept) {
    std::wstring text = target + L"|" + file + L"|" + kept;
    for (wchar_t& c : text)
        if (c == L':') c = L'*';
    return text;
}

// Where the files of one root's disabled folder items are kept now: the common folder's in
// "machine", the user's below "user" in a folder of their own, so that users never share one.
std::wstring KeepingFolder(const Places& places, bool machine) {
    if (machine) return places.keepingFolder + L"\\machine";
    return places.keepingFolder + L"\\user" + (places.userId.empty() ? L"" : L"\\" + places.userId);
}

// Where an earlier version kept them: "machine" or "user" itself.
std::wstring OldKeepingFolder(const Places& places, bool machine) {
    return places.keepingFolder + (machine ? L"\\machine" : L"\\user");
}

Home FolderHome(const Places& places, const std::wstring& file) {
    const std::wstring folder = FolderOf(file);
    if (!IsPlainFileName(FileName(file))) return Home::OtherFolder;
    if (!places.userFolder.empty() && reg::EqualNoCase(folder, places.userFolder)) return Home::UserFolder;
    if (!places.commonFolder.empty() && reg::EqualNoCase(folder, places.commonFolder)) return Home::CommonFolder;
    return Home::OtherFolder;
}

std::wstring FolderApprovalKey(const Places& places, Home home) {
    if (home == Home::OtherFolder) return {};
    return Below(RootOf(places, home == Home::CommonFolder), std::wstring(kApprovedKey) + L"\\" + kApprovedFolder);
}

// A folder item's fields that follow from its place in a Startup folder.
void SetFolderPlace(const Places& places, const std::wstring& location, Item& item) {
    item.home = FolderHome(places, location);
    item.location = location;
    item.name = WithoutExtension(FileName(location));
    item.approvalKey = FolderApprovalKey(places, item.home);
    item.approvalValue = FileName(location);
    item.machine = item.home == Home::CommonFolder;
}

template <typename OnFile>
void ForEachFile(const std::wstring& folder, OnFile onFile) {
    if (folder.empty()) return;
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) onFile(std::wstring(entry.cFileName));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

void ListFolder(const Places& places, Home home, std::vector<Item>& items) {
    const std::wstring& folder = home == Home::UserFolder ? places.userFolder : places.commonFolder;
    ForEachFile(folder, [&](const std::wstring& name) {
        if (name.empty() || name[0] == L'.' || reg::EqualNoCase(name, L"desktop.ini")) return;
        Item item;
        SetFolderPlace(places, folder + L"\\" + name, item);
        item.filePath = item.location;
        item.command = ShortcutTarget(item.filePath);
        if (item.command.empty()) item.command = item.filePath;
        if (ApprovalSaysDisabled(item)) item.state = State::DisabledByWindows;
        items.push_back(std::move(item));
    });
}

void ListLive(const Places& places, const RegistryHome& h, std::vector<Item>& items) {
    const Root& root = RootOf(places, h.machine);
    const KeyRef live = LiveKey(places, h);
    const std::wstring approvalKey =
        h.approval ? Below(root, std::wstring(kApprovedKey) + L"\\" + h.approval) : std::wstring();
    ForEachValue(live, [&](std::wstring name, std::wstring data) {
        Item item;
        item.home = h.home;
        item.name = item.valueName = std::move(name);
        item.command = std::move(data);
        item.location = Location(root, h.live);
        item.keyPath = live.path;
        item.view = live.view;
        item.machine = h.machine;
        item.approvalKey = approvalKey;
        item.approvalValue = item.valueName;
        if (ApprovalSaysDisabled(item)) item.state = State::DisabledByWindows;
        items.push_back(std::move(item));
    });
}

// The views the program's keeping of one root is read in: both where they differ.
std::vector<REGSAM> StoreViews(const Places& places, bool machine) {
    if (machine && places.splitViews) return {kNativeView, k32BitView};
    return {kNativeView};
}

// Disabled registry items hold their command unchanged: nothing in it is decoded.
void ListStore(const Places& places, const RegistryHome& h, std::vector<Item>& items) {
    const Root& root = RootOf(places, h.machine);
    for (REGSAM view : StoreViews(places, h.machine)) {
        const KeyRef store{StoreKey(places, h.machine, h.store), view, h.machine};
        ForEachValue(store, [&](std::wstring name, std::wstring data) {
            Item item;
            item.home = h.home;
            item.state = State::DisabledByProgram;
            item.name = item.valueName = std::move(name);
            item.command = std::move(data);
            item.location = Location(root, h.live);
            item.keyPath = store.path;
            item.view = view;
            item.machine = h.machine;
            if (h.approval) {
                item.approvalKey = Below(root, std::wstring(kApprovedKey) + L"\\" + h.approval);
                item.approvalValue = item.valueName;
            }
            items.push_back(std::move(item));
        });
    }
}

// Kept folder items: "target|file|kept copy" (or, from older versions, "target|file") with
// every ":" stored as "*". `keptFiles` gets the kept copies the values name.
void ListKeptShortcuts(const Places& places, bool machine, std::vector<Item>& items,
                       std::vector<std::wstring>& keptFiles) {
    const Root& root = RootOf(places, machine);
    for (REGSAM view : StoreViews(places, machine)) {
        const KeyRef store{StoreKey(places, machine, kShortcutStore), view, machine};
        ForEachValue(store, [&](std::wstring name, std::wstring data) {
            for (wchar_t& c : data)
                if (c == L'*') c = L':';
            Item item;
            item.state = State::DisabledByProgram;
            item.valueName = name;
            item.keyPath = store.path;
            item.view = view;
            const size_t bar = data.find(L'|');
            if (bar == std::wstring::npos) {
                // Nowhere to go back to: listed, but it cannot be enabled.
                item.name = std::move(name);
                item.command = std::move(data);
                item.location = root.label + L"\\" + kProgramKey + L"\\" + kShortcutStore;
                item.home = Home::OtherFolder;
                item.machine = machine;
            } else {
                item.command = data.substr(0, bar);
                std::wstring location = data.substr(bar + 1), kept;
                const size_t second = location.find(L'|');
                if (second != std::wstring::npos) {
                    kept = location.substr(second + 1);
                    location.resize(second);
                }
                SetFolderPlace(places, location, item);
                if (item.name.empty()) item.name = name;
                // Where the value is kept says which keeping holds the copy.
                item.machine = machine;
                item.filePath = kept.empty() && !places.keepingFolder.empty()
                                    ? OldKeepingFolder(places, machine) + L"\\" + FileName(location)
                                    : kept;
                if (!item.filePath.empty()) keptFiles.push_back(item.filePath);
            }
            items.push_back(std::move(item));
        });
    }
}

// Files in the keeping whose stored value is gone (a crash between the two steps, a value
// deleted by hand): listed as disabled items of their folder, so they can go back.
void ListUnclaimedFiles(const Places& places, bool machine, const std::vector<std::wstring>& keptFiles,
                        std::vector<Item>& items) {
    const std::wstring& home = machine ? places.commonFolder : places.userFolder;
    if (places.keepingFolder.empty() || home.empty()) return;
    const std::wstring folder = KeepingFolder(places, machine);
    ForEachFile(folder, [&](const std::wstring& name) {
        const std::wstring kept = folder + L"\\" + name;
        for (const std::wstring& claimed : keptFiles)
            if (reg::EqualNoCase(claimed, kept)) return;
        Item item;
        SetFolderPlace(places, home + L"\\" + name, item);
        item.state = State::DisabledByProgram;
        item.filePath = kept;
        item.command = ShortcutTarget(kept);
        if (item.command.empty()) item.command = kept;
        items.push_back(std::move(item));
    });
}

// Moves a value with its type and bytes from one key to another, creating the other key; a
// value of that name at the other end is never overwritten. On failure the value is where it
// was.
LONG MoveValue(reg::ChangeRecorder* recorder, const Places& places, const KeyRef& from, const KeyRef& to,
               const std::wstring& name, std::vector<Change>* changes) {
    reg::ValueData value;
    {
        reg::Key key;
        LONG rc = OpenKey(from, KEY_QUERY_VALUE, key);
        if (rc == ERROR_SUCCESS) rc = reg::ReadValue(key.get(), name, 0, value);
        if (rc != ERROR_SUCCESS) return rc;
    }
    LONG rc = EnsureKey(places, to, changes);
    if (rc != ERROR_SUCCESS) return rc;
    rc = CreateValueIn(recorder, places, to, name, value.type, value.data);
    if (rc != ERROR_SUCCESS) return rc;
    rc = DeleteValueIn(recorder, places, from, name, value.type);
    if (rc != ERROR_SUCCESS) {
        DeleteValueIn(recorder, places, to, name, value.type);
        return rc;
    }
    Note(changes, places, to, Change::Kind::ValueWritten, name);
    Note(changes, places, from, Change::Kind::ValueDeleted, name);
    return ERROR_SUCCESS;
}

// A store value name for a file: its full name, so "App.lnk" and "App.exe" of one folder both
// fit; a number added when it is taken all the same.
std::wstring FreeStoreName(const KeyRef& store, const std::wstring& fileName) {
    std::wstring name = fileName;
    for (int n = 2; ValueExistsIn(store, name); ++n) name = fileName + L" (" + std::to_wstring(n) + L")";
    return name;
}

// The stored values of folder items go unrecorded (see SetEnabled): an undo would bring back
// the value without the file, or take it while the file stays in the keeping.
LONG DisableFolderItem(const Places& places, const Item& item, std::vector<Change>* changes) {
    if (places.keepingFolder.empty()) return ERROR_PATH_NOT_FOUND;
    if (item.home == Home::OtherFolder) return ERROR_INVALID_DATA;
    const bool machine = item.home == Home::CommonFolder;
    const std::wstring folder = KeepingFolder(places, machine);
    const std::wstring kept = folder + L"\\" + FileName(item.filePath);
    LONG rc = MakeFolders(folder);
    if (rc != ERROR_SUCCESS) return rc;
    if (Exists(kept)) return ERROR_ALREADY_EXISTS;
    // The user's items are kept below the user's own root (where a standard user can write),
    // the common folder's below the machine's.
    const KeyRef store = NewStoreKey(places, machine, kShortcutStore);
    rc = EnsureKey(places, store, changes);
    if (rc != ERROR_SUCCESS) return rc;
    const std::wstring valueName = FreeStoreName(store, FileName(item.filePath));
    rc = CreateValueIn(nullptr, places, store, valueName, REG_SZ, TextBytes(EncodeKept(item.command, item.filePath, kept)));
    if (rc != ERROR_SUCCESS) return rc;
    // The file itself is kept, not rebuilt later: a shortcut keeps its arguments and working
    // folder, and any other file its bytes.
    rc = MoveFile(item.filePath, kept);
    if (rc != ERROR_SUCCESS) {
        DeleteValueIn(nullptr, places, store, valueName, REG_SZ);
        return rc;
    }
    Note(changes, places, store, Change::Kind::ValueWritten, valueName);
    return ERROR_SUCCESS;
}

// The stored text is registry data anyone with the key's rights may have written: the file
// goes back only into a Startup folder under a plain name, and only a plain file out of the
// program's keeping moves there.
LONG EnableFolderItem(const Places& places, const Item& item, std::vector<Change>* changes) {
    if (item.home == Home::OtherFolder) return ERROR_INVALID_DATA;
    const std::wstring& back = item.location;
    const std::wstring& kept = item.filePath;
    if (!kept.empty()) {
        const std::wstring folder = FolderOf(kept);
        if (!IsPlainFileName(FileName(kept)) || places.keepingFolder.empty() ||
            !(reg::EqualNoCase(folder, KeepingFolder(places, item.machine)) ||
              reg::EqualNoCase(folder, OldKeepingFolder(places, item.machine))))
            return ERROR_INVALID_DATA;
    }
    if (Exists(back)) return ERROR_ALREADY_EXISTS;
    const bool hasCopy = !kept.empty() && Exists(kept);
    if (hasCopy && !IsRegularFile(kept)) return ERROR_INVALID_DATA;
    LONG rc = ERROR_SUCCESS;
    if (hasCopy) {
        rc = MoveFile(kept, back);
    } else if (EndsWithNoCase(back, L".lnk") && !item.command.empty() && !reg::EqualNoCase(item.command, back)) {
        // A shortcut an older version kept only as text: made again from its target.
        rc = MakeShortcut(back, item.command, item.name);
    } else {
        return ERROR_FILE_NOT_FOUND;
    }
    if (rc != ERROR_SUCCESS) return rc;
    if (item.keyPath.empty()) return ERROR_SUCCESS;  // a kept file without its value
    const KeyRef store{item.keyPath, item.view, item.machine};
    rc = DeleteValueIn(nullptr, places, store, item.valueName, REG_SZ);
    if (rc != ERROR_SUCCESS) {
        if (hasCopy) MoveFile(back, kept);
        else ::DeleteFileW(back.c_str());
        return rc;
    }
    Note(changes, places, store, Change::Kind::ValueDeleted, item.valueName);
    return ERROR_SUCCESS;
}

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring text;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    wchar_t* sid = nullptr;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        text = sid;
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    return text;
}

}  // namespace

Places Places::OfThisMachine(const std::wstring& keepingFolder) {
    Places places;
    BOOL wow64 = FALSE;
    places.wow64Process = ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
    places.wow32 = places.splitViews = sizeof(void*) == 8 || places.wow64Process;
    places.keepingFolder = keepingFolder;
    places.userId = CurrentUserSid();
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
    std::vector<std::wstring> keptFiles;
    ListKeptShortcuts(places, false, items, keptFiles);
    ListKeptShortcuts(places, true, items, keptFiles);
    ListUnclaimedFiles(places, false, keptFiles, items);
    ListUnclaimedFiles(places, true, keptFiles, items);
    return items;
}

LONG SetEnabled(reg::ChangeRecorder* recorder, const Places& places, const Item& item, bool enable,
                std::vector<Change>* changes) {
    if (item.Enabled() == enable) return ERROR_SUCCESS;
    const KeyRef here{item.keyPath, item.view, item.machine};
    if (!enable) {
        if (item.InFolder()) return DisableFolderItem(places, item, changes);
        const RegistryHome* h = RegistryHomeOf(item.home);
        if (!h) return ERROR_INVALID_PARAMETER;
        return MoveValue(recorder, places, here, NewStoreKey(places, h->machine, h->store), item.valueName, changes);
    }
    LONG rc = ERROR_SUCCESS;
    if (item.state == State::DisabledByProgram) {
        if (item.InFolder()) {
            rc = EnableFolderItem(places, item, changes);
        } else {
            const RegistryHome* h = RegistryHomeOf(item.home);
            if (!h) return ERROR_INVALID_PARAMETER;
            rc = MoveValue(recorder, places, here, LiveKey(places, *h), item.valueName, changes);
        }
        if (rc != ERROR_SUCCESS) return rc;
    }
    // Windows' own switch, whether it alone held the item back or it was off besides.
    return ClearApproval(recorder, places, item, changes);
}

std::vector<LONG> Apply(reg::ChangeRecorder* recorder, const Places& places, const std::vector<Item>& items,
                        const std::vector<bool>& enabled, const std::wstring& description, DWORD* groupError,
                        std::vector<Change>* changes) {
    // An item without a wanted state was never looked at: it must not read as done.
    std::vector<LONG> results(items.size(), ERROR_INVALID_PARAMETER);
    if (groupError) *groupError = ERROR_SUCCESS;
    bool grouped = false;
    for (size_t i = 0; i < items.size() && i < enabled.size(); ++i) {
        results[i] = ERROR_SUCCESS;
        if (items[i].Enabled() == enabled[i]) continue;
        if (recorder && !grouped) {
            // A step the journal could not keep on the disk is not taken at all.
            if (DWORD kept = recorder->BeginGroup(description)) {
                for (size_t j = i; j < items.size() && j < enabled.size(); ++j)
                    results[j] = items[j].Enabled() == enabled[j] ? ERROR_SUCCESS : static_cast<LONG>(kept);
                if (groupError) *groupError = kept;
                return results;
            }
            grouped = true;
        }
        results[i] = SetEnabled(recorder, places, items[i], enabled[i], changes);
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
