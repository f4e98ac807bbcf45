// "tarvex /backup" as a user runs it: the real hives of this machine, a line per key that could
// not be saved, and the record in the journal.
#include <windows.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "codec/backup_format.h"
#include "journal/journal.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

class BackupCommand : public test::ProgramFixture {};

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A top-level key of the machine's own registry that no backup can hold: its name has a colon,
// which no file name may, so the job refuses it as it would on any machine.
class UnsavableMachineKey {
public:
    UnsavableMachineKey() {
        HKEY key = nullptr;
        created_ = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                     nullptr) == ERROR_SUCCESS;
        if (created_) ::RegCloseKey(key);
    }
    ~UnsavableMachineKey() {
        if (created_) ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, name.c_str());
    }
    bool Created() const { return created_; }
    const std::wstring name = L"TarvexTest:" + std::to_wstring(::GetCurrentProcessId());

private:
    bool created_ = false;
};

TEST_F(BackupCommand, PrintsTheFileAndTheKeysNotSavedAndRecordsIt) {
    test::ExpectResourceLock("program_keys");
    Install();
    UnsavableMachineKey unsavable;
    ASSERT_TRUE(unsavable.Created());
    test::RunResult run = test::RunConsole(Program(), L"/backup", {}, 300000, test::Errors::Apart);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_FALSE(lines.empty());
    const std::string prefix = test::Utf8(folder / L"backups\\");
    ASSERT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << lines[0];
    const std::string name = lines[0].substr(prefix.size());
    EXPECT_EQ(name.size(), 17u);
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    const std::wstring file = folder / (L"backups\\" + std::wstring(name.begin(), name.end()));
    const std::string bytes = test::ReadTextFile(file);
    codec::BackupHeader header;
    ASSERT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None);
    EXPECT_FALSE(header.entries.empty());
    // A line per key left out: its hive file name, a tab, the system's text; none of them
    // is in the file.
    const std::string unsavableLine = "hklm." + test::Utf8(unsavable.name) + "\t";
    bool named = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << lines[i];
        EXPECT_GT(lines[i].size(), tab + 1) << lines[i];
        const std::string hive = lines[i].substr(0, tab);
        EXPECT_TRUE(hive.rfind("hku.", 0) == 0 || hive.rfind("hklm.", 0) == 0) << hive;
        for (const auto& e : header.entries) EXPECT_NE(test::Utf8(e.name), hive);
        named = named || lines[i].rfind(unsavableLine, 0) == 0;
    }
    EXPECT_TRUE(named) << run.output;
    // Not complete: the first failure's code (the refused name's, when it is the only one).
    EXPECT_NE(run.exitCode, 0u);
    if (lines.size() == 2) {
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INVALID_NAME));
    }

    journal::JournalLists stored;
    ASSERT_EQ(journal::LoadJournal(folder / L"backups\\uv_index", stored, nullptr), 0u);
    ASSERT_EQ(stored.backups.size(), 1u);
    EXPECT_EQ(stored.backups[0].backupFile, file);
    EXPECT_EQ(stored.backups[0].description, L"Registry restore point");
    EXPECT_FALSE(stored.backups[0].user.empty());
    EXPECT_GT(stored.backups[0].time, 0);
    // No work folder or lock stays behind.
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder / L"backups\\tmp*").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << test::Utf8(found.cFileName);
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);

    // Anything after the command is a misuse.
    test::RunResult misuse = test::RunConsole(Program(), L"/backup now", {}, 60000, test::Errors::Apart);
    EXPECT_EQ(misuse.exitCode, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(misuse.errors.find("/backup"), std::string::npos);
}

}  // namespace
