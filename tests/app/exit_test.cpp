/*
 * Checks that CTarvexApp::ExitRoutine stops a running worker and waits for its cleanup to finish.
 * It also checks that the backup, restore, security and take-ownership privileges end up disabled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/tarvex_app.h"
#include "framework/worker.h"
#include "registry/locations.h"
#include "test_support.h"

namespace {

TEST(ExitRoutine, WaitsForWorkersAndDropsPrivileges) {
    app::CTarvexApp application;
    fw::Worker search(1);
    std::atomic<bool> cleanedUp{false};
    // The job runs until it is told to stop, so cleanedUp turns true only if ExitRoutine both
    // stopped it and waited.
    search.Start([&](const std::atomic<bool>& running) {
        while (running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // longer than any fixed wait
        cleanedUp = true;
    });
    for (const wchar_t* p : {L"SeBackupPrivilege", L"SeRestorePrivilege", L"SeSecurityPrivilege"})
        reg::SetProcessPrivilege(p, true);
    ASSERT_TRUE(test::PrivilegeEnabled(L"SeBackupPrivilege"));

    application.ExitRoutine();
    EXPECT_TRUE(cleanedUp);
    EXPECT_FALSE(search.Running());
    for (const wchar_t* p : {L"SeBackupPrivilege", L"SeRestorePrivilege", L"SeSecurityPrivilege",
                             L"SeTakeOwnershipPrivilege"})
        EXPECT_FALSE(test::PrivilegeEnabled(p)) << p;
}

}  // namespace
