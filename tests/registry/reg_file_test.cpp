// .reg files put into the registry, beside the system's editor and tools. (What needs no
// registry is checked in reg_file_forms_test.cpp.)
#include "registry/reg_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "reg_file_forms.h"
#include "test_support.h"

namespace {

using reg::RegBytes;
using reg_file_test::EveryWrittenForm;
using reg_file_test::Narrow;
using reg_file_test::WideFile;
using reg_file_test::Written;
using Event = reg::RegFileEvent;

// The system's code page, as the program decodes 8-bit files.
std::wstring AnsiText(std::string_view bytes) {
    // Empty input returns empty text at once, so the conversion is never asked to convert zero
    // bytes.
    if (bytes.empty()) return {};
    // The first call passes a null buffer and a zero size, so it only reports how many UTF-16
    // units the bytes decode to in the system's code page. The second call fills a string made
    // exactly that long.
    int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

// Unlike the native form of this helper, the reader is given AnsiText here, so text in 8-bit files
// is decoded by the system's code page. Events are kept in the order reported, and returning true
// keeps the reading going.
std::vector<Event> Parse(const std::string& bytes, reg::RegFileError& error) {
    std::vector<Event> events;
    error = reg::ParseRegFile(bytes, [&](const Event& e) {
        events.push_back(e);
        return true;
    }, AnsiText);
    return events;
}

// Two lower-case digits per byte, high half first, with no separators: {0x01, 0xff} gives "01ff".
// This is the ":0102" part of the expectations.
std::string Hex(const RegBytes& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A name or UTF-16 text readable in expectations: NUL "\0", line breaks "\n" and "\r", any
// other character outside printable ASCII as {hex}.
std::string Shown(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        if (c == 0) out += "\\0";
        else if (c == L'\n') out += "\\n";
        else if (c == L'\r') out += "\\r";
        else if (c >= 32 && c < 127) out += static_cast<char>(c);
        else {
            // wchar_t is 16 bits here, so the widest output, "{ffff}" plus its NUL, fits in 16
            // bytes. For example, U+00E9 is shown as "{e9}" and U+20AC as "{20ac}".
            char b[16];
            std::snprintf(b, sizeof b, "{%x}", static_cast<unsigned>(c));
            out += b;
        }
    }
    return out;
}

// A value as expectations write it: `"name"` or @ for the unnamed value, "=", the type in hex,
// then text types of whole UTF-16 units as "text", anything else as ":" and hex bytes.
std::string ValueEntry(const std::wstring& name, uint32_t type, const RegBytes& data) {
    // The type is printed in lower-case hex without leading zeros: 4 for a dword, "ffff0004" in
    // full. Eight digits and the NUL fit the buffer.
    char t[16];
    std::snprintf(t, sizeof t, "%x", static_cast<unsigned>(type));
    std::string out = "@";
    if (!name.empty()) out = '"' + Shown(name) + '"';
    out += '=';
    out += t;
    // Only text types of an even size are shown as text. Odd-sized text, such as the three bytes
    // 41,00,00, falls through to the hex form "1:410000", so a missing or partial end mark stays
    // visible.
    if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && data.size() % 2 == 0) {
        std::wstring text;
        // Each pair is read little-endian: bytes 41,00 make 'A'. The end mark itself becomes a NUL
        // that Shown writes as \0, so 41,00,00,00 shows as "A\0".
        for (size_t i = 0; i < data.size(); i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        return out + "\"" + Shown(text) + "\"";
    }
    return out + ":" + Hex(data);
}

// Entries separated by "; ", in sorted order.
std::string Joined(std::vector<std::string> entries) {
    // Sorting makes the result independent of the order in which the registry enumerates keys and
    // values. Plain string order puts "k" before "k:..." and before "k\s".
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& e : entries) out += (out.empty() ? "" : "; ") + e;
    return out;
}

// Everything below `subkey`: "sub\path" for each key and "sub\path:value" for each value, sorted.
void ReadState(HKEY root, const std::wstring& subkey, const std::wstring& relative, std::vector<std::string>& out) {
    HKEY key = nullptr;
    // A key that cannot be opened adds nothing. A scratch key that a file deleted therefore reads
    // as the empty state "".
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    // The starting key itself has an empty relative path and is not listed, only what lies below
    // it. So the state "k" means one child key k with no values.
    if (!relative.empty()) out.push_back(Shown(relative));
    // One name buffer serves both loops. Value data is read into a 64 KiB buffer.
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        // All three in-out sizes are reset before each call because the call overwrites them.
        // nameLength comes back in characters without the NUL, size in bytes.
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        // Any failure, including the end of the list, ends the loop.
        if (::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        out.push_back(Shown(relative) + ":" +
                      ValueEntry(std::wstring(name.data(), nameLength), type, RegBytes(data.begin(), data.begin() + size)));
    }
    // Child names are collected and the key is closed before recursing, so handles are not held
    // open down the tree.
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name.data(), length);
    }
    ::RegCloseKey(key);
    // Each child is opened again from the root by its full subkey path. The relative path keeps
    // only the part below the starting key, for example "k\s".
    for (const std::wstring& child : children)
        ReadState(root, subkey + L"\\" + child, relative.empty() ? child : relative + L"\\" + child, out);
}

