// A scan on a scratch tree: four keys below one scratch key stand for the classes, machine,
// user and users roots, a temporary folder holds the files that entries name, and every
// problem found is kept in order.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "inspector/context.h"
#include "scratch_places.h"
#include "test_support.h"

namespace test {

class InspectorFixture : public ::testing::Test {
protected:
    InspectorFixture();
    ~InspectorFixture() override;

    // The roots' keys, below which a test plants its entries.
    HKEY Classes() const { return places.classes.key; }
    HKEY Machine() const { return places.machine.key; }
    HKEY User() const { return places.user.key; }
    HKEY Users() const { return places.users.key; }

    // A file that exists (made empty, with its folders) and a path beside it that does not.
    std::wstring MakeFile(const std::wstring& name);
    std::wstring Missing(const std::wstring& name) const { return files / name; }

    // The problem lines found so far, each followed by " #" and its code, in order, and then
    // forgotten.
    std::vector<std::wstring> TakeLines();

    ScratchKey scratch{L"Inspector"};
    TempFolder files;
    ScratchPlaces roots{scratch};
    inspector::Places& places = roots.places;
    std::atomic<bool> running{true};
    std::vector<inspector::Finding> found;
    std::unique_ptr<inspector::ScanContext> scan;
};

}  // namespace test
