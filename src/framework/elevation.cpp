/*
 * Decides whether the process runs with elevated rights and starts programs elevated. Each
 * decision goes through a replaceable function kept in a function-local static. While that
 * function is empty, the real token query or the shell's "runas" launch is used instead.
 * QuoteArgument builds one quoted argument for the command lines such launches take.
 */
#include "framework/elevation.h"

#include <shellapi.h>

#include "framework/handles.h"

namespace fw {
namespace {

// Built on first use and shared by ProcessElevated and SetElevationQuery; an empty function tests
// false, so the token query is used until one is set.
std::function<bool()>& ElevationQuery() {
    static std::function<bool()> query;
    return query;
}

std::function<DWORD(const std::wstring&, const std::wstring&)>& Launcher() {
    static std::function<DWORD(const std::wstring&, const std::wstring&)> launcher;
    return launcher;
}

// A token that cannot be opened counts as not elevated; only the missing token class counts as
// elevated.
bool TokenElevated() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    Handle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // A system without elevation (no such token class) runs everything with full rights.
    if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size))
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    return elevation.TokenIsElevated != 0;
}

DWORD ShellLaunchElevated(const std::wstring& program, const std::wstring& arguments) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOASYNC makes ShellExecuteExW finish the launch before it returns, and the "runas"
    // verb asks the system for elevation.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    // A failure that leaves the last error at 0 still reports ERROR_GEN_FAILURE, so the caller
    // never mistakes it for success.
    return error ? error : ERROR_GEN_FAILURE;
}

}  // namespace

bool ProcessElevated() { return ElevationQuery() ? ElevationQuery()() : TokenElevated(); }

void SetElevationQuery(std::function<bool()> query) { ElevationQuery() = std::move(query); }

DWORD LaunchElevated(const std::wstring& program, const std::wstring& arguments) {
    return Launcher() ? Launcher()(program, arguments) : ShellLaunchElevated(program, arguments);
}

void SetElevatedLauncher(std::function<DWORD(const std::wstring&, const std::wstring&)> launcher) {
    Launcher() = std::move(launcher);
}

std::wstring QuoteArgument(const std::wstring& text) {
    // Backslashes are literal unless they stand before a quote: there each one is doubled, and
    // the quote itself escaped; before the closing quote they are doubled too.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

}  // namespace fw
