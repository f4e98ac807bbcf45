// Copy, cut and paste of keys and values through the real clipboard and registry.
#include "registry/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "journal/journal.h"
#include "registry/key_ops.h"
#include "registry/reg_api.h"
#include "dialogs/replace_dialog.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

// Each test gets a scratch registry key named "paste", a temporary folder for the journal and a
// hidden popup window that the clipboard calls need as their owner. Members are built in the order
// declared, so the scratch key exists before the journal is pointed at the folder.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is pointed at the temporary folder before any test records an action.
        journal.SetFolder(folder.Path());
        // A 1x1 popup of the system STATIC class is never shown; it exists only so OpenClipboard
        // has a window to open the clipboard for.
        owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { ::DestroyWindow(owner); }
    // Reduces the journal's records to (kind, object) pairs in record order, so a test can check
    // the whole sequence in one expectation.
    std::vector<std::pair<uint32_t, uint32_t>> Kinds() {
        std::vector<std::pair<uint32_t, uint32_t>> k;
        for (const auto& a : journal.Actions()) k.emplace_back(a.kind, a.object);
        return k;
    }
    test::ScratchKey scratch{L"paste"};
    test::TempFolder folder;
    journal::Journal journal;
    HWND owner = nullptr;
};

// The text form is the source path on the first line, then one line per item, each ending in CRLF.
// Key items start with a backslash and value items don't, so the empty item still yields its own
// line: the text ends in two CRLFs.
TEST_F(ClipboardTest, TextFormAndLocalNames) {
    reg::ClipboardItems items{L"HKEY_CURRENT_USER\\Software", {L"\\Sub", L"value", L""}};
    EXPECT_EQ(reg::ClipboardText(items), L"HKEY_CURRENT_USER\\Software\r\n\\Sub\r\nvalue\r\n\r\n");
    reg::ClipboardItems parsed;
    // A leading computer name before the root key, here localhost, is dropped from the source.
    ASSERT_TRUE(reg::ParseClipboardText(L"localhost\\HKEY_LOCAL_MACHINE\\SOFTWARE\r\nx\r\n", parsed));
    EXPECT_EQ(parsed.source, L"HKEY_LOCAL_MACHINE\\SOFTWARE");
    // The final CRLF ends the line of x and adds no empty item.
    EXPECT_EQ(parsed.items, (std::vector<std::wstring>{L"x"}));
    ASSERT_TRUE(reg::ParseClipboardText(L"127.0.0.1\\HKEY_USERS\r\n\\k", parsed));
    EXPECT_EQ(parsed.source, L"HKEY_USERS");
    // Text whose first line is not a registry path is refused, so a caller must check the result
    // before using the parsed items.
    EXPECT_FALSE(reg::ParseClipboardText(L"just some words", parsed));
    EXPECT_FALSE(reg::ParseClipboardText(L"", parsed));
}

// Names with characters outside ASCII must come back unchanged. The cut flag applies only while
// the clipboard still holds the text this program put there.
TEST_F(ClipboardTest, NamesSurviveAndCutBelongsToOurText) {
    reg::ClipboardState state;
    reg::ClipboardItems items{scratch.Path(), {L"\\\u03a9 key", L"\u00e9t\u00e9"}};
    // The third argument asks for a cut, and state keeps it for the later read.
    ASSERT_TRUE(reg::PutOnClipboard(owner, items, true, state));
    EXPECT_TRUE(state.cut);
    reg::ClipboardItems back;
    bool ours = false;
    ASSERT_TRUE(reg::ReadClipboard(owner, state, back, ours));
    EXPECT_TRUE(ours);
    EXPECT_EQ(back.items, items.items);  // the Unicode text is preferred

    // Another program replaces the text: the cut no longer applies to it.
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    // Text in the same format, with the scratch key as source and one value v, so it parses; only
    // its origin differs.
    std::wstring other = scratch.Path() + L"\r\nv\r\n";
    // CF_UNICODETEXT needs a terminating zero. With 2-byte wchar_t, a 10-character text takes (10
    // + 1) * 2 = 22 bytes.
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, (other.size() + 1) * 2);
    std::memcpy(::GlobalLock(g), other.c_str(), (other.size() + 1) * 2);
    ::GlobalUnlock(g);
    ::SetClipboardData(CF_UNICODETEXT, g);
    ::CloseClipboard();
    // The read still succeeds because the text parses.
    ASSERT_TRUE(reg::ReadClipboard(owner, state, back, ours));
    // The same owner window emptied and refilled the clipboard, so owning the clipboard window
    // does not make the text ours.
    EXPECT_FALSE(ours);
}