// Splits an expectation on "; " and sorts it as State does, so expectations can be written in any
// order. The condition start <= size takes in the last piece, and end + 2 skips the separator.
// Empty pieces are dropped, so "" gives "", and "k; k:x" gives "k" and "k:x".
std::string Sorted(const std::string& entries) {
    std::vector<std::string> list;
    for (size_t start = 0, end; start <= entries.size(); start = end + 2) {
        end = entries.find("; ", start);
        if (end == std::string::npos) end = entries.size();
        if (end > start) list.push_back(entries.substr(start, end - start));
    }
    return Joined(list);
}

// One string for everything below root\subkey, in the same form that Sorted makes from an
// expectation.
std::string State(HKEY root, const std::wstring& subkey) {
    std::vector<std::string> entries;
    ReadState(root, subkey, L"", entries);
    return Joined(entries);
}

// The events of a file put into the registry the plain way (the importer's journaling aside).
HKEY SplitRoot(const std::wstring& path, std::wstring& subkey) {
    // Splits at the first backslash. A bare root such as "HKEY_CURRENT_USER" gets an empty subkey.
    // The root name is compared without regard to case, so "hkey_current_user\..." lines resolve
    // too.
    size_t slash = path.find(L'\\');
    std::wstring root = path.substr(0, slash);
    subkey = slash == std::wstring::npos ? L"" : path.substr(slash + 1);
    if (_wcsicmp(root.c_str(), L"HKEY_CURRENT_USER") == 0) return HKEY_CURRENT_USER;
    if (_wcsicmp(root.c_str(), L"HKEY_CLASSES_ROOT") == 0) return HKEY_CLASSES_ROOT;
    // Only the two roots that scratch keys live under are accepted. Any other root fails the test
    // and yields null, which Apply skips.
    ADD_FAILURE() << "a test file writes outside its scratch key: " << Narrow(path);
    return nullptr;
}

// Events are applied in the order they were read, which matters: a value event needs the key that
// an earlier key event created, and a delete must come after what it deletes. Events naming only a
// root are skipped.
void Apply(const std::vector<Event>& events) {
    for (const Event& e : events) {
        std::wstring subkey;
        HKEY root = SplitRoot(e.path, subkey);
        if (!root || subkey.empty()) continue;
        HKEY key = nullptr;
        switch (e.kind) {
        case Event::Kind::Key:
            // The key is created only so that it exists; its handle is closed at once.
            ASSERT_EQ(::RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
            ::RegCloseKey(key);
            break;
        // The tree call removes what the key holds and the second call removes the key itself.
        // Both results are ignored, so deleting a key that was never there, as "[-$\never]" does,
        // is not an error.
        case Event::Kind::DeleteKey:
            ::RegDeleteTreeW(root, subkey.c_str());
            ::RegDeleteKeyW(root, subkey.c_str());
            break;
        case Event::Kind::Value:
            // Stores exactly the type and bytes the event carries, so the state shows what the
            // reader produced, end marks included.
            EXPECT_TRUE(test::SetValue(root, subkey, e.name, e.type, e.data));
            break;
        // The result is ignored, so deleting a value that does not exist passes quietly.
        case Event::Kind::DeleteValue: ::RegDeleteKeyValueW(root, subkey.c_str(), e.name.c_str()); break;
        }
    }
}

std::wstring Replaced(std::wstring text, const std::wstring& what, const std::wstring& with) {
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // expanded again.
    for (size_t at = 0; (at = text.find(what, at)) != std::wstring::npos; at += with.size()) text.replace(at, what.size(), with);
    return text;
}

// A key below HKEY_CLASSES_ROOT for the Windows 3.1 form, which can name no other root. Its
// name holds the process id, as a scratch key's path does, so tests running side by side each
// have their own.
class ClassesScratch {
public:
    // Any key left from an earlier run is removed before use. The destructor removes it again, so
    // each case starts and ends without it.
    explicit ClassesScratch(const std::wstring& name)
        : subkey_(L"TarvexTest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + name) {
        Remove();
    }
    ~ClassesScratch() { Remove(); }
    const std::wstring& Subkey() const { return subkey_; }

private:
    // Removes the tree's contents, then the key itself. Errors are ignored so that an absent key
    // is fine.
    void Remove() {
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, subkey_.c_str());
        ::RegDeleteKeyW(HKEY_CLASSES_ROOT, subkey_.c_str());
    }
    std::wstring subkey_;
};

