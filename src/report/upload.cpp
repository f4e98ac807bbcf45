/*
 * Sends a report to the report server packet by packet through an HttpTransport and reports each
 * step to an UploadEvents, which the console tool and the bug report page each render in their own
 * words. Send draws a session id, refuses a final request that would not fit, opens the transport
 * and then loops. Each pass reads the chunk at the confirmed offset, builds a data or final
 * target, opens and sends the request and reads its status. A 200 moves the offset and the packet
 * number on; anything else costs an attempt at the same offset. Session ids come from
 * DrawSessionId, whose state is shared by every upload of the process.
 */
#include "report/upload.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#ifdef _WIN32
#include <process.h>
// Both branches give the process id that is mixed into the session id.
#define TARVEX_GETPID _getpid
#else
#include <unistd.h>
#define TARVEX_GETPID getpid
#endif

namespace report {
namespace {

// Formats one int into a fixed buffer of 128 wide characters, which is room enough for the short
// event texts used here.
std::wstring WFormat(const wchar_t* format, int n) {
    wchar_t text[128];
    std::swprintf(text, 128, format, n);
    return text;
}

}  // namespace

// An offset at or past the end gives an empty chunk, which Send takes as the end of the report,
// and substr clips the count at the end. For example, 2000 characters read at 0, 1300 and 2000
// give chunks of 1300, 700 and 0 characters.
std::wstring TextReportSource::Read(size_t offset, size_t count) {
    if (offset >= text_.size()) return {};
    return text_.substr(offset, count);
}

const wchar_t kTooLongText[] =
    L"The e-mail address and the message are too long to send: together they must stay under 8 KB.";

int SessionIdFrom(uint64_t seconds, uint32_t process, uint64_t ticks, uint32_t sequence) {
    // splitmix64 over all four: any change of any of them changes the id.
    uint64_t x = seconds ^ (static_cast<uint64_t>(process) << 32) ^ (ticks * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(sequence) << 48);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<int>(x & 0x7FFF);
}

// The mutex guards the static sequence and last id across threads. Because the sequence grows on
// every call, two draws in the same second and tick still mix different inputs.
int DrawSessionId() {
    static std::mutex lock;
    static uint32_t sequence = 0;
    static int last = -1;
    std::lock_guard<std::mutex> guard(lock);
    const uint64_t ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    int id = SessionIdFrom(static_cast<uint64_t>(std::time(nullptr)), static_cast<uint32_t>(TARVEX_GETPID()), ticks,
                           ++sequence);
    // Wraps within 15 bits: a repeat of 32767 becomes 0.
    if (id == last) id = (id + 1) & 0x7FFF;
    last = id;
    return id;
}

UploadResult CReportUploader::Send(ReportSource& source, const std::wstring& email,
                                   const std::wstring& message, const UploadClient& client,
                                   HttpTransport& transport, UploadEvents& events,
                                   const std::atomic<bool>* stop, std::function<int()> session) {
    // An injected session function, when given, replaces the drawn id.
    const int id = session ? session() : DrawSessionId();
    int packet = 0, attempts = 0;
    size_t offset = 0;
    // failed starts true, so only a confirmed final request can make the upload Completed.
    // connected makes Connected fire once, at the first request that is sent.
    bool finalSent = false, failed = true, connected = false;
    bool lastWasEmpty = false;  // the last confirmed data packet carried no data
    // A null stop pointer means the upload is never stopped.
    auto stopped = [stop] { return stop && stop->load(); };
    events.SessionOpened(id);

    // A final request the server could not take is refused before the first packet: the
    // report would go out and never be completed.
    if (!FinalRequestFits(email, message, client.software)) {
        events.ClientError(kTooLongText);
        events.Finished(UploadResult::NotCompleted);
        return UploadResult::NotCompleted;
    }

    std::wstring error;
    if (!transport.Open(client.userAgent, error)) {
        // Error texts are cut to kClientErrorChars (256) characters. Close follows even a failed
        // Open, so any handle Open already made is released.
        events.ClientError(error.substr(0, kClientErrorChars));
        transport.Close();
        events.Finished(UploadResult::NotCompleted);
        return UploadResult::NotCompleted;
    }
    events.Connecting(transport.HostName());

    bool clientError = false;
    // finalSent is set before the final request goes out, so the final request is tried only once:
    // a refusal of it ends the loop with failed still true.
    while (attempts < kAttemptsPerPacket && !finalSent && !stopped()) {
        std::wstring chunk = source.Read(offset, kPacketSize);
        // An empty chunk means the report is exhausted. With emptyPacketBeforeFinal, the first
        // empty chunk goes out as a data packet, and the next empty read, after that packet is
        // confirmed, becomes the final request. A 2600-character report thus sends packets 0 and 1
        // with data, packet 2 empty and packet 3 final; without the flag, packet 2 is final.
        bool final = chunk.empty() && (!client.emptyPacketBeforeFinal || lastWasEmpty);
        std::string target = final ? FinalTarget(id, packet, email, message, client.software)
                                   : DataTarget(id, packet, chunk);
        if (final) finalSent = true;

        events.PacketSending(packet);
        // A failed open or send is a client error that ends the upload at once, without another
        // attempt.
        if (!transport.OpenRequest(target, error)) {
            clientError = true;
            break;
        }
        events.RequestOpened();
        if (!transport.SendRequest(error)) {
            clientError = true;
            // Only here is there a request handle to close; a failed OpenRequest left none.
            transport.CloseRequest();
            break;
        }
        if (!connected) {
            connected = true;
            events.Connected();
        }
        events.RequestSent();
        unsigned status = 0;
        // With no readable status, the offset stays put, so the same chunk is read and sent again.
        if (!transport.StatusCode(status)) {
            ++attempts;
            events.NoStatus(packet);
        } else if (status == 200) {
            ++packet;
            offset += chunk.size();
            attempts = 0;
            lastWasEmpty = chunk.empty();
            if (final) failed = false;
            events.PacketConfirmed();
        } else {
            ++attempts;
            failed = true;
            // After the first refusal attempts is 1 and the event names attempt 2. After the third
            // refusal attempts reaches kAttemptsPerPacket and 0 says that none follows.
            events.Rejected(transport.StatusText(), attempts < kAttemptsPerPacket ? attempts + 1 : 0);
        }
        transport.CloseRequest();
    }
    if (clientError) {
        failed = true;
        // A request cut short by a stop is no error of the network.
        if (!stopped()) events.ClientError(error.substr(0, kClientErrorChars));
    }
    transport.Close();
    // Completed needs both the final request sent and its 200 received.
    UploadResult result = (!failed && finalSent) ? UploadResult::Completed : UploadResult::NotCompleted;
    events.Finished(result);
    return result;
}

void ConsoleUploadText::SessionOpened(int session) {
    // Each packet forms one console line: the packet text, a dot when the request opens, another
    // when it is sent, and ".\t OK" when it is confirmed.
    out_(WFormat(L"Opening Sesion ID %u \n\n", session));
}
void ConsoleUploadText::PacketSending(int packet) { out_(WFormat(L"Sending packet ID %u ", packet)); }
void ConsoleUploadText::RequestOpened() { out_(L"."); }
void ConsoleUploadText::RequestSent() { out_(L"."); }
void ConsoleUploadText::PacketConfirmed() { out_(L".\t OK\n"); }
void ConsoleUploadText::NoStatus(int packet) {
    out_(WFormat(L"\tError receiving conformation after packet %d\n", packet));
}
void ConsoleUploadText::Rejected(const std::wstring& statusText, int nextAttempt) {
    std::wstring text = statusText;
    // The attempt number is added only when another attempt follows.
    if (nextAttempt) text += WFormat(L".  Starting attempt %d ....", nextAttempt);
    out_(text + L"\n");
}
void ConsoleUploadText::ClientError(const std::wstring& text) { out_(L"\t" + text + L"\n"); }
void ConsoleUploadText::Finished(UploadResult result) {
    out_(result == UploadResult::Completed
             ? L"\nThe operation complete successefully.\nThank you.\n\n"
             : L"\nThe operation do not complete successefully.\nThank you.\n\n");
}

void PageUploadText::Connecting(const std::wstring& host) {
    // This line is left open; Connected ends it with OK.
    append_(L"Connecting to " + host + L" ...");
}
void PageUploadText::Connected() {
    append_(L"\tOK\n");
    // The progress bar steps once for the connection, once per confirmed packet and once per
    // refusal.
    step_();
}
// Only the number is kept here; RequestSent uses it to write the packet line.
void PageUploadText::PacketSending(int packet) { packet_ = packet; }
void PageUploadText::RequestSent() { append_(WFormat(L"Sending packet Id: %d ... ", packet_)); }
void PageUploadText::PacketConfirmed() {
    append_(L"\tOK\n");
    step_();
}
// No line end is written, so the next packet line continues on the same line.
void PageUploadText::NoStatus(int /*packet*/) { append_(L"\tFiled. "); }
void PageUploadText::Rejected(const std::wstring& statusText, int nextAttempt) {
    append_(L"\t");
    step_();
    std::wstring text = statusText;
    if (nextAttempt) text += WFormat(L".  Starting attempt %d ....", nextAttempt);
    append_(text + L"\n");
}
void PageUploadText::ClientError(const std::wstring& text) {
    append_(L"\tFiled\n");
    // On a line of its own: the closing words follow it.
    append_(text + L"\n");
}
// Ends the box with a result line and a closing line.
void PageUploadText::Finished(UploadResult result) {
    append_(result == UploadResult::Completed ? L"The operation complete successfully.\n"
                                              : L"The operation filed.\n");
    append_(L"Thank you.\n");
}

}  // namespace report