// A cut key is copied first and its source is deleted after, and both steps land in the journal.
TEST_F(ClipboardTest, CutKeyMovesAfterTheCopyWithBothRecords) {
    const std::wstring from = scratch.Subkey() + L"\\from", to = scratch.Subkey() + L"\\to";
    // The value sits two levels below the moved key, so the copy has to go down the whole tree.
    test::SetValue(HKEY_CURRENT_USER, from + L"\\moved\\deep", L"d", REG_BINARY, {1, 2});
    // The destination key already exists and holds a value of its own before the paste.
    test::SetValue(HKEY_CURRENT_USER, to, L"x", REG_BINARY, {0});
    reg::Paste paste(&journal, nullptr);
    ASSERT_EQ(paste.PasteItems({scratch.Path() + L"\\from", {L"\\moved"}}, scratch.Path() + L"\\to", true),
              ERROR_SUCCESS);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, to + L"\\moved\\deep", L"d"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, from + L"\\moved"));
    // Two records, both with object 1, in this order. The undo below relies on that order.
    EXPECT_EQ(Kinds(), (std::vector<std::pair<uint32_t, uint32_t>>{{4, 1}, {2, 1}}));
    // Undo both: the source comes back from its snapshot, the copy goes.
    ASSERT_EQ(journal.UndoAction(1).error, 0u);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, from + L"\\moved\\deep", L"d"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, to + L"\\moved"));
}

// Copying a key into one of its own subkeys must copy the tree as it was before the paste began.
TEST_F(ClipboardTest, IntoItsOwnSubtree) {
    const std::wstring a = scratch.Subkey() + L"\\a";
    test::SetValue(HKEY_CURRENT_USER, a + L"\\b", L"v", REG_BINARY, {1});
    reg::Paste copy(&journal, nullptr);
    // A copy is made once, not copied into itself again and again.
    ASSERT_EQ(copy.PasteKey(scratch.Path() + L"\\a", scratch.Path() + L"\\a\\b", false, false), ERROR_SUCCESS);
    // The copy lands once, as a\b\a, carrying the value v of a\b.
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, a + L"\\b\\a\\b", L"v"));
    // Nothing exists one level deeper, so the fresh copy was not copied into itself again.
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, a + L"\\b\\a\\b\\a"));
    // No key named tempkey is left beside a after the copy.
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\tempkey"));
    // A move into its own subtree is refused and changes nothing.
    reg::Paste move(&journal, nullptr);
    // The same paste as a move is refused up front.
    EXPECT_EQ(move.PasteKey(scratch.Path() + L"\\a", scratch.Path() + L"\\a\\b", false, true),
              ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, a + L"\\b", L"v"));
    // Onto itself.
    EXPECT_EQ(move.PasteItems({scratch.Path(), {L"x"}}, scratch.Path(), false), reg::kPasteOntoItself);
}

