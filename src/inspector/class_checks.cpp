#include "inspector/class_checks.h"

#include <initializer_list>

#include "registry/enumeration.h"
#include "registry/reg_api.h"

namespace inspector {
namespace {

// Ends an enumeration once the scan has been told to stop.
constexpr LONG kStopped = ERROR_CANCELLED;

constexpr wchar_t kFileExts[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";

// The path of the key in hand below a root: grows by a name on descent and shrinks on return,
// so a walk over thousands of keys builds no string per key.
class KeyTrail {
public:
    explicit KeyTrail(const Root& root) : root_(root) {}
    size_t Push(std::wstring_view name) {
        const size_t at = path_.size();
        if (at) path_ += L'\\';
        path_ += name;
        return at;
    }
    void Pop(size_t at) { path_.resize(at); }
    std::wstring Here() const { return root_.PathOf(path_); }
    // The path of a subkey of the key in hand.
    std::wstring Below(std::wstring_view name) const {
        std::wstring sub = path_;
        if (!sub.empty()) sub += L'\\';
        sub += name;
        return root_.PathOf(sub);
    }

private:
    const Root& root_;
    std::wstring path_;
};

// One step down a trail for the length of a scope.
class Step {
public:
    Step(KeyTrail& trail, std::wstring_view name) : trail_(trail), at_(trail.Push(name)) {}
    ~Step() { trail_.Pop(at_); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    KeyTrail& trail_;
    size_t at_;
};

void ReportKey(ScanContext& scan, int code, int level, const std::wstring& key) {
    scan.Report(code, level, key, {}, {}, kKeyProblemType);
}

// Whether the value exists, whatever its size.
bool HasValue(HKEY key, const wchar_t* name) {
    return ::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// A key's numbers of subkeys and values, read once per key: most keys are judged from them
// without a deeper look, and listings stop at the last subkey without asking past it. When they
// cannot be read the key is taken to hold much.
struct Counts {
    DWORD subkeys = reg::kEveryIndex;
    DWORD values = reg::kEveryIndex;
};

Counts CountsOf(HKEY key) {
    Counts counts;
    DWORD subkeys = 0, values = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr) == ERROR_SUCCESS) {
        counts.subkeys = subkeys;
        counts.values = values;
    }
    return counts;
}

// No value in the key or anywhere below it.
bool Hollow(const ScanContext& scan, HKEY key, const Counts& counts) {
    return counts.values == 0 &&
           (counts.subkeys == 0 || scan.CountValuesDeep(key, 1) == 0);
}

// The empty key of the classes root: no value anywhere below it, or a single empty default value
// and nothing else. Told from the counts where they suffice: a key with a value and a subkey, or
// with two values, has content.
bool EmptyClassKey(const ScanContext& scan, HKEY key, const Counts& counts) {
    if (counts.values == 0) return Hollow(scan, key, counts);
    return counts.values == 1 && counts.subkeys == 0 && !KeyHasContent(key);
}

enum class Read { Ok, Absent, TooLarge };

// The default value: read, absent, or present but beyond the capacity (passed over, never
// taken for a missing value).
Read ReadDefault(HKEY key, ValueData& value) {
    if (ReadValue(key, nullptr, value)) return Read::Ok;
    return HasValue(key, nullptr) ? Read::TooLarge : Read::Absent;
}

// An empty name opens the classes root itself, so it is never called missing.
bool ClassNamed(ScanContext& scan, std::wstring_view name, View view) {
    if (name.empty() || scan.ClassKeyExists(name)) return true;
    // A 32-bit registration may name a class its installer wrote below the 32-bit view.
    if (view != View::Wow32) return false;
    std::wstring inView(ScanContext::ViewPrefix(View::Wow32));
    inView += name;
    return scan.ClassKeyExists(inView);
}

// A verb's "command": its default value is the command line. A command handed to a delegate
// object ("DelegateExecute") needs no default value.
void CheckCommand(ScanContext& scan, HKEY verb, const KeyTrail& trail, View view, ValueData& value) {
    reg::Key command;
    if (scan.Open(verb, L"command", command) != ERROR_SUCCESS) return;
    switch (ReadDefault(command.get(), value)) {
    case Read::Absent:
        if (!HasValue(command.get(), L"DelegateExecute"))
            ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Below(L"command"));
        return;
    case Read::TooLarge:
        return;
    case Read::Ok:
        if (!scan.ReferenceExists(TextOf(value), view))
            scan.Report(FileMissing, kLevelNormal, trail.Below(L"command"), {}, StoredOf(value), value.type);
        return;
    }
}

// The "shell" key of a class: it must hold something; each verb's command must name a program.
// The drop targets of verbs are looked at for the class keys of the root only.
LONG CheckShell(ScanContext& scan, HKEY shell, KeyTrail& trail, View view, bool dropTargets,
                reg::SubkeyReader& verbs, ValueData& value) {
    if (!KeyHasContent(shell)) ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
    return verbs.Enumerate(shell, [&](const reg::SubkeyItem& item) -> LONG {
        if (!scan.Running()) return kStopped;
        reg::Key verb;
        if (scan.Open(shell, item.name, verb) != ERROR_SUCCESS) return ERROR_SUCCESS;
        Step step(trail, item.name);
        CheckCommand(scan, verb.get(), trail, view, value);
        if (!dropTargets) return ERROR_SUCCESS;
        reg::Key drop;
        if (scan.Open(verb.get(), L"DropTarget", drop) != ERROR_SUCCESS) return ERROR_SUCCESS;
        if (!HasValue(drop.get(), L"Clsid")) {
            ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Below(L"DropTarget"));
        } else if (ReadValue(drop.get(), L"Clsid", value) && !scan.ClassIdRegistered(TextOf(value))) {
            scan.Report(ClassIdMissing, kLevelNormal, trail.Below(L"DropTarget"), L"clsid", StoredOf(value),
                        value.type);
        }
        return ERROR_SUCCESS;
    });
}

// An extension key has meaning when it names an existing class, marks files as not to be
// opened, gives a perceived or content type, or holds anything below it (ShellNew, handlers).
void CheckExtension(ScanContext& scan, HKEY key, const Counts& counts, const KeyTrail& trail, ValueData& value) {
    if (counts.subkeys > 0 || HasValue(key, L"NoOpen") || HasValue(key, L"PerceivedType") ||
        HasValue(key, L"Content Type"))
        return;
    const bool readable = ReadValue(key, nullptr, value);
    if (!readable && ValueTooLarge(key, nullptr)) return;  // there, but beyond what is read
    if (readable && ClassNamed(scan, TextOf(value), View::Native)) return;
    scan.Report(ExtensionWithoutMeaning, kLevelNormal, trail.Here(), {}, readable ? StoredOf(value) : L"",
                readable ? value.type : 0);
}

void CheckClassKey(ScanContext& scan, HKEY key, const Counts& counts, KeyTrail& trail, reg::SubkeyReader& verbs,
                   ValueData& value) {
    if (counts.subkeys == 0) return;  // spares the four opens below for most plain classes
    reg::Key sub;
    if (scan.Open(key, L"DefaultIcon", sub) == ERROR_SUCCESS) {
        const Read read = ReadDefault(sub.get(), value);
        if (read == Read::Absent)
            ReportKey(scan, KeyWithoutValue, kLevelMinor, trail.Below(L"DefaultIcon"));
        else if (read == Read::Ok && !scan.ReferenceExists(TextOf(value)))
            scan.Report(FileMissing, kLevelMinor, trail.Below(L"DefaultIcon"), {}, StoredOf(value), value.type);
    }
    if (scan.Open(key, L"CLSID", sub) == ERROR_SUCCESS) {
        const Read read = ReadDefault(sub.get(), value);
        if (read == Read::Ok) {
            std::wstring text = TextOf(value);
            if (!scan.ClassIdRegistered(text))
                scan.Report(ClassIdMissing, kLevelNormal, trail.Below(L"CLSID"), {}, text, value.type);
        } else if (read == Read::Absent && !KeyHasContent(sub.get())) {
            ReportKey(scan, EmptyKey, kLevelNormal, trail.Below(L"CLSID"));
        }
    }
    if (scan.Open(key, L"CurVer", sub) == ERROR_SUCCESS && ReadValue(sub.get(), nullptr, value)) {
        std::wstring text = TextOf(value);
        if (!ClassNamed(scan, text, View::Native))
            scan.Report(ClassKeyMissing, kLevelNormal, trail.Below(L"CurVer"), {}, text, value.type);
    }
    if (scan.Open(key, L"shell", sub) == ERROR_SUCCESS) {
        Step step(trail, L"shell");
        CheckShell(scan, sub.get(), trail, View::Native, true, verbs, value);
    }
}

// Runs `walk(view, key, trail)` on the folder of registrations (CLSID, AppID, ...) of each view
// that has one.
template <typename Walk>
void ForEachView(ScanContext& scan, std::wstring_view folder, Walk&& walk) {
    for (View view : {View::Native, View::Wow32}) {
        if (!scan.Running()) return;
        std::wstring sub(ScanContext::ViewPrefix(view));
        sub += folder;
        reg::Key key;
        if (scan.Open(scan.Where().classes.key, sub, key) != ERROR_SUCCESS) continue;
        KeyTrail trail(scan.Where().classes);
        trail.Push(sub);
        walk(view, key.get(), trail);
    }
}

// What the subkeys of a class identifier hold.
enum class Part { Other, Icon, Server, ClassName, ClassId, Interfaces, Shell, TypeLib, Verbs };

Part PartOf(std::wstring_view name) {
    struct Named {
        const wchar_t* name;
        Part part;
    };
    static constexpr Named kParts[] = {
        {L"InprocServer32", Part::Server},   {L"LocalServer32", Part::Server},
        {L"ProgID", Part::ClassName},        {L"VersionIndependentProgID", Part::ClassName},
        {L"TypeLib", Part::TypeLib},         {L"DefaultIcon", Part::Icon},
        {L"ToolboxBitmap32", Part::Icon},    {L"InprocHandler32", Part::Server},
        {L"LocalHandler32", Part::Server},   {L"LocalServer", Part::Server},
        {L"InprocServer", Part::Server},     {L"InprocHandler", Part::Server},
        {L"Ole1Class", Part::ClassName},     {L"OleClass", Part::ClassName},
        {L"TreatAs", Part::ClassId},         {L"AutoTreatAs", Part::ClassId},
        {L"AutoConvertTo", Part::ClassId},   {L"Interface", Part::Interfaces},
        {L"shell", Part::Shell},             {L"verb", Part::Verbs},
    };
    for (const Named& n : kParts)
        if (EqualNoCase(name, n.name)) return n.part;
    return Part::Other;
}

// What one check walk keeps from key to key: the readers of each depth and the value buffer.
struct Readers {
    reg::SubkeyReader level0{NameOptions()}, level1{NameOptions()}, level2{NameOptions()};
    reg::ValueReader values{ValueOptions()};
    ValueData value;
};

// A server key: the default value names the server; named values are looked at only when they
// hold a path (":\"), so "ThreadingModel" and the like are left alone.
LONG CheckServer(ScanContext& scan, HKEY server, const KeyTrail& trail, View view, Readers& r) {
    return r.values.Enumerate(server, [&](const reg::ValueItem& item) -> LONG {
        if (!scan.Running()) return kStopped;
        std::wstring text = ValueToText(item.type, item.data, item.size, true);
        if (!item.name.empty() && text.find(L":\\") == std::wstring::npos) return ERROR_SUCCESS;
        if (!scan.ReferenceExists(text, view))
            scan.Report(item.name.empty() ? ServerFileMissing : FileMissing, kLevelNormal, trail.Here(), item.name,
                        ValueToText(item.type, item.data, item.size, false), item.type);
        return ERROR_SUCCESS;
    });
}

// A subkey of a class identifier whose default value must be there and name something.
void CheckNamingDefault(ScanContext& scan, HKEY sub, const KeyTrail& trail, View view, Part part, ValueData& value) {
    const Read read = ReadDefault(sub, value);
    if (read == Read::Absent) ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Here());
    if (read != Read::Ok) return;
    std::wstring text = TextOf(value);
    switch (part) {
    case Part::Icon:
        if (!scan.ReferenceExists(text, view))
            scan.Report(FileMissing, kLevelNormal, trail.Here(), {}, StoredOf(value), value.type);
        break;
    case Part::ClassName:
        if (!ClassNamed(scan, text, view))
            scan.Report(ClassKeyMissing, kLevelNormal, trail.Here(), {}, text, value.type);
        break;
    case Part::ClassId:
        if (!scan.ClassIdRegistered(text))
            scan.Report(ClassIdMissing, kLevelNormal, trail.Here(), {}, StoredOf(value), value.type);
        break;
    case Part::TypeLib:
        if (!scan.TypeLibRegistered(text))
            scan.Report(TypeLibMissing, kLevelNormal, trail.Here(), {}, text, value.type);
        break;
    default:
        break;
    }
}

