#include "inspector/reference_checks.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/shell_link.h"

namespace inspector {
namespace {

constexpr wchar_t kAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr wchar_t kApplicationsKey[] = L"Software\\Classes\\Applications";
constexpr wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts";
constexpr wchar_t kSharedDllsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kInstalledFilesKey[] = L"System\\CurrentControlSet\\Control\\InstalledFiles";
constexpr wchar_t kMenuOrderKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// A string value's characters up to its terminator, read in place from the reader's buffer.
std::wstring_view StoredText(const reg::ValueItem& item) {
    std::wstring_view text(item.text, item.size / sizeof(wchar_t));
    size_t end = text.find(L'\0');
    return end == std::wstring_view::npos ? text : text.substr(0, end);
}

std::wstring Stored(const reg::ValueItem& item) { return ValueToText(item.type, item.data, item.size, false); }
std::wstring Expanded(const reg::ValueItem& item) { return ValueToText(item.type, item.data, item.size, true); }

// `folder` and `name` with one backslash between them, also when the folder already ends
// with one (a drive root).
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    if (path.empty() || path.back() != L'\\') path += L'\\';
    path += name;
    return path;
}

// A path that stands on its own: a drive and its root, or a network share.
bool IsFullPath(std::wstring_view path) {
    if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/') &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        return true;
    return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
}

// Calls `onValue(item)` for each value of `key` while the scan runs.
template <typename OnValue>
void ForEachValue(const ScanContext& scan, HKEY key, OnValue&& onValue) {
    reg::ValueReader reader(ValueOptions());
    reader.Enumerate(key, [&](const reg::ValueItem& item) -> LONG {
        if (!scan.Running()) return ERROR_CANCELLED;
        onValue(item);
        return ERROR_SUCCESS;
    });
}

// Calls `onSubkey(name)` for each subkey of `key` while the scan runs.
template <typename OnSubkey>
void ForEachSubkey(const ScanContext& scan, HKEY key, OnSubkey&& onSubkey) {
    reg::SubkeyReader reader(NameOptions());
    reader.Enumerate(key, [&](const reg::SubkeyItem& item) -> LONG {
        if (!scan.Running()) return ERROR_CANCELLED;
        onSubkey(item.name);
        return ERROR_SUCCESS;
    });
}

// The text of a value of a key, when it can be read.
bool ReadText(HKEY key, const wchar_t* name, std::wstring& text) {
    ValueData value;
    if (!ReadValue(key, name, value)) return false;
    text = TextOf(value);
    return true;
}

// A folder of the shell named in the "Shell Folders" key below `root`; empty when it cannot be
// read, which leaves the folder out.
std::wstring ShellFolder(const ScanContext& scan, const Root& root, const wchar_t* name) {
    reg::Key key;
    std::wstring folder;
    if (scan.Open(root.key, kShellFoldersKey, key) != ERROR_SUCCESS || !ReadText(key.get(), name, folder)) return {};
    return folder;
}

// Tests each value of one key against a file search; `pathOf` turns a value into the path
// searched (empty: nothing to look for) and `onMissing` tells of one not found.
template <typename PathOf, typename OnMissing>
void SearchValues(ScanContext& scan, const Root& root, std::wstring_view subkey, PathOf&& pathOf,
                  OnMissing&& onMissing) {
    reg::Key key;
    if (scan.Open(root.key, subkey, key) != ERROR_SUCCESS) return;
    const std::wstring keyPath = root.PathOf(subkey);
    ForEachValue(scan, key.get(), [&](const reg::ValueItem& item) {
        std::wstring path = pathOf(item);
        if (!path.empty() && !scan.FileFound(path)) onMissing(keyPath, item);
    });
}

// A text that counts as a folder in the deep scan: one with a backslash among its last two
// characters.
bool BackslashNearEnd(std::wstring_view text) {
    size_t n = text.size();
    return (n >= 1 && text[n - 1] == L'\\') || (n >= 2 && text[n - 2] == L'\\');
}

// A "." among the last 12 characters: a file name's extension rather than a folder.
bool DotNearEnd(std::wstring_view text) {
    return text.substr(text.size() > 12 ? text.size() - 12 : 0).find(L'.') != std::wstring_view::npos;
}

// A library followed by an icon's resource number ("shell32.dll\5").
bool EndsInResourceNumber(std::wstring_view reference) {
    size_t slash = reference.rfind(L'\\');
    return slash != std::wstring_view::npos && slash + 2 == reference.size() && slash >= 4 &&
           reference[slash - 4] == L'.';
}

// Walks one root for string values that name a file or folder. The key path and the readers
// are shared by every level of the walk, so it allocates only when it meets a longer path,
// name or data than before.
class DeepScanner {
public:
    DeepScanner(ScanContext& scan, const Root& root)
        : scan_(scan), root_(root), values_(ValueOptions()), subkeys_(NameOptions()) {}

