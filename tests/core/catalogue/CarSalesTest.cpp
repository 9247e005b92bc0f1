// The car-sale list: reading the notice document, and fetching it from a server on 127.0.0.1 started by the test.
#include "vehicle/CatalogueTestSupport.h"

#include "core/CarSales.h"
#include "core/Cars.h"
#include "core/catalogue/TestHttpServer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using catalogue_test::FreshStore;
using catalogue_test::TestHttpServer;

namespace {

// Follows a car-sale notice from text to price. Parse turns the document into a map of car index
// to price, StartDownload fetches a document and Poll drives it until the result is in
// CarSales::Table(), and IsCarOnSale and GetCarPrice compare that table with the catalogue cost.
// The table and the server address variable are shared by the whole process, so the fixtures reset
// them around each test. kCars is the catalogue size handed to Parse, which makes 0 to 9 the valid
// indices.
constexpr int kCars = 10;

// ---- reading the document ---------------------------------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string document;
    // True means the document could be read, even if every entry in it was skipped.
    bool ok;
    std::map<int, int> prices;
};

TEST(CarSaleParseTest, Documents) {
    // A bad entry is skipped and reading goes on, but a repeated index ends the list: entries 1,
    // 3, 1, 4 give cars 1 and 3, and car 4 is not reached. A valid index counts as used even when
    // its price was rejected, so a later entry cannot supply another price for that car. Documents
    // that are not well formed, or that declare a document type, are refused as a whole and give
    // no prices.
    const ParseCase cases[] = {
        {"good", "<r><E><I>1</I><V>900</V></E><E><I>3</I><V>10</V></E></r>", true, {{1, 900}, {3, 10}}},
        {"elements anywhere, any root, extra children", "<sales><x><E><V>5</V><I>2</I><Z/></E></x><E><I> 4 </I><V>+7</V></E></sales>",
         true, {{2, 5}, {4, 7}}},
        {"first I and V of an element", "<r><E><I>1</I><I>2</I><V>50</V><V>60</V></E></r>", true, {{1, 50}}},
        {"price that is not a number is skipped", "<r><E><I>2</I><V>abc</V></E><E><I>3</I><V>1.5</V></E><E><I>4</I><V>8</V></E></r>",
         true, {{4, 8}}},
        {"index that is not a number is skipped", "<r><E><I>x</I><V>5</V></E><E><I></I><V>5</V></E><E><I>5</I><V>6</V></E></r>",
         true, {{5, 6}}},
        {"negative price is skipped", "<r><E><I>1</I><V>-500</V></E><E><I>2</I><V>0</V></E></r>", true, {{2, 0}}},
        {"index outside the catalogue is skipped", "<r><E><I>10</I><V>5</V></E><E><I>-1</I><V>5</V></E><E><I>9</I><V>5</V></E></r>",
         true, {{9, 5}}},
        {"overflowing numbers are skipped", "<r><E><I>1</I><V>99999999999</V></E><E><I>2</I><V>2147483647</V></E></r>",
         true, {{2, 2147483647}}},
        {"element without I or V is skipped", "<r><E><V>5</V></E><E><I>1</I></E><E><I>2</I><V>3</V></E></r>", true, {{2, 3}}},
        {"a repeated index keeps the first price and ends the list",
         "<r><E><I>1</I><V>900</V></E><E><I>3</I><V>10</V></E><E><I>1</I><V>5</V></E><E><I>4</I><V>1</V></E></r>", true,
         {{1, 900}, {3, 10}}},
        {"a repeat ends the list also when the first entry was skipped for its price",
         "<r><E><I>2</I><V>3</V></E><E><I>1</I><V>-1</V></E><E><I>1</I><V>70</V></E></r>", true, {{2, 3}}},
        {"... also for a price that is not a number",
         "<r><E><I>1</I><V>x</V></E><E><I>1</I><V>70</V></E><E><I>2</I><V>3</V></E></r>", true, {}},
        {"an entry skipped for its index names no car", "<r><E><I>1x</I><V>5</V></E><E><I>1</I><V>70</V></E></r>", true,
         {{1, 70}}},
        {"a repeated index with a negative price still ends the list",
         "<r><E><I>1</I><V>900</V></E><E><I>1</I><V>-5</V></E><E><I>4</I><V>1</V></E></r>", true, {{1, 900}}},
        {"no entries", "<r/>", true, {}},
        {"malformed", "<r><E><I>1</I><V>900</V></E>", false, {}},
        {"not XML", "sale: car 1 for 900", false, {}},
        {"empty", "", false, {}},
        {"document type declarations are refused",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"1\">]><r><E><I>&a;</I><V>5</V></E></r>", false, {}},
        {"external entities are refused",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><E><I>1</I><V>&x;</V></E></r>", false, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        CarSales::ParseResult r = CarSales::Parse(c.document, kCars);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.prices, c.prices);
        // A refusal has to come with a reason, since the download logs it.
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST(CarSaleParseTest, OversizeDocumentIsRefused) {
    // The finished document is well formed, and its repeated car 1 would merely end the list, so
    // only the size can explain the refusal. The loop stops at the first length above the limit.
    std::string doc = "<r>";
    while (doc.size() <= CarSales::MaxDocumentBytes) doc += "<E><I>1</I><V>5</V></E><!-- padding padding -->";
    doc += "</r>";
    CarSales::ParseResult r = CarSales::Parse(doc, kCars);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.prices.empty());
}

TEST(CarSaleParseTest, DeeplyNestedDocumentDoesNotExhaustTheStack) {
    std::string doc;
    // The entry lies 3000 levels down and must still be found. A reader that called itself for
    // each level would need as many stack frames.
    for (int i = 0; i < 3000; ++i) doc += "<a>";
    doc += "<E><I>1</I><V>5</V></E>";
    for (int i = 0; i < 3000; ++i) doc += "</a>";
    CarSales::ParseResult r = CarSales::Parse(doc, kCars);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.prices, (std::map<int, int>{{1, 5}}));
}

// ---- prices ----------------------------------------------------------------------------------------------------

class CarSalePriceTest : public ::testing::Test {
protected:
    // The table is static and outlives a test, so it is cleared before and after to keep entries
    // from crossing between tests.
    void SetUp() override { CarSales::Table().clear(); }
    void TearDown() override { CarSales::Table().clear(); }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // whole test.
    FreshStore store;
};

TEST_F(CarSalePriceTest, OnlyAPriceBelowTheCatalogueOnePutsACarOnSale) {
    Cars::PlayerCar* car = Cars::I()->GetPlayerCar(5);
    ASSERT_NE(car, nullptr);
    const int cost = car->Data()->costUnlock;
    // The cases need a positive cost: cost - 1 must not be negative, and a sale price of 0 must be
    // below the cost.
    ASSERT_GT(cost, 0);
    struct Case { int sale; bool onSale; int price; };
    // The sale price has to be strictly lower. An equal or higher one is ignored and the catalogue
    // price stands, while 0 is a valid sale price.
    const Case cases[] = {{cost - 1, true, cost - 1}, {0, true, 0}, {cost, false, cost}, {cost + 100, false, cost}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sale);
        CarSales::Table() = {{5, c.sale}};
        EXPECT_EQ(CarSales::IsCarOnSale(5), c.onSale);
        EXPECT_EQ(CarSales::GetCarPrice(5), c.price);
    }
    CarSales::Table().clear();
    EXPECT_FALSE(CarSales::IsCarOnSale(5));
    EXPECT_EQ(CarSales::GetCarPrice(5), cost);
    EXPECT_FALSE(CarSales::IsCarOnSale(-1));
    // No price for a car the catalogue does not have: never a free one.
    for (int index : {-1, Cars::I()->Count(), 100000}) EXPECT_EQ(CarSales::GetCarPrice(index), std::nullopt) << index;
}

