#pragma once
// HTTP client: GET of text or bytes and POST with headers and an empty body. Requests run on worker
// threads; each result is posted through the main-thread executor, so callbacks run on the main
// thread during a frame.
//
// Every request ends within its deadline (connect, headers, body and redirects together), a status
// line and headers past the header cap or a body larger than the size cap are cut off and reported,
// redirects are followed only within the same scheme, host and port, and a status outside 200..299 is
// a failure that carries the status. An answer that is not well-formed HTTP is a transfer failure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/executor.hpp"

namespace engine {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpOptions {
  double connect_timeout_seconds = 5.0;
  double deadline_seconds = 20.0;            // the whole request from the call on: queue, redirects, body
  std::size_t max_body_bytes = 16u << 20;    // a larger body is cut off and reported
  std::size_t max_header_bytes = 64u << 10;  // status line and headers together; more fails the transfer
  int max_redirects = 5;                     // same-host redirects followed at most
  std::size_t workers = 4;                   // requests that run side by side
  // PEM file of the roots trusted for https in place of the system's (a private server); "": the system's.
  std::string ca_certificate_file;
};

enum class HttpError {
  None,
  InvalidUrl,       // not an http:// or https:// URL with a host
  Connection,       // could not connect, or the request could not be sent
  Timeout,          // the deadline (or the connect timeout) passed
  TooLarge,         // the body passed max_body_bytes
  RedirectRefused,  // a redirect to another scheme, host or port
  TooManyRedirects,
  Status,     // an answer with a status outside 200..299
  Transfer,   // the answer was malformed, too long in its headers, ended early or never came
  Cancelled,  // cancelled, or the client shut down
};
const char* to_string(HttpError error);

template <class Body>
struct BasicHttpResponse {
  bool ok = false;  // a complete 2xx answer
  int status = 0;   // the last status received; 0 when no answer arrived
  HttpError error = HttpError::None;
  std::string error_text;  // "" when ok
  std::string url;         // the URL that answered (after redirects)
  std::vector<HttpHeader> headers;
  Body body;  // the body of a 2xx or error answer; empty when cut off or broken

  // The first header of that name (case-insensitive), or "".
  std::string_view header(std::string_view name) const;
};

extern template struct BasicHttpResponse<std::string>;
extern template struct BasicHttpResponse<std::vector<std::uint8_t>>;
using HttpTextResponse = BasicHttpResponse<std::string>;
using HttpBytesResponse = BasicHttpResponse<std::vector<std::uint8_t>>;

class HttpClient {
 public:
  using RequestId = std::uint64_t;
  using TextCallback = std::function<void(HttpTextResponse)>;
  using BytesCallback = std::function<void(HttpBytesResponse)>;

  explicit HttpClient(HttpOptions options = {}, MainThreadExecutor& executor = MainThreadExecutor::instance());
  // Cancels what is in flight and joins the workers; no callback of this client runs afterwards.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  RequestId get_text(std::string url, TextCallback done, std::vector<HttpHeader> headers = {});
  RequestId get_bytes(std::string url, BytesCallback done, std::vector<HttpHeader> headers = {});
  // POST with the given headers and an empty body; the answer's body comes back as text.
  RequestId post(std::string url, std::vector<HttpHeader> headers, TextCallback done);

  // Stops a request; its callback never runs. False when it already finished.
  bool cancel(RequestId id);
  // Requests whose callback has not run yet (queued, running or waiting for the frame).
  std::size_t outstanding() const;

  const HttpOptions& options() const { return options_; }

 private:
  struct Impl;
  HttpOptions options_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