// Runs the system's registry editor quietly on a file, to its end.
void SystemImport(const std::wstring& file) {
    wchar_t windows[MAX_PATH];
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // "/s" runs the editor without prompts. Only the start is checked, not an exit code, so what
    // it stored is judged afterwards by State.
    test::RunResult run = test::RunConsole(std::wstring(windows) + L"\\regedit.exe", L"/s \"" + file + L"\"");
    ASSERT_TRUE(run.started);
}

// Chooses the header that FileBytes puts before a case's text and whether that text is turned into
// UTF-16. The Raw forms let a case write its own header or none.
enum class Form {
    Ansi4,     // "REGEDIT4" header, 8-bit
    Wide5,     // version 5 header, UTF-16
    Ansi5,     // version 5 header, 8-bit
    Wide4,     // "REGEDIT4" header, UTF-16
    Raw,       // the text holds its own header; 8-bit
    RawWide,   // the same as UTF-16
};

struct FileCase {
    const char* what;
    Form form;
    // "$" stands for the scratch key's full path, "%" for its name below the root.
    const char* text;
    // The registry below the scratch key afterwards (see State), or the line that fails.
    const char* state;
    size_t badLine = 0;
    // The system's registry editor imports the file the same way (else it differs; see below).
    bool systemAgrees = true;
};

std::string FileBytes(const FileCase& c, const std::wstring& path, const std::wstring& subkey) {
    // Each byte is first widened through unsigned char, so 0xe9 becomes U+00E9 rather than a
    // negative value. The placeholders are replaced in that wide text.
    std::wstring text(c.text, c.text + std::strlen(c.text));
    for (wchar_t& ch : text) ch = static_cast<wchar_t>(static_cast<unsigned char>(ch));
    text = Replaced(Replaced(text, L"$", path), L"%", subkey);
    std::string bytes;
    for (wchar_t ch : text) bytes += static_cast<char>(ch);  // the texts hold no wider characters
    switch (c.form) {
    // The 8-bit forms keep the bytes as written, so a byte such as 0xe9 is left for the code page
    // to decode. The wide forms re-encode each byte as one UTF-16 unit.
    case Form::Ansi4: return "REGEDIT4\r\n" + bytes;
    case Form::Ansi5: return "Windows Registry Editor Version 5.00\r\n" + bytes;
    case Form::Wide5: return WideFile("Windows Registry Editor Version 5.00\r\n" + bytes);
    case Form::Wide4: return WideFile("REGEDIT4\r\n" + bytes);
    case Form::Raw: return bytes;
    case Form::RawWide: return WideFile(bytes);
    }
    return bytes;
}

// Compares every field, line numbers included, so reading in pieces must number lines exactly as
// reading the whole file does.
bool SameEvents(const std::vector<Event>& a, const std::vector<Event>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].path != b[i].path || a[i].name != b[i].name || a[i].type != b[i].type ||
            a[i].data != b[i].data || a[i].line != b[i].line)
            return false;
    return true;
}

#define K "[$\\k]\r\n"

