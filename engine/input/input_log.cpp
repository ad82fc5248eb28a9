#include "engine/input/input_log.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/files.hpp"

namespace engine {

namespace {

constexpr std::string_view kMagic = "zevo-input-log 1";

template <class T>
void put_number(std::string& out, T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

template <class T>
bool read_number(std::string_view& text, T& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  if (r.ec != std::errc()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(out)) return false;
  }
  text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
  return true;
}

std::string_view next_word(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::size_t end = text.find(' ');
  const std::string_view w = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return w;
}

bool only_spaces(std::string_view text) { return text.find_first_not_of(" \r") == std::string_view::npos; }

}  // namespace

std::string InputLog::to_text() const {
  std::string out;
  out += kMagic;
  out += "\nseed ";
  put_number(out, seed);
  out += "\nfixed_delta ";
  put_number(out, fixed_delta);
  out += "\nscreen ";
  put_number(out, screen_width);
  out += ' ';
  put_number(out, screen_height);
  out += '\n';
  for (const Frame& f : frames) {
    out += "frame ";
    put_number(out, f.dt);
    out += '\n';
    for (const InputEvent& e : f.events) {
      out += to_string(e.type);
      out += ' ';
      put_number(out, e.code);
      out += ' ';
      put_number(out, e.value.x);
      out += ' ';
      put_number(out, e.value.y);
      out += '\n';
    }
  }
  return out;
}

std::optional<InputLog> InputLog::parse(std::string_view text, std::string* error) {
  InputLog log;
  int line_no = 0;
  bool header = false;
  auto fail = [&](std::string_view reason) -> std::optional<InputLog> {
    if (error) *error = fmt::format("input log line {}: {}", line_no, reason);
    return std::nullopt;
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (only_spaces(line)) continue;
    if (!header) {
      if (line != kMagic) return fail("not an input log (bad first line)");
      header = true;
      continue;
    }
    const std::string_view word = next_word(line);
    bool ok = true;
    if (word == "seed") {
      ok = read_number(line, log.seed);
    } else if (word == "fixed_delta") {
      ok = read_number(line, log.fixed_delta) && log.fixed_delta > 0.0;
    } else if (word == "screen") {
      ok = read_number(line, log.screen_width) && read_number(line, log.screen_height) && log.screen_width >= 0 &&
           log.screen_height >= 0;
    } else if (word == "frame") {
      Frame f;
      ok = read_number(line, f.dt) && f.dt >= 0.0;
      if (ok) log.frames.push_back(std::move(f));
    } else {
      InputEvent e;
      if (!input_event_type_from_string(word, e.type)) return fail(fmt::format("unknown entry '{}'", word));
      if (log.frames.empty()) return fail("event before the first frame");
      ok = read_number(line, e.code) && read_number(line, e.value.x) && read_number(line, e.value.y);
      if (ok) log.frames.back().events.push_back(e);
    }
    if (!ok || !only_spaces(line)) return fail(fmt::format("malformed '{}' entry", word));
  }
  if (!header) return fail("empty input log");
  return log;
}

bool InputLog::save(const std::filesystem::path& path, std::string* error) const {
  return write_text_file(path, to_text(), error);
}

std::optional<InputLog> InputLog::load(const std::filesystem::path& path, std::string* error) {
  auto text = read_text_file(path, error);
  if (!text) return std::nullopt;
  return parse(*text, error);
}

// ---------------------------------------------------------------------------------------------------------------

InputRecorder::InputRecorder(World& world) : world_(&world) {
  log_.seed = world.seed();
  log_.fixed_delta = world.time().fixed_delta;
  log_.screen_width = app().screen_width();
  log_.screen_height = app().screen_height();
  InputSystem::of(world).set_recorder(this);
}

InputRecorder::~InputRecorder() { stop(); }

void InputRecorder::stop() {
  if (!world_) return;
  if (InputSystem* s = world_->system<InputSystem>()) s->set_recorder(nullptr);
  world_ = nullptr;
}

void InputRecorder::record_frame(double dt, std::span<const InputEvent> events) {
  log_.frames.push_back({dt, std::vector<InputEvent>(events.begin(), events.end())});
}

// ---------------------------------------------------------------------------------------------------------------

InputPlayer::InputPlayer(World& world, InputLog log) : world_(&world), log_(std::move(log)) {
  InputSystem::of(world).set_player(this);
}

InputPlayer::~InputPlayer() { stop(); }

void InputPlayer::stop() {
  if (!world_) return;
  if (InputSystem* s = world_->system<InputSystem>()) s->set_player(nullptr);
  world_ = nullptr;
}

bool InputPlayer::step() {
  if (!world_ || finished()) return false;
  world_->step_frame(next_delta());
  return true;
}

void InputPlayer::run() {
  while (step()) {
  }
}

void InputPlayer::take_frame(std::vector<InputEvent>& out, double dt) {
  if (finished()) return;
  const InputLog::Frame& f = log_.frames[next_++];
  if (dt != f.dt) {
    log_warning_once("input-replay-delta",
                     fmt::format("input replay: frame {} runs with delta {} but was recorded with {}", next_ - 1,
                                 dt, f.dt));
  }
  out.insert(out.end(), f.events.begin(), f.events.end());
}

}  // namespace engine
