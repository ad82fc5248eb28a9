#pragma once
// A scripted HTTP/1.1 server on a loopback address for tests of HTTP clients.
//
// Routes answer with a status, headers and a body, optionally after a delay, trickled in pieces or
// cut short; or as a broken server would, with raw bytes, a flood of headers or a reset connection.
// Every request that arrives is recorded (unscripted ones get 404). The server only binds
// 127.0.0.0/8 addresses, answers one request per connection, and stops by itself when its lifetime
// ends or when it is destroyed; every wait inside it is bounded and ends early on stop.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct LoopbackRoute {
  std::string method = "GET";
  std::string path;  // matched exactly against the request's path (the query is not part of it)
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double delay_seconds = 0.0;                 // wait before sending anything
  std::size_t trickle_bytes = 0;              // > 0: the body goes out in pieces of this size...
  double trickle_interval_seconds = 0.0;      // ...each after this pause
  bool trickle_head = false;                  // the status line and headers trickle too
  std::optional<std::size_t> truncate_after;  // announce the whole body, send this many bytes, hang up
  bool close_delimited = false;               // no Content-Length: the body ends when the connection closes
  // Broken servers:
  std::optional<std::string> raw_answer;  // sent as it is, in place of the status line, headers and body
  std::size_t header_flood_bytes = 0;     // header lines of about this many bytes follow the status line
  bool reset = false;                     // once the answer (if any) is out, the connection is reset
};

struct RecordedRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string server_address;  // the address the request arrived at

  // The first header of that name (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

class LoopbackServer {
 public:
  // Binds `address` (127.x.y.z, else std::invalid_argument) on a free port and starts serving.
  explicit LoopbackServer(std::string address = "127.0.0.1", double lifetime_seconds = 60.0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Adds a route; one with the same method and path is replaced.
  void add_route(LoopbackRoute route);

  const std::string& address() const { return address_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "") const;

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Waits (at most `timeout_seconds`) until `n` requests have arrived.
  bool wait_for_requests(std::size_t n, double timeout_seconds) const;

  // Stops accepting, interrupts open connections and joins every thread. Idempotent.
  void stop();
  bool running() const;

 private:
  void accept_loop(double lifetime_seconds);
  void serve(int fd);
  // Sleeps up to `seconds`; false when the server stopped meanwhile.
  bool pause(double seconds);
  bool send_all(int fd, std::string_view data);
  // Sends `data` in pieces, pausing before each; false when the server stopped or the peer left.
  bool trickle(int fd, std::string_view data, std::size_t piece, double interval);

  std::string address_;
  int port_ = 0;
  int listen_fd_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<LoopbackRoute> routes_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> connections_;

  std::mutex stop_mutex_;  // serialises stop() between the owner and the lifetime timer
  std::thread acceptor_;
};

}  // namespace test_support
