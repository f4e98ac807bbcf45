// The checks of class registrations below the classes root: extension and class keys, the
// current user's per-extension open-with lists, class identifiers, application identifiers,
// type libraries and interfaces. Each walks its part of the registry, reports through the
// context, and returns early once the running flag is cleared.
#pragma once
#include "inspector/context.h"

namespace inspector {

void CheckFileTypes(ScanContext& scan);          // extension and class keys
void CheckFileExtensionLists(ScanContext& scan); // the user's FileExts open-with lists
// The next four walk the registrations of both views (the 32-bit view below "Wow6432Node").
void CheckClassIds(ScanContext& scan);
void CheckAppIds(ScanContext& scan);
void CheckTypeLibs(ScanContext& scan);
void CheckInterfaces(ScanContext& scan);

}  // namespace inspector
