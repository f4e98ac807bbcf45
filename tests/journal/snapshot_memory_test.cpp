// Snapshots of subtrees larger than any one allocation the process may make: written and read
// back through small pieces, and an allocation that fails is an error code, never the end.
#include "journal/journal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "registry/locations.h"
#include "registry/snapshot_file.h"
#include "test_support.h"

namespace {
// The largest block `operator new` hands out while a test caps it.
std::atomic<size_t> g_allocationCap{SIZE_MAX};

struct AllocationCap {
    explicit AllocationCap(size_t bytes) { g_allocationCap = bytes; }
    ~AllocationCap() { g_allocationCap = SIZE_MAX; }
};
}  // namespace

// The test program's allocator: the ordinary one, failing above the cap.
void* operator new(std::size_t size) {
    if (size > g_allocationCap.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr size_t kCap = 1 << 20;

std::vector<BYTE> Pattern(size_t size, unsigned seed) {
    std::vector<BYTE> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>((i * 7 + seed * 13) & 0xFF);
    return data;
}

class SnapshotMemoryTest : public ::testing::Test {
protected:
    test::ScratchKey scratch{L"snapmem"};
    test::TempFolder folder;
};

TEST_F(SnapshotMemoryTest, SubtreeLargerThanTheCapGoesThroughAndBack) {
    // About 3 MB of snapshot text in lines of every length up to 10 KB, so the pieces the file
    // is written and read in end inside lines, between CR and LF, and at every odd place.
    struct Value {
        std::wstring key, name;
        std::vector<BYTE> data;
    };
    std::vector<Value> values;
    size_t text = 0;
    for (unsigned i = 0; text < 3 * kCap; ++i) {
        size_t size = (i * 2654435761u) % 5000 + 1;
        values.push_back({L"k" + std::to_wstring(i % 7) + L"\\sub" + std::to_wstring(i % 3),
                          L"value " + std::to_wstring(i), Pattern(size, i)});
        text += size * 4;
    }
    for (const Value& v : values) ASSERT_TRUE(test::SetValue(scratch.Handle(), v.key, v.name, REG_BINARY, v.data));
    const std::wstring file = folder / L"snapshot";
    {
        AllocationCap cap(kCap);
        ASSERT_EQ(reg::WriteSnapshot(scratch.Path(), file, nullptr, true, false), 0u);
    }
    EXPECT_GT(test::ReadTextFile(file).size(), 3 * kCap);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(::RegDeleteTreeW(scratch.Handle(), (L"k" + std::to_wstring(i)).c_str()), ERROR_SUCCESS);
    {
        AllocationCap cap(kCap);
        ASSERT_EQ(journal::RestoreSnapshot(scratch.Handle(), file), 0u);
    }
    for (const Value& v : values) ASSERT_VALUE(scratch.Path() + L"\\" + v.key, v.name, REG_BINARY, v.data);
}

TEST_F(SnapshotMemoryTest, AllocationFailureIsAnErrorCode) {
    // One value larger than the cap: its line cannot be made.
    std::vector<BYTE> big = Pattern(kCap, 1);
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"k", L"big", REG_BINARY, big));
    // An earlier export in the way stays as it was.
    const std::wstring file = folder / L"export.rxp";
    test::WriteTextFile(file, "earlier");
    {
        AllocationCap cap(kCap);
        EXPECT_EQ(reg::WriteSnapshot(scratch.Path(), file, nullptr, true, true),
                  static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_EQ(test::ReadTextFile(file), "earlier");
    EXPECT_FALSE(test::FileExists(file + L".new"));
    // Without the cap the export is made and takes the earlier one's place.
    ASSERT_EQ(reg::WriteSnapshot(scratch.Path(), file, nullptr, true, true), 0u);
    EXPECT_EQ(test::ReadTextFile(file),
              codec::Utf16Bytes(codec::KeyLine(scratch.Path()) + codec::KeyLine(scratch.Path() + L"\\k") +
                                    codec::ValueLine(L"big", REG_BINARY, big.data(), big.size())));
    EXPECT_FALSE(test::FileExists(file + L".new"));

    // A snapshot file with a line longer than the cap.
    std::wstring line = codec::ValueLine(L"big", REG_BINARY, big.data(), big.size());
    test::WriteTextFile(file, codec::Utf16Bytes(L"[k]\r\n" + line));
    AllocationCap cap(kCap);
    EXPECT_EQ(journal::RestoreSnapshot(scratch.Handle(), file), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
