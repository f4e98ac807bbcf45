/*
 * Writes the diagnostics report as plain text to any Output. WriteReport puts the banner first and
 * then calls the sections in a fixed order. Each section opens with Header, writes its lines
 * through Printf or Write, and closes with Verdict. When the call a section rests on fails, it
 * closes with FailedVerdict and the system's message instead. The first physical disk's identity
 * is read before the program section, whose verdict shows only that read's status. The helpers
 * after the anonymous namespace turn masks, byte counts, service codes and ATA identify data into
 * report text.
 */
#include "trelk/report_writer.h"

#include <tlhelp32.h>
#include <winioctl.h>

#include <cwctype>
#include <vector>

#include "framework/version_info.h"
#include "framework/handles.h"
#include "trelk/partition_types.h"

namespace trelk {
namespace {

// Lets fw::UniqueHandle hold a service manager handle: nullptr counts as no handle and
// CloseServiceHandle releases one.
struct ServiceHandleTraits {
    using handle_type = SC_HANDLE;
    static SC_HANDLE invalid() { return nullptr; }
    static void close(SC_HANDLE h) { ::CloseServiceHandle(h); }
};
using ServiceHandle = fw::UniqueHandle<ServiceHandleTraits>;

// Writes the rule of `asterisks` stars, the line, and then an empty line that keeps each section
// apart from the next.
void Verdict(Output& out, int asterisks, const std::wstring& line) {
    out.Write(Rule(asterisks) + L"\n" + line + L"\n\n");
}

// Writes the title line with a rule under it. The rule's length is chosen per section by the
// caller.
void Header(Output& out, const wchar_t* title, int asterisks) {
    out.Write(std::wstring(title) + L"\n" + Rule(asterisks) + L"\n");
}

// GetModuleFileNameW with no module gives this program's own path. SiblingFile then swaps the file
// part for fileName.
std::wstring ModuleFolderFile(const std::wstring& fileName) {
    std::vector<wchar_t> path(1300);
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return SiblingFile(std::wstring(path.data(), n), fileName);
}

// "Product Version: ...\t" and "Build: ...\n" of a file; false when it has no version record.
bool WriteVersionLines(Output& out, const std::wstring& file) {
    fw::VersionRecord record;
    if (!record.Read(file)) return false;
    std::wstring text;
    // Both values are optional. The first ends with a tab, so a build value, when present, shares
    // its line.
    if (record.Text(L"ProductVersion", text)) out.Printf(L"Product Version: %ls\t", text.c_str());
    if (record.Text(L"SpecialBuild", text)) out.Printf(L"Build: %ls\n", text.c_str());
    return true;
}

void WriteProductVersion(Output& out, const std::wstring& keyName, const std::wstring& fileName) {
    // If the program's key exists under the current user, the file beside this tool is read. If
    // that key is absent, or that file has no version record, the InstallPath value under the
    // local machine names the folder instead.
    const std::wstring keyPath = L"Software\\Ulvar\\" + keyName;
    fw::RegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
        // The key is only a presence test. It is closed so that put can take the next one.
        key.reset();
        if (WriteVersionLines(out, ModuleFolderFile(fileName))) return;
    }
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;
    wchar_t folder[131] = {};  // 260 bytes
    // Offering one character less than the array means a value stored without a terminator still
    // ends in the zeroed last slot.
    DWORD bytes = sizeof(folder) - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), L"InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(folder),
                           &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
        WriteVersionLines(out, std::wstring(folder) + L"\\" + fileName);
}

void VersionSection(Output& out) {
    Header(out, L"Vesrion Info:", 103);
    OSVERSIONINFOW v{};
    if (!fw::ReadWindowsVersion(v)) {
        FailedVerdict(out, 55, L"Vesrion Info Test: - Filed: ", ::GetLastError());
        return;
    }
    // Any platform id other than the two named prints as its number.
    std::wstring platform = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? L"Windows 9X"
                            : v.dwPlatformId == VER_PLATFORM_WIN32_NT
                                ? L"Windows NT"
                                : L"Windows (platform " + std::to_wstring(v.dwPlatformId) + L")";
    out.Printf(L"OS Platform: %ls %ls\n", platform.c_str(), v.szCSDVersion);
    out.Printf(L"OS Version Number: %u.%u build: %d\n", v.dwMajorVersion, v.dwMinorVersion,
               static_cast<int>(v.dwBuildNumber));
    Verdict(out, 55, L"Vesrion Info Test: - OK");
}