// Each clash with an existing value or key asks the callback. The replaced items are deleted with
// a snapshot before the new ones are created, so undo can restore them.
TEST_F(ClipboardTest, ReplacingAsksAndCanBeUndone) {
    const std::wstring src = scratch.Subkey() + L"\\src", dst = scratch.Subkey() + L"\\dst";
    // Source and destination both hold v and w with different data. Both also have a subkey k, but
    // with differently named values.
    test::SetValue(HKEY_CURRENT_USER, src, L"v", REG_BINARY, {2});
    test::SetValue(HKEY_CURRENT_USER, src, L"w", REG_BINARY, {3});
    test::SetValue(HKEY_CURRENT_USER, src + L"\\k", L"new", REG_BINARY, {9});
    test::SetValue(HKEY_CURRENT_USER, dst, L"v", REG_BINARY, {1});
    test::SetValue(HKEY_CURRENT_USER, dst, L"w", REG_BINARY, {1});
    test::SetValue(HKEY_CURRENT_USER, dst + L"\\k", L"old", REG_BINARY, {8});
    std::vector<reg::ReplaceQuestion> asked;
    // Yes is returned for modes 0 and 1, and yes to all for any higher mode.
    reg::Paste paste(&journal, [&](const reg::ReplaceQuestion& q) {
        asked.push_back(q);
        return q.mode < 2 ? reg::kAnswerYes : reg::kAnswerYesToAll;
    });
    ASSERT_EQ(paste.PasteItems({scratch.Path() + L"\\src", {L"v", L"w", L"\\k"}}, scratch.Path() + L"\\dst", false),
              ERROR_SUCCESS);
    // The value v is asked in mode 2, and its new data is the one byte {2}. Yes to all then covers
    // w, so the second question is for the key k, in mode 0.
    ASSERT_EQ(asked.size(), 2u);  // yes to all values asks once for both
    EXPECT_EQ(asked[0].mode, 2);
    EXPECT_EQ(asked[0].newSize, 1u);
    EXPECT_EQ(asked[1].mode, 0);
    // The key is replaced whole: its old value does not survive beside the new one.
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, dst + L"\\k", L"new"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, dst + L"\\k", L"old"));
    // delete value (snapshot), create value, twice; delete key (snapshot), create key.
    EXPECT_EQ(Kinds(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {4, 2}, {2, 2}, {4, 2}, {2, 1}, {4, 1}}));
    // Record 4 is the key deletion, and it keeps a snapshot file for undo to restore from.
    EXPECT_FALSE(journal.Actions()[4].snapshotFile.empty());
    // The i-- > 0 test visits size-1 down to 0 and stops without wrapping the unsigned index.
    for (size_t i = journal.Actions().size(); i-- > 0;) ASSERT_EQ(journal.UndoAction(i).error, 0u) << i;
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, dst + L"\\k", L"old"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, dst + L"\\k", L"new"));

    // No to all answers the first clash and stops the rest of the paste.
    reg::Paste refuse(&journal, [](const reg::ReplaceQuestion&) { return reg::kAnswerNoToAll; });
    EXPECT_EQ(refuse.PasteItems({scratch.Path() + L"\\src", {L"v", L"w"}}, scratch.Path() + L"\\dst", false),
              ERROR_CANCELLED);  // the second is not asked and not pasted
    // The records undone above are gone from the list, and the refused paste added none.
    EXPECT_TRUE(journal.Actions().empty());
}

// A key that would replace its own ancestor is refused before anyone is asked. This holds for both
// a copy and a move.
TEST_F(ClipboardTest, ReplacingTheKeyThatHoldsTheSourceIsRefused) {
    // T\X\Y\X pasted into T would replace T\X, which holds it.
    const std::wstring inner = scratch.Subkey() + L"\\T\\X\\Y\\X";
    test::SetValue(HKEY_CURRENT_USER, inner, L"v", REG_BINARY, {5});
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        int asked = 0;
        reg::Paste paste(&journal, [&](const reg::ReplaceQuestion&) {
            ++asked;
            return reg::kAnswerYes;
        });
        EXPECT_EQ(paste.PasteItems({scratch.Path() + L"\\T\\X\\Y", {L"\\X"}}, scratch.Path() + L"\\T", move),
                  reg::kPasteOntoItself);
        // The check comes before any question.
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, inner, L"v"));
        EXPECT_TRUE(journal.Actions().empty());
    }
}

