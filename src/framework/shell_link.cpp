/*
 * Reads a shortcut's target through the shell's link object: it is created in-process, loaded from
 * the file through IPersistFile, then asked for its path. Any failing step, or a GetPath result
 * other than S_OK, gives an empty string.
 */
#include "framework/shell_link.h"

#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace fw {

std::wstring ShortcutTarget(const std::wstring& file) {
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
        return {};
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.put())) ||
        FAILED(persist->Load(file.c_str(), STGM_READ)))
        return {};
    wchar_t target[MAX_PATH] = {};
    if (link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK) return {};
    return target;
}

}  // namespace fw
