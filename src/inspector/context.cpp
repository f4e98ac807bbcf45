/*
 * Reads registry values within fixed size limits, turns their data into text, and decides whether
 * the keys, files and programs that registry text names are still present. ReadValue and
 * ValueToText feed TextOf and StoredOf, and the checks pass that text to ReferenceExists.
 * ReferenceExists tries ReferenceExistsIn, which cuts a copy of the text step by step and tests
 * each cut through PathExists, FileFound and ResolveBareName. Every file search, drive type and
 * search-path answer is kept in found_ for the life of the ScanContext. Paths are stored there in
 * lower case, and a leading \x1 or \x2 mark keeps drive types and search-path results apart from
 * them.
 */
#include "inspector/context.h"

#include <cwctype>

#include "codec/bytes.h"

namespace inspector {

// Names only: no data is read, so listing names never fails on large data.
reg::EnumOptions NameOptions() {
    reg::EnumOptions o;
    o.nameChars = kNameChars;
    o.data = false;
    o.unreadable = reg::Unreadable::SkipTooLong;
    return o;
}

// Values with their data, bounded by kDataBytes.
reg::EnumOptions ValueOptions() {
    reg::EnumOptions o;
    o.nameChars = kNameChars;
    o.dataBytes = kDataBytes;
    o.unreadable = reg::Unreadable::SkipTooLong;
    return o;
}

// The first query asks only the type and size; each later read uses the size the previous attempt
// reported.
bool ReadValue(HKEY key, const wchar_t* name, ValueData& value) {
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    // A value another program keeps growing is given a few tries, then taken as unreadable.
    for (int tries = 0; tries < reg::kReadTries; ++tries) {
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
        // A value over the cap gives false just like a missing one, so callers ask ValueTooLarge
        // to tell the two apart.
        if (size > kDataBytes) return false;
        value.bytes.resize(size);
        DWORD got = size;
        rc = ::RegQueryValueExW(key, name, nullptr, &type, value.bytes.data(), &got);
        if (rc == ERROR_SUCCESS) {
            // Trimmed to the bytes actually written, which may be fewer than the size first
            // reported.
            value.bytes.resize(got);
            value.type = type;
            return true;
        }
        // On ERROR_MORE_DATA, got now holds the larger size the value needs, and the next try
        // reads with it; any other error ends the loop at the check above.
        size = got;
    }
    return false;
}

// The query succeeds with only the size requested, so a value that exists but is too big is told
// apart from an absent one.
bool ValueTooLarge(HKEY key, const wchar_t* name) {
    DWORD size = 0;
    return ::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > kDataBytes;
}

namespace {

enum class Expansion { Done, Failed, TooLong };

// The text with its environment variables expanded, bounded by kExpansionChars.
Expansion Expand(const std::wstring& text, std::wstring& out) {
    // ExpandEnvironmentStringsW returns the size needed including the terminator. For example, a
    // 3-character "%X%" gets a 67-character buffer; if it expands to 100 characters, n is 101, the
    // buffer grows to 101, and the next try returns 101 and keeps 100 characters.
    out.assign(text.size() + 64, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0) return Expansion::Failed;
        if (n <= out.size()) {
            out.resize(n - 1);
            return Expansion::Done;
        }
        if (n > kExpansionChars + 1) return Expansion::TooLong;
        out.assign(n, L'\0');
    }
    return Expansion::TooLong;
}

}  // namespace

std::wstring ValueToText(DWORD type, const BYTE* data, DWORD size, bool expand) {
    if (size == 0 || !data) return {};
    switch (type) {
    case REG_SZ:
    case REG_LINK:
    case REG_EXPAND_SZ: {
        // Stored strings often carry their terminator and may have bytes after it, so the text
        // stops at the first NUL.
        std::wstring text = codec::FromUtf16Bytes(data, size);
        size_t end = text.find(L'\0');
        if (end != std::wstring::npos) text.resize(end);
        std::wstring expanded;
        // An expansion that fails or runs too long leaves the text as stored.
        if (type == REG_EXPAND_SZ && expand && Expand(text, expanded) == Expansion::Done) return expanded;
        return text;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        // The bytes are assembled by hand: 01 02 03 04 gives "04030201" as REG_DWORD and
        // "01020304" as big-endian. The top byte is widened before the shift of 24 so that the
        // shift stays within unsigned arithmetic. A size other than 4 falls through to the byte
        // dump.
        if (size == 4) {
            uint32_t v = type == REG_DWORD
                             ? (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24)
                             : (data[3] | data[2] << 8 | data[1] << 16 | static_cast<uint32_t>(data[0]) << 24);
            std::wstring text;
            codec::AppendHex(text, v, 8);
            return text;
        }
        break;
    // For example, the bytes of "a\0b\0\0" give "a;b"; any strings after the empty one are not
    // shown.
    case REG_MULTI_SZ: {
        std::wstring all = codec::FromUtf16Bytes(data, size), text;
        // The strings up to the empty one that ends the list, joined by ";".
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find(L'\0', at);
            // A last string without a terminator runs to the end of the data.
            if (end == std::wstring::npos) end = all.size();
            if (end == at) break;
            // The separator goes before every string but the first.
            if (!text.empty() || at > 0) text += L';';
            text.append(all, at, end - at);
            at = end + 1;
        }
        return text;
    }
    default:
        break;
    }
    // Any other type, and a DWORD of the wrong size, is shown byte by byte: 0A FF becomes "0a ff
    // ", three characters per byte.
    std::wstring text;
    text.reserve(size_t{size} * 3);
    for (DWORD i = 0; i < size; ++i) {
        codec::AppendHex(text, data[i], 2);
        text += L' ';
    }
    return text;
}

