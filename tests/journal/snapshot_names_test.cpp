// Names with line feeds, carriage returns and "%" through a snapshot and back: the lines
// themselves are tested with the codec.
#include <gtest/gtest.h>

#include "journal/journal.h"
#include "registry/key_ops.h"
#include "test_support.h"

namespace {

// Undoing the deletion of a value or key named with a line feed brings back exactly that
// value or key, and touches nothing else.
TEST(SnapshotNames, UndoOfNamesWithLineFeeds) {
    test::ScratchKey scratch(L"names");
    test::TempFolder folder;
    journal::Journal journal;
    journal.SetFolder(folder.Path());
    test::SetDword(scratch.Handle(), L"", L"x\ny", 1);
    test::SetDword(scratch.Handle(), L"", L"y", 2);
    test::SetDword(scratch.Handle(), L"k\nl", L"v\nw", 1);

    ASSERT_EQ(reg::DeleteValue(&journal, scratch.Path(), L"x\ny", REG_DWORD, true), ERROR_SUCCESS);
    ASSERT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\k\nl", true), ERROR_SUCCESS);
    ASSERT_EQ(journal.UndoAction(1).error, 0u);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);

    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"x\ny", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"y", value));
    EXPECT_EQ(value, 2u);  // not overwritten
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\k\nl", L"v\nw", value));
    EXPECT_EQ(test::ValueNames(HKEY_CURRENT_USER, scratch.Subkey()).size(), 2u);
}

}  // namespace