// One subkey S of a class identifier (the trail names S).
LONG CheckClassPart(ScanContext& scan, HKEY classKey, std::wstring_view name, Part part, KeyTrail& trail, View view,
                    Readers& r) {
    reg::Key sub;
    if (scan.Open(classKey, name, sub) != ERROR_SUCCESS) return ERROR_SUCCESS;
    switch (part) {
    case Part::Server:
        return CheckServer(scan, sub.get(), trail, view, r);
    case Part::Interfaces:
        return r.level2.Enumerate(sub.get(), [&](const reg::SubkeyItem& item) -> LONG {
            if (!scan.Running()) return kStopped;
            if (!IsInterfaceId(item.name))
                scan.Report(BadInterfaceKey, kLevelNormal, trail.Here(), {}, item.name, kMarkedKeyProblemType);
            return ERROR_SUCCESS;
        });
    case Part::Shell:
        return CheckShell(scan, sub.get(), trail, view, false, r.level2, r.value);
    case Part::Verbs:
        if (!KeyHasContent(sub.get())) ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
        return r.level2.Enumerate(sub.get(), [&](const reg::SubkeyItem& item) -> LONG {
            if (!scan.Running()) return kStopped;
            reg::Key verb;
            if (scan.Open(sub.get(), item.name, verb) == ERROR_SUCCESS && !KeyHasContent(verb.get()))
                ReportKey(scan, EmptyKey, kLevelNormal, trail.Below(item.name));
            return ERROR_SUCCESS;
        });
    default:
        CheckNamingDefault(scan, sub.get(), trail, view, part, r.value);
        return ERROR_SUCCESS;
    }
}