    void Run() {
        path_ = root_.name;
        path_ += L'\\';
        ScanKey(root_.key, false, true);
    }

private:
    void ScanKey(HKEY key, bool wow32, bool isRoot) {
        const View view = wow32 ? View::Wow32 : View::Native;
        values_.Enumerate(key, [&](const reg::ValueItem& item) -> LONG {
            if (!scan_.Running()) return ERROR_CANCELLED;
            if (IsText(item.type)) ScanValue(item, view);
            return ERROR_SUCCESS;
        });
        if (!scan_.Running()) return;
        // The current user's branch is reached again below the users root; walking it here
        // too would report each of its problems twice.
        if (isRoot && root_.key == scan_.Where().user.key) return;
        // Type libraries name their files in forms of their own; the class checks test them.
        if (FindNoCase(path_, L"classes\\typelib") != std::wstring::npos ||
            FindNoCase(path_, L"classes\\Wow6432Node\\typelib") != std::wstring::npos)
            return;
        const bool cache =
            FindNoCase(path_, L"Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache") != std::wstring::npos;
        const bool explorer = FindNoCase(path_, L"Microsoft\\Windows\\CurrentVersion\\Explorer") != std::wstring::npos;
        const size_t length = path_.size();
        subkeys_.Enumerate(key, [&](const reg::SubkeyItem& item) -> LONG {
            if (!scan_.Running()) return ERROR_CANCELLED;
            if (cache && !StartsWithNoCase(item.name, L"path")) return ERROR_SUCCESS;
            if (explorer && EqualNoCase(item.name, L"Shell Folders")) return ERROR_SUCCESS;
            reg::Key child;
            if (scan_.Open(key, item.name, child) != ERROR_SUCCESS) return ERROR_SUCCESS;
            const bool childWow32 = wow32 || EqualNoCase(item.name, kWow32Node);
            path_.append(item.name);  // the name's view ends at the nested walk's first read
            path_ += L'\\';
            ScanKey(child.get(), childWow32, false);
            path_.resize(length);
            return ERROR_SUCCESS;
        });
    }

    void ScanValue(const reg::ValueItem& item, View view) {
        const std::wstring_view stored = StoredText(item);
        const std::wstring_view text = item.type == REG_EXPAND_SZ ? Expand(stored) : stored;
        std::wstring_view reference;
        int code = 0;
        if (FindReference(text, reference)) {
            if (scan_.ReferenceExists(reference, view)) return;
            if (BackslashNearEnd(text)) {
                if (EndsInResourceNumber(reference)) return;
                code = FolderMissing;
            } else {
                code = DotNearEnd(text) ? FileMissing : FolderMissing;
            }
        } else if (FindReference(item.name, reference)) {
            if (scan_.ReferenceExists(reference, view)) return;
            code = !BackslashNearEnd(item.name) && DotNearEnd(item.name) ? FileInNameMissing : FolderInNameMissing;
        } else {
            return;
        }
        scan_.Report(code, kLevelMinor, std::wstring_view(path_).substr(0, path_.size() - 1), item.name, stored,
                     item.type);
    }

