// The work the start and the exit do on the installation and the process, kept apart from
// any window so it can be exercised directly.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

#include "framework/handles.h"
#include "framework/profile.h"
#include "framework/version_info.h"

namespace app {

// Writes "Version MS" and "Version ML" into the profile key and into
// HKEY_LOCAL_MACHINE\Software\Ulvar\<profile name>; the second is skipped silently when it
// cannot be opened. Returns the error of the profile key write.
LONG WriteVersionValues(const fw::Profile& profile, const std::wstring& machineKeyPath,
                        const fw::FileVersion& version);

// The privileges the program drops at exit (in this order).
extern const wchar_t* const kExitPrivileges[6];

// The command line the framework's way: "-x" and "/x" are flags, the first other argument is
// the address or file to open.
struct CommandLine {
    std::vector<std::wstring> flags;  // without their "-" or "/"
    std::wstring address;             // the first other argument
    std::vector<std::wstring> arguments;  // every other argument, in order
    std::vector<std::wstring> words;      // every argument as given, flags included, in order
};
CommandLine ParseCommandLine(const wchar_t* commandLine);

// The switches the program knows (compared without regard to case).
bool IsKnownFlag(const std::wstring& flag);
// What the command line accepts, for standard error.
extern const wchar_t kUsageText[];

// Standard output or standard error as the program inherited it, or else the console of the
// process that started it. Text goes to a console as characters, anywhere else as UTF-8 with
// "\n" written as CRLF. Without either, Write and Flush fail with ERROR_INVALID_HANDLE.
class StdStream {
public:
    explicit StdStream(DWORD which);  // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE
    ~StdStream();
    StdStream(const StdStream&) = delete;
    StdStream& operator=(const StdStream&) = delete;
    // 0, or the error of the write (the stream's reader went away, a full disk).
    DWORD Write(std::wstring_view text);
    DWORD Flush();

private:
    HANDLE handle_ = nullptr;
    fw::File owned_;  // the console opened for a program that had no standard handles
    bool console_ = false;
    std::string pending_;
};

}  // namespace app
