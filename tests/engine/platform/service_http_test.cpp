/*
 * Exercises an HTTP client over real sockets on the loopback network: round trips, error kinds,
 * time limits, size caps, redirects, TLS and cancelling. Most tests add routes to the fixture's
 * scripted server, build a client with chosen limits and send each request through text(), which
 * pumps the shared executor until the callback has run. Two helper servers add a port where
 * connecting hangs and an https endpoint with a self-signed certificate. Clients are local to a
 * test, so they are destroyed before the fixture's server and executor.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/executor.hpp"
#include "engine/platform/http.hpp"
#include "tests/engine/platform/test_util.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using namespace engine;
using test_support::LoopbackRoute;
using test_support::LoopbackServer;
using test_support::pump_until;

class Http : public ::testing::Test {
 protected:
  // Binds the executor to the test's own thread; text() relies on this when it asks
  // is_main_thread() inside the callback.
  Http() { ex.bind_main_thread(); }

  // Limits for one client: the deadline in seconds and the body cap in bytes, 1 << 20 = 1048576 by
  // default. The header cap is left at the client's default, which the header flood test depends
  // on.
  HttpOptions options(double deadline = 5.0, std::size_t cap = 1u << 20) {
    HttpOptions o;
    o.connect_timeout_seconds = 2.0;
    o.deadline_seconds = deadline;
    o.max_body_bytes = cap;
    return o;
  }

  // Runs one text request to completion; the callback must come on the main thread, from the loop.
  HttpTextResponse text(HttpClient& client, const std::string& url, bool post = false,
                        std::vector<HttpHeader> headers = {}) {
    std::optional<HttpTextResponse> got;
    bool on_main = false;
    auto done = [&](HttpTextResponse r) {
      on_main = ex.is_main_thread();
      got = std::move(r);
    };
    if (post) {
      client.post(url, std::move(headers), done);
    } else {
      client.get_text(url, done, std::move(headers));
    }
    // Nothing has pumped the executor yet, so a response at this point would mean a callback from
    // inside the call itself. This also holds for addresses that are refused without any network
    // traffic.
    EXPECT_FALSE(got) << "called back before the loop ran";
    // The wait of 30 seconds is longer than the deadlines used with text(), 10 seconds at most, so
    // the client's own limit is expected to end a request first.
    EXPECT_TRUE(pump_until(
        ex, [&] { return got.has_value(); }, 30.0))
        << url;
    EXPECT_TRUE(on_main);
    // If the wait ran out, the expectations above have already failed; a default response lets the
    // test go on instead of reading an empty optional.
    return got.value_or(HttpTextResponse{});
  }

  MainThreadExecutor ex;
  // The second argument limits how long the server runs, in seconds: the last test in this file
  // passes 0.05 and waits for the server to stop by itself.
  LoopbackServer server{"127.0.0.1", 60.0};
};

TEST_F(Http, GetTextAndBytesRoundTrip) {
  server.add_route({.path = "/api/ad/fullscreen",
                    .headers = {{"Content-Type", "application/json"}, {"X-Ad", "7"}},
                    .body = R"({"id": 7})"});
  // The length is passed because the text contains NUL bytes. Built from the pointer alone, the
  // string would end at the first NUL, after 8 of its 16 bytes.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  server.add_route({.path = "/img/icon.png", .headers = {{"Content-Type", "image/png"}}, .body = png});
  HttpClient client(options(), ex);

  HttpTextResponse r = text(client, server.url("/api/ad/fullscreen?for_kids=true"), false, {{"X-Test", "yes"}});
  EXPECT_TRUE(r.ok) << r.error_text;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.error, HttpError::None);
  EXPECT_EQ(r.body, R"({"id": 7})");
  // The server sent X-Ad; finding it in lower case shows that the lookup ignores case.
  EXPECT_EQ(r.header("x-ad"), "7");
  EXPECT_EQ(r.header("content-type"), "application/json");

  std::optional<HttpBytesResponse> bytes;
  client.get_bytes(server.url("/img/icon.png"), [&](HttpBytesResponse b) { bytes = std::move(b); });
  ASSERT_TRUE(pump_until(
      ex, [&] { return bytes.has_value(); }, 30.0));
  EXPECT_TRUE(bytes->ok) << bytes->error_text;
  // Converts through unsigned bytes, so 0x89 compares as 137 even where char is signed.
  EXPECT_EQ(bytes->body, std::vector<std::uint8_t>(png.begin(), png.end()));

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/api/ad/fullscreen");
  EXPECT_EQ(reqs[0].query, "for_kids=true");
  EXPECT_EQ(reqs[0].header("x-test"), "yes");
  EXPECT_EQ(reqs[1].path, "/img/icon.png");
  // Both callbacks have run by now, so neither request may still be counted.
  EXPECT_EQ(client.outstanding(), 0u);
}

TEST_F(Http, PostSendsItsHeadersAndAnEmptyBody) {
  server.add_route({.method = "POST", .path = "/api/ad/42/click", .body = "tracked"});
  HttpClient client(options(), ex);
  HttpTextResponse r = text(client, server.url("/api/ad/42/click"), true, {{"accept", "application/json"}});
  EXPECT_TRUE(r.ok) << r.error_text;
  EXPECT_EQ(r.body, "tracked");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  // Sent as "accept" and looked up as "Accept": the case of a header name must not matter on the
  // server's side either.
  EXPECT_EQ(reqs[0].header("Accept"), "application/json");
  EXPECT_EQ(reqs[0].body, "");
  EXPECT_EQ(reqs[0].header("Content-Length"), "0");  // servers may refuse a POST without a length
}

TEST_F(Http, ErrorStatusesAreFailuresThatCarryTheStatus) {
  server.add_route({.path = "/broken", .status = 500, .body = "boom"});
  HttpClient client(options(), ex);
  struct Case {
    const char* path;
    int status;
  };
  // No route exists for /missing, so its 404 is the server's own answer to an unknown path.
  for (const Case& c : {Case{"/missing", 404}, Case{"/broken", 500}}) {
    SCOPED_TRACE(c.path);
    HttpTextResponse r = text(client, server.url(c.path));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, HttpError::Status);
    EXPECT_EQ(r.status, c.status);
    // The status has to appear as digits in the text, such as "404", not just in the status field.
    EXPECT_NE(r.error_text.find(std::to_string(c.status)), std::string::npos);
  }
  // The body that came with an error status is kept, whereas requests that time out or pass the
  // cap are expected to return an empty one.
  EXPECT_EQ(text(client, server.url("/broken")).body, "boom");
}

// A server that never answers, and ones that keep trickling (so no single read times out) in the
// body or already in the headers, all end at the deadline.
TEST_F(Http, SlowServersEndAtTheDeadline) {
  server.add_route({.path = "/silent", .body = "late", .delay_seconds = 20.0});
  // 200 bytes at one byte every 0.05 seconds take about 10 seconds. Each gap is only a tenth of
  // the 0.5 second deadline, so a limit on single reads would not end this.
  server.add_route(
      {.path = "/trickle", .body = std::string(200, 'x'), .trickle_bytes = 1, .trickle_interval_seconds = 0.05});
  // With trickle_head the 200 bytes of padding are slowed down too, so the deadline passes before
  // the headers are complete.
  server.add_route({.path = "/slow-head",
                    .headers = {{"X-Padding", std::string(200, 'p')}},
                    .body = "x",
                    .trickle_bytes = 1,
                    .trickle_interval_seconds = 0.05,
                    .trickle_head = true});
  HttpClient client(options(0.5), ex);
  for (const char* path : {"/silent", "/trickle", "/slow-head"}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    HttpTextResponse r = text(client, server.url(path));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, HttpError::Timeout) << r.error_text;
    // /trickle has delivered some bytes by the deadline; the client must drop them rather than
    // hand out part of a body.
    EXPECT_TRUE(r.body.empty());
    // The lower bound, a little under 0.5 to allow for timer slack, shows that the client really
    // waited. The upper one shows that it did not wait for the servers, which need 10 seconds or
    // more.
    EXPECT_GE(took, 0.45);
    EXPECT_LT(took, 5.0);
  }
}

// A listener whose accept queue is full and never drained: connecting to it hangs, as with a host
// that drops packets.
class UnansweredPort {
 public:
  UnansweredPort() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel for a free one. getsockname() writes the chosen port back
    // into sa, which then serves as the address for the connect below.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // A backlog of 0 asks for the shortest queue. On Linux that still leaves room for one finished
    // connection, which held_ takes, so later connects get no answer.
    EXPECT_EQ(::listen(listen_, 0), 0);
    socklen_t len = sizeof sa;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    held_ = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(held_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);  // fills the queue
  }
  ~UnansweredPort() {
    ::close(held_);
    ::close(listen_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listen_ = -1;
  // Kept open for the object's lifetime and never accepted; closing it earlier could make room in
  // the queue.
  int held_ = -1;
  int port_ = 0;
};

TEST_F(Http, AnUnansweredConnectEndsAtTheConnectTimeout) {
  UnansweredPort port;
  // The deadline of 10 seconds is far above the connect timeout of 0.3, so an end before 5 seconds
  // can only come from the connect timeout.
  HttpOptions o = options(10.0);
  o.connect_timeout_seconds = 0.3;
  HttpClient client(o, ex);
  const auto start = std::chrono::steady_clock::now();
  HttpTextResponse r = text(client, port.url());
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.error, HttpError::Timeout) << r.error_text;
  EXPECT_GE(took, 0.25);
  EXPECT_LT(took, 5.0);
}

TEST_F(Http, BodiesPastTheCapAreCutOffAndReported) {
  const std::string big(5000, 'b');
  server.add_route({.path = "/declared", .body = big});
  // A close-delimited body ends when the connection closes, so no length is announced and the
  // client has to count the bytes as they arrive.
  server.add_route({.path = "/streamed", .body = big, .close_delimited = true});
  // Exactly as long as the cap of 1000: the limit is inclusive, and only a longer body fails.
  server.add_route({.path = "/fits", .body = std::string(1000, 'f'), .close_delimited = true});
  HttpClient client(options(5.0, 1000), ex);
  for (const char* path : {"/declared", "/streamed"}) {
    SCOPED_TRACE(path);
    HttpTextResponse r = text(client, server.url(path));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, HttpError::TooLarge) << r.error_text;
    // The status line arrived before the body grew too long, so the status is still reported
    // although the request failed.
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
  }
  HttpTextResponse fits = text(client, server.url("/fits"));
  EXPECT_TRUE(fits.ok) << fits.error_text;
  EXPECT_EQ(fits.body.size(), 1000u);
}

TEST_F(Http, RedirectsStayOnTheirHost) {
  LoopbackServer other("127.0.0.2", 60.0);
  other.add_route({.path = "/elsewhere", .body = "should not be fetched"});
  server.add_route({.path = "/away", .status = 302, .headers = {{"Location", other.url("/elsewhere")}}});
  server.add_route({.path = "/old", .status = 301, .headers = {{"Location", "/new"}}});
  server.add_route({.path = "/new", .body = "moved here"});
  server.add_route({.path = "/loop", .status = 302, .headers = {{"Location", "/loop"}}});
  HttpClient client(options(), ex);

  HttpTextResponse refused = text(client, server.url("/away"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, HttpError::RedirectRefused) << refused.error_text;
  // The status is that of the refused redirect itself. The count of 0 on the next line shows that
  // the other host was not even asked.
  EXPECT_EQ(refused.status, 302);
  EXPECT_EQ(other.request_count(), 0u);

  HttpTextResponse followed = text(client, server.url("/old"));
  EXPECT_TRUE(followed.ok) << followed.error_text;
  EXPECT_EQ(followed.body, "moved here");
  // The response names the address that finally answered, not the one that was requested.
  EXPECT_EQ(followed.url, server.url("/new"));

  HttpTextResponse looping = text(client, server.url("/loop"));
  EXPECT_EQ(looping.error, HttpError::TooManyRedirects);
  // One request for /away, two for /old and /new, then the first one for /loop plus one for each
  // redirect allowed. With a limit of 5, for instance, that would be 1 + 2 + 1 + 5 = 9.
  EXPECT_EQ(server.requests().size(), 1u + 2u + 1u + static_cast<std::size_t>(client.options().max_redirects));
}

TEST_F(Http, BrokenTransfersAndBadAddressesFail) {
  // The body is cut after 10 of its 100 bytes. What did arrive must not be passed on as if it were
  // the answer.
  server.add_route({.path = "/cut", .body = std::string(100, 'c'), .truncate_after = 10});
  HttpClient client(options(), ex);
  HttpTextResponse cut = text(client, server.url("/cut"));
  EXPECT_FALSE(cut.ok);
  EXPECT_EQ(cut.error, HttpError::Transfer) << cut.error_text;
  EXPECT_TRUE(cut.body.empty());

  std::string closed_url;
  {
    // Starts a server only to learn a port that was free, then destroys it, so that nobody listens
    // at closed_url when the request is made.
    LoopbackServer gone("127.0.0.1", 60.0);
    closed_url = gone.url("/x");
  }
  EXPECT_EQ(text(client, closed_url).error, HttpError::Connection);
  // In turn: a scheme that is not supported, no scheme at all, an empty host, and a port above
  // 65535.
  for (const char* bad : {"ftp://127.0.0.1/x", "127.0.0.1/x", "http:///x", "http://127.0.0.1:99999/x"}) {
    EXPECT_EQ(text(client, bad).error, HttpError::InvalidUrl) << bad;
  }
}

// The status line and headers together stay under the header cap, however the server spreads them:
// many lines, one endless line, an endless status line. Headers that fit still pass.
TEST_F(Http, AHeaderFloodIsCutOffAtTheHeaderCap) {
  // 4u << 20 is 4 MiB, 64 times the cap of 64 KiB, so a client that read to the end would be far
  // past its limit.
  server.add_route({.path = "/many-lines", .body = "never", .header_flood_bytes = 4u << 20});
  // The raw answer has no line end after the header name, so a check made only between complete
  // lines would never get its turn.
  server.add_route(
      {.path = "/endless-line", .raw_answer = "HTTP/1.1 200 OK\r\nX-Endless: " + std::string(4u << 20, 'e')});
  server.add_route({.path = "/endless-status", .raw_answer = "HTTP/1.1 200 " + std::string(4u << 20, 's')});
  std::vector<std::pair<std::string, std::string>> fitting;
  // Twelve values of 4000 bytes are 48000 bytes, and with the names still below 65536. This shows
  // that the cap does not refuse large but acceptable headers.
  for (int i = 0; i < 12; ++i) fitting.emplace_back("X-Part-" + std::to_string(i), std::string(4000, 'p'));
  server.add_route({.path = "/fits", .headers = fitting, .body = "fits"});
  HttpOptions o = options();
  // The error text checked below spells out 65536, which is 64u << 10. If the default cap changes,
  // the test stops here instead of failing on the wording.
  ASSERT_EQ(o.max_header_bytes, 64u << 10);
  HttpClient client(o, ex);
  for (const char* path : {"/many-lines", "/endless-line", "/endless-status"}) {
    SCOPED_TRACE(path);
    HttpTextResponse r = text(client, server.url(path));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, HttpError::Transfer) << r.error_text;
    EXPECT_NE(r.error_text.find("headers are longer than 65536 bytes"), std::string::npos) << r.error_text;
    EXPECT_TRUE(r.body.empty());
  }
  HttpTextResponse fits = text(client, server.url("/fits"));
  EXPECT_TRUE(fits.ok) << fits.error_text;
  EXPECT_EQ(fits.body, "fits");
  EXPECT_EQ(fits.header("X-Part-11").size(), 4000u);
}

// A server that answers, but not with HTTP, fails the transfer; it is no connection failure.
TEST_F(Http, MalformedAnswersAreTransferFailures) {
  // raw is sent in place of a composed answer. The row that resets the connection leaves it unset
  // and sets reset instead.
  struct Case {
    const char* path;
    std::optional<std::string> raw;
    bool reset = false;
  };
  // The rows go wrong at different points: in the status line, before any of it has arrived, or in
  // a Content-Length that is negative, not a plain number, or given twice with different values.
  // Reading "4x" as 4, for example, would wrongly turn that row into a good answer with the body
  // "body".
  const Case cases[] = {
      {"/garbage-status", "HTTP/1.1 two hundred OK\r\nContent-Length: 2\r\n\r\nhi"},
      {"/not-http", "hello there, this is no web server\r\n\r\n"},
      {"/reset-before-status", std::nullopt, true},
      {"/closed-before-status", ""},
      {"/status-out-of-range", "HTTP/1.1 099 Odd\r\nContent-Length: 0\r\n\r\n"},
      {"/negative-length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nbody"},
      {"/length-with-letters", "HTTP/1.1 200 OK\r\nContent-Length: 4x\r\n\r\nbody"},
      {"/lengths-that-disagree", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nbody"},
  };
  for (const Case& c : cases) {
    LoopbackRoute route;
    route.path = c.path;
    route.raw_answer = c.raw;
    route.reset = c.reset;
    server.add_route(std::move(route));
  }
  HttpClient client(options(), ex);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpTextResponse r = text(client, server.url(c.path));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, HttpError::Transfer) << to_string(r.error) << ": " << r.error_text;
    EXPECT_TRUE(r.body.empty());
  }
  // One request for each row: a reset or an early close must not lead the client to try again.
  EXPECT_EQ(server.request_count(), std::size(cases));
}

// An https server on the loopback address with a certificate of its own for 127.0.0.1, written to
// `folder` for the client to trust.
class LoopbackTlsServer {
 public:
  // Builds a self-signed certificate, writes it to ca_file_ and starts serving with it on a thread
  // of its own. The same certificate is thus what the server presents and the root that a client
  // can be told to trust.
  explicit LoopbackTlsServer(const std::filesystem::path& folder) : ca_file_(folder / "loopback-root.pem") {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that may carry the extensions
    // added below.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    // Valid from an hour ago until an hour from now, so the start does not coincide with the
    // moment of the handshake.
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, and the certificate is later signed with its own key;
    // together this makes it self-signed.
    X509_set_issuer_name(cert_, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
    for (auto [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // Adds a copy at the end of the list, so the extension made here still has to be freed.
      X509_add_ext(cert_, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes after all fields and extensions are set, because the signature covers them; a
    // later change would make it invalid.
    X509_sign(cert_, key_, EVP_sha256());
    std::filesystem::create_directories(folder);
    if (FILE* f = std::fopen(ca_file_.c_str(), "w")) {
      PEM_write_X509(f, cert_);
      std::fclose(f);
    }
    server_ = std::make_unique<httplib::SSLServer>(cert_, key_);
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello over TLS", "text/plain");
    });
    server_->Get("/endless-header", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Endless", std::string(4u << 20, 'e'));
      res.set_content("x", "text/plain");
    });
    // Binds before the thread starts, so port_ is already known when the constructor returns and
    // url() can be used right away.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  // stop() ends the listen call that keeps the thread busy, and only then can join() return. The
  // certificate and the key are released after the thread has finished.
  ~LoopbackTlsServer() {
    server_->stop();
    thread_.join();
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  // The thread's lambda holds `this`, and the destructor frees key_ and cert_. A copy would have
  // neither a thread for its own address nor a right to free them.
  LoopbackTlsServer(const LoopbackTlsServer&) = delete;
  LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

  // bind_to_any_port() gives a negative number when it fails, so a positive port means that the
  // server is bound.
  bool valid() const { return server_->is_valid() && port_ > 0; }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  const std::filesystem::path& ca_file() const { return ca_file_; }

 private:
  std::filesystem::path ca_file_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = -1;
  std::thread thread_;
};

// TLS connections are read through the client's own stream: answers arrive, the header cap holds,
// and a server the client does not trust is a connection failure.
TEST_F(Http, TlsAnswersArriveUnderTheSameLimits) {
  test_support::ScratchFolder scratch("http_tls");
  LoopbackTlsServer tls(scratch.path());
  ASSERT_TRUE(tls.valid());
  HttpOptions trusting = options();
  // Makes the client accept this one certificate as a root; the second client below uses the same
  // limits without it.
  trusting.ca_certificate_file = tls.ca_file().string();
  HttpClient client(trusting, ex);
  HttpTextResponse hello = text(client, tls.url("/hello"));
  EXPECT_TRUE(hello.ok) << hello.error_text;
  EXPECT_EQ(hello.body, "hello over TLS");
  HttpTextResponse flood = text(client, tls.url("/endless-header"));
  EXPECT_EQ(flood.error, HttpError::Transfer) << flood.error_text;
  EXPECT_NE(flood.error_text.find("headers are longer"), std::string::npos) << flood.error_text;

  HttpClient untrusting(options(), ex);
  HttpTextResponse refused = text(untrusting, tls.url("/hello"));
  EXPECT_EQ(refused.error, HttpError::Connection) << refused.error_text;
}

TEST_F(Http, CancelledRequestsAndAClientThatGoesAwayNeverCallBack) {
  // The answer is held back for 20 seconds, longer than the client's deadline of 15, so both
  // requests are still open when they are cancelled or abandoned.
  server.add_route({.path = "/slow", .body = "late", .delay_seconds = 20.0});
  bool called = false;
  const auto start = std::chrono::steady_clock::now();
  {
    HttpClient client(options(15.0), ex);
    const auto id = client.get_text(server.url("/slow"), [&](HttpTextResponse) { called = true; });
    // Waits until the server has seen the request, so that cancel() meets one that is really in
    // flight and not one that is still to be sent.
    ASSERT_TRUE(server.wait_for_requests(1, 10.0));
    EXPECT_EQ(client.outstanding(), 1u);
    EXPECT_TRUE(client.cancel(id));
    // The id is used up by the first cancel, so a repeat reports false.
    EXPECT_FALSE(client.cancel(id));
    EXPECT_EQ(client.outstanding(), 0u);
    client.get_text(server.url("/slow"), [&](HttpTextResponse) { called = true; });
    ASSERT_TRUE(server.wait_for_requests(2, 10.0));
  }  // destroyed with a request in flight
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Pumps the executor after the client is gone: a callback still queued there would run now and
  // set `called`.
  for (int frame = 0; frame < 50; ++frame) ex.run_pending();
  EXPECT_FALSE(called);
  // Covers the client's destruction as well, which must not sit out the deadline of 15 seconds or
  // the server's delay of 20.
  EXPECT_LT(took, 5.0);
}

TEST(LoopbackServerFixture, RefusesAddressesOffTheLoopbackNetAndStopsByItself) {
  EXPECT_THROW(LoopbackServer("10.0.0.1"), std::invalid_argument);
  EXPECT_THROW(LoopbackServer("0.0.0.0"), std::invalid_argument);
  LoopbackServer brief("127.0.0.1", 0.05);
  // Polls for up to 200 * 5 ms = 1 second, ample for a limit of 0.05 seconds, and leaves as soon
  // as the server has stopped.
  for (int i = 0; i < 200 && brief.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(brief.running());
}

}  // namespace
