// The key a script's key line names, at this computer and at a remote one. Plain C++: also
// built natively.
#include "registry/script_path.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptKeyPath, TheFileNeverChoosesTheMachine) {
    struct Case {
        const wchar_t* path;
        const wchar_t* machine;
        const wchar_t* expected;  // empty: the line names no key
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\a", L"", L"HKEY_CURRENT_USER\\a"},
        {L"hkey_users\\x", L"LocalHost", L"hkey_users\\x"},
        {L"HKEY_USERS\\x", L"127.0.0.1", L"HKEY_USERS\\x"},
        {L"HKEY_PERFORMANCE_TEXT", L"", L"HKEY_PERFORMANCE_TEXT"},
        // A machine the file names is dropped; the user's machine takes its place.
        {L"\\\\SERVER\\HKEY_USERS\\x", L"", L"HKEY_USERS\\x"},
        {L"SERVER\\HKEY_USERS\\x", L"localhost", L"HKEY_USERS\\x"},
        {L"\\\\SERVER\\HKEY_USERS\\x", L"\\\\OTHER", L"\\\\OTHER\\HKEY_USERS\\x"},
        {L"HKEY_LOCAL_MACHINE", L"OTHER", L"\\\\OTHER\\HKEY_LOCAL_MACHINE"},
        // No root key.
        {L"\\\\SERVER", L"", L""},
        {L"SERVER\\SOFTWARE\\x", L"", L""},
        {L"HKEY_NOWHERE\\x", L"", L""},
        {L"HKEY_CURRENT_USERX\\a", L"", L""},
        {L"HKCU\\a", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reg::ScriptKeyPath(c.path, c.machine), c.expected) << c.path << L" at " << c.machine;
}

}  // namespace
