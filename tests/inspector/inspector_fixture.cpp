#include "inspector_fixture.h"

namespace test {

InspectorFixture::InspectorFixture() {
    const wchar_t* names[4] = {L"HKCR", L"HKLM", L"HKCU", L"HKU"};
    inspector::Root* roots[4] = {&places.classes, &places.machine, &places.user, &places.users};
    for (int i = 0; i < 4; ++i) {
        ::RegCreateKeyExW(scratch.Handle(), names[i], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &roots_[i], nullptr);
        roots[i]->key = roots_[i];
        roots[i]->name = scratch.Path() + L"\\" + names[i];
    }
    inspector::Places system = inspector::Places::OfThisMachine();
    places.windowsFolder = system.windowsFolder;
    places.systemFolder = system.systemFolder;
    places.systemFolder32 = system.systemFolder32;
    places.driveRoots = system.driveRoots;
    scan = std::make_unique<inspector::ScanContext>(places, running,
                                                    [this](const inspector::Finding& f) { found.push_back(f); });
}

InspectorFixture::~InspectorFixture() {
    scan.reset();
    for (HKEY key : roots_)
        if (key) ::RegCloseKey(key);
}

std::wstring InspectorFixture::MakeFile(const std::wstring& name) {
    std::wstring path = files / name;
    for (size_t at = files.Path().size() + 1; (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    EXPECT_TRUE(WriteTextFile(path, ""));
    return path;
}

std::vector<std::wstring> InspectorFixture::TakeLines() {
    std::vector<std::wstring> lines;
    for (const inspector::Finding& f : found) lines.push_back(f.Line() + L" #" + std::to_wstring(f.code));
    found.clear();
    return lines;
}

}  // namespace test