void CheckClassId(ScanContext& scan, HKEY key, KeyTrail& trail, View view, Readers& r) {
    const Counts counts = CountsOf(key);
    if (Hollow(scan, key, counts)) {
        ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
        return;
    }
    if (counts.values > 0 && ReadValue(key, L"AppID", r.value)) {
        std::wstring text = TextOf(r.value);
        if (!scan.AppIdRegistered(text) && !scan.ClassIdRegistered(text))
            scan.Report(AppIdMissing, kLevelNormal, trail.Here(), L"AppID", StoredOf(r.value), r.value.type);
    }
    r.level1.Enumerate(key, [&](const reg::SubkeyItem& item) -> LONG {
        if (!scan.Running()) return kStopped;
        const Part part = PartOf(item.name);
        if (part == Part::Other) return ERROR_SUCCESS;
        Step step(trail, item.name);
        return CheckClassPart(scan, key, item.name, part, trail, view, r);
    }, counts.subkeys);
}

// The help folder of a type library version. A folder that is present is never reported, even
// when its name holds a point.
void CheckHelpDir(ScanContext& scan, HKEY helpDir, const KeyTrail& trail, const std::wstring& library, View view,
                  ValueData& value) {
    const Read read = ReadDefault(helpDir, value);
    if (read == Read::Absent) ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Here());
    if (read != Read::Ok) return;
    std::wstring text = TextOf(value);
    if (scan.ReferenceExists(text, view)) return;
    const size_t dot = text.rfind(L'.');
    if (dot != std::wstring::npos) {
        std::wstring_view ext = std::wstring_view(text).substr(dot, 4);
        if (!EqualNoCase(ext, L".tlb") && !EqualNoCase(ext, L".dll") && !EqualNoCase(ext, L".ocx") &&
            !EqualNoCase(ext, L".exe")) {
            scan.Report(FolderMissing, kLevelNormal, trail.Here(), {}, text, value.type);
            ReportKey(scan, KeyWithoutValue, kLevelNormal, library);
            return;
        }
    }
    if (!text.empty() && text.back() == L'\\' &&
        scan.ReferenceExists(std::wstring_view(text).substr(0, text.size() - 1), view))
        return;
    scan.Report(FolderMissing, kLevelNormal, trail.Here(), {}, StoredOf(value), value.type);
}

