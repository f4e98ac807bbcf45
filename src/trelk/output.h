// Where the report goes: the console, a pipe or the temporary file. Text is written with
// CRLF line ends: to a pipe or file in the ANSI code page (what the program reading the pipe
// decodes), to the temporary file in UTF-8 (read back by the tool itself, so nothing is lost),
// and to a real console as the characters themselves.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace trelk {

// The code page of a pipe or file on standard output: the ANSI code page.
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
    // False once a write failed (the output is then incomplete), with the system's error code.
    bool Good() const { return error_ == 0; }
    DWORD Error() const { return error_; }

protected:
    void Failed(DWORD error) {
        if (error_ == 0) error_ = error ? error : ERROR_WRITE_FAULT;
    }

private:
    DWORD error_ = 0;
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
    FileOutput(FILE* file, UINT codePage) : file_(file), codePage_(codePage) {}
    void Write(const std::wstring& text) override;
    // Writes out what is buffered; false when this or any write before failed.
    bool Finish();

private:
    FILE* file_;
    UINT codePage_;
};

}  // namespace trelk