// Write access is denied to chosen keys, so that deleting the source of a move fails.
TEST_F(ClipboardTest, MoveThatCannotDeleteItsSourceChangesNothing) {
    struct Denied {
        // This stands in for RegOpenKeyEx. Any open asking for KEY_SET_VALUE on a path ending in
        // "locked" or "\vals" fails with ERROR_ACCESS_DENIED; every other open goes to the real
        // call.
        static LONG WINAPI Open(HKEY parent, LPCWSTR sub, DWORD options, REGSAM access, PHKEY out) {
            // A null subkey path is treated as empty, so the suffix checks never read a null
            // pointer.
            std::wstring s = sub ? sub : L"";
            auto endsWith = [&](const std::wstring& tail) {
                return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
            };
            // The backslash in "\vals" limits the match to a key named exactly vals.
            if ((access & KEY_SET_VALUE) && (endsWith(L"locked") || endsWith(L"\\vals"))) return ERROR_ACCESS_DENIED;
            return ::RegOpenKeyExW(parent, sub, options, access, out);
        }
    };
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\from\\moving\\locked", L"d", REG_BINARY, {1});
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\vals", L"x", REG_BINARY, {2});
    // An empty name with no data just makes the destination key exist.
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\to", L"", REG_BINARY, {});
    reg::Api api;
    api.OpenKeyEx = &Denied::Open;
    // While seam lives, the paste code opens keys through Denied::Open.
    reg::ScopedApi seam(api);
    reg::Paste paste(&journal, nullptr);
    // A key with a subkey that denies deletion, and a value in a key that does.
    EXPECT_EQ(paste.PasteItems({scratch.Path() + L"\\from", {L"\\moving"}}, scratch.Path() + L"\\to", true),
              ERROR_ACCESS_DENIED);
    // A value move fails the same way: the value can be copied into to, but it cannot be deleted
    // from vals.
    EXPECT_EQ(paste.PasteItems({scratch.Path() + L"\\vals", {L"x"}}, scratch.Path() + L"\\to", true),
              ERROR_ACCESS_DENIED);
    // Copying into to was never denied, yet neither item is left there. A failed move leaves no
    // copy behind and records nothing.
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\to\\moving"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\to", L"x"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\from\\moving\\locked", L"d"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\vals", L"x"));
    EXPECT_TRUE(journal.Actions().empty());
}

// Every item gets its own outcome, even after an earlier item failed. The call's result is the
// first failure in item order.
TEST_F(ClipboardTest, EachItemSaysWhatItDidAndTheFirstFailureIsTheResult) {
    const std::wstring src = scratch.Subkey() + L"\\src", dst = scratch.Subkey() + L"\\dst";
    test::SetValue(HKEY_CURRENT_USER, src, L"ok", REG_BINARY, {1});
    test::SetValue(HKEY_CURRENT_USER, src + L"\\sub", L"s", REG_BINARY, {2});
    test::SetValue(HKEY_CURRENT_USER, dst + L"\\sub", L"kept", REG_BINARY, {3});
    // Every clash is answered No.
    reg::Paste paste(&journal, [](const reg::ReplaceQuestion&) { return reg::kAnswerNo; });
    // The missing value gone fails first. ok still moves, and \sub clashes and is declined.
    EXPECT_EQ(paste.PasteItems({scratch.Path() + L"\\src", {L"gone", L"ok", L"\\sub"}}, scratch.Path() + L"\\dst", true),
              ERROR_FILE_NOT_FOUND);
    // One outcome per item, in the order the items were given.
    const std::vector<reg::PasteOutcome>& out = paste.Outcomes();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].result, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(out[0].arrived || out[0].sourceRemoved);
    EXPECT_EQ(out[1].result, ERROR_SUCCESS);
    EXPECT_TRUE(out[1].arrived && out[1].sourceRemoved);
    EXPECT_EQ(out[1].destination, scratch.Path() + L"\\dst");
    EXPECT_EQ(out[2].result, ERROR_CANCELLED);  // declined: the source stays, nothing arrived
    // The leading backslash made \sub a key item.
    EXPECT_TRUE(out[2].key);
    EXPECT_FALSE(out[2].arrived || out[2].sourceRemoved || out[2].destinationRemoved);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, src + L"\\sub", L"s"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, dst + L"\\sub", L"kept"));
}

