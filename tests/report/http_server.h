// A small HTTP server on 127.0.0.1 for the upload tests: it records every request target and
// answers each with the status its scenario chooses.
#pragma once
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class HttpServer {
public:
    // `status` gets the request's index and target and gives the status code to answer: 0
    // leaves the request unanswered, a 3xx redirects to "/moved".
    explicit HttpServer(std::function<int(size_t, const std::string&)> status);
    ~HttpServer();
    unsigned short Port() const { return port_; }
    std::vector<std::string> Targets();
    std::vector<std::string> UserAgents();

private:
    void AcceptLoop();
    void Serve(SOCKET client);

    std::function<int(size_t, const std::string&)> status_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::atomic<bool> running_{true};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::vector<SOCKET> clients_;  // closed at the end: the client keeps idle connections open
    std::mutex lock_;
    std::vector<std::string> targets_, agents_;
};

// The query value of `key` in a target, percent-decoded.
std::string QueryValue(const std::string& target, const std::string& key);

}  // namespace test