    // Where a path starts in a text: at the first drive root (in the order of the drives) that
    // occurs in it, else one character before a "?\" at the second to fourth character.
    bool FindReference(std::wstring_view text, std::wstring_view& reference) const {
        // Every drive root holds ":\"; most texts hold none and are done at once.
        if (text.find(L":\\") != std::wstring_view::npos) {
            for (const std::wstring& root : scan_.Where().driveRoots) {
                if (root.size() < 3) continue;
                size_t at = FindNoCase(text, std::wstring_view(root).substr(0, 3));
                if (at != std::wstring_view::npos) {
                    reference = text.substr(at);
                    return true;
                }
            }
        }
        for (size_t at = 1; at <= 3 && at + 1 < text.size(); ++at) {
            if (text[at] == L'?' && text[at + 1] == L'\\') {
                reference = text.substr(at - 1);
                return true;
            }
        }
        return false;
    }

    // The text of an expandable string, in a buffer kept from value to value; the text as
    // stored when it holds no variable or the expansion fails.
    std::wstring_view Expand(std::wstring_view stored) {
        if (stored.find(L'%') == std::wstring_view::npos) return stored;
        source_.assign(stored.begin(), stored.end());
        source_.push_back(L'\0');
        if (expanded_.size() < 512) expanded_.resize(512);
        DWORD chars = ::ExpandEnvironmentStringsW(source_.data(), expanded_.data(), static_cast<DWORD>(expanded_.size()));
        if (chars > expanded_.size() && chars <= kExpansionChars + 1) {
            expanded_.resize(chars);
            chars = ::ExpandEnvironmentStringsW(source_.data(), expanded_.data(), static_cast<DWORD>(expanded_.size()));
        }
        if (chars == 0 || chars > expanded_.size()) return stored;
        return std::wstring_view(expanded_.data(), chars - 1);
    }

    ScanContext& scan_;
    const Root& root_;
    std::wstring path_;  // the current key's path and a backslash
    reg::ValueReader values_;
    reg::SubkeyReader subkeys_;
    std::vector<wchar_t> source_, expanded_;
};

// The last file an uninstall command names: between its last two double quotes when it ends
// with one, else from the drive letter before its last colon; empty when there is none.
std::wstring_view LastFileOf(std::wstring_view command) {
    if (!command.empty() && command.back() == L'"') {
        if (command.size() < 2) return {};
        size_t open = command.rfind(L'"', command.size() - 2);
        if (open == std::wstring_view::npos) return {};
        return command.substr(open + 1, command.size() - 2 - open);
    }
    size_t colon = command.rfind(L':');
    if (colon == std::wstring_view::npos) return {};
    return command.substr(colon == 0 ? 0 : colon - 1);
}


// Walks the shell folders for shortcuts. Each folder is walked once, however many of the
// shell's folders contain it: "Programs" usually lies inside "Start Menu".
class ShortcutWalker {
public:
    explicit ShortcutWalker(ScanContext& scan) : scan_(scan) {}

    void Walk(std::wstring folder) {
        while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
        if (folder.empty() || !scan_.Running()) return;
        std::wstring lower = folder;
        ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
        if (!walked_.insert(std::move(lower)).second) return;

        WIN32_FIND_DATAW entry;
        HANDLE find = ::FindFirstFileW(JoinPath(folder, L"*.*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            if (!scan_.Running()) break;
            std::wstring_view name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = JoinPath(folder, name);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A link to another folder could lead round in circles.
                if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) Walk(std::move(path));
                continue;
            }
            size_t dot = name.rfind(L'.');
            if (dot == std::wstring_view::npos || !EqualNoCase(name.substr(dot), L".lnk")) continue;
            std::wstring target = fw::ShortcutTarget(path);
            if (target.empty() || target.size() == 3) continue;  // unreadable, or a drive root
            if (!scan_.ReferenceExists(target)) scan_.ReportShortcut(kLevelMinor, path, name, target);
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }

private:
    ScanContext& scan_;
    std::unordered_set<std::wstring> walked_;  // in lower case
};

// Walks the menu order key and every key below it; `relative` is the key's path below the
// menu order key, each name preceded by a backslash.
class MenuOrderWalker {
public:
    MenuOrderWalker(ScanContext& scan, std::wstring keyPath, std::wstring common, std::wstring own)
        : scan_(scan), keyPath_(std::move(keyPath)), common_(std::move(common)), own_(std::move(own)),
          subkeys_(NameOptions()) {}