std::wstring TextOf(const ValueData& value) {
    return ValueToText(value.type, value.bytes.data(), value.Size(), true);
}

std::wstring StoredOf(const ValueData& value) {
    return ValueToText(value.type, value.bytes.data(), value.Size(), false);
}

// Compares the pattern at each start position in turn, one towlower character at a time. An empty
// pattern matches at 0.
size_t FindNoCase(std::wstring_view text, std::wstring_view pattern) {
    if (pattern.size() > text.size()) return std::wstring_view::npos;
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && std::towlower(text[i + k]) == std::towlower(pattern[k])) ++k;
        if (k == pattern.size()) return i;
    }
    return std::wstring_view::npos;
}

// The lengths are compared first; two empty views are equal without calling CompareStringOrdinal,
// which ignores case here.
bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           (a.empty() || ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Positions 9, 14, 19 and 24 must be dashes, and every other inner position must be a hexadecimal
// digit.
bool IsInterfaceId(std::wstring_view text) {
    // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
    for (size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != L'-' : codec::HexDigitValue(text[i]) < 0) return false;
    }
    return true;
}

// Unreadable information counts as content, so an unreadable key is never treated as empty.
bool KeyHasContent(HKEY key) {
    DWORD subkeys = 0, values = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return true;
    if (subkeys > 0 || values >= 2) return true;
    if (values == 0) return false;
    std::wstring name(kNameChars + 1, L'\0');
    DWORD nameChars = kNameChars + 1, type = 0, size = 0;
    // Null data asks only for the first value's name and size.
    LONG rc = reg::Calls().EnumValue(key, 0, name.data(), &nameChars, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return true;
    // Only an unnamed value of at most 2 bytes is read: for example, a default REG_SZ holding just
    // its terminator gives empty text and so no content.
    if (nameChars > 0 || size > 2) return true;
    ValueData value;
    if (!ReadValue(key, nullptr, value)) return true;
    return !StoredOf(value).empty();
}

// The places and the running flag are held by reference and must outlive the context.
ScanContext::ScanContext(const Places& places, const std::atomic<bool>& running, ReportFn report)
    : places_(places), running_(running), report_(std::move(report)) {}

// With no reporter set, the finding is dropped.
void ScanContext::Report(int code, int level, std::wstring_view key, std::wstring_view valueName,
                         std::wstring_view data, DWORD type) {
    Finding f;
    f.code = code;
    f.level = level;
    f.key = key;
    f.valueName = valueName;
    f.data = data;
    f.type = type;
    if (report_) report_(f);
}

// The shortcut file goes in the key field, its name in the value name and the target in the data;
// the type keeps its default.
void ScanContext::ReportShortcut(int level, std::wstring_view file, std::wstring_view fileName,
                                 std::wstring_view target) {
    Finding f;
    f.code = ShortcutTargetMissing;
    f.level = level;
    f.key = file;
    f.valueName = fileName;
    f.data = target;
    if (report_) report_(f);
}

// A string_view carries no terminator, so the subkey is copied into a string first.
LONG ScanContext::Open(HKEY parent, std::wstring_view subkey, reg::Key& key) const {
    return reg::OpenChild(parent, std::wstring(subkey).c_str(), KEY_READ, key);
}

// A key that refuses access is taken as present, never as missing.
bool ScanContext::KeyPresent(HKEY parent, std::wstring_view subkey) const {
    reg::Key key;
    LONG rc = Open(parent, subkey, key);
    return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}

// Each subkey is given only the budget left (enough - count), so a deep tree stops early. When the
// key's own values already reach enough, that number is returned as is and may exceed enough.
DWORD ScanContext::CountValuesDeep(HKEY key, DWORD enough) const {
    // What cannot be counted (a key whose information cannot be read, a subkey that refuses
    // access, a listing that fails) may hold values: it counts as `enough`, so no caller
    // takes such a key for an empty one.
    DWORD values = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return enough;
    DWORD count = values;
    // Key names are at most 255 characters on Windows; a longer one is read into the heap.
    wchar_t small[256];
    std::wstring large;
    for (DWORD i = 0; count < enough; ++i) {
        DWORD chars = 256;
        wchar_t* name = small;
        // The stack buffer is tried first; on ERROR_MORE_DATA the name is read again into a heap
        // buffer of kNameChars + 1. A name still too long counts as enough.
        LONG rc = reg::Calls().EnumKeyEx(key, i, small, &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            large.assign(kNameChars + 1, L'\0');
            chars = kNameChars + 1;
            name = large.data();
            rc = reg::Calls().EnumKeyEx(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_MORE_DATA) return enough;
        }
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return enough;
        reg::Key child;
        LONG opened = Open(key, std::wstring_view(name, chars), child);
        if (opened == ERROR_ACCESS_DENIED) return enough;
        if (opened != ERROR_SUCCESS) continue;  // gone since it was listed
        DWORD below = CountValuesDeep(child.get(), enough - count);
        // The count saturates at enough: with enough 10, 3 values counted and a subkey reporting 8
        // (more than the 7 left), the count becomes 10 and the loop stops.
        count = below > enough - count ? enough : count + below;
    }
    return count;
}

namespace {

// Errors of a file search that say nothing about the file: access refused, a network place out
// of reach, a drive without its medium. The file counts as present.
bool Undecided(DWORD error) {
    // These errors make a failed search count as present.
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return true;
    default:
        return false;
    }
}

// Builds the cache key: paths that differ only in case share one answer.
std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

}  // namespace

