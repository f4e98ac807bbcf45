/*
 * Builds one scan context over the scratch places and the running flag, whose callback appends
 * each finding to found. MakeFile plants empty files with their folders, and TakeLines drains the
 * findings as text.
 */
#include "inspector_fixture.h"

namespace test {

InspectorFixture::InspectorFixture() {
    scan = std::make_unique<inspector::ScanContext>(places, running,
                                                    [this](const inspector::Finding& f) { found.push_back(f); });
}

InspectorFixture::~InspectorFixture() {
    scan.reset();
}

std::wstring InspectorFixture::MakeFile(const std::wstring& name) {
    std::wstring path = files / name;
    // Starts past the temporary folder's own separator and makes each parent folder in turn. The
    // last part is the file, made below.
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
