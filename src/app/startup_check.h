// The check at every start without an address: a compaction or a restore that waited for a
// restart ends in its summary window, and the start ends with it (no main window).
#pragma once
#include <functional>

#include "dialogs/summary_dialog.h"
#include "document/document.h"

namespace app {

// Shows the summary modally (tests answer it); true when the window was shown. The default
// shows it over no window.
using SummaryShower = std::function<bool(dialogs::CSummaryDlg&)>;

// True when the start ends: "optimizer" = 1 shows the optimizer's summary (a "restore" mark
// waits for the next start); else "restore" = 1 shows the restore summary, records the new
// backup when its file is in place, and takes the restored backup off the list once a hive was
// swapped in (its file goes only after the journal was saved without it). A journal that could
// not be read changes no record and deletes nothing. A summary that cannot be shown does its
// work all the same and the start goes on, the main window telling what it found.
bool RunStartupCheck(document::CTarvexDoc& doc, const SummaryShower& show = {});

}  // namespace app
