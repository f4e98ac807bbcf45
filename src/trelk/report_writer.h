// The diagnostics report: banner and seven sections, each with its verdict.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "trelk/output.h"

namespace trelk {

constexpr const wchar_t* kToolVersion = L"2.5.1";

void WriteBanner(Output& out);
void WriteUsage(Output& out);
void WriteReport(Output& out);

// Pieces with rules of their own.
std::wstring Rule(int asterisks);
// The system's message for an error code, without its line end.
std::wstring SystemMessageText(DWORD code);
// A verdict block of a failed section: the rule, `prefix` and the system's message, one line
// end, and the empty line.
void FailedVerdict(Output& out, int asterisks, const std::wstring& prefix, DWORD code);
// The active processor mask in base 2, at least eight digits.
std::wstring MaskText(uint64_t mask);
// Bytes as gigabytes with six decimals, computed in 64 bits.
std::wstring GigabytesText(uint64_t bytes);
// Service texts; a value not in the tables prints its number.
std::wstring ServiceStateText(DWORD state);
std::wstring ServiceTypeText(DWORD type);
// The model string of ATA identify data (words 27 to 46, high byte first, trimmed).
std::wstring ModelFromIdentify(const WORD* words);
// The file whose version lines stand for a program: beside this tool, whatever its own name.
std::wstring SiblingFile(const std::wstring& toolPath, const std::wstring& fileName);
// Reads the identity of "\\.\PHYSICALDRIVEn": 0 and the model, or an error status.
DWORD ReadDiskIdentity(const std::wstring& device, std::wstring& model);

}  // namespace trelk
