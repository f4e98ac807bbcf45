// Registry value type numbers, as files and the registry store them (the numbers of the
// system's REG_ constants), for code that has no Windows header.
#pragma once
#include <cstdint>

namespace codec {

enum : uint32_t {
    kTypeNone = 0,
    kTypeSz = 1,
    kTypeExpandSz = 2,
    kTypeBinary = 3,
    kTypeDword = 4,
    kTypeDwordBigEndian = 5,
    kTypeLink = 6,
    kTypeMultiSz = 7,
    kTypeResourceList = 8,
    kTypeFullResourceDescriptor = 9,
    kTypeResourceRequirementsList = 10,
    kTypeQword = 11,
};

}  // namespace codec
