// The programs Windows starts at log-on: the Run and RunOnce keys (also the 32-bit view's),
// the two Startup folders, and the items the program has disabled by moving them into keeping
// of its own. Listing reads everything afresh; enabling and disabling move one item at a time,
// its registry changes through the key and value operations, so the journal can undo them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "registry/change_recorder.h"

namespace startup {

// A registry root as the items see it: a key path ("HKEY_LOCAL_MACHINE", or in a test a
// scratch key standing for it) and the short name location texts give it ("HKLM").
struct Root {
    std::wstring path;
    std::wstring label;
};

// Below a root.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kRun32Key[] = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunOnce32Key[] = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
constexpr wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The program's keeping of disabled items: subkeys runkey, runoncekey, runkey32, runoncekey32
// and shortcut.
constexpr wchar_t kProgramKey[] = L"Software\\Ulvar\\UVTarvex";
// The access flags that pick the 64-bit (native) and the 32-bit view of a key.
constexpr REGSAM kNativeView = KEY_WOW64_64KEY;
constexpr REGSAM k32BitView = KEY_WOW64_32KEY;

// Where an item starts from while it is enabled.
enum class Home {
    MachineRun,
    MachineRunOnce,
    UserRun,
    UserRunOnce,
    MachineRun32,
    MachineRunOnce32,
    UserFolder,
    CommonFolder,
    OtherFolder,  // a shortcut kept by an older version that points at some other folder
};

enum class State {
    Enabled,
    DisabledByProgram,  // moved into the program's keeping
    DisabledByWindows,  // switched off in Windows' own startup settings (StartupApproved)
};

struct Places {
    Root machine{L"HKEY_LOCAL_MACHINE", L"HKLM"};
    Root user{L"HKEY_CURRENT_USER", L"HKCU"};
    // List the 32-bit view's Run keys: the machine has two views (64-bit Windows).
    bool wow32 = false;
    // The machine root is the real HKEY_LOCAL_MACHINE of 64-bit Windows, whose software keys
    // differ between the views: the 32-bit Run keys are opened by their own path in the 32-bit
    // view, and the program's keeping is read in both views (a 32-bit build kept its items in
    // the 32-bit one).
    bool splitViews = false;
    // This process is a 32-bit one on 64-bit Windows: a path alone names the 32-bit view.
    bool wow64Process = false;
    // The Startup folders; an empty one is not listed.
    std::wstring userFolder, commonFolder;
    // Where the files of disabled folder items are kept: "machine" for the common folder's,
    // "user\<userId>" for the user's (each user has a keeping of their own).
    std::wstring keepingFolder;
    std::wstring userId;

    // This machine's roots and Startup folders (from the "Shell Folders" keys: without the
    // user's own, neither folder is listed), its views, the given keeping folder and the
    // current user's SID as the user id.
    static Places OfThisMachine(const std::wstring& keepingFolder);
};

struct Item {
    Home home = Home::UserRun;
    State state = State::Enabled;
    std::wstring name;      // the value's name, or the file's name without its extension
    std::wstring location;  // "HKLM\..." for registry items, the file's full path for folder items
    std::wstring command;   // the command line, or the shortcut's target
    // Where it is held now: a registry value (the key opened in `view`, below the machine root
    // or the user's), or for a folder item the file (the live one, or the kept copy, which may
    // be missing for a shortcut an older version kept as text). A kept file that lost its
    // stored value has no key.
    std::wstring keyPath, valueName;
    REGSAM view = kNativeView;
    bool machine = false;
    std::wstring filePath;
    // Windows' own startup state for the item; empty where its home has none.
    std::wstring approvalKey, approvalValue;

    bool Enabled() const { return state == State::Enabled; }
    bool InFolder() const { return home == Home::UserFolder || home == Home::CommonFolder || home == Home::OtherFolder; }
};

// Every item, in reading order: the user's and the common Startup folder, the Run and RunOnce
// keys (machine, then user, then the 32-bit view), then the program's keeping, last the kept
// files whose stored value is gone (listed disabled, so none is ever lost). Keys and folders
// that cannot be read give no items.
std::vector<Item> ListItems(const Places& places);

// A key or value that a change created, wrote or deleted, for the views to hear of; the path
// as the program's other panes name it.
struct Change {
    enum class Kind { KeyCreated, ValueWritten, ValueDeleted };
    Kind kind;
    std::wstring keyPath;  // the key created, or the key holding the value
    std::wstring valueName;
};

// Enables or disables one item as listed. Nothing happens when it is in that state already.
// A name taken at the other end (an enabled and a disabled item of the same name) gives
// ERROR_ALREADY_EXISTS and leaves both. On any failure the item stays as it was.
// The recorder gets the moves of registry values only: the keeping keys and the Run keys are
// made without a record (an undo must never take a key that later items were put in), and a
// folder item's stored value goes unrecorded like the file it stands for, so an undo cannot
// part the two. `changes`, when given, gets what was changed.
LONG SetEnabled(reg::ChangeRecorder* recorder, const Places& places, const Item& item, bool enable,
                std::vector<Change>* changes = nullptr);

// Each item whose wanted state differs from its own is changed (SetEnabled); the others are
// not touched. One result per item: 0 for those untouched, ERROR_INVALID_PARAMETER for items
// without a wanted state. With a recorder the changes are one undo step called
// `description`; `groupError` gets EndGroup's result.
std::vector<LONG> Apply(reg::ChangeRecorder* recorder, const Places& places, const std::vector<Item>& items,
                        const std::vector<bool>& enabled, const std::wstring& description,
                        DWORD* groupError = nullptr, std::vector<Change>* changes = nullptr);

// "enabled", "disabled" (the program's keeping) or "disabled-windows".
const wchar_t* StateWord(State state);
// State, location, name and command separated by tabs; in each field "%", tabs, line ends and
// other control characters are written as %XX, so the line splits back.
std::wstring ItemLine(const Item& item);

}  // namespace startup
