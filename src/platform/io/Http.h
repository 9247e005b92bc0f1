#pragma once
// HTTP GET over libcurl. The transfer runs on a worker thread; the caller polls isDone() on the main thread (a
// coroutine awaits it with a condition) and reads the result there once it reports done.
//
// Safety: TLS peer and host verification are always on; only http and https are allowed (no redirect is
// followed); the body is capped at HttpOptions::maxBytes (a larger response fails); the whole transfer and the
// connection have time limits.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace engine {

struct HttpOptions {
    long timeoutMs = 10000;        // whole transfer
    long connectTimeoutMs = 5000;  // connection set-up
    std::size_t maxBytes = 1024 * 1024;
};

class HttpRequest {
public:
    // Starts a GET of the URL. Never none; failures are reported through error() once done.
    static std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {});

    ~HttpRequest();  // aborts a running transfer and waits for the worker
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // True once the transfer has finished (successfully or not); the results below are valid from then on.
    bool isDone() const { return finished_.load(std::memory_order_acquire); }
    // Blocks until done (tools and tests; the game polls instead).
    void Wait();
    // Asks a running transfer to stop; it then finishes with an error.
    void Abort() { abort_.store(true, std::memory_order_relaxed); }

    const std::string& url() const { return url_; }
    // Valid once done: ok() when the server answered with a 2xx status and the body fitted the cap.
    bool ok() const { return isDone() && error_.empty(); }
    const std::string& error() const { return error_; }  // empty on success
    long responseCode() const { return responseCode_; }  // 0 when no answer came
    const std::string& text() const { return body_; }

private:
    HttpRequest(std::string url, HttpOptions options);
    void Run();

    std::string url_;
    HttpOptions options_;
    std::string body_;
    std::string error_;
    long responseCode_ = 0;
    std::atomic<bool> finished_{false};
    std::atomic<bool> abort_{false};
    std::thread worker_;

    friend struct HttpTransfer;
};

}  // namespace engine