void ProgramSection(Output& out, DWORD diskStatus) {
    Header(out, L"Program Integrity:", 56);
    WriteProductVersion(out, L"UVTarvex", L"tarvex.exe");
    out.Write(L"\n");
    WriteProductVersion(out, L"Kep", L"kep.exe");
    // Any non-zero status from the disk identity read fails this verdict, and the status prints as
    // a signed number.
    Verdict(out, 54, diskStatus == 0 ? std::wstring(L"Program Integrity Test: - OK")
                                     : L"Program Integrity Test: - Filed: " +
                                           std::to_wstring(static_cast<int>(diskStatus)));
}

std::wstring RegText(HKEY key, const wchar_t* name) {
    wchar_t text[129] = {};  // 256 bytes
    // The last character is held back, so the text keeps a terminator. "\x01" marks a missing or
    // non-string value. Callers compare against it rather than against empty, so an empty stored
    // string is still printed.
    DWORD bytes = sizeof(text) - sizeof(wchar_t), type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return L"\x01";
    return text;
}

void CpuSection(Output& out) {
    Header(out, L"CPU Info:", 54);
    SYSTEM_INFO si{};
    ::GetSystemInfo(&si);
    out.Printf(L"Number of processors: %d\n", static_cast<int>(si.dwNumberOfProcessors));
    out.Printf(L"Active Processor Mask: %ls\n", MaskText(si.dwActiveProcessorMask).c_str());
    // Indexes start at 0 but print from 1. A processor whose key cannot be opened gets no block at
    // all.
    for (DWORD i = 0; i < si.dwNumberOfProcessors; ++i) {
        std::wstring path = L"Hardware\\Description\\System\\CentralProcessor\\" + std::to_wstring(i);
        fw::RegKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) !=
            ERROR_SUCCESS)
            continue;
        out.Printf(L"Processor %d\n", static_cast<int>(i + 1));
        out.Write(Rule(64) + L"\n");
        std::wstring text = RegText(key.get(), L"ProcessorNameString");
        if (text != L"\x01") out.Printf(L"CPU Name: %ls\n", text.c_str());
        DWORD mhz = 0, bytes = sizeof(mhz), type = 0;
        // The speed prints only when stored as a DWORD, since the read goes straight into mhz.
        if (::RegQueryValueExW(key.get(), L"~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
            out.Printf(L"CPU Speed: %d MHZ\n", static_cast<int>(mhz));
        text = RegText(key.get(), L"Identifier");
        if (text != L"\x01") out.Printf(L"CPU Identifier: %ls\n", text.c_str());
        text = RegText(key.get(), L"VendorIdentifier");
        if (text != L"\x01") out.Printf(L"CPU Manifacturer: %ls\n", text.c_str());
        out.Write(Rule(52) + L"\n");
    }
    out.Printf(L"Processor Type: %d\n", static_cast<int>(si.dwProcessorType));
    out.Printf(L"Processor Architecture: %d\n", static_cast<int>(si.wProcessorArchitecture));
    out.Printf(L"Processor Revision: %d\n", static_cast<int>(si.wProcessorRevision));
    out.Printf(L"Processor Level: %d\n", static_cast<int>(si.wProcessorLevel));
    // Each feature prints as 1 or 0.
    auto feature = [](DWORD f) { return ::IsProcessorFeaturePresent(f) ? 1 : 0; };
    out.Printf(L"Floating-Point Precision Error : %d\n", feature(PF_FLOATING_POINT_PRECISION_ERRATA));
    out.Printf(L"Floating-Point Emulation : %d\n", feature(PF_FLOATING_POINT_EMULATED));
    out.Printf(L"Compare and Exchange Double Operation: %d\n", feature(PF_COMPARE_EXCHANGE_DOUBLE));
    out.Printf(L"MMX Instruction: %d\n", feature(PF_MMX_INSTRUCTIONS_AVAILABLE));
    out.Printf(L"Alpha Byte Load and Byte Store Instructions: %d\n",
               feature(PF_ALPHA_BYTE_INSTRUCTIONS));
    out.Printf(L"Page File Size: %d\n", static_cast<int>(si.dwPageSize));
    // Addresses pass through uintptr_t to unsigned long long, so %llX matches on both 32- and
    // 64-bit builds.
    out.Printf(L"Minimum Application Address: 0x%llX\n",
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(si.lpMinimumApplicationAddress)));
    out.Printf(L"Maximum Application Address: 0x%llX\n",
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(si.lpMaximumApplicationAddress)));
    Verdict(out, 54, L"CPU Info Test: - OK");
}