// Files the system's tools import, with what they store. Where the system's editor (as Wine has
// it) differs from the rule this reader keeps, `systemAgrees` is false and the comment says how.
const FileCase kGoodFiles[] = {
    {"line ends CR, LF and CR LF in one file", Form::Raw,
     "REGEDIT4\r[$\\k]\n\"a\"=dword:1\r\n\"b\"=hex:01,\\\r  02\n\"c\"=\"x\"\r",
     R"(k; k:"a"=4:01000000; k:"b"=3:0102; k:"c"=1"x\0")"},
    {"line ends CR, LF and CR LF in one UTF-16 file", Form::RawWide,
     "Windows Registry Editor Version 5.00\n\r[$\\k]\r\"a\"=dword:1\n\"b\"=hex:01,\\\r\n  02\r\"c\"=\"x\"\r\n",
     R"(k; k:"a"=4:01000000; k:"b"=3:0102; k:"c"=1"x\0")"},
    {"hex lists: trailing comma, spaces after commas, continuations with spaces, comments, blank lines",
     Form::Ansi4,
     K "\"a\"=hex:01,02,\r\n\"b\"=hex: 01, 02,\t03\r\n\"c\"=hex:01, \\  ;note\r\n\r\n; between\r\n  02,\\\r\n"
       "\t03 ;end\r\n\"d\"=hex:01,\\\r\n  02,\r\n\"e\"=hex:\r\n",
     R"(k; k:"a"=3:0102; k:"b"=3:010203; k:"c"=3:010203; k:"d"=3:0102; k:"e"=3:)"},
    // The system's editor refuses a space before a comma and a "#" line inside a list.
    {"spaces before commas, a # comment inside a list", Form::Ansi4,
     K "\"a\"=hex:01 ,02\t,03\r\n\"b\"=hex:01,\\\r\n# note\r\n  02\r\n", R"(k; k:"a"=3:010203; k:"b"=3:0102)", 0,
     false},
    {"hex(N) for any hex N", Form::Wide5,
     K "\"a\"=hex(0):\r\n\"b\"=hex(100):01\r\n\"c\"=hex(ffff0004):01\r\n\"d\"=hex(B):01,02\r\n\"e\"=hex(b):01,00,00,00,00,00,00,00\r\n",
     R"(k; k:"a"=0:; k:"b"=100:01; k:"c"=ffff0004:01; k:"d"=b:0102; k:"e"=b:0100000000000000)"},
    {"text as hex without its end mark gets one", Form::Wide5,
     K "\"a\"=hex(1):41,00\r\n\"b\"=hex(1):41,00,00,00\r\n\"c\"=hex(2):41,00,42,00\r\n\"d\"=hex(7):61,00,00,00\r\n"
       "\"e\"=hex(1):\r\n\"f\"=hex(7):\r\n\"g\"=hex(1):00,00\r\n\"h\"=hex(7):61,00,00,00,00,00\r\n\"i\"=hex(4):01\r\n"
       "\"j\"=hex(1):41,00,00\r\n\"k\"=hex(3):41,00\r\n",
     R"(k; k:"a"=1"A\0"; k:"b"=1"A\0"; k:"c"=2"AB\0"; k:"d"=7"a\0"; k:"e"=1""; k:"f"=7""; k:"g"=1"\0"; )"
     R"(k:"h"=7"a\0\0"; k:"i"=4:01; k:"j"=1:4100000000; k:"k"=3:4100)"},
    {"REGEDIT4 text is in the code page, as hex too", Form::Ansi4,
     K "\"a\"=hex(2):25,54,00\r\n\"b\"=hex(1):e9,80\r\n\"c\"=hex(7):61,00,62,00\r\n\"s\"=\"caf\xe9 \x80\"\r\n"
       "\"d\"=hex(1):41,00,42,00,00\r\n",
     R"(k; k:"a"=2"%T\0"; k:"b"=1"{e9}{20ac}\0"; k:"c"=7"a\0b\0"; k:"d"=1"A\0B\0\0"; k:"s"=1"caf{e9} {20ac}\0")"},
    {"an 8-bit file with the version 5 header holds 8-bit text", Form::Ansi5,
     K "\"a\"=hex(2):41,42\r\n\"s\"=\"\xe9\"\r\n", R"(k; k:"a"=2"AB\0"; k:"s"=1"{e9}\0")"},
    {"a UTF-16 file with the REGEDIT4 header holds UTF-16 text", Form::Wide4, K "\"a\"=hex(2):41,42\r\n",
     R"(k; k:"a"=2"{4241}\0")"},
    {"names and strings: escapes, spaces around \"=\", the unnamed value, a value named @", Form::Wide5,
     K "  \"a\\\\b\\\"c\" = \"x\\ny\\rz\\\\\"\r\n\t@ =\t\"d\"\r\n\"@\"=\"at\"\r\n\"e\\nf\"=\"\"\r\n\"g=h\"=\"[i]\"\r\n",
     R"(k; k:"@"=1"at\0"; k:"a\b"c"=1"x\ny\rz\\0"; k:"e\nf"=1"\0"; k:"g=h"=1"[i]\0"; k:@=1"d\0")"},
    {"comments and any other lines are ignored", Form::Ansi4,
     "; comment\r\n# comment\r\n" K "anything = 1\r\n=\"1\"\r\n  ; \"x\"=\"y\"\r\n\\ text\r\n-\r\n\"a\"=\"1\"\r\n",
     R"(k; k:"a"=1"1\0")"},
    {"dword forms", Form::Ansi4,
     K "\"a\"=dword:ffffffff\r\n\"b\"=dword:  1  \r\n\"c\"=dword:ABCDEF12;note\r\n\"d\"=dword:0\r\n\"e\"=dword:00000010\r\n",
     R"(k; k:"a"=4:ffffffff; k:"b"=4:01000000; k:"c"=4:12efcdab; k:"d"=4:00000000; k:"e"=4:10000000)"},
    {"deleting keys and values; value lines below a deleted key go nowhere", Form::Wide5,
     "[$\\k\\s]\r\n\"v\"=\"1\"\r\n[-$\\k\\s]\r\n\"after\"=\"1\"\r\n\"gone\"=-\r\n" K
     "\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n@=\"x\"\r\n\"a\"=-\r\n\"b\" = - ;note\r\n@=-\r\n[-$\\never]\r\n",
     "k"},
    {"key lines: a root in any case, text after \"]\", \"]\" inside a name, a trailing space", Form::Ansi4,
     "[hkey_current_user\\%\\a] junk\r\n\"v\"=dword:1\r\n[$\\b]c]\r\n\"v\"=dword:2\r\n  [$\\d ]\r\n",
     R"(a; a:"v"=4:01000000; b]c; b]c:"v"=4:02000000; d )"},
    {"the Windows 3.1 form", Form::Raw,
     "REGEDIT\r\nHKEY_CLASSES_ROOT\\%\\a = hello world  \r\nHKEY_CLASSES_ROOT\\%\\b =\r\nHKEY_CLASSES_ROOT\\%\\c\r\n"
     "HKEY_CLASSES_ROOT\\%\\d junk\r\nHKEY_CLASSES_ROOT\\%\\e  =  y\r\n  HKEY_CLASSES_ROOT\\%\\f = z\r\n"
     "[HKEY_CLASSES_ROOT\\%\\g]\r\n\"v\"=\"1\"\r\nHKEY_CLASSES_ROOT\\%\\h = a \\\r\n",
     R"(a; a:@=1"hello world  \0"; b; b:@=1"\0"; c; c:@=1"\0"; d; d:@=1"junk\0"; e; e:@=1" y\0"; h; h:@=1"a \\0")"},
    {"the Windows 3.1 form in UTF-16", Form::RawWide, "REGEDIT\r\nHKEY_CLASSES_ROOT\\%\\a = \xe9\r\n",
     R"(a; a:@=1"{e9}\0")"},
};

