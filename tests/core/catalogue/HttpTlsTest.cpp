// The HTTP client over TLS: a server on 127.0.0.1 with a self-signed certificate (made in memory for the test)
// must be refused, and nothing it would send may come back as a response.
#include "platform/io/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Accepts TLS connections with a self-signed certificate for the given name; a client that completes the
// handshake gets a sale notice.
class SelfSignedTlsServer {
public:
    // Prepares everything the serving thread uses, namely the key, certificate, TLS context and
    // listening socket, before it starts that thread as its last step. The test then connects to
    // port(), and connections() shows whether the client got as far as the server.
    explicit SelfSignedTlsServer(const char* commonName) {
        key_ = EVP_EC_gen("P-256");
        cert_ = X509_new();
        // The version field counts from zero, so 2 means X.509 version 3.
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        // Valid from an hour ago until an hour from now, so the dates give the client no reason to
        // refuse.
        X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                   -1, 0);
        // Naming the subject as issuer and signing with the certificate's own key is what makes it
        // self-signed. The signature covers the fields set above, so it has to come after them.
        X509_set_issuer_name(cert_, name);
        X509_sign(cert_, key_, EVP_sha256());
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert_);
        SSL_CTX_use_PrivateKey(ctx_, key_);

        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one at bind. getsockname below reads
        // back which one it was.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread uses the socket and the context, so it is stopped and joined before either is
    // released.
    ~SelfSignedTlsServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
        SSL_CTX_free(ctx_);
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_.load(); }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // Waits at most 20 ms at a time, so the loop notices stop_ soon after it is set.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // Counted before the handshake, so a client that refuses the certificate still counts
            // as having reached the server.
            ++connections_;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            // A client that breaks off over the certificate makes this fail, and no reply is
            // written.
            if (SSL_accept(ssl) == 1) {
                char buf[2048];
                SSL_read(ssl, buf, sizeof buf);
                // The Content-Length matches the body: 30 bytes of XML plus three line ends of 2
                // bytes make 36. The reply is well formed, so a client that accepted the
                // certificate would have text to show.
                const std::string reply =
                    "HTTP/1.0 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 36\r\n\r\n"
                    "<r><E><I>1</I><V>1</V></E></r>\r\n\r\n\r\n";
                SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
            // OpenSSL keeps its errors in a queue per thread. Clearing it stops a failed handshake
            // from showing up in the next connection.
            ERR_clear_error();
        }
    }

    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

TEST(HttpTlsTest, APeerWithoutATrustedCertificateIsRefused) {
    // The name matches the address, so only the untrusted issuer can make the client refuse.
    SelfSignedTlsServer server("127.0.0.1");
    engine::HttpOptions options;
    // Bounds the wait, so a stalled handshake fails the test instead of hanging it.
    options.timeoutMs = 5000;
    auto req = engine::HttpRequest::Get("https://127.0.0.1:" + std::to_string(server.port()) + "/m/wrk/s.xml",
                                        options);
    req->Wait();
    EXPECT_FALSE(req->ok());
    EXPECT_TRUE(req->text().empty());
    // A refused connection or a time-out would also leave ok() false and the text empty. The word
    // in the error shows that the certificate was the reason.
    EXPECT_NE(req->error().find("certificate"), std::string::npos) << req->error();
    EXPECT_GE(server.connections(), 1) << "the client did reach the server";
}

}  // namespace
