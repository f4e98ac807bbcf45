// Reading a key's values and subkeys by index: the one place that does it. A reader keeps its
// buffers from item to item and from key to key, so a walk over a whole tree allocates only
// when it meets a longer name or larger data than before; a buffer that is too small grows, up
// to the reader's limits and for a bounded number of tries, so a value another program keeps
// growing cannot hold a listing forever. Calls go through the table of reg_api.h.
#pragma once
#include <windows.h>

#include <string_view>
#include <type_traits>
#include <vector>

namespace reg {

// The longest name the system stores for a value (its terminator not counted); key names are
// read up to the same length.
constexpr DWORD kLongestName = 16383;
// No hive holds a value this large: a larger size is taken for a fault rather than allocated.
constexpr DWORD kLargestData = 1u << 30;
// Reads of one item that keep finding it larger than the buffer give up after this many.
constexpr int kReadTries = 8;
// An index bound that never ends an enumeration early.
constexpr DWORD kEveryIndex = 0xFFFFFFFFu;

// What becomes of an item that cannot be read.
enum class Unreadable {
    Stop,         // the enumeration ends and returns the error
    SkipTooLong,  // a name or data beyond the limits is passed over; any other error stops
    Skip,         // every item that cannot be read is passed over
};

struct EnumOptions {
    DWORD nameChars = kLongestName;  // the longest name read; a longer one is too long
    bool data = true;                // values: read the data (type and size come always)
    DWORD dataBytes = kLargestData;  // values: the largest data read
    Unreadable unreadable = Unreadable::Stop;
};

// One value as read. `name` and `data` point into the reader's buffers: they hold until its
// next read, which a nested enumeration with the same reader also makes.
struct ValueItem {
    std::wstring_view name;
    DWORD type = 0;
    DWORD size = 0;                 // the data's size, also when the data is not read
    const BYTE* data = nullptr;     // null when the options read no data
    const wchar_t* text = nullptr;  // the same bytes as UTF-16 units (size / 2 of them)
};

struct SubkeyItem {
    std::wstring_view name;  // valid until the reader's next read, as for values
};

namespace detail {
// A callback either returns nothing (go on) or a code: 0 goes on, ERROR_NO_MORE_ITEMS ends the
// enumeration as complete, anything else ends it and is its result.
template <typename F, typename Item>
LONG Visit(F& f, const Item& item) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, const Item&>>) {
        f(item);
        return ERROR_SUCCESS;
    } else {
        return static_cast<LONG>(f(item));
    }
}

inline bool Skips(Unreadable policy, LONG rc) {
    return policy == Unreadable::Skip || (policy == Unreadable::SkipTooLong && rc == ERROR_MORE_DATA);
}

// The walk both readers share: read each index, pass over or stop at one that cannot be read,
// hand each item to the callback, which may end the walk.
template <typename Reader, typename OnItem>
LONG EnumerateWith(Reader& reader, Unreadable policy, HKEY key, OnItem& onItem, DWORD indexes) {
    for (DWORD i = 0; i < indexes; ++i) {
        LONG rc = reader.Read(key, i);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) {
            if (Skips(policy, rc)) continue;
            return rc;
        }
        rc = Visit(onItem, reader.Item());
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}
}  // namespace detail

class ValueReader {
public:
    explicit ValueReader(const EnumOptions& options = {});

    // Room for names and data of these sizes ahead of reading (what RegQueryInfoKeyW
    // reported), so that the first read of each fits; the buffers never shrink.
    void Reserve(DWORD nameChars, DWORD dataBytes);

    // Reads the value at `index`: ERROR_SUCCESS with Item() filled, ERROR_NO_MORE_ITEMS past
    // the last one, ERROR_MORE_DATA when its name or data does not fit within the limits (or
    // kept growing), or the system's error.
    LONG Read(HKEY key, DWORD index);
    const ValueItem& Item() const { return item_; }

    // Calls `onValue(const ValueItem&)` for the values at indexes below `indexes`, in order.
    // The result is ERROR_SUCCESS when the end was reached (or the callback ended it with
    // ERROR_NO_MORE_ITEMS), otherwise the error that stopped it, the callback's or a read's.
    template <typename OnValue>
    LONG Enumerate(HKEY key, OnValue&& onValue, DWORD indexes = kEveryIndex) {
        return detail::EnumerateWith(*this, options_.unreadable, key, onValue, indexes);
    }

private:
    EnumOptions options_;
    std::vector<wchar_t> name_;
    std::vector<wchar_t> data_;  // wide units, so that text data is read in place
    ValueItem item_;
};

class SubkeyReader {
public:
    explicit SubkeyReader(const EnumOptions& options = {});

    void Reserve(DWORD nameChars);
    // As ValueReader::Read, for the subkey at `index`.
    LONG Read(HKEY key, DWORD index);
    const SubkeyItem& Item() const { return item_; }

    // As ValueReader::Enumerate, calling `onSubkey(const SubkeyItem&)`.
    template <typename OnSubkey>
    LONG Enumerate(HKEY key, OnSubkey&& onSubkey, DWORD indexes = kEveryIndex) {
        return detail::EnumerateWith(*this, options_.unreadable, key, onSubkey, indexes);
    }

private:
    EnumOptions options_;
    std::vector<wchar_t> name_;
    SubkeyItem item_;
};

// One enumeration with buffers of its own, for a key read once.
template <typename OnValue>
LONG EnumerateValues(HKEY key, OnValue&& onValue, const EnumOptions& options = {},
                     DWORD indexes = kEveryIndex) {
    ValueReader reader(options);
    return reader.Enumerate(key, onValue, indexes);
}

template <typename OnSubkey>
LONG EnumerateSubkeys(HKEY key, OnSubkey&& onSubkey, const EnumOptions& options = {},
                      DWORD indexes = kEveryIndex) {
    SubkeyReader reader(options);
    return reader.Enumerate(key, onSubkey, indexes);
}

}  // namespace reg
