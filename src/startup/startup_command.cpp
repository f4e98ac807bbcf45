/*
 * Lists this machine's start-up items as text lines, handing each to write and ending at the first
 * error it returns.
 */
#include "startup/startup_command.h"

#include "startup/startup_items.h"

namespace startup {

DWORD RunStartupList(const std::wstring& keepingFolder, const std::function<DWORD(const std::wstring& line)>& write) {
    for (const Item& item : ListItems(Places::OfThisMachine(keepingFolder))) {
        DWORD rc = write(ItemLine(item));
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

}  // namespace startup