// The answer is kept under the path as given, in lower case, not under its long form.
bool ScanContext::FileFound(std::wstring_view path) {
    if (path.empty()) return false;
    std::wstring lower = Lower(path);
    auto known = found_.find(lower);
    if (known != found_.end()) return known->second;
    std::wstring search(path);
    // A path at or past the classic limit is searched in its long form.
    if (search.size() >= MAX_PATH && search.size() > 2 && search[1] == L':' && search[2] == L'\\')
        search.insert(0, L"\\\\?\\");
    bool found;
    if (search.back() == L'\\') {
        // A folder written with its closing backslash, which a file search does not take.
        DWORD attributes = ::GetFileAttributesW(search.c_str());
        // A path ending in a backslash is found only when it names a folder, or when the error
        // leaves the answer undecided.
        found = attributes != INVALID_FILE_ATTRIBUTES ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                                      : Undecided(::GetLastError());
        found_.emplace(std::move(lower), found);
        return found;
    }
    WIN32_FIND_DATAW data;
    // Patterns with wildcards match here too, which PathExists relies on for its ".*" and "*"
    // searches.
    HANDLE h = ::FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (h != INVALID_HANDLE_VALUE) {
        ::FindClose(h);
        found = true;
    } else {
        found = Undecided(::GetLastError());
    }
    found_.emplace(std::move(lower), found);
    return found;
}

bool ScanContext::PathExists(std::wstring_view path) {
    // The drive type is cached under "\x1" plus the lower-case root; no path starts with that
    // mark, so the entry cannot collide with a search answer.
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        wchar_t root[4] = {path[0], L':', L'\\', 0};
        std::wstring key = L"\x1" + Lower(root);  // drive types share the cache under a mark
        auto known = found_.find(key);
        bool cdrom;
        if (known != found_.end()) {
            cdrom = known->second;
        } else {
            cdrom = ::GetDriveTypeW(root) == DRIVE_CDROM;
            found_.emplace(key, cdrom);
        }
        // A CD-ROM path counts as present whether or not its medium is in.
        if (cdrom) return true;
    }
    std::wstring search(path);
    if (!search.empty() && search.back() == L'\\') {
        // A folder with its closing backslash is searched without it, so the search matches the
        // folder itself.
        if (FileFound(std::wstring_view(search).substr(0, search.size() - 1))) return true;
    } else {
        // The ".*" search finds the path under any extension: "C:\app\tool" finds "tool.exe".
        if (FileFound(search) || FileFound(search + L".*")) return true;
    }
    // The last search takes the path followed by "*", in both branches.
    return FileFound(search + L"*");
}

