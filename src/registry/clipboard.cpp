/*
 * Puts registry keys and values on the clipboard as text and pastes them into another key.
 * PutOnClipboard writes the same text as 8-bit and as Unicode text, plus a mark that differs on
 * every call, and keeps that mark in the caller's ClipboardState. ReadClipboard prefers the
 * Unicode text and compares the mark it finds with that state, so a cut is honoured only for text
 * this process placed. A Paste object keeps the replace answers across every item of one paste.
 * PasteItems sends each line to KeyInto or ValueInto, which copy the item, record its creation and
 * any deletions through the recorder when one is given, and leave a PasteOutcome.
 */
#include "registry/clipboard.h"

#include <cstring>
#include <cwctype>

#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace reg {
namespace {

// "localhost\..." and "127.0.0.1\..." name this machine.
std::wstring LocalForm(const std::wstring& path) {
    // Only the first part is checked: "localhost\HKEY_CURRENT_USER\A" becomes
    // "HKEY_CURRENT_USER\A", and a path with no backslash is returned as it stands. The machine
    // name is compared without case, the address exactly.
    size_t slash = path.find(L'\\');
    if (slash == std::wstring::npos) return path;
    std::wstring machine = path.substr(0, slash);
    if (EqualNoCase(machine, L"localhost") || machine == L"127.0.0.1") return path.substr(slash + 1);
    return path;
}

// A loose test: "HKEY_CURRENT_USER" alone passes by its prefix, any text holding a backslash
// passes, and a plain word such as "notes" fails.
bool NamesRegistryPath(const std::wstring& path) {
    return StartsWithNoCase(path, L"HKEY_") || path.find(L'\\') != std::wstring::npos;
}

UINT CutFormat() {
    // Registered once per process, on first use; the same name gives the same format number in
    // every process.
    static UINT format = ::RegisterClipboardFormatW(L"UVTarvex Cut Mark");
    return format;
}

// Null when the allocation fails. The bytes are copied, so the caller's buffer need not outlive
// the clipboard.
HGLOBAL GlobalOf(const void* data, size_t bytes) {
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!g) return nullptr;
    void* p = ::GlobalLock(g);
    std::memcpy(p, data, bytes);
    ::GlobalUnlock(g);
    return g;
}

// Twenty tries 10 ms apart, so a busy clipboard is waited on for about 200 ms before this gives
// up.
bool OpenClipboardRetrying(HWND owner) {
    for (int i = 0; i < 20; ++i) {
        if (::OpenClipboard(owner)) return true;
        ::Sleep(10);  // another program holds it for a moment
    }
    return false;
}

// Stays all zero when the query does not fill it.
FILETIME LastWrite(HKEY key) {
    FILETIME t{};
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &t);
    return t;
}

}  // namespace

// Every line ends in "\r\n", the last one included; ParseClipboardText reads such a trailing break
// back without making an empty item.
std::wstring ClipboardText(const ClipboardItems& items) {
    std::wstring text = items.source + L"\r\n";
    for (const std::wstring& item : items.items) text += item + L"\r\n";
    return text;
}

bool ParseClipboardText(const std::wstring& text, ClipboardItems& items) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Splits on "\r\n": "A\r\n\k\r\n" gives "A" and "\k". After the trailing break, start equals
    // the size, so no empty line is added. An empty text gives no lines and a false result.
    while (start <= text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty()) return false;
    // Only the source line is checked; item lines are taken as they are. `items` is left untouched
    // when the check fails.
    std::wstring source = LocalForm(lines[0]);
    if (!NamesRegistryPath(source)) return false;
    items.source = source;
    items.items.assign(lines.begin() + 1, lines.end());
    return true;
}