// Files with a malformed key or value line: nothing of them may be used. (The system's editor
// skips such a line and imports the rest.)
const FileCase kBadFiles[] = {
    {"a misspelt root", Form::Ansi4, "[HKEY_CURRENT_USERS\\%\\a]\r\n\"v\"=\"1\"\r\n", "", 2},
    {"a short root name", Form::Ansi4, K "[HKCU\\%]\r\n", "", 3},
    {"a space before the root", Form::Ansi4, "[ $\\a]\r\n", "", 2},
    {"an empty key line", Form::Ansi4, "[]\r\n", "", 2},
    {"a deleted key with a misspelt root", Form::Wide5, K "[-HKEY_CURRENT_USERS\\%]\r\n", "", 3},
    {"a key line without \"]\"", Form::Ansi4, "[$\\a\r\n\"v\"=\"1\"\r\n[$\\b]\r\n", "", 2},
    {"a key line naming another computer", Form::Wide5, K "[\\\\host\\$]\r\n\"v\"=\"1\"\r\n", "", 3},
    {"a deleted key on another computer", Form::Ansi4, "[-\\\\host\\$\\k]\r\n", "", 2},
    {"a quoted name without \"=\"", Form::Ansi4, K "\"a\" \"x\"\r\n", "", 3},
    {"a name cut off", Form::Ansi4, K "\"a=\"x\r\n", "", 3},
    {"@ and more", Form::Ansi4, K "@x=\"1\"\r\n", "", 3},
    {"no data", Form::Ansi4, K "\"a\"=\r\n", "", 3},
    {"data of no known form", Form::Ansi4, K "\"a\"=DWORD:1\r\n", "", 3},
    {"a dword of nine digits", Form::Ansi4, K "\"a\"=dword:123456789\r\n", "", 3},
    {"a dword with a non-hex digit", Form::Ansi4, K "\"a\"=dword:1g\r\n", "", 3},
    {"a dword without digits", Form::Ansi4, K "\"a\"=dword:\r\n", "", 3},
    {"\\0 in a string", Form::Wide5, K "\"a\"=\"x\\0y\"\r\n", "", 3},
    {"an unknown escape in a string", Form::Ansi4, K "\"a\"=\"x\\ty\"\r\n", "", 3},
    {"an unknown escape in a name", Form::Ansi4, K "\"a\\qb\"=\"x\"\r\n", "", 3},
    {"a string without its closing quote", Form::Ansi4, K "\"a\"=\"x\r\n\"b\"=\"y\"\r\n", "", 3},
    {"a string going on in the next line", Form::Ansi4, K "\"a\"=\"abc\\\r\n def\"\r\n", "", 3},
    {"text after the closing quote", Form::Ansi4, K "\"a\"=\"x\" junk\r\n", "", 3},
    {"a quote inside a string", Form::Wide5, K "\"a\"=\"x\"y\"\r\n", "", 3},
    {"text after \"-\"", Form::Ansi4, K "\"a\"=- junk\r\n", "", 3},
    {"one hex digit", Form::Ansi4, K "\"a\"=hex:1,2\r\n", "", 3},
    {"three hex digits", Form::Ansi4, K "\"a\"=hex:012\r\n", "", 3},
    {"a bad hex digit", Form::Wide5, K "\"a\"=hex:0g\r\n", "", 3},
    {"two commas", Form::Ansi4, K "\"a\"=hex:01,,02\r\n", "", 3},
    {"a comma first", Form::Ansi4, K "\"a\"=hex:,01\r\n", "", 3},
    {"bytes without a comma", Form::Ansi4, K "\"a\"=hex:01 02\r\n", "", 3},
    {"a hex type of nine digits", Form::Ansi4, K "\"a\"=hex(123456789):01\r\n", "", 3},
    {"an empty hex type", Form::Ansi4, K "\"a\"=hex():01\r\n", "", 3},
    {"a bad hex type", Form::Ansi4, K "\"a\"=hex(g):01\r\n", "", 3},
    {"a space before the hex colon", Form::Ansi4, K "\"a\"=hex :01\r\n", "", 3},
    {"\"\\\" after a byte", Form::Ansi4, K "\"a\"=hex:01\\\r\n  02\r\n", "", 3},
    {"\"\\\" right after hex:", Form::Ansi4, K "\"a\"=hex:\\\r\n  01\r\n", "", 3},
    {"a value line where the list goes on", Form::Ansi4, K "\"a\"=hex:01,\\\r\n\"b\"=dword:1\r\n", "", 4},
    {"a key line where the list goes on", Form::Wide5, K "\"a\"=hex:01,\\\r\n[$\\j]\r\n", "", 4},
    {"a comma first where the list goes on", Form::Ansi4, K "\"a\"=hex:01,\\\r\n  ,02\r\n", "", 4},
    {"a line holding only \\", Form::Ansi4, K "  \\  \r\n\"a\"=\"1\"\r\n", "", 3},
    {"only \\ where the list goes on", Form::Ansi4, K "\"a\"=hex:01,\\\r\n\\\r\n  02\r\n", "", 4},
    {"the file ends where the list goes on", Form::Ansi4, K "\"a\"=hex:01,\\\r\n", "", 3},
    {"a value line before any key line", Form::Wide5, "\"a\"=\"1\"\r\n" K, "", 2},
    {"the line count with CR line ends and continuations", Form::Raw,
     "REGEDIT4\r[$\\k]\r\"a\"=hex:01,\\\r\r02\r\"b\"=dword:x\r", "", 6},
    {"a misspelt root in the Windows 3.1 form", Form::Raw, "REGEDIT\r\nHKEY_CLASSES_ROOTX\\%\\a = x\r\n", "", 2},
    {"a blank line before the header", Form::Raw, "\r\nREGEDIT4\r\n" K, "", 1},
    {"text after the header", Form::Raw, "REGEDIT4 \r\n" K, "", 1},
    {"a header in lower case", Form::Raw, "regedit4\r\n" K, "", 1},
    {"a UTF-8 byte-order mark", Form::Raw, "\xEF\xBB\xBFREGEDIT4\r\n" K, "", 1},
    {"an empty file", Form::Raw, "", "", 1},
};

