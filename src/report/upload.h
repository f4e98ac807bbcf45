// The report upload protocol: a report travels to the report server in HTTP GET requests of
// 1300 report characters each, then one final request with the e-mail, the message and the
// software tag. Plain C++: the HTTP client is behind HttpTransport.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "report/upload_query.h"

namespace report {

constexpr size_t kPacketSize = 1300;
constexpr int kAttemptsPerPacket = 3;
constexpr size_t kClientErrorChars = 256;

// Where the report comes from, chunk by chunk.
class ReportSource {
public:
    virtual ~ReportSource() = default;
    // Up to `count` characters starting at character `offset` (already confirmed ones are
    // never asked for again; a failed chunk is asked for again at the same offset).
    virtual std::wstring Read(size_t offset, size_t count) = 0;
};

// The report held in memory (the bug report page).
class TextReportSource : public ReportSource {
public:
    explicit TextReportSource(std::wstring text) : text_(std::move(text)) {}
    std::wstring Read(size_t offset, size_t count) override;

private:
    std::wstring text_;
};

// The HTTP client: one session and connection, one request at a time.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Opens the session and the connection; false with a client error text.
    virtual bool Open(const std::wstring& userAgent, std::wstring& error) = 0;
    virtual bool OpenRequest(const std::string& target, std::wstring& error) = 0;
    virtual bool SendRequest(std::wstring& error) = 0;
    // False when the status code cannot be read.
    virtual bool StatusCode(unsigned& code) = 0;
    virtual std::wstring StatusText() = 0;
    virtual void CloseRequest() = 0;
    virtual void Close() = 0;
    // The server's host name, for the page's "Connecting to" line.
    virtual std::wstring HostName() const = 0;
    // Called from another thread to stop an upload: closes the connection, so that a request
    // in progress fails at once and every later call fails.
    virtual void Abort() = 0;
};

enum class UploadResult { Completed, NotCompleted };

// Progress of one upload; each client renders it in its own words.
class UploadEvents {
public:
    virtual ~UploadEvents() = default;
    virtual void SessionOpened(int /*session*/) {}
    virtual void Connecting(const std::wstring& /*host*/) {}
    virtual void Connected() {}
    virtual void PacketSending(int /*packet*/) {}
    virtual void RequestOpened() {}
    virtual void RequestSent() {}
    virtual void PacketConfirmed() {}
    virtual void NoStatus(int /*packet*/) {}
    // `nextAttempt` is 0 when no attempt follows.
    virtual void Rejected(const std::wstring& /*statusText*/, int /*nextAttempt*/) {}
    virtual void ClientError(const std::wstring& /*text*/) {}
    virtual void Finished(UploadResult /*result*/) {}
};

struct UploadClient {
    std::wstring userAgent;  // "Trelk" or "uvrep"
    std::wstring software;   // "Kep" or "Tarvex"
    // The console tool sends one empty data packet when its file is exhausted, and the final
    // request only after it.
    bool emptyPacketBeforeFinal = false;
};

class CReportUploader {
public:
    // `stop`, when given, is looked at before each packet: once set, the upload ends not
    // completed without sending more (the caller also aborts the transport to cut short a
    // request under way). `session` draws the session id; by default DrawSessionId.
    static UploadResult Send(ReportSource& source, const std::wstring& email,
                             const std::wstring& message, const UploadClient& client,
                             HttpTransport& transport, UploadEvents& events,
                             const std::atomic<bool>* stop = nullptr,
                             std::function<int()> session = nullptr);
};

// What the uploader reports when the final request does not fit (FinalRequestFits).
extern const wchar_t kTooLongText[];

// A session id 0..32767 mixed from the time in seconds, the process id, a tick count and a
// sequence number of the process: uploads started in the same second by two processes, or
// one after the other by one process, get different ids.
int SessionIdFrom(uint64_t seconds, uint32_t process, uint64_t ticks, uint32_t sequence);
// The session id of a new upload; never the same as the one drawn before it in this process.
int DrawSessionId();

// The console tool's words for the events, written through `out`.
class ConsoleUploadText : public UploadEvents {
public:
    explicit ConsoleUploadText(std::function<void(const std::wstring&)> out) : out_(std::move(out)) {}
    void SessionOpened(int session) override;
    void PacketSending(int packet) override;
    void RequestOpened() override;
    void RequestSent() override;
    void PacketConfirmed() override;
    void NoStatus(int packet) override;
    void Rejected(const std::wstring& statusText, int nextAttempt) override;
    void ClientError(const std::wstring& text) override;
    void Finished(UploadResult result) override;

private:
    std::function<void(const std::wstring&)> out_;
};

// The bug report page's words: texts appended to its status box and steps of its progress
// bar (`step` is called once per step).
class PageUploadText : public UploadEvents {
public:
    PageUploadText(std::function<void(const std::wstring&)> append, std::function<void()> step)
        : append_(std::move(append)), step_(std::move(step)) {}
    void Connecting(const std::wstring& host) override;
    void Connected() override;
    void PacketSending(int packet) override;
    void RequestSent() override;  // the packet line shows once its request has gone out
    void PacketConfirmed() override;
    void NoStatus(int packet) override;
    void Rejected(const std::wstring& statusText, int nextAttempt) override;
    void ClientError(const std::wstring& text) override;
    void Finished(UploadResult result) override;

private:
    std::function<void(const std::wstring&)> append_;
    std::function<void()> step_;
    int packet_ = 0;
};

}  // namespace report