std::vector<std::wstring> DriveRoots() {
    wchar_t buffer[769] = {};
    // 768 characters are offered and the array holds one more, so the list's closing empty string
    // always fits. A return above 768 is the size the list would need; the result is then left
    // empty rather than read truncated.
    DWORD n = ::GetLogicalDriveStringsW(768, buffer);
    std::vector<std::wstring> roots;
    if (n == 0 || n > 768) return roots;
    // Each root, such as "C:\", is followed by a null, and the list ends at an empty string.
    for (const wchar_t* p = buffer; *p; p += wcslen(p) + 1) roots.emplace_back(p);
    return roots;
}

void DrivesSection(Output& out) {
    Header(out, L"Logical Drives:", 55);
    for (const std::wstring& root : DriveRoots()) {
        // The first two characters keep the letter and colon, e.g. "C:\" gives "C: ".
        std::wstring line = root.substr(0, 2) + L" ";
        UINT type = ::GetDriveTypeW(root.c_str());
        switch (type) {
        case DRIVE_UNKNOWN: line += L"  Unknown Drive\t"; break;
        case DRIVE_NO_ROOT_DIR: line += L"  Drive with no root directory\t"; break;
        case DRIVE_REMOVABLE: line += L"  Floppy Drive\t"; break;
        case DRIVE_FIXED: line += L"  Hard Drive\t"; break;
        case DRIVE_REMOTE: line += L"  Remote Drive\t"; break;
        case DRIVE_CDROM: line += L"  CDROM Drive\t"; break;
        case DRIVE_RAMDISK: line += L" Ram Drive\t"; break;
        default: break;
        }
        ULARGE_INTEGER available{}, total{}, free{};
        // Only fixed drives are asked for sizes. Other types end the line after their name, and
        // types outside the switch end it after the letter.
        if (type == DRIVE_FIXED &&
            ::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) {
            line += L"Total: " + GigabytesText(total.QuadPart) + L" GB\t";
            line += L"Free: " + GigabytesText(free.QuadPart) + L" GB\t";
            line += L"User Available: " + GigabytesText(available.QuadPart) + L" GB\t";
        }
        out.Write(line + L"\n");
    }
    Verdict(out, 54, L"Logical Drives Test: - OK");
}

