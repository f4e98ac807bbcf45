#include "http_server.h"

#include <ws2tcpip.h>

namespace test {

HttpServer::HttpServer(std::function<int(size_t, const std::string&)> status)
    : status_(std::move(status)) {
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back into port_.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 8);
    int length = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
    running_ = false;
    // The acceptor is joined before the listener is closed, so accept never runs on a closed
    // socket.
    acceptor_.join();
    ::closesocket(listener_);
    {
        std::lock_guard<std::mutex> g(lock_);
        // Shutting the sockets down ends any blocked recv, so the client threads can return and be
        // joined.
        for (SOCKET c : clients_) ::shutdown(c, SD_BOTH);
    }
    for (std::thread& t : connections_) t.join();
    // The sockets are closed only after every thread that uses them has ended.
    for (SOCKET c : clients_) ::closesocket(c);
    ::WSACleanup();
}

std::vector<std::string> HttpServer::Targets() {
    std::lock_guard<std::mutex> g(lock_);
    return targets_;
}

std::vector<std::string> HttpServer::UserAgents() {
    std::lock_guard<std::mutex> g(lock_);
    return agents_;
}

namespace {
// Waits until the socket can be read, looking at `running` every 50 ms.
bool WaitReadable(SOCKET s, const std::atomic<bool>& running) {
    while (running) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval wait{0, 50000};
        // Waits at most 50 ms, so a cleared `running` is noticed promptly; on Windows the first
        // argument of select is ignored.
        int r = ::select(0, &set, nullptr, nullptr, &wait);
        if (r > 0) return true;
        if (r < 0) return false;
    }
    return false;
}
}  // namespace

void HttpServer::AcceptLoop() {
    while (running_) {
        if (!WaitReadable(listener_, running_)) break;
        SOCKET client = ::accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) break;
        {
            std::lock_guard<std::mutex> g(lock_);
            clients_.push_back(client);
        }
        connections_.emplace_back([this, client] { Serve(client); });
    }
}

void HttpServer::Serve(SOCKET client) {
    std::string pending;
    char buffer[8192];
    for (;;) {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(client, running_)) return;
            int n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0) return;
            pending.append(buffer, static_cast<size_t>(n));
        }
        std::string head = pending.substr(0, end);
        // Only this head is erased, so bytes of a following pipelined request stay in `pending`.
        pending.erase(0, end + 4);
        size_t firstSpace = head.find(' ');
        size_t secondSpace = head.find(' ', firstSpace + 1);
        // The target lies between the first and second spaces of the request line.
        std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::string agent;
        size_t at = head.find("\r\nUser-Agent: ");
        if (at != std::string::npos) {
            size_t stop = head.find("\r\n", at + 2);
            // 14 is the length of "\r\nUser-Agent: ", so the header value starts right after it.
            agent = head.substr(at + 14, stop == std::string::npos ? std::string::npos : stop - at - 14);
        }
        size_t index;
        {
            std::lock_guard<std::mutex> g(lock_);
            index = targets_.size();
            targets_.push_back(target);
            agents_.push_back(agent);
        }
        // The callback runs outside the lock.
        int status = status_(index, target);
        if (status == 0) continue;  // no answer: the client waits
        std::string text = status == 200 ? "OK" : status == 500 ? "Internal Server Error" : "Refused";
        // Any 3xx status also carries a Location header pointing to /moved; every answer has the
        // two-byte body "ok" and keeps the connection open.
        std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + text +
                             (status / 100 == 3 ? "\r\nLocation: /moved" : "") +
                             "\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
        ::send(client, answer.data(), static_cast<int>(answer.size()), 0);
    }
}

std::string QueryValue(const std::string& target, const std::string& key) {
    size_t at = target.find("?" + key + "=");
    if (at == std::string::npos) at = target.find("&" + key + "=");
    if (at == std::string::npos) return "<absent>";
    // Skips the key and its two framing characters, the leading '?' or '&' and the '='.
    at += key.size() + 2;
    size_t end = target.find('&', at);
    std::string raw = target.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Each "%" followed by two hex digits becomes one byte, so "a%20b" decodes to "a b".
        if (raw[i] == '%' && i + 2 < raw.size()) {
            value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += raw[i];
        }
    }
    return value;
}

}  // namespace test
