// "tarvex /startup" as a script sees it: this machine's items on standard output, no window.
#include <gtest/gtest.h>

#include "startup/startup_items.h"
#include "test_support.h"

namespace {

// Runs the built tarvex.exe with the given arguments; standard error comes back in errors, apart
// from output, so each can be checked on its own.
test::RunResult RunTarvex(const std::wstring& arguments) {
    return test::RunConsole(std::wstring(test::kDistFolder) + L"\\tarvex.exe", arguments, {}, 120000,
                            test::Errors::Apart);
}

// A value planted in a key of the current user for the test's length.
class PlantedValue {
public:
    // EXPECT rather than ASSERT, since a failed write can only mark the test failed from a
    // constructor.
    PlantedValue(std::wstring key, std::wstring name, const std::wstring& data) : key_(std::move(key)), name_(std::move(name)) {
        EXPECT_TRUE(test::SetText(HKEY_CURRENT_USER, key_, name_, data));
    }
    // Deletes only the value, never the key; if the key cannot be opened, nothing is done.
    ~PlantedValue() {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, name_.c_str());
            ::RegCloseKey(key);
        }
    }

private:
    std::wstring key_, name_;
};

TEST(StartupCommand, ListsEveryItemOnePerLineAndEndsWith0) {
    test::ProgramKeys restore;
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    // This first listing is the baseline of the machine's own items.
    test::RunResult before = RunTarvex(L"/startup");
    ASSERT_EQ(before.exitCode, 0u) << before.errors;
    EXPECT_EQ(before.errors, "");
    {
        // The process id keeps the name unique; the tab, "|", "*" and newline test escaping.
        PlantedValue live(startup::kRunKey, L"TarvexLive\t" + pid, L"C:\\a b\\live.exe /x|y *.txt\n2");
        // Planted in the program's keeping, so it lists as disabled.
        PlantedValue kept(std::wstring(startup::kProgramKey) + L"\\runkey", L"TarvexKept" + pid, L"kept.exe 100%");
        test::RunResult run = RunTarvex(L"/startup");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.errors, "");
        const std::string location = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
        std::string rest = run.output;
        // A tab becomes %09, a newline %0A and "%" becomes %25. Each found line is erased, so
        // order does not matter and what remains must equal the baseline.
        for (const std::string& line :
             {"enabled\t" + location + "\tTarvexLive%09" + test::Utf8(pid) + "\tC:\\a b\\live.exe /x|y *.txt%0A2\r\n",
              "disabled\t" + location + "\tTarvexKept" + test::Utf8(pid) + "\tkept.exe 100%25\r\n"}) {
            const size_t at = rest.find(line);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
            rest.erase(at, line.size());
        }
        // Nothing else is new.
        EXPECT_EQ(rest, before.output);
    }
    // Both planted values are deleted here, so the listing is back to the baseline.
    EXPECT_EQ(RunTarvex(L"/startup").output, before.output);
}

TEST(StartupCommand, ArgumentsAreAMisuse) {
    test::ProgramKeys restore;
    test::RunResult run = RunTarvex(L"/startup extra");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("tarvex /startup"), std::string::npos);
}

}  // namespace