bool PutOnClipboard(HWND owner, const ClipboardItems& items, bool cut, ClipboardState& state) {
    std::wstring text = ClipboardText(items);
    // With a length of -1 the count includes the terminator; when the conversion fails, a single
    // terminator goes on the clipboard instead.
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), n, nullptr, nullptr);
    // The mark joins the process id, a per-process counter and the tick count, so each put differs
    // from the one before and from a put by another process.
    static unsigned counter = 0;
    std::wstring token = std::to_wstring(::GetCurrentProcessId()) + L":" + std::to_wstring(++counter) +
                         L":" + std::to_wstring(::GetTickCount());
    // When the clipboard cannot be opened, `state` keeps its earlier mark and cut flag.
    if (!OpenClipboardRetrying(owner)) return false;
    ::EmptyClipboard();
    // Names the 8-bit text cannot carry travel unchanged in the Unicode text.
    ::SetClipboardData(CF_TEXT, GlobalOf(ansi.data(), ansi.size()));
    ::SetClipboardData(CF_UNICODETEXT, GlobalOf(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
    ::SetClipboardData(CutFormat(), GlobalOf(token.c_str(), (token.size() + 1) * sizeof(wchar_t)));
    ::CloseClipboard();
    // A cut needs a source to delete from.
    state.cut = cut && !items.source.empty();
    state.token = token;
    return true;
}

bool ReadClipboard(HWND owner, const ClipboardState& state, ClipboardItems& items, bool& ours) {
    ours = false;
    if (!OpenClipboardRetrying(owner)) return false;
    std::wstring text;
    // Unicode text is preferred; the 8-bit text is read only when there is none, and it is
    // converted with the active code page. Lengths are bounded by the block size in case no
    // terminator lies within it.
    if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(::GlobalLock(h))) {
            text.assign(p, wcsnlen(p, ::GlobalSize(h) / sizeof(wchar_t)));
            ::GlobalUnlock(h);
        }
    } else if (HANDLE a = ::GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(::GlobalLock(a))) {
            std::string ansi(p, strnlen(p, ::GlobalSize(a)));
            ::GlobalUnlock(a);
            int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
            text.assign(static_cast<size_t>(n > 0 ? n : 1), L'\0');
            if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, text.data(), n);
            // The converted count includes the terminator; resizing to the string length drops it.
            text.resize(wcslen(text.c_str()));
        }
    }
    if (HANDLE m = ::GetClipboardData(CutFormat())) {
        if (auto* p = static_cast<const wchar_t*>(::GlobalLock(m))) {
            // An empty token never matches, so before any put nothing counts as ours.
            ours = !state.token.empty() && state.token == std::wstring(p, wcsnlen(p, ::GlobalSize(m) / sizeof(wchar_t)));
            ::GlobalUnlock(m);
        }
    }
    ::CloseClipboard();
    // Also false when the text is empty or names no registry path; `items` then stays as it was.
    return !text.empty() && ParseClipboardText(text, items);
}

// Emptying the clipboard drops the cut mark too, and the empty texts make ReadClipboard return
// false.
void EmptyClipboardText(HWND owner) {
    if (!OpenClipboardRetrying(owner)) return;
    ::EmptyClipboard();
    static const char empty[1] = {0};
    static const wchar_t wideEmpty[1] = {0};
    ::SetClipboardData(CF_TEXT, GlobalOf(empty, 1));
    ::SetClipboardData(CF_UNICODETEXT, GlobalOf(wideEmpty, sizeof(wideEmpty)));
    ::CloseClipboard();
}

int Paste::Ask(const ReplaceQuestion& q, bool key) {
    // Answers for all are kept apart for keys and for values, and a no to all wins over a yes to
    // all. With no callback, every question is answered no.
    bool& yes = key ? yesKeys_ : yesValues_;
    bool& no = key ? noKeys_ : noValues_;
    if (no) return kAnswerNo;
    if (yes) return kAnswerYes;
    int answer = ask_ ? ask_(q) : kAnswerNo;
    if (answer == kAnswerYesToAll) yes = true;
    if (answer == kAnswerNoToAll) no = true;
    return answer;
}

LONG Paste::PasteItems(const ClipboardItems& items, const std::wstring& destination, bool move) {
    // Outcomes hold only this call's items, but answers for all given in earlier calls on the same
    // Paste still hold.
    outcomes_.clear();
    std::wstring dest = LocalForm(destination);
    if (!NamesRegistryPath(dest)) return ERROR_INVALID_PARAMETER;
    // Compared without case, after the destination has lost any localhost prefix.
    if (EqualNoCase(dest, items.source)) return kPasteOntoItself;
    LONG first = ERROR_SUCCESS;
    bool declined = false;
    // With more than one item, the question offers answers for all (mode 0 or 2).
    bool several = items.items.size() > 1;
    for (const std::wstring& item : items.items) {
        LONG rc = ERROR_SUCCESS;
        // A line that begins with a backslash names a key under the source; any other line, an
        // empty one included, names a value.
        if (!item.empty() && item[0] == L'\\') {
            // After a no to all for keys, the remaining keys are passed over with no outcome, but
            // they still count as declined.
            if (noKeys_) {
                declined = true;
                continue;
            }
            // "\" alone or "\a\b" names no key of the source: "\" would paste the source's parent.
            rc = CheckKeyName(item.substr(1));
            if (rc != ERROR_SUCCESS) {
                PasteOutcome refused;
                refused.key = true;
                refused.source = items.source;
                refused.destination = dest;
                refused.name = item.substr(1);
                refused.result = rc;
                outcomes_.push_back(refused);
            } else {
                rc = PasteKey(items.source + item, dest, several, move);
            }
        } else {
            if (noValues_) {
                declined = true;
                continue;
            }
            rc = PasteValue(dest, items.source, item, several, move);
        }
        // A declined item is not a failure. With one item cancelled and the rest copied, the
        // result is ERROR_CANCELLED; the first other error, if any, is returned instead.
        if (rc == ERROR_CANCELLED) declined = true;
        else if (rc != ERROR_SUCCESS && first == ERROR_SUCCESS) first = rc;
    }
    if (first == ERROR_SUCCESS && declined) return ERROR_CANCELLED;
    return first;
}