#undef K

// Each check makes fresh scratch keys under both roots. Their objects remove the keys when a
// check's scope ends, so cases do not see each other's keys.
class RegFileCases : public ::testing::Test {
protected:
    // The registry state our events make, checked also with every split of the bytes into two
    // pieces (inside a UTF-16 unit and between CR and LF among them).
    void Check(const FileCase& c) {
        SCOPED_TRACE(c.what);
        // A case that names HKEY_CLASSES_ROOT (the Windows 3.1 form) is run below that root. Its
        // "$" and "%" then expand to the classes scratch key instead of the user one.
        bool classes = std::strstr(c.text, "HKEY_CLASSES_ROOT") != nullptr;
        test::ScratchKey user(L"regfilecase");
        ClassesScratch cls(L"regfilecase");
        HKEY root = classes ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
        const std::wstring& subkey = classes ? cls.Subkey() : user.Subkey();
        std::wstring path = (classes ? L"HKEY_CLASSES_ROOT\\" : L"HKEY_CURRENT_USER\\") + subkey;
        std::string bytes = FileBytes(c, path, subkey);

        reg::RegFileError error;
        std::vector<Event> events = Parse(bytes, error);
        // For good files the expected line is 0, and the error's text is printed if reading fails
        // anyway.
        EXPECT_EQ(error.line, c.badLine) << Narrow(error.what);
        if (c.badLine) {
            EXPECT_FALSE(error.what.empty());
            // Events from lines before the bad one may already have been reported while reading.
            // Check never applies them, and requires only that none come from the bad line or
            // later.
            for (const Event& e : events) EXPECT_LT(e.line, c.badLine);  // nothing from the bad line on
        } else {
            // Only a file read without error is put into the registry. Its state is then compared
            // with the expectation, order aside.
            Apply(events);
            EXPECT_EQ(State(root, subkey), Sorted(c.state));
        }
        // Every split point is tried, from an empty first piece to an empty second piece. This
        // puts a cut inside each UTF-16 unit, between CR and LF, and inside every token.
        for (size_t split = 0; split <= bytes.size(); ++split) {
            std::vector<Event> piecewise;
            reg::RegFileReader reader([&](const Event& e) {
                piecewise.push_back(e);
                return true;
            }, AnsiText);
            std::string_view all(bytes);
            // When the first piece already ends the reading (Feed returns false), the rest is not
            // fed. Finish still has to report the same error line as a whole-file read.
            if (reader.Feed(all.substr(0, split))) reader.Feed(all.substr(split));
            reg::RegFileError pieceError = reader.Finish();
            // An assertion rather than an expectation, so the first split that differs ends the
            // case instead of reporting once per byte.
            ASSERT_TRUE(SameEvents(piecewise, events) && pieceError.line == error.line) << "split at " << split;
        }
    }

