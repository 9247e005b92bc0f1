/*
 * Downloads a sale notice, parses it into a table from car index to price, and answers price
 * questions from that table. StartDownload empties the table and starts the request; Poll must
 * then be called until it returns true, as Run does, and puts in the new prices once the notice
 * has parsed. A failed download adds nothing to the emptied table, so cars cost their normal
 * unlock price.
 */
#include "core/CarSales.h"

#include "core/Cars.h"
#include "platform/io/Log.h"
#include "platform/io/Xml.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <set>

#ifndef WRK_NOTICE_SERVER_URL
#define WRK_NOTICE_SERVER_URL "https://notices.wrecklund.invalid/"
#endif

namespace {

// A decimal int32 with optional surrounding white space and sign; nothing else.
bool ParseDecimal(const std::string& text, int& out) {
    std::size_t b = 0, e = text.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    if (b == e) return false;
    std::size_t i = b;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == e) return false;
    long long v = 0;
    for (; i < e; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The bound stops a long digit string before v can overflow. One past the int maximum is
        // let through here for "-2147483648"; the range check below still refuses 2147483648
        // without a minus.
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string CarSales::ServerBaseUrl() {
    const char* env = std::getenv(ServerUrlVariable);
    // A non-empty environment variable takes precedence over the built-in address.
    if (env && *env) return env;
    return WRK_NOTICE_SERVER_URL;
}

std::string CarSales::NoticeUrl() {
    std::string base = ServerBaseUrl();
    if (base.empty() || base.back() != '/') base += '/';
    return base + NoticePath;
}

CarSales::ParseResult CarSales::Parse(const std::string& document, int carCount) {
    ParseResult result;
    std::string error;
    auto doc = engine::XmlDocument::Parse(document, MaxDocumentBytes, &error);
    if (!doc) {
        result.error = error;
        return result;
    }
    result.ok = true;
    int position = 0;
    std::set<int> seen;  // cars named so far, also by entries skipped for their price
    for (pugi::xml_node e : doc->ElementsByName("E")) {
        ++position;
        pugi::xml_node iNode = engine::XmlDocument::FirstChild(e, "I");
        pugi::xml_node vNode = engine::XmlDocument::FirstChild(e, "V");
        int index = 0, price = 0;
        // Read here but judged after the duplicate test, so a car with an unreadable price still
        // counts as seen: entries (3, "abc") and (3, 100) leave car 3 without a price. An entry
        // with no V at all is dropped earlier and claims nothing.
        const bool priceRead = vNode && ParseDecimal(engine::XmlDocument::InnerText(vNode), price);
        if (!iNode || !vNode || !ParseDecimal(engine::XmlDocument::InnerText(iNode), index)) {
            engine::Log::Warningf("Sale notice: entry {} ignored (index or price is not a decimal integer)", position);
            ++result.skipped;
            continue;
        }
        // With 20 cars, indexes 0 to 19 pass. This runs before the duplicate test, so a repeated
        // unknown index does not end the list.
        if (index < 0 || index >= carCount) {
            engine::Log::Warningf("Sale notice: entry {} ignored (car {} is not in the catalogue)", position, index);
            ++result.skipped;
            continue;
        }
        if (!seen.insert(index).second) {
            // A repeated index ends the list (the entries before it stay), whatever price the repeat carries and
            // also when the earlier entry of that car was skipped for its price.
            engine::Log::Warningf("Sale notice: entry {} repeats car {}; the rest of the notice is ignored", position,
                                  index);
            result.stoppedAtDuplicate = true;
            break;
        }
        if (!priceRead) {
            engine::Log::Warningf("Sale notice: entry {} ignored (index or price is not a decimal integer)", position);
            ++result.skipped;
            continue;
        }
        if (price < 0) {
            engine::Log::Warningf("Sale notice: entry {} ignored (negative price {} for car {})", position, price,
                                  index);
            ++result.skipped;
            continue;
        }
        result.prices[index] = price;
    }
    return result;
}

// ---- download -----------------------------------------------------------------------------------------------

namespace {
// Only https is fetched; plain http only from this machine (a test server).
bool AllowedNoticeUrl(const std::string& url) {
    if (url.rfind("https://", 0) == 0) return true;
    if (url.rfind("http://", 0) != 0) return false;
    std::string host = url.substr(7, url.find_first_of("/?#", 7) - 7);
    // Drops user information up to the last "@", so that "localhost@other" is judged by the host
    // "other".
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // Tested before the port is cut off, since this address itself contains colons.
    if (host.rfind("[::1]", 0) == 0) return true;
    // Cuts the port, "localhost:8080" giving "localhost"; without a colon, find returns npos and
    // the host stays whole.
    host = host.substr(0, host.find(':'));
    return host == "localhost" || host == "127.0.0.1";
}
}  // namespace

CarSales::Download::Download(const std::string& url, long timeoutMs) {
    if (!AllowedNoticeUrl(url)) {
        // No request is created; the first Poll finds none and reports this text as the failure.
        refused_ = "the sale notice is fetched over https only (" + url + ")";
        return;
    }
    engine::HttpOptions options;
    options.timeoutMs = timeoutMs;
    options.connectTimeoutMs = timeoutMs;
    options.maxBytes = MaxDocumentBytes;
    request_ = engine::HttpRequest::Get(url, options);
}

bool CarSales::Download::Poll() {
    if (isDone()) return true;
    if (!request_) {
        engine::Log::Warningf("Sale Error: {}", refused_);
        Fail(refused_);
        return true;
    }
    if (!request_->isDone()) return false;
    if (!request_->ok()) {
        engine::Log::Warningf("Sale Error: {}", request_->error());
        Fail(request_->error());
        return true;
    }
    ParseResult parsed = Parse(request_->text(), Cars::I()->Count());
    if (!parsed.ok) {
        engine::Log::Warningf("Sale Error: {}", parsed.error);
        Fail(parsed.error);
        return true;
    }
    // Replaces the whole table, even when entries were skipped or the list ended at a duplicate; a
    // notice with no usable entry leaves it empty.
    Table() = std::move(parsed.prices);
    applied_ = true;
    Complete();
    return true;
}

std::shared_ptr<CarSales::Download> CarSales::StartDownload(const std::string& url, long timeoutMs) {
    Table().clear();
    return std::make_shared<Download>(url, timeoutMs);
}

engine::Task CarSales::Run() {
    std::shared_ptr<Download> d = StartDownload();
    auto done = [d] { return d->Poll(); };  // named: GCC 12 destroys a capturing lambda temporary twice
    co_await engine::WaitUntil(done);
}

// ---- prices -------------------------------------------------------------------------------------------------

std::map<int, int>& CarSales::Table() {
    static std::map<int, int> table;
    return table;
}

bool CarSales::IsCarOnSale(int index) {
    auto it = Table().find(index);
    if (it == Table().end()) return false;
    Cars::PlayerCar* car = Cars::I()->GetPlayerCar(index);
    // A price counts as a sale just when strictly lower: at an unlock cost of 5000, 3500 is a
    // sale, while 5000 or 6000 is not.
    return car && it->second < car->Data()->costUnlock;
}

std::optional<int> CarSales::GetCarPrice(int index) {
    Cars::PlayerCar* car = Cars::I()->GetPlayerCar(index);
    if (!car) return std::nullopt;
    // at() cannot throw here, as IsCarOnSale has just found the entry.
    if (IsCarOnSale(index)) return Table().at(index);
    return car->Data()->costUnlock;
}
