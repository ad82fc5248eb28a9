/*
 * Runs HTTP requests on worker threads and hands each answer to the main thread through the
 * executor. A request is put into `outstanding` and `queue`; a worker takes it, perform() carries
 * out one exchange for each redirect step, and deliver() posts the callback. A watchdog thread
 * shuts the sockets of cancelled or overdue requests, while the guarded streams cap header bytes
 * and refuse late reads. One mutex protects the queue, the maps and the stop flags, and the atomic
 * `cancelled` flag decides whether a callback still runs. The destructor must join the workers
 * before the watchdog.
 */
#include "engine/platform/http.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace engine {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;
// Twenty watchdog ticks of 10 ms, so the watchdog acts well before a socket timeout does.
constexpr std::chrono::microseconds kBackstop{200'000};
// Timers round to milliseconds; a request that ends this close to its deadline ran out of time.
constexpr std::chrono::microseconds kSlack{5'000};

// Changes ASCII letters only, whatever the locale; other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// A parsed URL in normal form: scheme and host in lower case and the port always filled in. That
// lets same_origin() compare plain fields, so "Host" and "host:80" are one origin under http.
struct Url {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; IPv6 literals keep their brackets
  int port = 0;
  std::string target;  // path and query, at least "/"

  std::string origin() const { return scheme + "://" + host + ":" + std::to_string(port); }
  bool same_origin(const Url& o) const { return scheme == o.scheme && host == o.host && port == o.port; }
};

// Splits an absolute http(s) URL and answers nothing for any it cannot accept. After the scheme,
// "Host:8080?q=1#top" gives host "host", port 8080 and target "/?q=1".
std::optional<Url> parse_url(std::string_view s) {
  Url u;
  const auto sep = s.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  u.scheme = lowered(s.substr(0, sep));
  if (u.scheme != "http" && u.scheme != "https") return std::nullopt;
  std::string_view rest = s.substr(sep + 3);
  // The fragment is not sent to servers. It is cut first because it may itself hold '/' or '?',
  // which would confuse the split below.
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto path_at = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, path_at);
  std::string_view target = path_at == std::string_view::npos ? std::string_view("/") : rest.substr(path_at);
  // A user name or password before the host makes the whole URL invalid. An '@' in the path or
  // query is not affected.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 literal contains colons, so its port is looked for only after the bracket:
  // "[::1]:8080" gives "[::1]" and "8080".
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::nullopt;
      port = authority.substr(close + 2);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    if (c == ' ' || c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  u.host = lowered(host);
  // Also taken for a colon with nothing behind it, as in "host:".
  if (port.empty()) {
    u.port = u.scheme == "https" ? 443 : 80;
  } else {
    // Five digits give at most 99999, so `p` cannot overflow before the range check.
    if (port.size() > 5) return std::nullopt;
    int p = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      p = p * 10 + (c - '0');
    }
    if (p < 1 || p > 65535) return std::nullopt;
    u.port = p;
  }
  u.target = target.front() == '?' ? "/" + std::string(target) : std::string(target);
  // A space or line break would end the target early in the request line, so such a URL is refused
  // instead of escaped.
  for (char c : u.target) {
    if (c == ' ' || c == '\r' || c == '\n') return std::nullopt;
  }
  return u;
}

// Resolves a Location header against the URL that sent it.
std::optional<Url> resolve_location(const Url& base, std::string_view location) {
  if (location.empty()) return std::nullopt;
  if (location.find("://") != std::string_view::npos) return parse_url(location);
  if (location.starts_with("//")) return parse_url(base.scheme + ":" + std::string(location));
  // Starting from a copy keeps scheme, host and port, so a location that is only a path stays on
  // the same origin.
  Url next = base;
  if (location.front() == '/') {
    next.target = std::string(location);
  } else {
    // The query is dropped first because it may contain slashes. Base "/a/b?x=1/2" becomes "/a/b",
    // then "/a/", and location "c" gives "/a/c".
    std::string dir = base.target.substr(0, base.target.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    next.target = dir + std::string(location);
  }
  const auto hash = next.target.find('#');
  if (hash != std::string::npos) next.target.resize(hash);
  return next;
}

// What one exchange on the wire may still read. httplib's header reader grows its buffers without
// bound and its timeouts are per read, so every byte it reads passes through here first: the status
// line and headers count against the header cap until the response handler has them, and nothing
// is read once the deadline has passed.
struct ExchangeGuard {
  SteadyTime deadline;
  std::size_t head_limit = 0;
  std::size_t head_bytes = 0;
  bool head_done = false;
  // This flag and `overdue` tell perform() why a read was refused; httplib itself sees only a
  // failed read.
  bool head_overflow = false;
  bool overdue = false;
};

// Wraps the stream of a single exchange and borrows both the stream and the guard. Only reads are
// checked; writes pass straight through.
class GuardedStream final : public httplib::Stream {
 public:
  GuardedStream(httplib::Stream& inner, ExchangeGuard& guard) : inner_(inner), guard_(guard) {}

  bool is_readable() const override { return inner_.is_readable(); }
  bool is_writable() const override { return inner_.is_writable(); }
  ssize_t read(char* ptr, size_t size) override {
    // This stops the next read, not one that is already blocked; ending that is the watchdog's
    // task.
    if (std::chrono::steady_clock::now() >= guard_.deadline) {
      guard_.overdue = true;
      return -1;
    }
    if (!guard_.head_done) {
      if (guard_.head_bytes >= guard_.head_limit) {
        guard_.head_overflow = true;
        return -1;
      }
      // Never asks for more than the cap leaves. With a limit of 8192 and 8000 bytes taken, at
      // most 192 more are read, and the next read fails if the headers are still not complete.
      size = std::min(size, guard_.head_limit - guard_.head_bytes);
    }
    const ssize_t n = inner_.read(ptr, size);
    if (n > 0 && !guard_.head_done) guard_.head_bytes += static_cast<std::size_t>(n);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override { return inner_.write(ptr, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { inner_.get_remote_ip_and_port(ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { inner_.get_local_ip_and_port(ip, port); }
  socket_t socket() const override { return inner_.socket(); }

 private:
  httplib::Stream& inner_;
  ExchangeGuard& guard_;
};

// Waits until the socket is ready and answers false on timeout or error. A hangup or socket error
// also counts as ready, and the read or write that follows reports it.
bool wait_for_socket(int fd, short events, std::chrono::microseconds timeout) {
  pollfd p{fd, events, 0};
  // Rounded up, since poll() takes milliseconds: 300 microseconds become 1 ms and not 0, which
  // would not wait at all.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  const int limit = static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
  for (;;) {
    const int r = ::poll(&p, 1, limit);
    // A signal restarts the wait with the full timeout.
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// Leaves `ip` empty and `port` 0 when the call fails or the address is neither IPv4 nor IPv6.
void socket_address(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  ip.clear();
  port = 0;
  const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (sa.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&sa);
    if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) ip = text;
    port = ntohs(v4->sin_port);
  } else if (sa.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) ip = text;
    port = ntohs(v6->sin6_port);
  }
}

// The TLS connection httplib has set up, read and written with the client's socket timeouts.
class TlsStream final : public httplib::Stream {
 public:
  // Borrows the socket and the SSL object; neither is closed or freed here.
  TlsStream(int sock, SSL* ssl, std::chrono::microseconds read_timeout, std::chrono::microseconds write_timeout)
      : sock_(sock), ssl_(ssl), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  // Bytes OpenSSL has already decrypted no longer show on the socket, so they are asked for first;
  // poll() alone could wait for data that is already here.
  bool is_readable() const override { return SSL_pending(ssl_) > 0 || wait_for_socket(sock_, POLLIN, read_timeout_); }
  bool is_writable() const override { return wait_for_socket(sock_, POLLOUT, write_timeout_); }
  ssize_t read(char* ptr, size_t size) override {
    const int want = static_cast<int>(std::min<size_t>(size, INT_MAX));
    // A readable socket may carry only part of a record (or none of the application's data).
    for (int attempt = 0; attempt < 64; ++attempt) {
      if (SSL_pending(ssl_) <= 0 && !wait_for_socket(sock_, POLLIN, read_timeout_)) return -1;
      const int n = SSL_read(ssl_, ptr, want);
      // 0 is passed on as the end of the stream; only a negative result is examined further.
      if (n >= 0) return n;
      const int e = SSL_get_error(ssl_, n);
      // These two codes mean that OpenSSL needs more traffic before it can give data, so the loop
      // waits and tries again. Other codes end the read.
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
    }
    return -1;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!wait_for_socket(sock_, POLLOUT, write_timeout_)) return -1;
    // SSL_write takes an int, so a larger size is cut, and the returned count tells the caller how
    // much was sent.
    const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    return n > 0 ? n : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { socket_address(sock_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { socket_address(sock_, false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  SSL* ssl_;
  std::chrono::microseconds read_timeout_;
  std::chrono::microseconds write_timeout_;
};

// Joins httplib's split timeout: 2 s and 500000 us give 2500000 us.
std::chrono::microseconds timeout_of(time_t sec, time_t usec) {
  return std::chrono::seconds(sec) + std::chrono::microseconds(usec);
}

// httplib's clients with every exchange read through the guard.
class GuardedPlainClient final : public httplib::ClientImpl {
 public:
  GuardedPlainClient(const std::string& host, int port, ExchangeGuard& guard) : ClientImpl(host, port), guard_(guard) {}

 private:
  // httplib calls this with the connected socket, and `callback` performs the whole exchange.
  // Putting the guard around the stream here means that status line, headers and body all pass
  // through it.
  bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
    return httplib::detail::process_client_socket(socket.sock, read_timeout_sec_, read_timeout_usec_,
                                                  write_timeout_sec_, write_timeout_usec_, [&](httplib::Stream& strm) {
                                                    GuardedStream guarded(strm, guard_);
                                                    return callback(guarded);
                                                  });
  }
  ExchangeGuard& guard_;
};

class GuardedTlsClient final : public httplib::SSLClient {
 public:
  GuardedTlsClient(const std::string& host, int port, ExchangeGuard& guard) : SSLClient(host, port), guard_(guard) {}

 private:
  bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
    // Without a TLS session there is nothing to read through, so the exchange fails.
    if (socket.ssl == nullptr) return false;
    // The timeouts are read from the client at this point, so perform() has to set them before
    // send().
    TlsStream tls(socket.sock, socket.ssl, timeout_of(read_timeout_sec_, read_timeout_usec_),
                  timeout_of(write_timeout_sec_, write_timeout_usec_));
    GuardedStream guarded(tls, guard_);
    return callback(guarded);
  }
  ExchangeGuard& guard_;
};

// Picks the client by scheme. `guard` is held by reference and must outlive the client.
std::unique_ptr<httplib::ClientImpl> make_client(const Url& url, ExchangeGuard& guard) {
  std::string host = url.host;
  // The connection needs the bare address, "::1" instead of "[::1]"; the brackets remain in Url
  // for building text.
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (url.scheme == "https") return std::make_unique<GuardedTlsClient>(host, url.port, guard);
  return std::make_unique<GuardedPlainClient>(host, url.port, guard);
}

// A Content-Length is digits only, and every copy of it agrees; `out` gets the value.
bool read_content_length(std::string_view text, std::uint64_t& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the sum below cannot overflow.
  // `out` is untouched on failure.
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = v;
  return true;
}

// At most a short prefix of what a server sent goes into a message.
std::string quoted_prefix(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (char c : text.substr(0, kShown)) {
    const auto u = static_cast<unsigned char>(c);
    // Control and non-ASCII bytes become '?', so a server cannot break the message into several
    // lines.
    out += u < 0x20 || u >= 0x7f ? '?' : c;
  }
  if (text.size() > kShown) out += "...";
  return out + "'";
}

// Other 3xx codes, such as 304, are not followed and end as an error status.
bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Returns string literals, so the pointer stays valid for the life of the process. The text after
// the switch answers for a value outside the enumeration.
const char* to_string(HttpError error) {
  switch (error) {
    case HttpError::None:
      return "none";
    case HttpError::InvalidUrl:
      return "invalid URL";
    case HttpError::Connection:
      return "connection failed";
    case HttpError::Timeout:
      return "timed out";
    case HttpError::TooLarge:
      return "body too large";
    case HttpError::RedirectRefused:
      return "redirect refused";
    case HttpError::TooManyRedirects:
      return "too many redirects";
    case HttpError::Status:
      return "error status";
    case HttpError::Transfer:
      return "transfer failed";
    case HttpError::Cancelled:
      return "cancelled";
  }
  return "unknown";
}

// Compares names without regard to case and answers the first match. A missing header and an empty
// one look the same. The view points into this response and must not outlive it.
template <class Body>
std::string_view BasicHttpResponse<Body>::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (iequals(h.name, name)) return h.value;
  }
  return {};
}

// The body of header() is only in this source file, so both response types are instantiated here
// for other code to link against.
template struct BasicHttpResponse<std::string>;
template struct BasicHttpResponse<std::vector<std::uint8_t>>;

// The state shared by the client, its workers, the watchdog and the posted callbacks. It is held
// by shared_ptr so that a callback still waiting in the executor can find out whether the client
// is gone.
struct HttpClient::Impl {
  // One call by the user, shared by the map, the queue, the worker and the posted callback, so
  // cancelling never frees it under a worker. At most one of the two callbacks is set.
  struct Request {
    RequestId id = 0;
    std::string method;
    std::string url;
    std::vector<HttpHeader> headers;
    TextCallback text_done;
    BytesCallback bytes_done;
    SteadyTime deadline;
    // Set by cancel(), by the destructor and by delivery itself. Whoever sets it first wins, so a
    // callback runs at most once and not after a successful cancel.
    std::atomic<bool> cancelled{false};
  };
  // A request on the wire; both pointers stay valid until the worker removes the entry.
  struct Active {
    const Request* request;
    httplib::ClientImpl* client;
  };

  // Read by the workers without the mutex, so it must not change once the threads have started.
  HttpOptions options;
  MainThreadExecutor* executor = nullptr;
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable watch_wake;
  // A cancelled request stays here until a worker takes it out and skips it.
  std::deque<std::shared_ptr<Request>> queue;
  // From submission until delivery on the main thread or cancellation, so it includes answers that
  // are waiting in the executor.
  std::unordered_map<RequestId, std::shared_ptr<Request>> outstanding;
  std::vector<Active> active;
  RequestId next_id = 1;
  bool stopping = false;    // workers take no more requests
  bool watch_stop = false;  // the watchdog ends; set once the workers are joined
  std::vector<std::thread> workers;
  std::thread watchdog;

  // httplib 0.11 only knows per-read timeouts; this thread enforces the whole deadline by shutting
  // down the socket of a request that is overdue or cancelled, so not even a blocked read outlasts
  // it. stop() is the one client call that is safe from another thread, and it is repeated every
  // tick in case the socket did not exist yet.
  void watch() {
    std::unique_lock lock(mutex);
    while (!watch_stop) {
      // With nothing on the wire the thread sleeps without a timeout; perform() wakes it after
      // adding an entry.
      if (active.empty()) {
        watch_wake.wait(lock);
        continue;
      }
      const SteadyTime now = std::chrono::steady_clock::now();
      for (const Active& a : active) {
        // Called under the mutex. perform() removes its entry under the same mutex before its
        // client is destroyed, so the pointer cannot dangle here.
        if (a.request->cancelled.load() || now >= a.request->deadline) a.client->stop();
      }
      watch_wake.wait_for(lock, std::chrono::milliseconds(10));
    }
  }

  void work() {
    // OpenSSL writes to its socket with write(), which raises SIGPIPE on a connection the server has
    // closed; on these threads that is only a failed request, never the end of the process.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (;;) {
      std::shared_ptr<Request> r;
      {
        std::unique_lock lock(mutex);
        work_ready.wait(lock, [&] { return stopping || !queue.empty(); });
        // Stopping takes precedence over queued work: requests still waiting are dropped without a
        // callback.
        if (stopping) return;
        r = std::move(queue.front());
        queue.pop_front();
      }
      // Cancelled while it was queued, so no connection is made.
      if (r->cancelled.load()) continue;
      // The callback that was set decides the body type for the whole exchange.
      if (r->bytes_done) {
        deliver(r, perform<std::vector<std::uint8_t>>(*r));
      } else {
        deliver(r, perform<std::string>(*r));
      }
    }
  }

  // Posts the result; the main thread drops it when the request was cancelled or the client is gone.
  template <class Response>
  void deliver(const std::shared_ptr<Request>& r, Response response);

  // Runs on a worker and blocks until there is an answer or a reason for failure. Each turn of the
  // loop is one exchange with a new client, and all turns share the deadline set at submission.
  template <class Body>
  BasicHttpResponse<Body> perform(Request& r) {
    BasicHttpResponse<Body> out;
    out.url = r.url;
    // Empties the body but keeps the status, headers and URL collected so far, so a failed answer
    // can still be examined.
    auto fail = [&](HttpError e, std::string text) {
      out.ok = false;
      out.error = e;
      out.error_text = std::move(text);
      out.body.clear();
      return out;
    };
    // Checked on the worker, so a bad URL is reported through the callback like any other failure.
    std::optional<Url> url = parse_url(r.url);
    if (!url) return fail(HttpError::InvalidUrl, "invalid URL: " + r.url);
    std::string method = r.method;
    for (int redirects = 0;; ++redirects) {
      const SteadyTime start = std::chrono::steady_clock::now();
      // Time spent in the queue counts against the deadline as well.
      if (start >= r.deadline) return fail(HttpError::Timeout, "the deadline passed before the request could run");
      const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(r.deadline - start);
      // Connecting may not take longer than the request has left: with a 10 s limit and 3 s
      // remaining it gets 3 s. An option of zero or less becomes 1 ms.
      const auto connect_limit =
          std::min(remaining, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::duration<double>(std::max(0.001, options.connect_timeout_seconds))));

      // Declared before the client, which holds a reference to it and is destroyed first. Each
      // exchange gets a fresh header allowance.
      ExchangeGuard guard{r.deadline, options.max_header_bytes};
      std::unique_ptr<httplib::ClientImpl> client = make_client(*url, guard);
      httplib::ClientImpl& cli = *client;
      if (!cli.is_valid()) return fail(HttpError::Connection, "TLS is not available for " + url->origin());
      if (!options.ca_certificate_file.empty()) cli.set_ca_cert_path(options.ca_certificate_file);
      // Redirects are followed by this loop instead, where the origin and the count are checked.
      cli.set_follow_location(false);
      cli.set_keep_alive(false);
      cli.set_connection_timeout(connect_limit);
      // The socket timeouts are only a backstop a little past the deadline: the watchdog ends the
      // request at the deadline itself, so every way of running out of time reads as a timeout.
      cli.set_read_timeout(remaining + kBackstop);
      cli.set_write_timeout(remaining + kBackstop);

      httplib::Request hreq;
      hreq.method = method;
      hreq.path = url->target;
      // The caller's headers go out again with every redirect step.
      for (const auto& h : r.headers) hreq.headers.emplace(h.name, h.value);

      const std::size_t cap = options.max_body_bytes;
      Body body;
      bool too_large = false;
      std::string malformed;  // why the answer is not well-formed HTTP
      int status = 0;
      std::vector<HttpHeader> headers;
      // httplib calls this after the headers and before the body; returning false abandons the
      // transfer. The locals it captures outlive the call because send() blocks.
      hreq.response_handler = [&](const httplib::Response& res) {
        // From here on the bytes read belong to the body, which has its own cap, so the header cap
        // stops counting.
        guard.head_done = true;
        status = res.status;
        headers.clear();
        std::optional<std::uint64_t> declared;
        for (const auto& [k, v] : res.headers) {
          headers.push_back({k, v});
          if (!iequals(k, "Content-Length")) continue;
          std::uint64_t length = 0;
          // Two copies saying "5" pass, while "5" and "6" are refused because the end of the body
          // would be ambiguous.
          if (!read_content_length(v, length) || (declared && *declared != length)) {
            malformed = "a malformed Content-Length: " + quoted_prefix(v);
            return false;
          }
          declared = length;
        }
        // A declared length above the cap is refused before any of the body is read.
        if (declared && *declared > cap) {
          too_large = true;
          return false;
        }
        return true;
      };
      hreq.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
        if (r.cancelled.load() || std::chrono::steady_clock::now() >= r.deadline) return false;
        // Counts the bytes that arrive, which covers answers without a declared length. With a cap
        // of 1000, pieces of 600 and 600 stop at the second; exactly 1000 is accepted.
        if (body.size() + n > cap) {
          too_large = true;
          return false;
        }
        body.insert(body.end(), data, data + n);
        return true;
      };

      {
        // Registered before send(), so the watchdog can end the exchange in any phase, connecting
        // included.
        std::lock_guard lock(mutex);
        active.push_back({&r, &cli});
      }
      watch_wake.notify_all();
      httplib::Response hres;
      httplib::Error err = httplib::Error::Success;
      const bool sent = cli.send(hreq, hres, err);
      {
        std::lock_guard lock(mutex);
        // Must happen before the client is destroyed, on success and failure alike, or the
        // watchdog would call stop() on a dead object.
        std::erase_if(active, [&](const Active& a) { return a.client == &cli; });
      }

      // Still 0 when the exchange ended before the response handler ran.
      out.status = status;
      out.headers = std::move(headers);
      // The address that actually answered, after redirects, with the port always written out.
      out.url = url->scheme + "://" + url->host + ":" + std::to_string(url->port) + url->target;
      // Used only when the exchange failed, so a complete answer that arrives just before the
      // deadline is kept.
      const bool overdue = guard.overdue || std::chrono::steady_clock::now() + kSlack >= r.deadline;
      // The reasons recorded here are tested before httplib's own result, because a refused read
      // or a handler returning false reaches it only as a general failure. Cancellation comes
      // first, as it explains the others.
      if (r.cancelled.load()) return fail(HttpError::Cancelled, "cancelled");
      if (guard.head_overflow) {
        return fail(HttpError::Transfer, "the status line and headers are longer than " +
                                             std::to_string(options.max_header_bytes) + " bytes");
      }
      if (!malformed.empty()) return fail(HttpError::Transfer, malformed);
      if (too_large) {
        return fail(HttpError::TooLarge, "the body is larger than " + std::to_string(cap) + " bytes");
      }
      if (!sent) {
        // A connection timeout is reported as a timeout even when the connect limit ran out before
        // the deadline.
        if (overdue || err == httplib::Error::ConnectionTimeout) {
          return fail(HttpError::Timeout, "no complete answer within the deadline");
        }
        switch (err) {
          case httplib::Error::Connection:
          case httplib::Error::BindIPAddress:
            return fail(HttpError::Connection, "could not connect to " + url->origin());
          case httplib::Error::SSLConnection:
          case httplib::Error::SSLLoadingCerts:
          case httplib::Error::SSLServerVerification:
            return fail(HttpError::Connection,
                        "no secure connection to " + url->origin() + " (" + httplib::to_string(err) + ")");
          case httplib::Error::Write:
            return fail(HttpError::Connection, "the request could not be sent to " + url->origin());
          default:
            break;
        }
        // Connected and sent: whatever came back (or did not) was no complete HTTP answer.
        if (status > 0) return fail(HttpError::Transfer, "the answer ended early (" + httplib::to_string(err) + ")");
        return fail(HttpError::Transfer, "no well-formed HTTP answer (" + httplib::to_string(err) + ")");
      }
      if (hres.status < 100 || hres.status > 599) {
        return fail(HttpError::Transfer, "no HTTP status: " + std::to_string(hres.status));
      }
      out.status = hres.status;
      if (is_redirect(hres.status)) {
        const std::string location = hres.get_header_value("Location");
        std::optional<Url> next = resolve_location(*url, location);
        if (!next) return fail(HttpError::Transfer, "redirect without a usable Location");
        // Scheme and port count too, so a step from http to https on the same host is refused. As
        // a result the caller's headers go only to the origin that was asked for.
        if (!next->same_origin(*url)) {
          return fail(HttpError::RedirectRefused, "refused a redirect to another host: " + location);
        }
        // `redirects` is the number already followed. With a maximum of 2, the third redirect
        // fails; with 0, the first one does.
        if (redirects >= options.max_redirects) return fail(HttpError::TooManyRedirects, "too many redirects");
        // 303 asks for the result to be fetched with GET. The other codes repeat the method, so a
        // redirected POST stays a POST.
        if (hres.status == 303) method = "GET";
        url = std::move(next);
        continue;
      }
      // Moved before the status check, so an error status still delivers the server's body, unlike
      // the failures above.
      out.body = std::move(body);
      if (hres.status < 200 || hres.status > 299) {
        out.ok = false;
        out.error = HttpError::Status;
        out.error_text = "HTTP status " + std::to_string(hres.status);
        return out;
      }
      out.ok = true;
      return out;
    }
  }

  // Weak, because the object would otherwise keep itself alive. deliver() copies it into the
  // posted callback.
  std::weak_ptr<Impl> self;
};

template <class Response>
void HttpClient::Impl::deliver(const std::shared_ptr<Request>& r, Response response) {
  // The worker only posts; everything inside the lambda runs later, when the executor calls it.
  executor->post([weak = self, r, response = std::move(response)]() mutable {
    auto impl = weak.lock();
    // Dropped when the client is gone or the request was cancelled. Otherwise this marks it as
    // finished, so a later cancel() answers false.
    if (!impl || r->cancelled.exchange(true)) return;
    {
      std::lock_guard lock(impl->mutex);
      // Removed before the callback, and the lock is released as well, so the callback may start
      // or cancel requests without a deadlock. `impl` keeps the state alive even if the callback
      // destroys the client.
      impl->outstanding.erase(r->id);
    }
    if constexpr (std::is_same_v<Response, HttpBytesResponse>) {
      if (r->bytes_done) r->bytes_done(std::move(response));
    } else {
      if (r->text_done) r->text_done(std::move(response));
    }
  });
}

HttpClient::HttpClient(HttpOptions options, MainThreadExecutor& executor)
    : options_(options), impl_(std::make_shared<Impl>()) {
  // Options, executor and `self` are set before the first thread starts, since the threads read
  // them without a lock. The executor is held by plain pointer and must outlive the workers.
  impl_->options = options_;
  impl_->executor = &executor;
  impl_->self = impl_;
  // A setting of 0 still gives one worker; without one no request would ever finish.
  const std::size_t n = std::max<std::size_t>(1, options_.workers);
  // The threads take a plain pointer, which is valid because the destructor joins them before
  // `impl_` is released.
  for (std::size_t i = 0; i < n; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->work(); });
  impl_->watchdog = std::thread([impl = impl_.get()] { impl->watch(); });
}

// Cancels everything and waits for the threads, so requests still outstanding never get their
// callback. The wait is short because the watchdog shuts the sockets of running requests.
HttpClient::~HttpClient() {
  {
    // The flag changes under the mutex, so a worker cannot miss it between testing its condition
    // and going to sleep.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (auto& [id, r] : impl_->outstanding) r->cancelled.store(true);
  }
  impl_->work_ready.notify_all();
  impl_->watch_wake.notify_all();
  // The watchdog keeps stopping the cancelled sockets until the workers are out of their requests.
  for (auto& t : impl_->workers) t.join();
  {
    std::lock_guard lock(impl_->mutex);
    // Set only now: an earlier stop would leave a worker blocked in a read until its socket
    // timeout.
    impl_->watch_stop = true;
  }
  impl_->watch_wake.notify_all();
  impl_->watchdog.join();
}

namespace {
// A negative value becomes 0, so the request times out before it connects.
std::chrono::steady_clock::duration seconds_to_duration(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::max(0.0, s)));
}
}  // namespace

