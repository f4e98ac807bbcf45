// A network and remote registry for the registry seam: connections answer as told, the remote
// registry is this machine's HKEY_CURRENT_USER, and every call is kept for the test to read.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/reg_api.h"

namespace test {

struct FakeNetwork {
    static inline DWORD addResult = 0;
    static inline DWORD cancelResult = 0;
    static inline LONG registryResult = 0;
    static inline std::vector<std::wstring> log;  // in order: "+name" connect, "-name/flags" cancel
    static inline std::vector<std::wstring> added, cancelled;
    static inline std::vector<DWORD> addFlags, cancelFlags, scopes, types;
    static inline std::vector<BOOL> forced;

    static DWORD WINAPI Add(LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR user, DWORD flags) {
        log.push_back(L"+" + std::wstring(resource->lpRemoteName));
        added.emplace_back(resource->lpRemoteName);
        scopes.push_back(resource->dwScope);
        types.push_back(resource->dwType);
        // The program never maps a drive nor passes a login: the system asks the user.
        EXPECT_EQ(resource->lpLocalName, nullptr);
        EXPECT_EQ(password, nullptr);
        EXPECT_EQ(user, nullptr);
        addFlags.push_back(flags);
        return addResult;
    }
    static DWORD WINAPI Cancel(LPCWSTR name, DWORD flags, BOOL force) {
        log.push_back(L"-" + std::wstring(name) + L"/" + std::to_wstring(flags));
        cancelled.emplace_back(name);
        cancelFlags.push_back(flags);
        forced.push_back(force);
        return cancelResult;
    }
    static LONG WINAPI Connect(LPCWSTR, HKEY, PHKEY out) {
        *out = nullptr;
        if (registryResult == 0) return ::RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, out);
        return registryResult;
    }
    // Forgets every call kept so far, sets the answers and gives the seam's table.
    static reg::Api Api(DWORD add = 0, LONG registry = 0, DWORD cancel = 0) {
        addResult = add;
        registryResult = registry;
        cancelResult = cancel;
        log.clear();
        added.clear();
        cancelled.clear();
        addFlags.clear();
        cancelFlags.clear();
        scopes.clear();
        types.clear();
        forced.clear();
        reg::Api api;
        api.AddConnection2 = &Add;
        api.CancelConnection2 = &Cancel;
        api.ConnectRegistry = &Connect;
        return api;
    }
};

}  // namespace test