// A locale subkey of a type library version: sets `platform` when it has a platform key. The
// "win32" file is 32-bit in either view, so it is also looked for in the 32-bit folders.
void CheckLocale(ScanContext& scan, HKEY version, std::wstring_view name, const KeyTrail& trail, bool& platform,
                 ValueData& value) {
    std::wstring sub(name);
    const size_t at = sub.size();
    sub += L"\\win32";
    reg::Key win32;
    if (scan.Open(version, sub, win32) != ERROR_SUCCESS) {
        // Refused for lack of access still counts; so does a 64-bit-only registration.
        if (scan.KeyPresent(version, sub)) platform = true;
        sub.replace(at, std::wstring::npos, L"\\win64");
        if (!platform && scan.KeyPresent(version, sub)) platform = true;
        return;
    }
    platform = true;
    if (!ReadValue(win32.get(), nullptr, value)) return;
    std::wstring text = TextOf(value);
    if (scan.ReferenceExists(text, View::Wow32)) return;
    const size_t slash = text.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    // The part after the last backslash may be a resource number ("...\stdole2.tlb\3").
    std::wstring_view file = std::wstring_view(text).substr(0, slash);
    if (file.find(L'.') != std::wstring_view::npos && scan.ReferenceExists(file, View::Wow32)) return;
    scan.Report(FileMissing, kLevelNormal, trail.Below(sub), {}, text, value.type);
}

}  // namespace