void DevicesSection(Output& out) {
    Header(out, L"Physical Devices:", 56);
    for (const std::wstring& root : DriveRoots()) {
        UINT type = ::GetDriveTypeW(root.c_str());
        // Only unknown, removable and CD-ROM drives are listed here. Every other type is skipped.
        const wchar_t* text = type == DRIVE_UNKNOWN     ? L"  Unknown Drive"
                              : type == DRIVE_REMOVABLE ? L"  Floppy Drive"
                              : type == DRIVE_CDROM     ? L"  CDROM Drive"
                                                        : nullptr;
        if (!text) continue;
        std::wstring drive = root.substr(0, 2);
        drive[0] = static_cast<wchar_t>(std::towupper(drive[0]));
        out.Write(drive + text + L"\n");
    }
    // Disks are probed as PHYSICALDRIVE0, 1, 2 and so on. The first number that fails to open ends
    // the loop.
    for (int n = 0;; ++n) {
        std::wstring device = L"\\\\.\\PHYSICALDRIVE" + std::to_wstring(n);
        fw::File disk(::CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr));
        if (!disk) break;
        std::vector<BYTE> layout(8168);
        DWORD got = 0;
        bool haveLayout = ::DeviceIoControl(disk.get(), IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0,
                                            layout.data(), static_cast<DWORD>(layout.size()), &got,
                                            nullptr) != 0;
        // The handle is closed before ReadDiskIdentity opens the same disk again for read and
        // write.
        disk.reset();
        std::wstring model;
        // A failed identity read still writes the disk's line, with "Unknown" as the model.
        if (ReadDiskIdentity(device, model) != 0) model = L"Unknown";
        out.Printf(L"Hard Drive %d\t[Model: %ls]\n", n + 1, model.c_str());
        out.Write(Rule(58) + L"\n");
        if (!haveLayout) continue;
        auto* info = reinterpret_cast<DRIVE_LAYOUT_INFORMATION*>(layout.data());
        // room caps the loop at the entries that fit the buffer, whatever count the driver
        // reports. With an 8-byte header and 32-byte entries that is (8168 - 8) / 32 = 255.
        DWORD room = static_cast<DWORD>((layout.size() - offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry)) /
                                        sizeof(PARTITION_INFORMATION));
        for (DWORD i = 0; i < info->PartitionCount && i < room; ++i) {
            const PARTITION_INFORMATION& p = info->PartitionEntry[i];
            if (p.PartitionNumber == 0) continue;
            PartitionType t = PartitionTypeOf(p.PartitionType);
            out.Printf(L"\tPartition %d ", static_cast<int>(p.PartitionNumber));
            out.Printf(L"%ls Length: %ls GB - %ls\n", t.name,
                       GigabytesText(static_cast<uint64_t>(p.PartitionLength.QuadPart)).c_str(),
                       t.description);
        }
    }
    Verdict(out, 54, L"Physical Devices Test: - OK");
}

void ServicesSection(Output& out) {
    Header(out, L"Services:", 56);
    ServiceHandle manager(::OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW, GENERIC_READ));
    if (!manager) {
        FailedVerdict(out, 54, L"Services Test: - Filed: ", ::GetLastError());
        return;
    }
    // The first call passes no buffer, only to learn the size needed. 255 spare bytes are added,
    // and resume is reset so the second call starts from the first service.
    DWORD needed = 0, count = 0, resume = 0;
    ::EnumServicesStatusW(manager.get(), SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL, nullptr, 0,
                          &needed, &count, &resume);
    std::vector<BYTE> buffer(static_cast<size_t>(needed) + 255);
    resume = 0;
    // When this call fails, no service lines are written, and the section still ends with its OK
    // verdict.
    if (::EnumServicesStatusW(manager.get(), SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL,
                              reinterpret_cast<ENUM_SERVICE_STATUSW*>(buffer.data()),
                              static_cast<DWORD>(buffer.size()), &needed, &count, &resume)) {
        auto* services = reinterpret_cast<ENUM_SERVICE_STATUSW*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
            out.Printf(L"Name: %ls\tStatus: %ls\tType: %ls\n", services[i].lpServiceName,
                       ServiceStateText(services[i].ServiceStatus.dwCurrentState).c_str(),
                       ServiceTypeText(services[i].ServiceStatus.dwServiceType).c_str());
    }
    manager.reset();
    Verdict(out, 54, L"Services Test: - OK");
}

