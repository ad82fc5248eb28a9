#pragma once
// Log lines (info, warning, error) with sinks that tests capture and assert on.

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* to_string(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;
};

// Sinks see every line. The console prints lines unless a capture that silences it is active.
void add_log_sink(LogSink* sink);
void remove_log_sink(LogSink* sink);
void log_message(LogLevel level, std::string_view line);

template <class... A>
void log_info(fmt::format_string<A...> f, A&&... a) {
  log_message(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void log_warning(fmt::format_string<A...> f, A&&... a) {
  log_message(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void log_error(fmt::format_string<A...> f, A&&... a) {
  log_message(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

// Logs a warning the first time `key` is seen in this process; later calls with the same key are silent.
bool log_warning_once(std::string_view key, std::string_view line);

// Records every line while alive. With `silence_console`, the console stays quiet meanwhile, so
// tests that provoke warnings on purpose keep their output readable.
class LogCapture : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool silence_console = true);
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void write(LogLevel level, std::string_view line) override;
  const std::vector<Line>& lines() const { return lines_; }
  std::size_t count(LogLevel level) const;
  std::size_t count_containing(std::string_view text) const;
  bool contains(std::string_view text) const { return count_containing(text) > 0; }
  void clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  bool silence_;
};

}  // namespace engine