void CheckFileTypes(ScanContext& scan) {
    const Root& classes = scan.Where().classes;
    reg::SubkeyReader keys(NameOptions()), verbs(NameOptions());
    ValueData value;
    KeyTrail trail(classes);
    keys.Enumerate(classes.key, [&](const reg::SubkeyItem& item) -> LONG {
        if (!scan.Running()) return kStopped;
        // The 32-bit view of the registrations, which the identifier checks walk: not a class.
        if (EqualNoCase(item.name, kWow32Node)) return ERROR_SUCCESS;
        reg::Key key;
        if (scan.Open(classes.key, item.name, key) != ERROR_SUCCESS) return ERROR_SUCCESS;
        Step step(trail, item.name);
        const Counts counts = CountsOf(key.get());
        if (EmptyClassKey(scan, key.get(), counts)) {
            ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
        } else if (item.name.front() == L'.') {
            CheckExtension(scan, key.get(), counts, trail, value);
        } else {
            CheckClassKey(scan, key.get(), counts, trail, verbs, value);
        }
        return ERROR_SUCCESS;
    });
}

void CheckFileExtensionLists(ScanContext& scan) {
    const Root& user = scan.Where().user;
    reg::Key exts;
    if (scan.Open(user.key, kFileExts, exts) != ERROR_SUCCESS) return;
    KeyTrail trail(user);
    trail.Push(kFileExts);
    reg::SubkeyReader keys(NameOptions());
    reg::EnumOptions namesOnly = NameOptions();
    namesOnly.data = false;
    reg::ValueReader classes(namesOnly);
    reg::EnumOptions listOptions = ValueOptions();
    listOptions.nameChars = 4095;
    listOptions.dataBytes = 4095;
    reg::ValueReader list(listOptions);

    keys.Enumerate(exts.get(), [&](const reg::SubkeyItem& item) -> LONG {
        if (!scan.Running()) return kStopped;
        reg::Key ext;
        if (scan.Open(exts.get(), item.name, ext) != ERROR_SUCCESS) return ERROR_SUCCESS;
        Step step(trail, item.name);
        bool classesOk = true, listOk = true;
        reg::Key sub;
        // Values are read by index here so that one too long to read still counts as a value
        // (never bad), and a list whose reading failed is not judged at all.
        if (scan.Open(ext.get(), L"OpenWithProgids", sub) == ERROR_SUCCESS) {
            const std::wstring key = trail.Below(L"OpenWithProgids");
            DWORD values = 0, bad = 0;
            LONG rc = ERROR_SUCCESS;
            for (DWORD i = 0;; ++i) {
                if (!scan.Running()) return kStopped;
                rc = classes.Read(sub.get(), i);
                if (rc == ERROR_NO_MORE_ITEMS) break;
                if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
                ++values;
                if (rc == ERROR_MORE_DATA) continue;
                const reg::ValueItem& v = classes.Item();
                if (ClassNamed(scan, v.name, View::Native)) continue;
                ++bad;
                scan.Report(ProgIdMissing, kLevelNormal, key, v.name, {}, v.type);
            }
            if (rc == ERROR_NO_MORE_ITEMS) {
                if (values == 0) {
                    ReportKey(scan, EmptyKey, kLevelNormal, key);
                    classesOk = false;
                } else if (bad == values) {
                    ReportKey(scan, KeyWithoutValue, kLevelNormal, key);
                    classesOk = false;
                }
            }
        }
        if (scan.Open(ext.get(), L"OpenWithList", sub) == ERROR_SUCCESS) {
            const std::wstring key = trail.Below(L"OpenWithList");
            DWORD values = 0, order = 0, bad = 0;
            LONG rc = ERROR_SUCCESS;
            for (DWORD i = 0;; ++i) {
                if (!scan.Running()) return kStopped;
                rc = list.Read(sub.get(), i);
                if (rc == ERROR_NO_MORE_ITEMS) break;
                if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
                ++values;
                if (rc == ERROR_MORE_DATA) continue;
                const reg::ValueItem& v = list.Item();
                if (EqualNoCase(v.name, L"MRUList")) {
                    ++order;
                    continue;
                }
                std::wstring data = ValueToText(v.type, v.data, v.size, false);
                // A program is found where the system looks for it, or by its registration
                // among the classes root's applications.
                if (scan.ResolveBareName(data) || (!data.empty() && scan.ClassKeyExists(L"Applications\\" + data)))
                    continue;
                ++bad;
                scan.Report(AppIdMissing, kLevelNormal, key, v.name, data, v.type);
            }
            if (rc == ERROR_NO_MORE_ITEMS) {
                if (values == 0) {
                    ReportKey(scan, EmptyKey, kLevelNormal, key);
                    listOk = false;
                } else if (order + bad == values) {
                    ReportKey(scan, KeyWithoutValue, kLevelNormal, key);
                    listOk = false;
                }
            }
        }
        if (!classesOk && !listOk) ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Here());
        return ERROR_SUCCESS;
    });
}

