// Running as administrator: whether this process has an administrator's full rights, and
// starting a program with them (the system asks the user). Both go through stand-ins a test can
// set: under Wine every process counts as elevated, and a test must never start a real copy.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace fw {

// True when the process token is elevated (or the system has no elevation at all).
bool ProcessElevated();
// Replaces the token query; an empty function puts the real one back.
void SetElevationQuery(std::function<bool()> query);

// Starts `program` with `arguments` as administrator: 0 once it is started, ERROR_CANCELLED
// when the user declined, else the system's error.
DWORD LaunchElevated(const std::wstring& program, const std::wstring& arguments);
// Replaces the launch; an empty function puts the real one back.
void SetElevatedLauncher(std::function<DWORD(const std::wstring& program, const std::wstring& arguments)> launcher);

// One command-line argument, quoted so that the system's argument splitting
// (CommandLineToArgvW) gives back exactly `text`: blanks, quotes and backslashes included.
std::wstring QuoteArgument(const std::wstring& text);

}  // namespace fw
