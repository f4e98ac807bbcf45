// The hex editor control: a child window of class "ulvr_hex" that shows bytes as an address
// column, a hexadecimal column and a character column and edits them. It is driven only by
// the HXM_ messages below.
#pragma once
#include <windows.h>

#include <cstdint>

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

// Registers the window class and creates the process-wide hex clipboard; the other call
// undoes both. Called once at program start and end.
bool RegisterHexWindowClass();
void UnregisterHexWindowClass();

}  // namespace editors