// ---- fetching --------------------------------------------------------------------------------------------------

class CarSaleDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { CarSales::Table() = {{1, 123}}; }  // a table from before: every start empties it
    void TearDown() override {
        // The variable belongs to the process; left set, it would point later tests at a server
        // that has already stopped.
        unsetenv(CarSales::ServerUrlVariable);
        CarSales::Table().clear();
    }

    // Polls like the app root's task does, once a "frame", until done.
    static void Finish(CarSales::Download& d) {
        // A limit for the test itself, so a download that does not finish fails here instead of
        // hanging the run.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!d.Poll() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // ASSERT_TRUE returns only from this function, which must therefore be void; the calling
        // test goes on to its own checks.
        ASSERT_TRUE(d.isDone());
    }
    FreshStore store;
};

TEST_F(CarSaleDownloadTest, GoodNoticeFromTheConfiguredServerFillsTheTable) {
    TestHttpServer server(TestHttpServer::Mode::Respond, 200,
                          "<?xml version=\"1.0\"?><Sales><E><I>2</I><V>1000</V></E><E><I>7</I><V>2500</V></E></Sales>");
    setenv(CarSales::ServerUrlVariable, server.base().c_str(), 1);
    // The base address already ends in a slash, so the path is appended without another one.
    EXPECT_EQ(CarSales::NoticeUrl(), server.base() + "m/wrk/s.xml");
    auto d = CarSales::StartDownload();
    EXPECT_TRUE(CarSales::Table().empty()) << "the table from before must go at the start";
    Finish(*d);
    EXPECT_TRUE(d->applied());
    EXPECT_FALSE(d->failed());
    EXPECT_EQ(CarSales::Table(), (std::map<int, int>{{2, 1000}, {7, 2500}}));
    // rfind with position 0 can match only at the start, so comparing with 0 tests for a prefix;
    // the rest of the line, the HTTP version, is left open.
    EXPECT_EQ(server.lastRequestLine().rfind("GET /m/wrk/s.xml HTTP/", 0), 0u) << server.lastRequestLine();
}