    void Walk(HKEY key) {
        if (!scan_.Running()) return;
        if (!FolderPresent(common_) && !FolderPresent(own_))
            scan_.Report(DeadMenuOrderEntry, kLevelMinor, keyPath_ + relative_, {}, {}, kMarkedKeyProblemType);
        const size_t length = relative_.size();
        subkeys_.Enumerate(key, [&](const reg::SubkeyItem& item) -> LONG {
            if (!scan_.Running()) return ERROR_CANCELLED;
            reg::Key child;
            if (scan_.Open(key, item.name, child) != ERROR_SUCCESS) return ERROR_SUCCESS;
            relative_ += L'\\';
            relative_.append(item.name);
            Walk(child.get());
            relative_.resize(length);
            return ERROR_SUCCESS;
        });
    }

private:
    // An unknown Programs folder never vouches for an entry; the other one still may.
    bool FolderPresent(const std::wstring& programs) {
        if (programs.empty()) return false;
        std::wstring folder = programs;
        while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        folder += relative_;
        folder += L'\\';
        return scan_.ReferenceExists(folder);
    }

    ScanContext& scan_;
    const std::wstring keyPath_;
    const std::wstring common_, own_;
    std::wstring relative_;
    reg::SubkeyReader subkeys_;
};

}  // namespace

void CheckAppPaths(ScanContext& scan) {
    const Root& machine = scan.Where().machine;
    reg::Key appPaths;
    if (scan.Open(machine.key, kAppPathsKey, appPaths) != ERROR_SUCCESS) return;
    ForEachSubkey(scan, appPaths.get(), [&](std::wstring_view name) {
        reg::Key app;
        if (scan.Open(appPaths.get(), name, app) != ERROR_SUCCESS) return;
        const std::wstring keyPath = machine.PathOf(std::wstring(kAppPathsKey) + L"\\" + std::wstring(name));
        bool programOk = false;
        ValueData value;
        if (ReadValue(app.get(), nullptr, value)) {
            if (scan.ReferenceExists(TextOf(value)))
                programOk = true;
            else
                scan.Report(AppPathProgramMissing, kLevelNormal, keyPath, {}, StoredOf(value), value.type);
        } else if (ValueTooLarge(app.get(), nullptr)) {
            programOk = true;  // there, but beyond what is read: not judged
        }
        if (ValueTooLarge(app.get(), L"Path")) return;
        if (ReadValue(app.get(), L"Path", value)) {
            const std::wstring folder = TextOf(value);
            // A folder that is there vouches for the key even when its program is gone: that
            // one is reported on its own.
            if (scan.ReferenceExists(folder)) return;
            scan.Report(AppPathFolderMissing, kLevelNormal, keyPath, L"Path", folder, value.type);
        }
        if (!programOk) scan.Report(KeyWithoutValue, kLevelNormal, keyPath, {}, {}, kKeyProblemType);
    });
}

void CheckApplications(ScanContext& scan) {
    // Only keys without a single value anywhere below them are reported. A key holding no
    // more than "NoOpenWith" or an empty default still says something about its program (it
    // is kept out of the open-with lists), so it is left alone.
    const Root& machine = scan.Where().machine;
    reg::Key applications;
    if (scan.Open(machine.key, kApplicationsKey, applications) != ERROR_SUCCESS) return;
    ForEachSubkey(scan, applications.get(), [&](std::wstring_view name) {
        reg::Key app;
        if (scan.Open(applications.get(), name, app) != ERROR_SUCCESS) return;
        if (scan.CountValuesDeep(app.get(), 1) == 0)
            scan.Report(KeyWithoutValue, kLevelNormal, machine.PathOf(std::wstring(kApplicationsKey) + L"\\" + std::wstring(name)),
                        {}, {}, kKeyProblemType);
    });
}