LONG Paste::PasteKey(const std::wstring& sourceKey, const std::wstring& destinationParent,
                     bool several, bool move) {
    PasteOutcome outcome;
    outcome.key = true;
    // The key is named by its parent and its last part: "HKEY_CURRENT_USER\A\B" gives source
    // "HKEY_CURRENT_USER\A" and name "B".
    outcome.source = PathParent(sourceKey);
    outcome.destination = destinationParent;
    outcome.name = PathLastPart(sourceKey);
    outcome.result = KeyInto(sourceKey, destinationParent, several, move, outcome);
    outcomes_.push_back(outcome);
    return outcome.result;
}

LONG Paste::PasteValue(const std::wstring& destination, const std::wstring& source,
                       const std::wstring& name, bool several, bool move) {
    PasteOutcome outcome;
    outcome.source = source;
    outcome.destination = destination;
    outcome.name = name;
    outcome.result = ValueInto(destination, source, name, several, move, outcome);
    outcomes_.push_back(outcome);
    return outcome.result;
}

LONG Paste::KeyInto(const std::wstring& sourceKey, const std::wstring& destinationParent, bool several,
                    bool move, PasteOutcome& outcome) {
    const std::wstring name = PathLastPart(sourceKey);
    const std::wstring target = destinationParent + L"\\" + name;
    LONG rc = CheckKeyName(name);
    if (rc != ERROR_SUCCESS) return rc;
    // A root cannot be moved, and a key moved into its own subtree would delete what it was
    // copied into.
    if (move && (PathParent(sourceKey).empty() || IsSameOrBelow(destinationParent, sourceKey)))
        return ERROR_INVALID_PARAMETER;
    Key parent;
    // Full access, since a replace deletes below this key and the copy creates in it.
    rc = OpenKeyByPath(destinationParent, KEY_ALL_ACCESS, parent);
    if (rc != ERROR_SUCCESS) return rc;
    Key source;
    rc = OpenKeyByPath(sourceKey, move ? KEY_ALL_ACCESS : KEY_READ, source);
    if (rc != ERROR_SUCCESS) return rc;
    if (move) {
        // The source is deleted after the copy: make sure all of it can be before anything
        // is copied, so that access denied below it changes nothing.
        if (!TreeFullyOpenable(source.get(), KEY_ALL_ACCESS)) return ERROR_ACCESS_DENIED;
        Key sourceParent;
        // Opened only to learn, before anything changes, whether the source's parent can be
        // written; the handle goes at the end of this block.
        rc = OpenKeyByPath(PathParent(sourceKey), KEY_WRITE | KEY_READ, sourceParent);
        if (rc != ERROR_SUCCESS) return rc;
    }

    bool replaced = false;
    Key existing;
    // An existing key of the same name means a replace; both last-write times are read before the
    // existing handle is released.
    if (parent.OpenChild(name.c_str(), KEY_READ, existing) == ERROR_SUCCESS) {
        ReplaceQuestion q;
        q.mode = several ? 0 : 1;
        q.name = name;
        q.newTime = LastWrite(source.get());
        q.oldTime = LastWrite(existing.get());
        existing.reset();
        // A key pasted into its own parent finds itself as the key to replace.
        if (EqualNoCase(PathParent(sourceKey), destinationParent)) return kPasteOntoItself;
        // The key to be replaced holds the source: deleting it would delete what is pasted.
        if (IsSameOrBelow(sourceKey, target)) return kPasteOntoItself;
        int answer = Ask(q, true);
        if (answer != kAnswerYes && answer != kAnswerYesToAll) return ERROR_CANCELLED;
        // The replaced key is journaled like any deletion, so the replace can be undone.
        rc = DeleteKey(recorder_, target, recorder_ != nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        replaced = true;
    }

    // A destination inside the source, such as "A" pasted into "A\B", takes the temporary-key
    // route. That only happens for a copy, since a move there was refused above.
    if (!IsSameOrBelow(destinationParent, sourceKey)) {
        rc = CopyKeyTree(source.get(), parent.get(), name);
    } else {
        // Into its own subtree: copy once through a temporary key beside the source.
        Key sourceParent;
        rc = OpenKeyByPath(PathParent(sourceKey), KEY_ALL_ACCESS, sourceParent);
        if (rc != ERROR_SUCCESS) return rc;
        rc = CopyThroughTemporaryKey(source.get(), sourceParent.get(), parent.get(), name);
    }
    if (rc != ERROR_SUCCESS) {
        DeleteKeyTree(parent.get(), name);  // a partial copy; the source stays whole
        Key left;
        // When nothing of the copy is left, the item did not arrive; destinationRemoved tells
        // whether a replaced key was deleted with nothing in its place.
        if (parent.OpenChild(name.c_str(), KEY_READ, left) != ERROR_SUCCESS) {
            outcome.destinationRemoved = replaced;
            return rc;
        }
        // What could not be removed of the partial copy is recorded, so it can be undone.
    }
    // Reached on success, and also when part of a failed copy could not be removed. Both cases are
    // recorded as a key created at the target and marked as arrived; a failure then returns its
    // code.
    if (recorder_)
        recorder_->RecordAction({.kind = ChangeKind::Create, .object = ChangeObject::Key, .keyPath = target,
                                 .secondKeyPath = target});
    outcome.arrived = true;
    if (rc != ERROR_SUCCESS) return rc;
    // The source handle is closed before the source key is deleted.
    source.reset();
    if (move) {
        rc = DeleteKey(recorder_, sourceKey, recorder_ != nullptr);
        outcome.sourceRemoved = rc == ERROR_SUCCESS;
    }
    return rc;
}

LONG Paste::ValueInto(const std::wstring& destination, const std::wstring& source, const std::wstring& name,
                      bool several, bool move, PasteOutcome& outcome) {
    // The same key on both sides would make the value replace itself.
    if (EqualNoCase(destination, source)) return kPasteOntoItself;
    Key from;
    // A moved value is deleted afterwards: the source must allow that before anything is written.
    LONG rc = OpenKeyByPath(source, move ? KEY_READ | KEY_SET_VALUE : KEY_READ, from);
    if (rc != ERROR_SUCCESS) return rc;
    ValueData value;
    // The source value is read whole before the destination is opened or any question is asked.
    rc = ReadValue(from.get(), name, 0, value);
    if (rc != ERROR_SUCCESS) return rc;
    Key to;
    rc = OpenKeyByPath(destination, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, to);
    if (rc != ERROR_SUCCESS) return rc;
    bool replaced = false;
    ValueData existing;
    // An existing value of the same name means a replace; the question shows both types and sizes,
    // and the last-write times of the two keys that hold the values.
    if (ReadValue(to.get(), name, 0, existing) == ERROR_SUCCESS) {
        ReplaceQuestion q;
        q.mode = several ? 2 : 3;
        q.name = name;
        q.newType = value.type;
        q.newSize = static_cast<DWORD>(value.data.size());
        q.oldType = existing.type;
        q.oldSize = static_cast<DWORD>(existing.data.size());
        q.newTime = LastWrite(from.get());
        q.oldTime = LastWrite(to.get());
        int answer = Ask(q, false);
        if (answer != kAnswerYes && answer != kAnswerYesToAll) return ERROR_CANCELLED;
        // The old value is deleted before the new one is written, so a failed write leaves the
        // destination without either.
        rc = DeleteValue(recorder_, destination, name, existing.type, recorder_ != nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        replaced = true;
    }
    rc = WriteValueBytes(to.get(), name, value.type, value.data.data(), value.data.size());
    if (rc != ERROR_SUCCESS) {
        outcome.destinationRemoved = replaced;
        return rc;
    }
    // Recorded only after the write has succeeded. For a move, the source value is deleted next;
    // sourceRemoved reports whether that worked, and the call returns the deletion's result.
    if (recorder_)
        recorder_->RecordAction({.kind = ChangeKind::Create, .object = ChangeObject::Value, .valueType = value.type,
                                 .keyPath = destination, .secondKeyPath = destination, .valueName = name,
                                 .secondValueName = name});
    outcome.arrived = true;
    if (move) {
        rc = DeleteValue(recorder_, source, name, value.type, recorder_ != nullptr);
        outcome.sourceRemoved = rc == ERROR_SUCCESS;
    }
    return rc;
}

}  // namespace reg
