// The checks of entries that name files, folders and programs outside the class registrations.
// Each walks its part of the registry (or the shell folders), reports through the context, and
// returns early once the running flag is cleared.
#pragma once
#include "inspector/context.h"

namespace inspector {

void CheckAppPaths(ScanContext& scan);      // App Paths
void CheckApplications(ScanContext& scan);  // Software\Classes\Applications of the machine
void CheckFonts(ScanContext& scan);
void CheckHelpFiles(ScanContext& scan);
void CheckSharedFiles(ScanContext& scan);
void CheckStartup(ScanContext& scan);       // the Run keys
void CheckUninstall(ScanContext& scan);
void CheckDriverFiles(ScanContext& scan);   // InstalledFiles
// Every string value below `root`. Below the current user's root nothing is descended: the same
// keys are reached below the users root.
void DeepScan(ScanContext& scan, const Root& root);
void CheckEmptySoftwareKeys(ScanContext& scan);
void CheckMenuOrder(ScanContext& scan);
void CheckShortcuts(ScanContext& scan);     // shortcut files of the user's and common shell folders

}  // namespace inspector