void CheckClassIds(ScanContext& scan) {
    Readers r;
    ForEachView(scan, L"CLSID", [&](View view, HKEY folder, KeyTrail& trail) {
        r.level0.Enumerate(folder, [&](const reg::SubkeyItem& item) -> LONG {
            if (!scan.Running()) return kStopped;
            reg::Key key;
            if (scan.Open(folder, item.name, key) != ERROR_SUCCESS) return ERROR_SUCCESS;
            Step step(trail, item.name);
            CheckClassId(scan, key.get(), trail, view, r);
            return ERROR_SUCCESS;
        });
    });
}

void CheckAppIds(ScanContext& scan) {
    Readers r;
    ForEachView(scan, L"AppID", [&](View, HKEY folder, KeyTrail& trail) {
        r.level0.Enumerate(folder, [&](const reg::SubkeyItem& item) -> LONG {
            if (!scan.Running()) return kStopped;
            reg::Key key;
            if (scan.Open(folder, item.name, key) != ERROR_SUCCESS) return ERROR_SUCCESS;
            Step step(trail, item.name);
            if (Hollow(scan, key.get(), CountsOf(key.get()))) {
                ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
            } else if (ReadValue(key.get(), L"AppID", r.value) && !scan.AppIdRegistered(TextOf(r.value))) {
                scan.Report(AppIdMissing, kLevelNormal, trail.Here(), L"AppID", StoredOf(r.value), r.value.type);
            }
            return ERROR_SUCCESS;
        });
    });
}

