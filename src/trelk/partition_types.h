// Names of MBR partition types.
#pragma once

namespace trelk {

struct PartitionType {
    const wchar_t* name;
    const wchar_t* description;
};
// The entry for a type byte; "Unknown" / "Unknown Partition Type" for types without one.
PartitionType PartitionTypeOf(unsigned type);
// How many type bytes have an entry of their own.
int KnownPartitionTypes();

}  // namespace trelk
