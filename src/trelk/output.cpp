/*
 * Turns report text into what each destination takes and keeps the first write failure. Printf
 * formats into a growing buffer and hands the result to the virtual Write. StdOutput sends UTF-16
 * straight to a console, or CRLF bytes in the ANSI code page to a redirected handle. FileOutput
 * writes CRLF bytes in its own code page to a FILE and drops later pieces once a write failed, so
 * Finish tells whether the whole text landed.
 */
#include "trelk/output.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

#include "framework/handles.h"

namespace trelk {

UINT OutputCodePage() { return ::GetACP(); }

// A \r goes before every \n, even one that already follows a \r, so "a\r\nb" becomes "a\r\r\nb",
// and DecodeLines turns that back into "a\r\nb". The reserve is only a capacity guess.
std::string EncodeLines(const std::wstring& text, UINT codePage) {
    std::wstring crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (wchar_t c : text) {
        if (c == L'\n') crlf += L'\r';
        crlf += c;
    }
    if (crlf.empty()) return {};
    // The first call only sizes the result. Zero, which is also the failure return, gives an empty
    // string.
    int n = ::WideCharToMultiByte(codePage, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr,
                                  0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(codePage, 0, crlf.data(), static_cast<int>(crlf.size()),
                              bytes.data(), n, nullptr, nullptr);
    return bytes;
}

std::wstring DecodeLines(const std::string& bytes, UINT codePage) {
    std::wstring text;
    if (!bytes.empty()) {
        int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
        text.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
        if (n > 0)
            ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                  text.data(), n);
    }
    std::wstring lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        lf += text[i];
    }
    return lf;
}

void Output::Printf(const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(1024);
    // va_start runs again on each try because vswprintf consumes the list. A negative result, as
    // when the text does not fit, makes the buffer grow fourfold from 1024 up to 16777216
    // characters. Text that fails even then is dropped without a write.
    for (;;) {
        va_list args;
        va_start(args, format);
        int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
            Write(std::wstring(buffer.data(), static_cast<size_t>(n)));
            return;
        }
        if (buffer.size() > (1u << 22)) return;
        buffer.resize(buffer.size() * 4);
    }
}

StdOutput::StdOutput() : handle_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode = 0;
    // console_ is true only when GetConsoleMode succeeds, so a pipe or file leaves it false and
    // goes through EncodeLines.
    console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
}

void StdOutput::Write(const std::wstring& text) {
    if (!handle_ || handle_ == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD written = 0;
    if (console_) {
        std::wstring crlf;
        for (wchar_t c : text) {
            if (c == L'\n') crlf += L'\r';
            crlf += c;
        }
        if (!::WriteConsoleW(handle_, crlf.data(), static_cast<DWORD>(crlf.size()), &written, nullptr))
            Failed(::GetLastError());
        return;
    }
    if (DWORD rc = fw::WriteAll(handle_, EncodeLines(text, OutputCodePage()))) Failed(rc);
}

void FileOutput::Write(const std::wstring& text) {
    if (!Good()) return;  // what follows a lost piece would only make a wrong report
    std::string bytes = EncodeLines(text, codePage_);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Failed(::GetLastError());
}

bool FileOutput::Finish() {
    // Failed keeps only the first error, so an earlier failure in Write is the one that stays
    // reported.
    if (Good() && (std::fflush(file_) != 0 || std::ferror(file_))) Failed(::GetLastError());
    return Good();
}

}  // namespace trelk