void ProcessesSection(Output& out) {
    Header(out, L"Working Processes:", 52);
    fw::File snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // The error is read before reset, because closing the handle could change the thread's last
    // error.
    if (!snapshot || !::Process32FirstW(snapshot.get(), &entry)) {
        DWORD error = ::GetLastError();
        snapshot.reset();
        FailedVerdict(out, 54, L"Working Processes: - Filed: ", error);
        return;
    }
    do {
        // Only processes this one may open are listed.
        if (!fw::Handle(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID))) continue;
        // The process named "System" is left out, whatever its letter case.
        if (_wcsicmp(entry.szExeFile, L"System") == 0) continue;
        std::wstring name = entry.szExeFile;
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
        out.Printf(L"Process ID: %u\tName: %ls\tThreads: %d\tFlags: 0x%X\n",
                   static_cast<unsigned>(entry.th32ProcessID), name.c_str(),
                   static_cast<int>(entry.cntThreads), static_cast<unsigned>(entry.dwFlags));
        // A process whose module snapshot cannot be taken keeps its line but lists no modules.
        // Modules of another process id are skipped.
        fw::File modules(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID));
        if (!modules) continue;
        MODULEENTRY32W module{};
        module.dwSize = sizeof(module);
        for (BOOL more = ::Module32FirstW(modules.get(), &module); more;
             more = ::Module32NextW(modules.get(), &module)) {
            if (module.th32ProcessID != entry.th32ProcessID) continue;
            out.Printf(L"\tAddress: 0x%llX Path: %ls\n",
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(module.modBaseAddr)),
                       module.szExePath);
        }
    } while (::Process32NextW(snapshot.get(), &entry));
    snapshot.reset();
    Verdict(out, 52, L"Working Processes Test: - OK");
}

}  // namespace

std::wstring SystemMessageText(DWORD code) {
    wchar_t buffer[261] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               code, 0, buffer, 260, nullptr);
    // n is the number of characters written, and 0 when the code has no message.
    std::wstring text(buffer, n);
    // The system's own line end goes: the verdict line ends with the report's one "\n".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    // A code with no message text prints as "Error " followed by the number.
    return text.empty() ? L"Error " + std::to_wstring(code) : text;
}

void FailedVerdict(Output& out, int asterisks, const std::wstring& prefix, DWORD code) {
    Verdict(out, asterisks, prefix + SystemMessageText(code));
}

std::wstring Rule(int asterisks) { return std::wstring(static_cast<size_t>(asterisks), L'*'); }

std::wstring MaskText(uint64_t mask) {
    std::wstring digits;
    // Bits are prepended from the lowest, so the digits read most significant first. Mask 5 gives
    // "101", padded to "00000101"; mask 0 gives "00000000"; 0x1FF gives nine digits with no
    // padding.
    for (; mask; mask >>= 1) digits.insert(digits.begin(), (mask & 1) ? L'1' : L'0');
    if (digits.size() < 8) digits.insert(digits.begin(), 8 - digits.size(), L'0');
    return digits;
}

std::wstring GigabytesText(uint64_t bytes) {
    wchar_t text[64];
    // The shift drops the bytes below a whole KiB before the two divisions. For example,
    // 1073741824 bytes becomes 1048576, then "1.000000". Shifting in 64 bits keeps sizes over 4 GB
    // whole before the conversion to double.
    std::swprintf(text, 64, L"%f", static_cast<double>(bytes >> 10) / 1024.0 / 1024.0);
    return text;
}

// The numbers follow the states the service manager reports, from 1 for stopped to 7 for paused.
std::wstring ServiceStateText(DWORD state) {
    switch (state) {
    case 1: return L"Stopped";
    case 2: return L"Satrting";
    case 3: return L"Stopping";
    case 4: return L"Running";
    case 5: return L"Continue Pending";
    case 6: return L"Pause Pending";
    case 7: return L"Paused";
    default: return std::to_wstring(state);
    }
}

// Only single type values match, so a combined type such as 16 | 256 = 272 prints as "272".
std::wstring ServiceTypeText(DWORD type) {
    switch (type) {
    case 1: return L"Device Driver";
    case 2: return L"System Driver";
    case 16: return L"Win32 Own Process.";
    case 32: return L"Win32 Shared Process.";
    case 256: return L"Win32 Interactive";
    default: return std::to_wstring(type);
    }
}

// Reads twenty words, so words must hold at least 47. Each word gives its high byte first. The
// result loses trailing spaces and nulls and leading spaces, and an all-blank model gives an empty
// string.
std::wstring ModelFromIdentify(const WORD* words) {
    std::wstring model;
    for (int i = 27; i <= 46; ++i) {
        model += static_cast<wchar_t>((words[i] >> 8) & 0xFF);
        model += static_cast<wchar_t>(words[i] & 0xFF);
    }
    while (!model.empty() && (model.back() == L' ' || model.back() == L'\0')) model.pop_back();
    size_t start = model.find_first_not_of(L' ');
    return start == std::wstring::npos ? std::wstring() : model.substr(start);
}

