// Where the report goes: the console, a pipe or the temporary file. Text is written with
// CRLF line ends in the console's code page; a real console gets the characters themselves.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace trelk {

// The code page 8-bit output uses: the console's output code page, else the OEM one.
UINT OutputCodePage();
// The text as bytes in `codePage`, every "\n" written as "\r\n".
std::string EncodeLines(const std::wstring& text, UINT codePage);
// The bytes of such a file back as text, "\r\n" read as "\n".
std::wstring DecodeLines(const std::string& bytes, UINT codePage);

class Output {
public:
    virtual ~Output() = default;
    virtual void Write(const std::wstring& text) = 0;
    void Printf(const wchar_t* format, ...);
};

class StdOutput : public Output {
public:
    StdOutput();
    void Write(const std::wstring& text) override;

private:
    HANDLE handle_;
    bool console_ = false;
};

class FileOutput : public Output {
public:
    explicit FileOutput(FILE* file) : file_(file) {}
    void Write(const std::wstring& text) override;

private:
    FILE* file_;
};

}  // namespace trelk