HttpClient::RequestId HttpClient::get_text(std::string url, TextCallback done, std::vector<HttpHeader> headers) {
  auto r = std::make_shared<Impl::Request>();
  r->method = "GET";
  r->url = std::move(url);
  r->headers = std::move(headers);
  r->text_done = std::move(done);
  // The deadline starts at submission, not when a worker takes the request.
  r->deadline = std::chrono::steady_clock::now() + seconds_to_duration(options_.deadline_seconds);
  std::lock_guard lock(impl_->mutex);
  r->id = impl_->next_id++;
  // Map and queue change under one lock, so the request can be cancelled as soon as a worker is
  // able to see it.
  impl_->outstanding[r->id] = r;
  impl_->queue.push_back(r);
  impl_->work_ready.notify_one();
  return r->id;
}

HttpClient::RequestId HttpClient::get_bytes(std::string url, BytesCallback done, std::vector<HttpHeader> headers) {
  auto r = std::make_shared<Impl::Request>();
  r->method = "GET";
  r->url = std::move(url);
  r->headers = std::move(headers);
  // Setting this callback is what makes work() collect the body as bytes.
  r->bytes_done = std::move(done);
  r->deadline = std::chrono::steady_clock::now() + seconds_to_duration(options_.deadline_seconds);
  std::lock_guard lock(impl_->mutex);
  r->id = impl_->next_id++;
  impl_->outstanding[r->id] = r;
  impl_->queue.push_back(r);
  impl_->work_ready.notify_one();
  return r->id;
}