    // The system's registry editor stores the same state from the same file.
    void CheckSystem(const FileCase& c) {
        SCOPED_TRACE(c.what);
        // The same root choice and path expansion as Check, so both checks read identical bytes.
        bool classes = std::strstr(c.text, "HKEY_CLASSES_ROOT") != nullptr;
        test::ScratchKey user(L"regfilesystem");
        ClassesScratch cls(L"regfilesystem");
        HKEY root = classes ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
        const std::wstring& subkey = classes ? cls.Subkey() : user.Subkey();
        std::wstring path = (classes ? L"HKEY_CLASSES_ROOT\\" : L"HKEY_CURRENT_USER\\") + subkey;
        test::TempFolder folder;
        // The file goes to a fresh temporary folder that belongs to this check.
        ASSERT_TRUE(test::WriteTextFile(folder / L"case.reg", FileBytes(c, path, subkey)));
        SystemImport(folder / L"case.reg");
        // Held to the same expectation as Check, so each good case marked as agreeing makes both
        // tools store one state.
        EXPECT_EQ(State(root, subkey), Sorted(c.state));
    }
};

TEST_F(RegFileCases, FilesTheSystemToolsImport) {
    // Every good file must read without error, give the listed state and read the same way in two
    // pieces.
    for (const FileCase& c : kGoodFiles) Check(c);
}