std::wstring SiblingFile(const std::wstring& toolPath, const std::wstring& fileName) {
    // Either separator ends the folder. A path with neither yields fileName alone.
    size_t slash = toolPath.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : toolPath.substr(0, slash + 1)) + fileName;
}

DWORD ReadDiskIdentity(const std::wstring& device, std::wstring& model) {
    // The disk number is the name's trailing digits. For "\\.\PHYSICALDRIVE0" the last non-digit
    // is the E, so parsing starts at "0". A name with no trailing digits parses an empty string,
    // giving 0.
    size_t digits = device.find_last_not_of(L"0123456789") + 1;
    BYTE disk = static_cast<BYTE>(std::wcstoul(device.c_str() + digits, nullptr, 10));
    // On any failure, model is left unchanged and the error status is returned.
    fw::File file(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return ::GetLastError();
    const HANDLE h = file.get();
    GETVERSIONINPARAMS version{};
    DWORD got = 0;
    DWORD status = 0;
    if (!::DeviceIoControl(h, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version), &got, nullptr)) {
        status = ::GetLastError();
    } else if (version.bIDEDeviceMap == 0) {
        status = ERROR_NOT_SUPPORTED;  // no IDE device answers on this disk
    } else {
        // Room for the command output header plus one 512-byte identify sector.
        std::vector<BYTE> answer(sizeof(SENDCMDOUTPARAMS) + 512);
        SENDCMDINPARAMS in{};
        in.cBufferSize = 512;
        in.irDriveRegs.bFeaturesReg = 0;
        in.irDriveRegs.bSectorCountReg = 1;
        in.irDriveRegs.bSectorNumberReg = 1;
        in.irDriveRegs.bCylLowReg = 0;
        in.irDriveRegs.bCylHighReg = 0;
        // Both register values depend on the disk number. Odd numbers get 0xB0 and even ones 0xA0.
        // Bit disk + 4 of the device map picks the command, so disk 0 tests bit 4.
        in.irDriveRegs.bDriveHeadReg = (disk & 1) ? 0xB0 : 0xA0;
        in.irDriveRegs.bCommandReg = ((version.bIDEDeviceMap >> disk) & 0x10) ? 0xA1 : 0xEC;
        in.bDriveNumber = disk;
        if (!::DeviceIoControl(h, SMART_RCV_DRIVE_DATA, &in, sizeof(in), answer.data(),
                               static_cast<DWORD>(answer.size()), &got, nullptr)) {
            status = ::GetLastError();
        } else {
            // The identify data starts at bBuffer of the output block.
            auto* out = reinterpret_cast<SENDCMDOUTPARAMS*>(answer.data());
            model = ModelFromIdentify(reinterpret_cast<const WORD*>(out->bBuffer));
        }
    }
    return status;
}

void WriteBanner(Output& out) {
    out.Write(std::wstring(L"Bug Repport Tool [Version: Version: ") + kToolVersion + L"]\n" +
              Rule(108) + L"\n\n");
}

// Starts with the same title and rule as the banner, then explains the three arguments.
void WriteUsage(Output& out) {
    out.Write(std::wstring(L"Bug Repport Tool [Version: ") + kToolVersion + L"]\n" + Rule(108) +
              L"\n\n" + L"Usage: [command] [From Email] [Message]\n\n" +
              L"[command] - only \"send\" command is currently supported.\n" +
              L"[From Email] - the email to receive an answer.\n" +
              L"[Message] - the message explaining the problem.\n");
}

void WriteReport(Output& out) {
    WriteBanner(out);
    VersionSection(out);
    std::wstring model;
    // Only the status of this read reaches the report, as the program section's verdict. The model
    // read here is not printed.
    DWORD diskStatus = ReadDiskIdentity(L"\\\\.\\PHYSICALDRIVE0", model);
    ProgramSection(out, diskStatus);
    CpuSection(out);
    DrivesSection(out);
    DevicesSection(out);
    ServicesSection(out);
    ProcessesSection(out);
}

}  // namespace trelk