void CheckTypeLibs(ScanContext& scan) {
    Readers r;
    ForEachView(scan, L"TypeLib", [&](View view, HKEY folder, KeyTrail& trail) {
        r.level0.Enumerate(folder, [&](const reg::SubkeyItem& libItem) -> LONG {
            if (!scan.Running()) return kStopped;
            reg::Key library;
            if (scan.Open(folder, libItem.name, library) != ERROR_SUCCESS) return ERROR_SUCCESS;
            Step libStep(trail, libItem.name);
            const Counts counts = CountsOf(library.get());
            if (Hollow(scan, library.get(), counts)) {
                ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
                return ERROR_SUCCESS;
            }
            const std::wstring libraryPath = trail.Here();
            return r.level1.Enumerate(library.get(), [&](const reg::SubkeyItem& versionItem) -> LONG {
                if (!scan.Running()) return kStopped;
                reg::Key version;
                if (scan.Open(library.get(), versionItem.name, version) != ERROR_SUCCESS) return ERROR_SUCCESS;
                Step versionStep(trail, versionItem.name);
                bool platform = false;
                LONG rc = r.level2.Enumerate(version.get(), [&](const reg::SubkeyItem& item) -> LONG {
                    if (!scan.Running()) return kStopped;
                    if (EqualNoCase(item.name, L"Flags")) return ERROR_SUCCESS;
                    if (EqualNoCase(item.name, L"HelpDir")) {
                        reg::Key helpDir;
                        if (scan.Open(version.get(), item.name, helpDir) != ERROR_SUCCESS) return ERROR_SUCCESS;
                        Step step(trail, item.name);
                        CheckHelpDir(scan, helpDir.get(), trail, libraryPath, view, r.value);
                        return ERROR_SUCCESS;
                    }
                    CheckLocale(scan, version.get(), item.name, trail, platform, r.value);
                    return ERROR_SUCCESS;
                });
                if (rc == kStopped) return kStopped;
                // A version whose listing failed part-way is not judged.
                if (rc == ERROR_SUCCESS && !platform) ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Here());
                return ERROR_SUCCESS;
            }, counts.subkeys);
        });
    });
}

void CheckInterfaces(ScanContext& scan) {
    Readers r;
    ForEachView(scan, L"Interface", [&](View, HKEY folder, KeyTrail& trail) {
        r.level0.Enumerate(folder, [&](const reg::SubkeyItem& ifItem) -> LONG {
            if (!scan.Running()) return kStopped;
            reg::Key iface;
            if (scan.Open(folder, ifItem.name, iface) != ERROR_SUCCESS) return ERROR_SUCCESS;
            Step ifStep(trail, ifItem.name);
            const Counts counts = CountsOf(iface.get());
            if (Hollow(scan, iface.get(), counts)) {
                ReportKey(scan, EmptyKey, kLevelNormal, trail.Here());
                return ERROR_SUCCESS;
            }
            return r.level1.Enumerate(iface.get(), [&](const reg::SubkeyItem& item) -> LONG {
                if (!scan.Running()) return kStopped;
                enum { Other, ClassId, Base, Library } kind = Other;
                if (EqualNoCase(item.name, L"ProxyStubClsid32") || EqualNoCase(item.name, L"ProxyStubClsid") ||
                    EqualNoCase(item.name, L"Distributor"))
                    kind = ClassId;
                else if (EqualNoCase(item.name, L"BaseInterface"))
                    kind = Base;
                else if (EqualNoCase(item.name, L"TypeLib"))
                    kind = Library;
                if (kind == Other) return ERROR_SUCCESS;
                reg::Key sub;
                if (scan.Open(iface.get(), item.name, sub) != ERROR_SUCCESS) return ERROR_SUCCESS;
                Step step(trail, item.name);
                const Read read = ReadDefault(sub.get(), r.value);
                if (read == Read::Absent) ReportKey(scan, KeyWithoutValue, kLevelNormal, trail.Here());
                if (read != Read::Ok) return ERROR_SUCCESS;
                // Read as stored: these values hold identifiers, never variables.
                std::wstring data = StoredOf(r.value);
                const bool good = kind == ClassId ? scan.ClassIdRegistered(data)
                                  : kind == Base  ? IsInterfaceId(data)
                                                  : scan.TypeLibRegistered(data);
                if (!good)
                    scan.Report(kind == ClassId ? ClassIdMissing : kind == Base ? BadBaseInterface : TypeLibMissing,
                                kLevelNormal, trail.Here(), {}, data, r.value.type);
                return ERROR_SUCCESS;
            }, counts.subkeys);
        });
    });
}

}  // namespace inspector
