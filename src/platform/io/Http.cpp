/*
 * Runs one blocking curl transfer per HttpRequest on its own thread. Get starts the worker, Run
 * configures curl and performs the transfer, and curl calls back into HttpTransfer to store body
 * bytes and to poll the abort flag. The worker alone writes the body, error and response code, and
 * hands them over by setting finished_ last.
 */
#include "platform/io/Http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <mutex>

namespace engine {

namespace {

std::once_flag g_curlInit;

}  // namespace

struct HttpTransfer {
    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* req = static_cast<HttpRequest*>(user);
        size_t n = size * count;
        // Catches responses whose length was not announced, which the size option set in Run
        // cannot refuse up front. The message set here survives, since Run keeps an error that is
        // already present.
        if (req->body_.size() + n > req->options_.maxBytes) {
            req->error_ = fmt::format("response larger than {} bytes", req->options_.maxBytes);
            return 0;  // makes curl fail the transfer
        }
        req->body_.append(data, n);
        return n;
    }
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* req = static_cast<HttpRequest*>(user);
        // A non-zero result makes curl end the transfer. Relaxed order is enough because the flag
        // guards no other data.
        return req->abort_.load(std::memory_order_relaxed) ? 1 : 0;
    }
};

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url, HttpOptions options) {
    // curl's global set-up is not thread-safe: done once, from the caller's (main) thread.
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::shared_ptr<HttpRequest> req(new HttpRequest(url, options));
    // The worker gets a raw pointer: a shared one would keep the request alive, and dropping the
    // last reference on the worker would make the destructor join its own thread. The join in the
    // destructor keeps the pointer valid.
    HttpRequest* raw = req.get();
    req->worker_ = std::thread([raw] { raw->Run(); });
    return req;
}

HttpRequest::HttpRequest(std::string url, HttpOptions options) : url_(std::move(url)), options_(options) {}

HttpRequest::~HttpRequest() {
    // Without the abort, the join could last until the transfer's time limit.
    Abort();
    if (worker_.joinable()) worker_.join();
}

void HttpRequest::Wait() {
    while (!isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void HttpRequest::Run() {
    CURL* curl = curl_easy_init();
    if (!curl) {
        error_ = "could not start an HTTP transfer";
        // Pairs with the acquire load in isDone, so a caller that sees true also sees the results
        // written before it.
        finished_.store(true, std::memory_order_release);
        return;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for timeouts, which is unsuitable with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");  // the machine itself: never a proxy
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // curl calls the progress function only when this is off; Abort depends on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode_);
    if (rc != CURLE_OK) {
        if (error_.empty()) {
            if (rc == CURLE_ABORTED_BY_CALLBACK) error_ = "aborted";
            else if (rc == CURLE_FILESIZE_EXCEEDED)
                error_ = fmt::format("response larger than {} bytes", options_.maxBytes);
            else error_ = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        }
    } else if (responseCode_ < 200 || responseCode_ >= 300) {
        error_ = fmt::format("HTTP status {}", responseCode_);
    }
    // A partial body or the page sent with an error status is dropped, so text() is empty after a
    // failure.
    if (!error_.empty()) body_.clear();
    curl_easy_cleanup(curl);
    finished_.store(true, std::memory_order_release);
}

}  // namespace engine