void CheckFonts(ScanContext& scan) {
    const std::wstring folder = ShellFolder(scan, scan.Where().user, L"Fonts");
    if (folder.empty()) return;
    SearchValues(
        scan, scan.Where().machine, kFontsKey,
        [&](const reg::ValueItem& item) -> std::wstring {
            if (item.type != REG_SZ) return {};
            std::wstring_view file = StoredText(item);
            if (file.empty()) return {};  // names no file at all
            // Fonts installed outside the fonts folder are registered with their full path.
            return IsFullPath(file) ? std::wstring(file) : JoinPath(folder, file);
        },
        [&](const std::wstring& key, const reg::ValueItem& item) {
            scan.Report(FontFileMissing, kLevelNormal, key, item.name, StoredText(item), item.type);
        });
}

void CheckHelpFiles(ScanContext& scan) {
    const Root& machine = scan.Where().machine;
    for (const wchar_t* subkey : {L"SOFTWARE\\Microsoft\\Windows\\Help", L"SOFTWARE\\Microsoft\\Windows\\HTML Help"}) {
        if (!scan.Running()) return;
        SearchValues(
            scan, machine, subkey,
            [&](const reg::ValueItem& item) -> std::wstring {
                // The name is the file and the data its folder; without either there is
                // nothing to look for.
                if (!IsText(item.type) || item.name.empty()) return {};
                std::wstring folder = Expanded(item);
                return folder.empty() ? std::wstring() : JoinPath(folder, item.name);
            },
            [&](const std::wstring& key, const reg::ValueItem& item) {
                scan.Report(HelpFileMissing, kLevelMinor, key, item.name, Stored(item), item.type);
            });
    }
}

void CheckSharedFiles(ScanContext& scan) {
    SearchValues(
        scan, scan.Where().machine, kSharedDllsKey,
        [](const reg::ValueItem& item) { return std::wstring(item.name); },
        [&](const std::wstring& key, const reg::ValueItem& item) {
            DWORD counter = 0;
            for (DWORD i = 0; i < item.size && i < sizeof counter; ++i) counter |= DWORD(item.data[i]) << (8 * i);
            scan.Report(SharedFileMissing, kLevelNormal, key, item.name, std::to_wstring(static_cast<int>(counter)),
                        item.type);
        });
}

void CheckStartup(ScanContext& scan) {
    struct RunKey {
        const Root* root;
        const wchar_t* name;
    };
    const Root* machine = &scan.Where().machine;
    const Root* user = &scan.Where().user;
    const RunKey keys[] = {
        {machine, L"Run"},         {machine, L"Run-"},        {machine, L"RunOnce"}, {machine, L"RunOnceEx"},
        {machine, L"RunServicesOnce"}, {machine, L"RunServices"}, {machine, L"RunServices-"},
        {user, L"Run"},            {user, L"Run-"},           {user, L"RunServices"}, {user, L"RunServices-"},
    };
    for (const RunKey& run : keys) {
        if (!scan.Running()) return;
        const std::wstring subkey = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\") + run.name;
        reg::Key key;
        if (scan.Open(run.root->key, subkey, key) != ERROR_SUCCESS) continue;
        const std::wstring keyPath = run.root->PathOf(subkey);
        ForEachValue(scan, key.get(), [&](const reg::ValueItem& item) {
            // Only a string is a command; the numbers and flags these keys also hold are not.
            if (!IsText(item.type)) return;
            if (!scan.ReferenceExists(Expanded(item)))
                scan.Report(StartupProgramMissing, kLevelSevere, keyPath, item.name, StoredText(item), item.type);
        });
    }
}

