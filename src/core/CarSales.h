#pragma once
// The car-sale list: a small table of sale prices (car catalogue index -> price in game money) downloaded at
// start-up from the maker's notice server ("m/wrk/s.xml" under the server's base address). The app root
// exposes it as Utility::carSales(). The garage shows and charges GetCarPrice.
//
// The notice is outside input. Entries whose price is negative or not a decimal integer, and entries for a car
// index outside the catalogue, are ignored; when an index comes a second time the first price stands and the
// reading ends there (the entries before it stay). A failed download or an unreadable document applies nothing:
// the table stays empty and the reason is logged.
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Coroutine.h"
#include "platform/io/Http.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class CarSales {
public:
    static constexpr const char* NoticePath = "m/wrk/s.xml";
    static constexpr const char* ServerUrlVariable = "WRECKLUND_SERVER_URL";
    static constexpr std::size_t MaxDocumentBytes = 64 * 1024;
    static constexpr long TimeoutMs = 10000;

    // The notice server's base address: WRECKLUND_SERVER_URL when set and not empty, else the build's default.
    static std::string ServerBaseUrl();
    static std::string NoticeUrl();  // base + "m/wrk/s.xml" (exactly one slash between them)

    // Result of reading one notice document.
    struct ParseResult {
        bool ok = false;            // the document was read (entries may still have been skipped)
        std::string error;          // why not, when !ok
        std::map<int, int> prices;  // index -> price
        int skipped = 0;            // entries ignored (bad index or price)
        bool stoppedAtDuplicate = false;
    };
    // Reads a notice document. carCount is the catalogue size (indices 0..carCount-1 are accepted).
    static ParseResult Parse(const std::string& document, int carCount);

    // The download of one notice: the transfer runs off the main thread; Poll() on the main thread completes the
    // operation when it has finished, filling the table (or failing with the reason, which is logged).
    class Download : public engine::AsyncOperation {
    public:
        Download(const std::string& url, long timeoutMs);
        // True once finished (then applied() tells whether a table was taken).
        bool Poll();
        bool applied() const { return applied_; }
        std::shared_ptr<engine::HttpRequest> request() const { return request_; }

    private:
        std::shared_ptr<engine::HttpRequest> request_;  // none when the address was refused
        std::string refused_;
        bool applied_ = false;
    };
    // Empties the table and starts the download of the notice.
    static std::shared_ptr<Download> StartDownload(const std::string& url = NoticeUrl(), long timeoutMs = TimeoutMs);
    // The sale-notice task of the app root's first frame: StartDownload, then waits (a frame at a time) until
    // the download is done. The game goes on meanwhile and whatever the outcome.
    static engine::Task Run();

    // The sale table (what Utility::carSales() returns).
    static std::map<int, int>& Table();
    // True when the table holds the index and that price is below the car's CarData::costUnlock.
    static bool IsCarOnSale(int index);
    // The sale price when on sale, else CarData::costUnlock. No price for an index outside the catalogue: there
    // is no such car to buy, and a 0 would read as free.
    static std::optional<int> GetCarPrice(int index);
};
