/*
 * Answers scripted HTTP over plain POSIX sockets, with one thread accepting connections and one
 * more thread for each accepted connection. A connection's thread parses the request, records it,
 * copies the matching route and then plays that route's answer or misbehaviour. The mutex guards
 * the routes, the recorded requests, the open descriptors, the connection threads and the stop
 * flag; one condition variable announces both new requests and stopping. Shutdown relies on order:
 * raise the flag, wake blocked sockets, join the acceptor, then join the connections.
 */
#include "tests/support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace test_support {
namespace {

// Compared with the size of connections_, which shrinks only in stop(). Finished connections
// therefore count too, making this a limit per server rather than on simultaneous clients.
constexpr std::size_t kMaxConnections = 256;
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
constexpr int kSocketTimeoutSeconds = 5;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test must come first, because std::equal takes its length from `a` alone and would read
// past a shorter `b`.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A status without a phrase here still gets a non-empty one, so 418 is sent as "HTTP/1.1 418
// Status".
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

LoopbackServer::LoopbackServer(std::string address, double lifetime_seconds) : address_(std::move(address)) {
  in_addr addr{};
  if (inet_pton(AF_INET, address_.c_str(), &addr) != 1 || (ntohl(addr.s_addr) >> 24) != 127) {
    throw std::invalid_argument("LoopbackServer binds loopback addresses (127.0.0.0/8) only: " + address_);
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("LoopbackServer: socket() failed");
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = addr;
  // Port 0 lets the kernel pick a free port, which getsockname reads back below; parallel tests
  // thus need no agreed numbers.
  sa.sin_port = 0;
  // The destructor does not run when a constructor throws, so the descriptor has to be closed by
  // hand on this path.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_fd_, 64) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("LoopbackServer: cannot listen on " + address_);
  }
  socklen_t len = sizeof sa;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // Started last, since the new thread uses listen_fd_ at once and url() needs port_ as soon as
  // the constructor returns.
  acceptor_ = std::thread([this, lifetime_seconds] { accept_loop(lifetime_seconds); });
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::add_route(LoopbackRoute route) {
  std::lock_guard lock(mutex_);
  std::erase_if(routes_, [&](const LoopbackRoute& r) { return r.method == route.method && r.path == route.path; });
  routes_.push_back(std::move(route));
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool LoopbackServer::wait_for_requests(std::size_t n, double timeout_seconds) const {
  std::unique_lock lock(mutex_);
  // The count covers the server's whole life, so requests that arrived before the call also
  // satisfy it, and n = 0 returns true at once.
  return changed_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), [&] { return requests_.size() >= n; });
}

bool LoopbackServer::running() const {
  std::lock_guard lock(mutex_);
  return !stopping_;
}

// Has no early return when stopping_ is already set: after the lifetime ends by itself, the
// threads still have to be joined and the listening socket closed here.
void LoopbackServer::stop() {
  std::lock_guard stop_lock(stop_mutex_);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // shutdown() wakes threads blocked in recv or send but keeps the descriptors open; each is
    // closed by its own connection thread.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  // Once the acceptor is gone nothing can add to connections_, so the swap below takes every
  // remaining thread.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  // Joined without holding mutex_, because each connection takes that mutex in finish() and would
  // otherwise deadlock with this loop.
  for (auto& t : connections) t.join();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
}

void LoopbackServer::accept_loop(double lifetime_seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(lifetime_seconds);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      // The lifetime is over: stop serving on our own; the owner's stop() joins what is left.
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
      changed_.notify_all();
      return;
    }
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms timeout brings the loop back to check the stop flag and the lifetime even when no
    // client connects.
    if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval tv{kSocketTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Held from the stop check until the descriptor and its thread are both stored, so stop() sees
    // either both or neither.
    std::lock_guard lock(mutex_);
    if (stopping_ || connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    open_fds_.push_back(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

bool LoopbackServer::pause(double seconds) {
  if (seconds <= 0.0) {
    std::lock_guard lock(mutex_);
    return !stopping_;
  }
  std::unique_lock lock(mutex_);
  // Waiting on the predicate means a notification for a new request does not cut the pause short;
  // only stopping does.
  return !changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
}

bool LoopbackServer::send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns writing to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process. A send may also take only part of the data, hence the loop.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// `piece` must be above zero or the loop would make no progress; serve() checks this before
// calling. Ten bytes in pieces of 4 go out as 4, 4 and 2, after three pauses.
bool LoopbackServer::trickle(int fd, std::string_view data, std::size_t piece, double interval) {
  while (!data.empty()) {
    if (!pause(interval)) return false;
    const std::string_view part = data.substr(0, piece);
    if (!send_all(fd, part)) return false;
    data.remove_prefix(part.size());
  }
  return true;
}

void LoopbackServer::serve(int fd) {
  // Every way out of serve() calls this once. Removing and closing under one lock keeps stop()
  // from shutting down a descriptor number the system has already reused.
  auto finish = [&] {
    std::lock_guard lock(mutex_);
    std::erase(open_fds_, fd);
    ::close(fd);
  };

  // Head: request line and headers, then a body of Content-Length bytes.
  std::string data;
  std::size_t head_end = std::string::npos;
  char buf[4096];
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeaderBytes) return finish();
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return finish();
    data.append(buf, static_cast<std::size_t>(n));
  }
  RecordedRequest req;
  req.server_address = address_;
  std::string_view head(data.data(), head_end);
  const auto line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  const auto sp1 = line.find(' ');
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, giving the target "/a?x=1", then the
  // path "/a" and the query "x=1".
  const auto sp2 = line.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return finish();
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const auto q = req.target.find('?');
  req.path = req.target.substr(0, q);
  if (q != std::string::npos) req.query = req.target.substr(q + 1);
  std::size_t content_length = 0;
  if (line_end != std::string_view::npos) {
    std::string_view rest = head.substr(line_end + 2);
    while (!rest.empty()) {
      const auto e = rest.find("\r\n");
      std::string_view h = rest.substr(0, e);
      rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
      const auto colon = h.find(':');
      if (colon == std::string_view::npos) continue;
      req.headers.emplace_back(std::string(trim(h.substr(0, colon))), std::string(trim(h.substr(colon + 1))));
      if (iequals(req.headers.back().first, "Content-Length")) {
        content_length =
            std::min<std::size_t>(std::strtoull(req.headers.back().second.c_str(), nullptr, 10), kMaxBodyBytes);
      }
    }
  }
  // The reads for the head may already have taken in some of the body, so those bytes are kept
  // before more are received.
  req.body = data.substr(head_end + 4);
  while (req.body.size() < content_length) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // A client that closes early or stays silent past the receive timeout is still recorded, with
    // the shorter body.
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }
  req.body.resize(std::min(req.body.size(), content_length));

  std::optional<LoopbackRoute> route;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : routes_) {
      // Copied so that the answer can be played without the lock while add_route() changes the
      // list.
      if (r.method == req.method && r.path == req.path) route = r;
    }
    // Recorded before the route's delay and answer, so a test can see a request whose response is
    // still pending.
    requests_.push_back(req);
  }
  changed_.notify_all();
  if (!route) {
    route = LoopbackRoute{};
    route->status = 404;
    route->body = "no route for " + req.method + " " + req.path;
  }

  if (!pause(route->delay_seconds)) return finish();
  if (route->raw_answer || route->reset) {
    if (route->raw_answer && !send_all(fd, *route->raw_answer)) return finish();
    if (route->reset) {
      // Closing with a zero linger time sends a reset instead of the orderly end of the stream.
      const linger abort_close{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_close, sizeof abort_close);
      return finish();
    }
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    return finish();
  }
  std::string out = "HTTP/1.1 " + std::to_string(route->status) + " " + reason(route->status) + "\r\n";
  if (route->header_flood_bytes > 0) {
    if (!send_all(fd, out)) return finish();
    out.clear();
    const std::string flood_line = "X-Flood: " + std::string(1014, 'f') + "\r\n";
    // Each line is 9 + 1014 + 2 = 1025 bytes and only whole lines are sent: asking for 2000 bytes
    // yields two lines, 2050 bytes. pause(0.0) does not wait; it only checks for a stop.
    for (std::size_t sent = 0; sent < route->header_flood_bytes; sent += flood_line.size()) {
      if (!pause(0.0) || !send_all(fd, flood_line)) return finish();
    }
  }
  bool has_type = false;
  for (const auto& [k, v] : route->headers) {
    out += k + ": " + v + "\r\n";
    has_type = has_type || iequals(k, "Content-Type");
  }
  if (!has_type) out += "Content-Type: text/plain\r\n";
  // Uses the full body's size even when truncate_after cuts it: "hello" cut after 2 announces 5
  // bytes and sends "he".
  if (!route->close_delimited) out += "Content-Length: " + std::to_string(route->body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  std::string_view body = route->body;
  if (route->truncate_after) body = body.substr(0, std::min(*route->truncate_after, body.size()));
  if (route->trickle_bytes > 0 && route->trickle_head) {
    // Head and body become one stream here, so a single piece may span the end of the headers and
    // the start of the body.
    out.append(body);
    body = {};
    if (!trickle(fd, out, route->trickle_bytes, route->trickle_interval_seconds)) return finish();
  } else {
    if (!send_all(fd, out)) return finish();
    if (route->trickle_bytes > 0) {
      if (!trickle(fd, body, route->trickle_bytes, route->trickle_interval_seconds)) return finish();
    } else if (!send_all(fd, body)) {
      return finish();
    }
  }
  ::shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket closes (bounded by the receive timeout).
  while (::recv(fd, buf, sizeof buf, 0) > 0) {
  }
  finish();
}

}  // namespace test_support
