// The inspector's scan: the groups of checks run in their fixed order, on the calling thread
// (for a script) or on the inspector's worker thread, which reports to a window with
// SendMessageW, so each message's data is valid only while the window handles it.
#pragma once
#include <windows.h>

#include <atomic>

#include "inspector/context.h"
#include "inspector/places.h"
#include "inspector/problems.h"

namespace inspector {

// Sent by an inspector page to the output pane that runs scans; lParam: const ScanOptions*.
constexpr UINT kMsgStartScan = WM_USER + 700;
// Sent by the worker to its window once every check has run; wParam 0, lParam 0. A stopped
// scan sends no end message.
constexpr UINT kMsgScanFinished = WM_USER + 701;
// Sent by the worker for each problem; wParam: the problem code, lParam: const Finding*.
constexpr UINT kMsgProblem = WM_USER + 702;

// Runs the groups the options select, then the shortcut check, on this thread, handing each
// problem to `report`. True when every check ran; false when `running` was cleared on the way.
bool RunInspection(const Places& places, const ScanOptions& options, const std::atomic<bool>& running,
                   const ReportFn& report);

// Starts a scan of this machine with a copy of the options on the worker thread at the given
// thread priority, reporting to `window`; a running scan is stopped first. False, and nothing
// started, without options.
bool StartInspectorScan(HWND window, const ScanOptions* options, int priority);
// The same scan of the given places (a test's scratch tree).
bool StartInspectorScan(HWND window, const ScanOptions* options, int priority, const Places& places);
// Clears the running flag and waits until the worker has ended, handling meanwhile the messages
// it sends to this thread's windows. Harmless when nothing runs. Never called (nor a start)
// while handling one of the worker's own messages: the worker waits in that message, so
// nothing could end it. A problem or end message may still arrive during the stop.
void StopInspectorScan();
bool InspectorScanRunning();

// Where the inspector stops among the workers at exit (after the search).
constexpr int kInspectorStopOrder = 2;

}  // namespace inspector
