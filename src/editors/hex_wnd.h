// The hex editor control: a child window of class "ulvr_hex" that shows bytes as an address
// column, a hexadecimal column and a character column and edits them. It is driven only by
// the HXM_ messages below.
#pragma once
#include <windows.h>

#include <cstdint>

#include "framework/controls.h"

namespace editors {

inline constexpr wchar_t kHexWindowClass[] = L"ulvr_hex";

enum : UINT {
    HXM_SETDATA = 2023,
    HXM_GETDATA = 2024,
    HXM_GETSEL = 2028,
    HXM_CANUNDO = 6025,
    HXM_UNDO = 6026,
    HXM_CANREDO = 6027,
    HXM_REDO = 6028,
    HXM_COPY = 7029,
    HXM_PASTE = 7030,
    HXM_CANPASTE = 7031,
    HXM_CLEAR = 7032,
};

// HXM_SETDATA, passed as lParam. The bytes are copied.
struct HexSetData {
    uint64_t length;
    uint32_t sourceKind;  // 5: resizable memory
    uint64_t displayBase;
    const uint8_t* bytes;
};

// HXM_GETDATA, passed as lParam: length is the room in the buffer going in and the bytes
// copied (or needed) coming out.
struct HexGetData {
    uint64_t length;
    uint64_t displayBase;
    uint8_t* buffer;
};

// HXM_GETSEL, passed as lParam. `afterData` is 1 while the caret stands after the last byte.
struct HexSelection {
    uint32_t caretState;  // 0 blank, 1 high digit, 2 low digit, 3 byte or range
    uint32_t afterData;
    uint64_t anchor;
    uint64_t caretEnd;
};

// The control as its page drives it: one method per HXM_ message.
class HexControl : public fw::Control {
public:
    using Control::Control;
    void SetData(const HexSetData& data) const { Send(HXM_SETDATA, 0, reinterpret_cast<LPARAM>(&data)); }
    // ERROR_SUCCESS, ERROR_MORE_DATA (data.length says how much), or ERROR_NO_DATA.
    LRESULT GetData(HexGetData& data) const { return Send(HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&data)); }
    HexSelection Selection() const {
        HexSelection selection{};
        Send(HXM_GETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        return selection;
    }
    bool CanUndo() const { return Send(HXM_CANUNDO) != 0; }
    bool Undo() const { return Send(HXM_UNDO) != 0; }
    bool CanRedo() const { return Send(HXM_CANREDO) != 0; }
    bool Redo() const { return Send(HXM_REDO) != 0; }
    // False when nothing was copied.
    bool Copy() const { return Send(HXM_COPY) != 0; }
    void Paste() const { Send(HXM_PASTE); }
    bool CanPaste() const { return Send(HXM_CANPASTE) != 0; }
    void Clear() const { Send(HXM_CLEAR); }
};

// Registers the window class and creates the process-wide hex clipboard; the other call
// undoes both. Called once at program start and end.
bool RegisterHexWindowClass();
void UnregisterHexWindowClass();

}  // namespace editors