// A key item naming no key is refused, both in a list of items and as a source path ending in a
// backslash.
TEST_F(ClipboardTest, AKeyLineWithoutAKeyNameIsRefused) {
    // "\" alone would name the source's parent and, answered yes, replace the destination.
    const std::wstring dst = scratch.Subkey() + L"\\dst";
    test::SetValue(HKEY_CURRENT_USER, dst + L"\\child", L"c", REG_BINARY, {1});
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\src\\k", L"k", REG_BINARY, {2});
    reg::Paste paste(&journal, [](const reg::ReplaceQuestion&) { return reg::kAnswerYesToAll; });
    EXPECT_EQ(paste.PasteItems({scratch.Path() + L"\\src", {L"\\"}}, scratch.Path() + L"\\dst", false),
              ERROR_INVALID_NAME);
    // Here the fourth argument true makes it a move.
    EXPECT_EQ(paste.PasteKey(scratch.Path() + L"\\src\\", scratch.Path() + L"\\dst", false, true), ERROR_INVALID_NAME);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, dst + L"\\child", L"c"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\src\\k", L"k"));
    EXPECT_TRUE(journal.Actions().empty());
}

TEST_F(ClipboardTest, ReplaceQuestionWindow) {
    test::UseLanguageLibrary();
    reg::ReplaceQuestion q;
    // Mode 3 is a question about a value, so the sizes and types of both the old and new data are
    // shown.
    q.mode = 3;
    q.name = L"Path";
    q.newType = REG_EXPAND_SZ;
    q.newSize = 44;
    q.oldType = REG_SZ;
    q.oldSize = 10;
    dialogs::CReplaceMsgDlg dialog(q, false);
    // A modeless dialog lets the test read its controls and drive it without a modal loop.
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    HWND dlg = dialog.Hwnd();
    EXPECT_EQ(test::WindowText(dlg), L"Confirm value Replace");
    EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_REPLACE_QUESTION)), L"This key already holds a value named \"Path\".");
    EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_REPLACE_OLD_SIZE)), L"10 bytes");
    EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_REPLACE_OLD_TYPE)), L"Type: REG_SZ");
    EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_REPLACE_NEW_SIZE)), L"44 bytes");
    EXPECT_EQ(test::WindowText(::GetDlgItem(dlg, IDC_REPLACE_NEW_TYPE)), L"Type: REG_EXPAND_SZ");
    ::ShowWindow(dlg, SW_SHOW);
    // The to-all buttons use the answer codes as their control IDs and are hidden in mode 3. The
    // dialog was shown first because IsWindowVisible is false for every child of a hidden window.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg, reg::kAnswerYesToAll)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg, reg::kAnswerNoToAll)));
    ::SendMessageW(dlg, WM_COMMAND, reg::kAnswerNo, 0);
    // A WM_COMMAND carrying an answer code becomes the dialog's result.
    EXPECT_EQ(dialog.Result(), reg::kAnswerNo);

    // The sizes and types left in q from before don't matter: a key question hides them.
    q.mode = 0;
    q.name = L"Run";
    dialogs::CReplaceMsgDlg keyDialog(q, false);
    ASSERT_TRUE(keyDialog.CreateModeless(nullptr));
    ::ShowWindow(keyDialog.Hwnd(), SW_SHOW);
    EXPECT_EQ(test::WindowText(keyDialog.Hwnd()), L"Confirm key Replace");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(keyDialog.Hwnd(), IDC_REPLACE_OLD_SIZE)));  // no size for a key
    // In mode 0 the yes-to-all button is shown.
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(keyDialog.Hwnd(), reg::kAnswerYesToAll)));
    ::SendMessageW(keyDialog.Hwnd(), WM_COMMAND, reg::kAnswerYesToAll, 0);
}

}  // namespace
