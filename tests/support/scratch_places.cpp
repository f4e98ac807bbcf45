/*
 * Builds a Places whose four registry roots are scratch subkeys, so a scan reads and writes only
 * test keys while its folders and drive roots come from this machine.
 */
#include "scratch_places.h"

namespace test {

ScratchPlaces::ScratchPlaces(const ScratchKey& below) {
    const inspector::Places system = inspector::Places::OfThisMachine();
    places.windowsFolder = system.windowsFolder;
    places.systemFolder = system.systemFolder;
    places.systemFolder32 = system.systemFolder32;
    places.driveRoots = system.driveRoots;
    // The two arrays pair by index: "HKCR" feeds classes, "HKLM" machine, "HKCU" user and "HKU"
    // users.
    const wchar_t* names[4] = {L"HKCR", L"HKLM", L"HKCU", L"HKU"};
    inspector::Root* roots[4] = {&places.classes, &places.machine, &places.user, &places.users};
    for (int i = 0; i < 4; ++i) {
        ::RegCreateKeyExW(below.Handle(), names[i], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &roots[i]->key, nullptr);
        roots[i]->name = below.Path() + L"\\" + names[i];
    }
}

// Only keys that were created are closed; a failed create leaves key null.
ScratchPlaces::~ScratchPlaces() {
    for (const inspector::Root* root : {&places.classes, &places.machine, &places.user, &places.users})
        if (root->key) ::RegCloseKey(root->key);
}

}  // namespace test