void CheckUninstall(ScanContext& scan) {
    const Root& machine = scan.Where().machine;
    reg::Key uninstall;
    if (scan.Open(machine.key, kUninstallKey, uninstall) != ERROR_SUCCESS) return;
    ForEachSubkey(scan, uninstall.get(), [&](std::wstring_view name) {
        reg::Key entry;
        if (scan.Open(uninstall.get(), name, entry) != ERROR_SUCCESS) return;
        const std::wstring keyPath = machine.PathOf(std::wstring(kUninstallKey) + L"\\" + std::wstring(name));
        auto dead = [&] { scan.Report(DeadUninstallEntry, kLevelNormal, keyPath, {}, {}, kMarkedKeyProblemType); };

        DWORD subkeys = 0, values = 0;
        if (::RegQueryInfoKeyW(entry.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subkeys == 0 && values == 0) {
            dead();
            return;
        }
        bool fileOk = false;
        ValueData value;
        if (ReadValue(entry.get(), L"UninstallString", value)) {
            const std::wstring command = TextOf(value);
            if (!scan.ReferenceExists(command)) {
                scan.Report(UninstallProgramMissing, kLevelNormal, keyPath, L"UninstallString", StoredOf(value),
                            value.type);
            } else if (std::wstring_view file = LastFileOf(command); !file.empty()) {
                if (scan.ReferenceExists(file))
                    fileOk = true;
                else
                    scan.Report(UninstallFileMissing, kLevelNormal, keyPath, L"UninstallString", file, value.type);
            }
        }
        if (ReadValue(entry.get(), L"QuietUninstallString", value)) {
            if (scan.ReferenceExists(TextOf(value))) return;
            scan.Report(UninstallProgramMissing, kLevelNormal, keyPath, L"QuietUninstallString", StoredOf(value),
                        value.type);
        }
        if (fileOk) return;
        if (ReadValue(entry.get(), nullptr, value)) {
            const std::wstring text = TextOf(value);
            if (text.empty() || !scan.ReferenceExists(text)) dead();
        } else if (ValueTooLarge(entry.get(), nullptr)) {
            return;  // there, but beyond what is read: not judged
        } else if (!ReadValue(entry.get(), L"WindowsInstaller", value) || TextOf(value) == L"00000000") {
            dead();
        }
    });
}

void CheckDriverFiles(ScanContext& scan) {
    const Places& where = scan.Where();
    if (where.windowsFolder.empty()) return;  // nowhere to look
    const size_t slash = where.windowsFolder.find(L'\\');
    const std::wstring drive = slash == std::wstring::npos ? where.windowsFolder + L"\\" : where.windowsFolder.substr(0, slash + 1);
    const std::wstring folders[] = {
        drive,
        where.windowsFolder,
        JoinPath(where.windowsFolder, L"System32\\Drivers"),
        where.systemFolder,
        JoinPath(where.systemFolder, L"Drivers"),
    };
    reg::Key key;
    if (scan.Open(where.machine.key, kInstalledFilesKey, key) != ERROR_SUCCESS) return;
    const std::wstring keyPath = where.machine.PathOf(kInstalledFilesKey);
    ForEachValue(scan, key.get(), [&](const reg::ValueItem& item) {
        if (item.name.empty()) return;
        for (const std::wstring& folder : folders)
            if (!folder.empty() && scan.FileFound(JoinPath(folder, item.name))) return;
        scan.Report(FileInNameMissing, kLevelNormal, keyPath, item.name, {}, item.type);
    });
}

void DeepScan(ScanContext& scan, const Root& root) {
    if (!root.key) return;
    DeepScanner(scan, root).Run();
}

void CheckEmptySoftwareKeys(ScanContext& scan) {
    const Places& where = scan.Where();
    // Software keys of the system itself, and of policies, which are empty by right.
    auto passedOver = [](std::wstring_view name) {
        return EqualNoCase(name, L"Policies") || EqualNoCase(name, L"Windows 3.1 Migration Status") ||
               EqualNoCase(name, L"Microsoft") || EqualNoCase(name, L"Classes");
    };
    // `software` is an open Software key and `path` its full path.
    auto checkSoftware = [&](HKEY software, const std::wstring& path) {
        ForEachSubkey(scan, software, [&](std::wstring_view name) {
            if (passedOver(name)) return;
            reg::Key vendor;
            if (scan.Open(software, name, vendor) != ERROR_SUCCESS) return;
            if (scan.CountValuesDeep(vendor.get(), 1) == 0)
                scan.Report(EmptySoftwareKey, kLevelMinor, path + L"\\" + std::wstring(name), {}, {},
                            kMarkedKeyProblemType);
        });
    };
    for (const Root* root : {&where.machine, &where.user}) {
        if (!scan.Running()) return;
        reg::Key software;
        if (scan.Open(root->key, L"Software", software) == ERROR_SUCCESS)
            checkSoftware(software.get(), root->PathOf(L"Software"));
    }
    if (!scan.Running()) return;
    ForEachSubkey(scan, where.users.key, [&](std::wstring_view user) {
        if (EqualNoCase(user, L".DEFAULT")) return;
        reg::Key software;
        const std::wstring subkey = std::wstring(user) + L"\\Software";
        if (scan.Open(where.users.key, subkey, software) == ERROR_SUCCESS)
            checkSoftware(software.get(), where.users.PathOf(subkey));
    });

    // Keys of the system's own branches that hold nothing of use. These are left out: the
    // system keeps them (or makes them again) empty.
    auto keptEmpty = [](std::wstring_view name) {
        for (const wchar_t* kept : {L"RunOnce", L"Run-", L"Run", L"PrinterPorts", L"Devices", L"H323TSP",
                                    L"CSCSettings", L"Speech", L"SAPI Layer"})
            if (EqualNoCase(name, kept)) return true;
        return false;
    };
    const wchar_t* const branches[] = {
        L"Software\\Microsoft",
        L"SOFTWARE\\Microsoft\\Internet Explorer",
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
    };
    for (const Root* root : {&where.machine, &where.user}) {
        for (const wchar_t* branch : branches) {
            if (!scan.Running()) return;
            reg::Key key;
            if (scan.Open(root->key, branch, key) != ERROR_SUCCESS) continue;
            const std::wstring branchPath = root->PathOf(branch);
            ForEachSubkey(scan, key.get(), [&](std::wstring_view name) {
                if (keptEmpty(name)) return;
                reg::Key child;
                if (scan.Open(key.get(), name, child) != ERROR_SUCCESS) return;
                if (!KeyHasContent(child.get()))
                    scan.Report(EmptyKey, kLevelMinor, branchPath + L"\\" + std::wstring(name), {}, {}, kKeyProblemType);
            });
        }
    }
}

void CheckMenuOrder(ScanContext& scan) {
    const Places& where = scan.Where();
    std::wstring common = ShellFolder(scan, where.machine, L"Common Programs");
    std::wstring own = ShellFolder(scan, where.user, L"Programs");
    // With neither folder known every entry would look dead.
    if (common.empty() && own.empty()) return;
    reg::Key menu;
    if (scan.Open(where.user.key, kMenuOrderKey, menu) != ERROR_SUCCESS) return;
    MenuOrderWalker(scan, where.user.PathOf(kMenuOrderKey), std::move(common), std::move(own)).Walk(menu.get());
}

void CheckShortcuts(ScanContext& scan) {
    fw::ComScope com;
    const Places& where = scan.Where();
    ShortcutWalker walker(scan);
    for (const wchar_t* name : {L"SendTo", L"Programs", L"Start Menu", L"Desktop"}) {
        if (!scan.Running()) return;
        walker.Walk(ShellFolder(scan, where.user, name));
    }
    for (const wchar_t* name : {L"Common Programs", L"Common Start Menu", L"Common Desktop"}) {
        if (!scan.Running()) return;
        walker.Walk(ShellFolder(scan, where.machine, name));
    }
}

}  // namespace inspector
