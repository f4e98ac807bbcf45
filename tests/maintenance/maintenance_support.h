// What the maintenance tests share: scratch keys standing for HKEY_USERS and
// HKEY_LOCAL_MACHINE, and the backup file's bytes as the tests build them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "maintenance/hive_jobs.h"
#include "test_support.h"

namespace maintenance_test {

// Two "users" (one of them .DEFAULT) and one "machine" key, each with something in it.
class ScratchHives {
public:
    ScratchHives() {
        test::SetText(users.Handle(), L".DEFAULT\\Control Panel", L"Wallpaper", L"none");
        test::SetText(users.Handle(), L"S-1-5-21-7", L"name", L"a user");
        test::SetDword(machine.Handle(), L"SOFTWARE\\Vendor", L"count", 7);
    }
    maintenance::HiveSources Sources() const {
        maintenance::HiveSources s;
        s.users = users.Handle();
        s.machine = machine.Handle();
        s.currentUser = nullptr;
        return s;
    }
    test::ScratchKey users{L"users"};
    test::ScratchKey machine{L"machine"};
    // The jobs' callers hold them; the system saves no key without them.
    maintenance::HivePrivileges privileges;
};

// UTF-16 LE bytes of ASCII text.
inline std::string Wide(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

// The names of the files in a folder, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder);

}  // namespace maintenance_test
