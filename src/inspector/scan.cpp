/*
 * Runs the inspector's checks in one fixed order, either directly on the caller's thread or on a
 * single shared worker thread. RunInspection builds one ScanContext that every check shares, and
 * checks the running flag before each check and after each group, so a stop takes effect at the
 * next check. StartInspectorScan stops any running scan first, then hands the worker copies of the
 * options and places. Findings reach the window through SendMessageW, so the worker waits while
 * each one is handled.
 */
#include "inspector/scan.h"

#include <new>

#include "framework/worker.h"
#include "inspector/class_checks.h"
#include "inspector/reference_checks.h"

namespace inspector {
bool RunInspection(const Places& places, const ScanOptions& options, const std::atomic<bool>& running,
                   const ReportFn& report) {
    ScanContext scan(places, running, report);
    using Step = void (*)(ScanContext&);
    // Checks the flag before the step, so a stop cleared during the previous check skips every
    // later one.
    auto go = [&](Step step) {
        if (!running.load()) return false;
        step(scan);
        return true;
    };
    auto run = [&](Group group, std::initializer_list<Step> steps) {
        // A group the options leave out still returns the flag, so a stop noticed here ends the
        // scan before the next group starts.
        if (!options.Runs(group)) return running.load();
        for (Step step : steps)
            if (!go(step)) return false;
        return running.load();
    };
    if (!run(kAppPaths, {CheckAppPaths, CheckApplications})) return false;
    if (!run(kFileTypes, {CheckFileTypes, CheckFileExtensionLists})) return false;
    if (!run(kFonts, {CheckFonts})) return false;
    if (!run(kHelpFiles, {CheckHelpFiles})) return false;
    if (!run(kSharedFiles, {CheckSharedFiles})) return false;
    if (!run(kStartup, {CheckStartup})) return false;
    if (!run(kUninstall, {CheckUninstall})) return false;
    if (!run(kDriverFiles, {CheckDriverFiles})) return false;
    // The deep scan takes a root, so it cannot go through `run`; it checks the flag before each of
    // the three roots, in this order.
    if (options.Runs(kDeepScan)) {
        for (const Root* root : {&places.machine, &places.user, &places.users}) {
            if (!running.load()) return false;
            DeepScan(scan, *root);
        }
    }
    if (!run(kEmptySoftware, {CheckEmptySoftwareKeys})) return false;
    if (!run(kMenuOrder, {CheckMenuOrder})) return false;
    if (!run(kClassIds, {CheckClassIds})) return false;
    if (!run(kAppIds, {CheckAppIds})) return false;
    if (!run(kTypeLibs, {CheckTypeLibs})) return false;
    if (!run(kInterfaces, {CheckInterfaces})) return false;
    // The shortcut check is not tied to any group and runs whatever the options select, after all
    // the others.
    if (!go(CheckShortcuts)) return false;
    return running.load();
}

namespace {

fw::Worker& ScanWorker() {
    static fw::Worker worker(kInspectorStopOrder);
    return worker;
}

}  // namespace

bool StartInspectorScan(HWND window, const ScanOptions* options, int priority) {
    return StartInspectorScan(window, options, priority, Places::OfThisMachine());
}

bool StartInspectorScan(HWND window, const ScanOptions* options, int priority, const Places& where) {
    if (!options) return false;
    // Stopping waits for the old worker, so two scans never share the worker or the window at
    // once.
    StopInspectorScan();
    // The copy is captured by the worker's lambda, so `*options` need only live through this call.
    ScanOptions copy = *options;
    ScanWorker().Start([window, copy, priority, places = where](const std::atomic<bool>& running) {
        ::SetThreadPriority(::GetCurrentThread(), priority);
        bool finished = false;
        try {
            finished = RunInspection(places, copy, running, [window](const Finding& f) {
                ::SendMessageW(window, kMsgProblem, static_cast<WPARAM>(f.code), reinterpret_cast<LPARAM>(&f));
            });
        } catch (const std::bad_alloc&) {
            // Out of memory half-way: what was found stands, and the window hears of the end.
            finished = running.load();
        }
        // A stop cleared after the last check but before this line still sends no end message,
        // matching a stopped scan.
        if (finished && running.load()) ::SendMessageW(window, kMsgScanFinished, 0, 0);
    });
    return true;
}

void StopInspectorScan() {
    ScanWorker().Stop();
}

bool InspectorScanRunning() {
    return ScanWorker().Running();
}

}  // namespace inspector