// The text is first tried as written; only a 32-bit registration, with the 32-bit system folder
// known, gets a second try.
bool ScanContext::ReferenceExists(std::wstring_view text, View view) {
    if (ReferenceExistsIn(text, view)) return true;
    if (view != View::Wow32 || places_.systemFolder32.empty()) return false;
    // A 32-bit registration names the system and program folders the way a 32-bit program sees
    // them: its "system32" is the 32-bit system folder, its program folders those for 32-bit
    // programs. The text is tried again with its variables expanded that way.
    std::wstring alt(text);
    // The search goes on after the inserted text, so a replacement is never searched again; an
    // empty `from` replaces nothing.
    auto replaceAll = [](std::wstring& in, std::wstring_view from, std::wstring_view to) {
        bool changed = false;
        size_t at = 0;
        while (!from.empty()) {
            size_t found = FindNoCase(std::wstring_view(in).substr(at), from);
            if (found == std::wstring::npos) break;
            in.replace(at + found, from.size(), to);
            at += found + to.size();
            changed = true;
        }
        return changed;
    };
    bool changed = replaceAll(alt, L"%ProgramFiles%", L"%ProgramFiles(x86)%");
    changed = replaceAll(alt, L"%CommonProgramFiles%", L"%CommonProgramFiles(x86)%") || changed;
    std::wstring expanded;
    // Expansion happens only when a '%' is left, and it counts as a change only if it altered the
    // text.
    if (alt.find(L'%') != std::wstring::npos && Expand(alt, expanded) == Expansion::Done) {
        changed = changed || expanded != alt;
        alt = std::move(expanded);
    }
    changed = replaceAll(alt, places_.systemFolder, places_.systemFolder32) || changed;
    // Unchanged text already failed above, so it is not tested again.
    return changed && ReferenceExistsIn(alt, view);
}

bool ScanContext::ReferenceExistsIn(std::wstring_view text, View view) {
    // The copy is cut by writing terminators into it, and a cut can be undone by writing a
    // character back: the tests look at the text up to the first terminator.
    std::wstring buf(text);
    auto current = [&] { return std::wstring_view(buf.c_str()); };
    auto cut = [&](size_t at) {
        if (at < buf.size()) buf[at] = L'\0';
    };
    auto test = [&] { return PathExists(current()); };

    // A leading quote is dropped and the text is cut at the closing one: "\"C:\P F\a.exe\" /x" is
    // tested as "C:\P F\a.exe". The later steps see only the quoted part.
    if (!buf.empty() && buf[0] == L'"') {
        buf.erase(0, 1);
        cut(current().find(L'"'));
        if (test()) return true;
    }
    // A second character '?' is tried as a drive colon and put back when that fails.
    if (current().size() >= 2 && buf[1] == L'?') {
        buf[1] = L':';
        if (test()) return true;
        buf[1] = L'?';
    }
    for (wchar_t c : {L'"', L':', L'/', L'*', L'?', L'<', L'>', L'|'})
        cut(c == L':' ? current().find(c, 3) : current().find(c));
    if (test()) return true;
    cut(current().find(L'['));
    if (test()) return true;

    size_t percent = current().find(L'%');
    if (percent != std::wstring_view::npos) {
        // A single '%' (a second one counts only two or more characters later) cannot be expanded,
        // so the text is taken as present: "50% off" is.
        if (current().find(L'%', percent + 2) == std::wstring_view::npos) return true;
        std::wstring expanded;
        switch (Expand(std::wstring(current()), expanded)) {
        case Expansion::Failed:
        case Expansion::TooLong: return true;  // cannot be decided, so it is not called missing
        case Expansion::Done: break;
        }
        // Expanded text replaces the whole copy, and the parts already cut off are gone from it.
        if (expanded.empty()) return false;
        buf = std::move(expanded);
        if (test()) return true;
    }

    // Only the first entry of a ";" list is kept.
    cut(current().find(L';'));
    if (test()) return true;

    // From here on the copy is cut down to a file name and what follows it. A name without any
    // folder ("url.dll,0", "shell32.dll -1") is looked for where the system would look, as soon
    // as it stands alone: joined again with what followed it, it would be found nowhere.
    auto testName = [&] {
        if (test()) return true;
        return current().find(L'\\') == std::wstring_view::npos && ResolveBareName(current(), view);
    };
    // The four cuts look only in the file name after the last backslash, so a space or dash in a
    // folder name such as "C:\Program Files\..." is never cut. For "C:\W\shell32.dll,-21", the cut
    // at the last '-' leaves "shell32.dll," and the cut at ',' leaves "shell32.dll", which is
    // found.
    size_t slash = current().rfind(L'\\');
    size_t part = slash == std::wstring_view::npos ? 0 : slash + 1;
    auto inPart = [&](size_t at) { return at == std::wstring_view::npos ? at : part + at; };
    auto partText = [&] { return current().substr(std::min(part, current().size())); };
    for (int step = 0; step < 4; ++step) {
        size_t at;
        switch (step) {
        case 0: at = inPart(partText().rfind(L'%')); break;
        case 1: at = inPart(partText().rfind(L'-')); break;
        case 2: at = inPart(partText().find(L',')); break;
        default: at = inPart(partText().find(L' ')); break;
        }
        if (at == std::wstring_view::npos) continue;
        cut(at);
        if (testName()) return true;
    }

    // For example, "C:\x\app.exeextra" is tested as "C:\x\app.exe".
    for (const wchar_t* ext : {L".exe", L".sys", L".dll"}) {
        size_t at = FindNoCase(current(), ext);
        if (at == std::wstring_view::npos) continue;
        size_t end = at + 4;
        if (end < buf.size()) {
            buf[end] = L'\0';
            if (testName()) return true;
            // The rest comes back, joined by a space where the text was ended.
            buf[end] = L' ';
        } else if (testName()) {
            return true;
        }
    }

    // A bare name left after every cut gets one last lookup.
    if (current().find(L'\\') == std::wstring_view::npos) return ResolveBareName(current(), view);
    return false;
}

