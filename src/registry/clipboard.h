// Keys and values on the clipboard, and pasting them: the text "source path" then one line
// per item ("\name" for a key, the name for a value), as 8-bit text and as Unicode text.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ids.h"
#include "registry/change_recorder.h"

namespace reg {

struct ClipboardItems {
    std::wstring source;
    std::vector<std::wstring> items;  // "\name" for a key, the value's name otherwise
};

std::wstring ClipboardText(const ClipboardItems& items);
// False when the text names no registry path. "localhost\" and "127.0.0.1\" are dropped.
bool ParseClipboardText(const std::wstring& text, ClipboardItems& items);

// What tarvex put on the clipboard itself, so that a cut is only honoured for its own text.
struct ClipboardState {
    bool cut = false;
    std::wstring token;  // the mark put beside the text
};

bool PutOnClipboard(HWND owner, const ClipboardItems& items, bool cut, ClipboardState& state);
// Reads the text (Unicode preferred); `ours` tells whether it is the text tarvex put there.
bool ReadClipboard(HWND owner, const ClipboardState& state, ClipboardItems& items, bool& ours);
void EmptyClipboardText(HWND owner);

// The replace question: item kind, name and both sides' details; the answer is 6 yes,
// 1 yes to all, 7 no or 2 no to all.
struct ReplaceQuestion {
    int mode = 0;  // 0 key with answers for all, 1 key single, 2 value for all, 3 value single
    std::wstring name;
    DWORD newType = 0, newSize = 0, oldType = 0, oldSize = 0;
    FILETIME newTime{}, oldTime{};
};
enum : int { kAnswerYes = 6, kAnswerYesToAll = 1, kAnswerNo = 7, kAnswerNoToAll = 2 };

// What one pasted item did, so that views hear only of changes that happened.
struct PasteOutcome {
    bool key = false;
    std::wstring source;       // the key that holds the source item (a key's parent)
    std::wstring destination;  // the key pasted into
    std::wstring name;
    LONG result = ERROR_SUCCESS;
    bool arrived = false;             // the item now exists at the destination
    bool destinationRemoved = false;  // an item it was to replace was deleted, nothing took its place
    bool sourceRemoved = false;       // a moved item is gone from the source
};

// One paste: the answers for all items last for it.
class Paste {
public:
    Paste(ChangeRecorder* recorder, std::function<int(const ReplaceQuestion&)> ask)
        : recorder_(recorder), ask_(std::move(ask)) {}

    // Pastes the items into `destination`; with `move` the sources go once copied. The result
    // is the first failure among the items; ERROR_CANCELLED when items were only declined.
    LONG PasteItems(const ClipboardItems& items, const std::wstring& destination, bool move);
    // One key or value; each call adds its outcome.
    LONG PasteKey(const std::wstring& sourceKey, const std::wstring& destinationParent, bool several, bool move);
    LONG PasteValue(const std::wstring& destination, const std::wstring& source, const std::wstring& name,
                    bool several, bool move);
    const std::vector<PasteOutcome>& Outcomes() const { return outcomes_; }

private:
    int Ask(const ReplaceQuestion& q, bool key);
    LONG KeyInto(const std::wstring& sourceKey, const std::wstring& destinationParent, bool several, bool move,
                 PasteOutcome& outcome);
    LONG ValueInto(const std::wstring& destination, const std::wstring& source, const std::wstring& name,
                   bool several, bool move, PasteOutcome& outcome);
    ChangeRecorder* recorder_;
    std::function<int(const ReplaceQuestion&)> ask_;
    bool yesKeys_ = false, noKeys_ = false, yesValues_ = false, noValues_ = false;
    std::vector<PasteOutcome> outcomes_;
};

// The warning the program shows when items would be pasted onto themselves.
constexpr LONG kPasteOntoItself = -IDS_PASTE_ONTO_ITSELF;

}  // namespace reg