TEST_F(CarSaleDownloadTest, BaseAddressWithoutTrailingSlash) {
    TestHttpServer server(TestHttpServer::Mode::Respond, 200, "<r/>");
    std::string base = server.base();
    // Removes the trailing slash; NoticeUrl has to put one in, or the port and the path would run
    // together.
    base.pop_back();
    setenv(CarSales::ServerUrlVariable, base.c_str(), 1);
    EXPECT_EQ(CarSales::NoticeUrl(), base + "/m/wrk/s.xml");
}

struct ServedCase {
    const char* name;
    int status;
    std::string body;
    bool applied;
    std::map<int, int> table;
    // Applied documents log too: the reason why an entry was skipped or the list ended.
    const char* logged;  // fragment of the logged reason
};

TEST_F(CarSaleDownloadTest, WhatTheServerSends) {
    // Well-formed entries up to just past the limit, so the refusal is due to size and not to
    // content.
    std::string oversize = "<r>";
    while (oversize.size() <= CarSales::MaxDocumentBytes) oversize += "<E><I>1</I><V>5</V></E>";
    oversize += "</r>";
    // Applied rows keep their good entries and log the bad ones; failed rows leave the table
    // empty. The 500 row carries a notice that would parse, which shows that the status decides
    // before the body is used.
    const ServedCase cases[] = {
        {"duplicate index", 200, "<r><E><I>1</I><V>10</V></E><E><I>2</I><V>20</V></E><E><I>1</I><V>1</V></E><E><I>3</I><V>3</V></E></r>",
         true, {{1, 10}, {2, 20}}, "repeats car 1"},
        {"negative price", 200, "<r><E><I>1</I><V>-5000</V></E><E><I>2</I><V>20</V></E></r>", true, {{2, 20}}, "negative price"},
        {"non-numeric price", 200, "<r><E><I>1</I><V>cheap</V></E><E><I>2</I><V>20</V></E></r>", true, {{2, 20}},
         "not a decimal integer"},
        {"malformed document", 200, "<r><E><I>1</I><V>10</V>", false, {}, "Sale Error: not well-formed"},
        {"empty document", 200, "", false, {}, "Sale Error: "},
        {"over-size document", 200, oversize, false, {}, "Sale Error: response larger than"},
        {"server error", 500, "<r><E><I>1</I><V>10</V></E></r>", false, {}, "Sale Error: HTTP status 500"},
        {"missing notice", 404, "not here", false, {}, "Sale Error: HTTP status 404"},
    };
    for (const ServedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts an old entry back for every row, so an empty table at the end shows that a failed
        // download does not bring old prices back.
        CarSales::Table() = {{1, 123}};
        TestHttpServer server(TestHttpServer::Mode::Respond, c.status, c.body);
        // Each row starts its own server, so the address has to be set again before the download
        // starts.
        setenv(CarSales::ServerUrlVariable, server.base().c_str(), 1);
        engine::LogCapture log;
        auto d = CarSales::StartDownload();
        Finish(*d);
        EXPECT_EQ(d->applied(), c.applied);
        // Once finished, a download is either applied or failed, not both.
        EXPECT_EQ(d->failed(), !c.applied);
        EXPECT_EQ(CarSales::Table(), c.table);
        EXPECT_TRUE(log.Contains(c.logged)) << "expected a log line with: " << c.logged;
    }
}

