/*
 * Opens a loopback socket on a free port and lets one thread serve its connections one after
 * another. For each connection the thread reads the request head, stores its first line and raises
 * the counter, and only then does the mode choose between a full reply and an open, silent
 * connection. The test thread reads the port, the counter and the last request line while the
 * server runs. Destruction stops the thread first and closes the sockets afterwards.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for the tests: answers every request with one fixed response, or accepts
// connections and never answers (to exercise time-outs). Runs on its own thread until destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace catalogue_test {

class TestHttpServer {
public:
    enum class Mode { Respond, Silent };

    TestHttpServer(Mode mode, int status, std::string body, std::string contentType = "application/xml")
        : mode_(mode), status_(status), body_(std::move(body)), contentType_(std::move(contentType)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for a free port, so tests running side by side do not collide.
        // getsockname below reads the number that was chosen.
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because Serve uses the listening socket and the reply fields as soon as it
        // runs.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread adds to held_ and polls listen_, so it is joined before these descriptors are
    // closed. Until then silent clients keep an open connection.
    ~TestHttpServer() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listen_);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_.load(); }
    // Read this after requests() has shown the request, because the line is stored before the
    // counter is raised. A further request replaces it.
    std::string lastRequestLine() const { return lastLine_; }

    // A port on which nothing listens (bound, then closed again).
    static int ClosedPort() {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        int port = ntohs(addr.sin_port);
        ::close(s);
        return port;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 20 ms limit lets the loop look at stop_ again when no client comes.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request = ReadRequest(c);
            // Without a line end, find gives npos and the whole text is kept. A client that sends
            // nothing leaves an empty line but is still counted.
            lastLine_ = request.substr(0, request.find("\r\n"));
            ++requests_;
            if (mode_ == Mode::Silent) {
                held_.push_back(c);  // keep the connection open, never answer
                continue;
            }
            // The length is that of the body in bytes. The reason phrase is a plain X for each
            // status, so tests can rely only on the number.
            std::string head = "HTTP/1.0 " + std::to_string(status_) + " X\r\nContent-Type: " + contentType_ +
                               "\r\nContent-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
            std::string all = head + body_;
            std::size_t sent = 0;
            while (sent < all.size()) {
                // send may take only part of the data, so the loop goes on from the count sent so
                // far. MSG_NOSIGNAL turns a client that has gone away into an error return, where
                // the default SIGPIPE would end the test process.
                ssize_t n = ::send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
    }
    // Reads up to the blank line that ends the request head and does not wait for a body. It also
    // stops after a second without data, on a closed connection, or once 65536 bytes have arrived,
    // and returns what it has by then.
    std::string ReadRequest(int c) {
        std::string r;
        char buf[1024];
        while (r.find("\r\n\r\n") == std::string::npos && r.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            r.append(buf, static_cast<std::size_t>(n));
        }
        return r;
    }

    Mode mode_;
    int status_;
    std::string body_;
    std::string contentType_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::string lastLine_;
    // Filled by the server thread in silent mode and emptied by nobody until the destructor closes
    // the descriptors.
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace catalogue_test