// The places are searched in order: the root of C:, the system folder, the 32-bit system folder
// for the 32-bit view, the Windows folder and its system32, then the machine's App Paths key.
bool ScanContext::ResolveBareName(std::wstring_view name, View view) {
    if (name.empty()) return false;
    std::wstring n(name);
    if (FileFound(L"C:\\" + n)) return true;
    if (!places_.systemFolder.empty() && FileFound(places_.systemFolder + L"\\" + n)) return true;
    if (view == View::Wow32 && !places_.systemFolder32.empty() && FileFound(places_.systemFolder32 + L"\\" + n))
        return true;
    if (!places_.windowsFolder.empty()) {
        if (FileFound(places_.windowsFolder + L"\\" + n)) return true;
        if (FileFound(places_.windowsFolder + L"\\system32\\" + n)) return true;
    }
    if (KeyPresent(places_.machine.key, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + n)) return true;
    // Where the system would find the program or library, without loading it.
    std::wstring lower = L"\x2" + Lower(n);
    auto known = found_.find(lower);
    if (known != found_.end()) {
        if (known->second) return true;
    } else {
        wchar_t path[MAX_PATH];
        // Extensions are added only to a name without one. Only success matters: the path found is
        // not used, and the answer is cached under the "\x2" mark.
        bool found = ::SearchPathW(nullptr, n.c_str(), L".exe", MAX_PATH, path, nullptr) != 0 ||
                     ::SearchPathW(nullptr, n.c_str(), L".dll", MAX_PATH, path, nullptr) != 0;
        found_.emplace(std::move(lower), found);
        if (found) return true;
    }
    // A name starting with one of these programs, such as "explorer.exe /e", counts as present.
    for (const wchar_t* program : {L"explorer", L"iexplore", L"rundll32", L"regsvr32", L"svchost"})
        if (StartsWithNoCase(name, program)) return true;
    return false;
}

std::wstring_view ScanContext::ViewPrefix(View view) {
    return view == View::Wow32 ? L"Wow6432Node\\" : L"";
}

// Without the empty check, Open with "" would test the classes root itself.
bool ScanContext::ClassKeyExists(std::wstring_view name) const {
    return !name.empty() && KeyPresent(places_.classes.key, name);
}

// Tries, for example, "CLSID\{...}" and then "Wow6432Node\CLSID\{...}" below the classes root.
bool ScanContext::Registered(std::wstring_view folder, std::wstring_view text) const {
    if (text.empty()) return false;
    for (View view : {View::Native, View::Wow32}) {
        std::wstring path(ViewPrefix(view));
        path += folder;
        path += L'\\';
        path += text;
        if (KeyPresent(places_.classes.key, path)) return true;
    }
    return false;
}

bool ScanContext::ClassIdRegistered(std::wstring_view text) const {
    // Only braced identifiers are looked up; other text counts as not registered.
    return IsInterfaceId(text) && Registered(L"CLSID", text);
}

bool ScanContext::AppIdRegistered(std::wstring_view text) const {
    return Registered(L"AppID", text);
}

bool ScanContext::TypeLibRegistered(std::wstring_view text) const {
    return Registered(L"TypeLib", text);
}

}  // namespace inspector