TEST_F(RegFileCases, MalformedLinesFailTheWholeFileWithTheirLine) {
    // Every bad file must fail at its listed line, with an error text and no events from that line
    // on.
    for (const FileCase& c : kBadFiles) Check(c);
}

TEST_F(RegFileCases, TheSystemsEditorStoresTheSame) {
    // Cases where the system's editor is known to differ are skipped. The bad files are never
    // given to it, since it skips a bad line and imports the rest.
    for (const FileCase& c : kGoodFiles)
        if (c.systemAgrees) CheckSystem(c);
}

// The system's registry editor reads what we write into the same values.
TEST(RegFile, TheSystemsEditorReadsWhatItWrites) {
    test::ScratchKey scratch(L"regfileours");
    const std::vector<Written> values = EveryWrittenForm();
    // Every form the writer produces goes under a child key k of the scratch key. That child is
    // what the system's editor must recreate.
    std::string file = reg::RegFileWriter::Header() + reg::RegFileWriter::KeyLine(scratch.Path() + L"\\k");
    // "k" stands for the key itself. Each value is expected as ValueEntry shows its own input, so
    // the editor must store exactly the type and bytes written.
    std::vector<std::string> expected = {"k"};
    for (const Written& v : values) {
        file += reg::RegFileWriter::ValueLine(v.name, v.type, v.data);
        expected.push_back("k:" + ValueEntry(v.name, v.type, v.data));
    }
    test::TempFolder folder;
    ASSERT_TRUE(test::WriteTextFile(folder / L"ours.reg", file));
    SystemImport(folder / L"ours.reg");
    // Joined sorts the expected entries just as State sorts what was read back.
    EXPECT_EQ(State(HKEY_CURRENT_USER, scratch.Subkey()), Joined(expected));
}

// Files written by Wine's own tools read back as the registry holds them, line breaks in names
// and text included.
TEST(RegFile, ReadsWhatTheSystemsToolsWrite) {
    test::ScratchKey scratch(L"regexport");
    // The stored values hold a quote, a backslash and line breaks in both a name and text, which
    // the tools' exports must escape.
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"", L"text", L"va\"l\\ue"));
    ASSERT_TRUE(test::SetText(scratch.Handle(), L"", L"line\nfeed\rcr", L"a\nb\rc"));
    ASSERT_TRUE(test::SetDword(scratch.Handle(), L"", L"num", 0x12345678));
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"sub", L"bin", REG_BINARY, {0, 0x80, 0xff}));
    // The expectation is read from the registry itself rather than written by hand, so whatever
    // form each tool exports must come back to the same state.
    std::string expected = State(HKEY_CURRENT_USER, scratch.Subkey());
    // Checks that the name with line breaks really was stored; otherwise the comparison below
    // would not cover it.
    ASSERT_NE(expected.find("line\\nfeed\\rcr"), std::string::npos);
    test::TempFolder folder;
    wchar_t windows[MAX_PATH], system[MAX_PATH];
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    ::GetSystemDirectoryW(system, MAX_PATH);
    // "/e" exports the scratch key to a file, and only its start is checked. An empty or missing
    // export fails the check on the bytes below.
    test::RunResult run = test::RunConsole(std::wstring(windows) + L"\\regedit.exe",
                                           L"/e \"" + (folder / L"regedit.reg") + L"\" \"" + scratch.Path() + L"\"");
    ASSERT_TRUE(run.started);
    // reg.exe export with "/y" overwrites without asking, and its exit code must be 0.
    run = test::RunConsole(std::wstring(system) + L"\\reg.exe",
                           L"export \"" + scratch.Path() + L"\" \"" + (folder / L"reg.reg") + L"\" /y");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    for (const wchar_t* name : {L"regedit.reg", L"reg.reg"}) {
        SCOPED_TRACE(Narrow(name));
        std::string bytes = test::ReadTextFile(folder / name);
        ASSERT_FALSE(bytes.empty());
        reg::RegFileError error;
        std::vector<Event> events = Parse(bytes, error);
        ASSERT_EQ(error.line, 0u) << Narrow(error.what);
        // The scratch tree is removed before each file's events are applied, so the state
        // afterwards comes only from that file. This also holds for the second file, after the
        // first was applied.
        ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, scratch.Subkey().c_str()), 0);
        Apply(events);
        // Compared exactly with the state captured before export, which is already sorted.
        EXPECT_EQ(State(HKEY_CURRENT_USER, scratch.Subkey()), expected);
    }
}

}  // namespace
