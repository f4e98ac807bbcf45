/*
 * Holds the one process-wide call table and opens or creates subkeys through it, wrapping the new
 * handle in `child` only on success.
 */
#include "registry/reg_api.h"

namespace reg {

// Built on first use with the real calls; ScopedApi overwrites it by assignment.
Api& Calls() {
    static Api api;
    return api;
}

LONG OpenChild(HKEY parent, const wchar_t* name, REGSAM access, Key& child, DWORD options) {
    child.reset();
    HKEY h = nullptr;
    LONG rc = Calls().OpenKeyEx(parent, name, options, access, &h);
    if (rc == ERROR_SUCCESS) child.reset(h);
    return rc;
}

LONG CreateChild(HKEY parent, const wchar_t* name, REGSAM access, Key& child, DWORD options,
                 const wchar_t* keyClass, DWORD* disposition) {
    child.reset();
    HKEY h = nullptr;
    DWORD created = 0;
    // RegCreateKeyExW takes the class as a non-const pointer. The disposition is written only on
    // success.
    LONG rc = Calls().CreateKeyEx(parent, name, 0, const_cast<wchar_t*>(keyClass), options, access, nullptr,
                                  &h, &created);
    if (rc == ERROR_SUCCESS) child.reset(h);
    if (rc == ERROR_SUCCESS && disposition) *disposition = created;
    return rc;
}

}  // namespace reg
