#include "registry/reg_api.h"

namespace reg {

Api& Calls() {
    static Api api;
    return api;
}

}  // namespace reg