TEST_F(CarSaleDownloadTest, OnlyHttpsIsFetchedExceptFromThisMachine) {
    for (const char* url : {"http://notices.example.invalid/", "ftp://127.0.0.1/", "file:///etc/passwd",
                            "http://127.0.0.1.example.invalid/", "http://localhost@example.invalid/"}) {
        SCOPED_TRACE(url);
        setenv(CarSales::ServerUrlVariable, url, 1);
        engine::LogCapture log;
        auto d = CarSales::StartDownload();
        Finish(*d);
        EXPECT_TRUE(d->failed());
        EXPECT_EQ(d->request(), nullptr);  // nothing was fetched
        EXPECT_TRUE(log.Contains("https only"));
    }
}

TEST_F(CarSaleDownloadTest, ServerThatRefusesTheConnection) {
    // The temporary string lives until the end of this statement, and setenv copies it, so the
    // pointer from c_str() is good for long enough.
    setenv(CarSales::ServerUrlVariable,
           ("http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/").c_str(), 1);
    engine::LogCapture log;
    auto d = CarSales::StartDownload();
    Finish(*d);
    EXPECT_TRUE(d->failed());
    EXPECT_FALSE(d->applied());
    // SetUp put car 1 in the table, so empty means the start cleared it and the failure added
    // nothing.
    EXPECT_TRUE(CarSales::Table().empty());
    EXPECT_TRUE(log.Contains("Sale Error: "));
}

TEST_F(CarSaleDownloadTest, ServerThatNeverAnswersTimesOut) {
    TestHttpServer server(TestHttpServer::Mode::Silent, 200, "");
    setenv(CarSales::ServerUrlVariable, server.base().c_str(), 1);
    engine::LogCapture log;
    auto start = std::chrono::steady_clock::now();
    // A short time limit is passed in, so the test does not have to wait for the default one.
    auto d = CarSales::StartDownload(CarSales::NoticeUrl(), 300);
    // The game goes on while the request waits: polling returns at once.
    EXPECT_FALSE(d->Poll());
    Finish(*d);
    // Well below the 20 seconds Finish allows, so the request must have ended through its own time
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(d->failed());
    EXPECT_TRUE(CarSales::Table().empty());
    EXPECT_TRUE(log.Contains("Sale Error: "));
    // The request did reach the server, so the failure comes from the missing answer and not from
    // a failed connection.
    EXPECT_GE(server.requests(), 1);
}

TEST_F(CarSaleDownloadTest, ADownloadDroppedWhileRunningStopsCleanly) {
    TestHttpServer server(TestHttpServer::Mode::Silent, 200, "");
    // The limit is longer than the 3 seconds allowed below, so waiting for it during destruction
    // would fail the test.
    auto d = CarSales::StartDownload(server.base() + "m/wrk/s.xml", 5000);
    // Confirms that the transfer is still running; dropping a finished download would prove
    // nothing.
    EXPECT_FALSE(d->Poll());
    auto start = std::chrono::steady_clock::now();
    d.reset();  // the owner went away: the transfer is aborted, not waited out
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(CarSales::Table().empty());
}

}  // namespace
