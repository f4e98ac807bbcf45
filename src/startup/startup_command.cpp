#include "startup/startup_command.h"

#include "startup/startup_items.h"

namespace startup {

DWORD RunStartupList(const std::function<DWORD(const std::wstring& line)>& write) {
    // Listing moves nothing: no keeping folder is needed.
    for (const Item& item : ListItems(Places::OfThisMachine({}))) {
        DWORD rc = write(ItemLine(item));
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

}  // namespace startup