// Queued like a GET, with the answer delivered as text. A redirect other than 303 sends the POST
// again.
HttpClient::RequestId HttpClient::post(std::string url, std::vector<HttpHeader> headers, TextCallback done) {
  auto r = std::make_shared<Impl::Request>();
  r->method = "POST";
  r->url = std::move(url);
  r->headers = std::move(headers);
  r->text_done = std::move(done);
  r->deadline = std::chrono::steady_clock::now() + seconds_to_duration(options_.deadline_seconds);
  std::lock_guard lock(impl_->mutex);
  r->id = impl_->next_id++;
  impl_->outstanding[r->id] = r;
  impl_->queue.push_back(r);
  impl_->work_ready.notify_one();
  return r->id;
}

// True when the request was still live, and then its callback will not run. An unknown, delivered
// or already cancelled id answers false.
bool HttpClient::cancel(RequestId id) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->outstanding.find(id);
  if (it == impl_->outstanding.end()) return false;
  const bool was_live = !it->second->cancelled.exchange(true);
  impl_->outstanding.erase(it);
  // Wakes the watchdog at once, so a request on the wire does not wait for the next tick. A worker
  // still using the request holds its own reference to it.
  impl_->watch_wake.notify_all();
  return was_live;
}

std::size_t HttpClient::outstanding() const {
  std::lock_guard lock(impl_->mutex);
  std::size_t n = 0;
  // Skips a request that is already marked but not yet removed, as can happen for a moment during
  // delivery.
  for (const auto& [id, r] : impl_->outstanding) n += r->cancelled.load() ? 0 : 1;
  return n;
}

}  // namespace engine
