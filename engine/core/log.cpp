/*
 * Sends log lines to stderr and to registered sinks, with one mutex guarding the sink list, the
 * silence count and the keys already warned about. A LogCapture is itself a sink that registers
 * for its own lifetime and stores what it receives.
 */
#include "engine/core/log.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  int silence = 0;
  std::set<std::string, std::less<>> once_keys;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

const char* to_string(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void add_log_sink(LogSink* sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.push_back(sink);
}

void remove_log_sink(LogSink* sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void log_message(LogLevel level, std::string_view line) {
  auto& s = state();
  // Sinks are called under the lock: lines from worker threads never interleave inside a sink.
  std::lock_guard lock(s.mutex);
  // Silence is a count, so nested captures can overlap; it mutes stderr alone, and sinks still get
  // the line.
  if (s.silence == 0) {
    std::fprintf(stderr, "[%s] %.*s\n", to_string(level), static_cast<int>(line.size()), line.data());
  }
  // The mutex is not recursive, so a sink must not log or add or remove sinks from write().
  for (LogSink* sink : s.sinks) sink->write(level, line);
}

bool log_warning_once(std::string_view key, std::string_view line) {
  {
    // This scope must end before log_message, which takes the same mutex.
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.once_keys.find(key) != s.once_keys.end()) return false;
    s.once_keys.emplace(key);
  }
  log_message(LogLevel::Warning, line);
  return true;
}

LogCapture::LogCapture(bool silence_console) : silence_(silence_console) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.push_back(this);
  if (silence_) ++s.silence;
}

LogCapture::~LogCapture() {
  auto& s = state();
  // Waits for a running log_message to finish, so write() is not in progress on this capture once
  // it is removed.
  std::lock_guard lock(s.mutex);
  s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), static_cast<LogSink*>(this)), s.sinks.end());
  if (silence_) --s.silence;
}

// Called by log_message with the mutex held, which serializes appends; the text is copied because
// line is only a view.
void LogCapture::write(LogLevel level, std::string_view line) { lines_.push_back({level, std::string(line)}); }

std::size_t LogCapture::count(LogLevel level) const {
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [level](const Line& l) { return l.level == level; }));
}

std::size_t LogCapture::count_containing(std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [text](const Line& l) { return l.text.find(text) != std::string::npos; }));
}

}  // namespace engine
