/*
 * Writes a run's input as text, reads it back strictly, and connects a recorder or a player to a
 * world's input system. The recorder copies the run's settings when it is built and then gains one
 * Frame per record_frame call. The player works the other way: step() runs the world with the next
 * logged delta, and during that frame take_frame hands over the logged events and moves on. Both
 * hold a plain pointer to the world, so they must be stopped or destroyed while it still exists.
 */
#include "engine/input/input_log.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/files.hpp"

namespace engine {

namespace {

// Stands for the format kMagic names, so the two change together; parse() expects an 'end' line
// from version 2 on.
constexpr int kVersion = 2;
constexpr std::string_view kMagic = "zevo-input-log 2";
// Logs of the first format have no 'end' line; they still replay.
constexpr std::string_view kMagicVersion1 = "zevo-input-log 1";
// Bounds of what a recorded run can hold: the window's frames are at most 0.25 s, fixed steps run
// at tens of hertz, screens are a few thousand pixels wide. Values beyond them are damage, and
// replaying them would run a world into nonsense rather than reproduce anything.
constexpr double kMaxFrameDelta = 1.0;
constexpr double kMinFixedDelta = 0.001;
constexpr double kMaxFixedDelta = 0.5;
constexpr int kMaxScreenSide = 32768;

// Without a precision, to_chars writes the shortest text that reads back to the same value,
// whatever the locale. The buffer is ample for the integers and doubles written here, so the
// result code isn't checked.
template <class T>
void put_number(std::string& out, T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Takes one number off the front of `text`, so calls can be chained along a line. from_chars
// doesn't skip spaces, hence the loop before it, and it accepts "inf" and "nan", hence the finite
// check after it.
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
  // With no further space `end` is npos, and substr then takes the whole rest.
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
  // The count lets parse() notice whole lines lost from the end, which would otherwise still read
  // as a good log.
  out += "end ";
  put_number(out, frames.size());
  out += '\n';
  return out;
}

// Goes through the text line by line and gives up at the first fault, so a caller gets a whole log
// or none. `version` stays 0 until the magic line is read, and `line_no` counts blank lines too,
// so that messages match what an editor shows.
std::optional<InputLog> InputLog::parse(std::string_view text, std::string* error) {
  InputLog log;
  int line_no = 0;
  int version = 0;
  bool have_seed = false, have_fixed_delta = false, have_screen = false, ended = false;
  auto fail = [&](std::string_view reason) -> std::optional<InputLog> {
    if (error) *error = fmt::format("input log line {}: {}", line_no, reason);
    return std::nullopt;
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    // Every line the recorder writes ends in a newline: a last line without one was cut off.
    if (nl == std::string_view::npos && !only_spaces(line)) return fail("the log ends in the middle of a line (cut off)");
    // A log saved with Windows line ends must still match the magic line exactly.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (only_spaces(line)) continue;
    if (version == 0) {
      if (line == kMagic) {
        version = kVersion;
      } else if (line == kMagicVersion1) {
        version = 1;
      } else {
        return fail("not an input log (bad first line)");
      }
      continue;
    }
    if (ended) return fail("entries after the 'end' line");
    const std::string_view word = next_word(line);
    const bool header_done = have_seed && have_fixed_delta && have_screen;
    bool ok = true;
    if (word == "seed" || word == "fixed_delta" || word == "screen") {
      if (!log.frames.empty()) return fail(fmt::format("'{}' after the first frame", word));
      // Picks the flag that belongs to this word, so one test refuses a repeated line for all
      // three header entries.
      bool& seen = word == "seed" ? have_seed : word == "fixed_delta" ? have_fixed_delta : have_screen;
      if (seen) return fail(fmt::format("a second '{}' line", word));
      seen = true;
      if (word == "seed") {
        ok = read_number(line, log.seed);
      } else if (word == "fixed_delta") {
        ok = read_number(line, log.fixed_delta);
        if (ok && !(log.fixed_delta >= kMinFixedDelta && log.fixed_delta <= kMaxFixedDelta)) {
          return fail(fmt::format("fixed delta {} is outside {} to {} s", log.fixed_delta, kMinFixedDelta,
                                  kMaxFixedDelta));
        }
      } else {
        ok = read_number(line, log.screen_width) && read_number(line, log.screen_height);
        if (ok && (log.screen_width < 0 || log.screen_height < 0 || log.screen_width > kMaxScreenSide ||
                   log.screen_height > kMaxScreenSide)) {
          return fail(fmt::format("screen size {} x {} is outside 0 to {}", log.screen_width, log.screen_height,
                                  kMaxScreenSide));
        }
      }
    } else if (word == "frame") {
      if (!header_done) return fail("a frame before the header's seed, fixed_delta and screen lines");
      Frame f;
      ok = read_number(line, f.dt);
      if (ok && !(f.dt >= 0.0 && f.dt <= kMaxFrameDelta)) {
        return fail(fmt::format("frame delta {} is outside 0 to {} s", f.dt, kMaxFrameDelta));
      }
      if (ok) log.frames.push_back(std::move(f));
    } else if (word == "end" && version >= 2) {
      // With 4 frames read, "end 5" is refused and "end 4" accepted. In a format 1 log 'end' isn't
      // a keyword here and goes to the event branch below.
      std::uint64_t count = 0;
      ok = read_number(line, count);
      if (ok && count != log.frames.size()) {
        return fail(fmt::format("the 'end' line counts {} frames, the log holds {}", count, log.frames.size()));
      }
      ended = true;
    } else {
      InputEvent e;
      if (!input_event_type_from_string(word, e.type)) return fail(fmt::format("unknown entry '{}'", word));
      if (log.frames.empty()) return fail("event before the first frame");
      ok = read_number(line, e.code) && read_number(line, e.value.x) && read_number(line, e.value.y);
      // An event line carries no frame number: it belongs to the last 'frame' line above it.
      if (ok) log.frames.back().events.push_back(e);
    }
    // Catches what the branches leave behind: "seed 7 8" reads 7, but the 8 is still on the line,
    // so the entry is refused.
    if (!ok || !only_spaces(line)) return fail(fmt::format("malformed '{}' entry", word));
  }
  if (version == 0) return fail("empty input log");
  ++line_no;  // what is missing would have come next
  if (!(have_seed && have_fixed_delta && have_screen)) return fail("the header ends early (cut off)");
  if (log.frames.empty()) return fail("the log holds no frames");
  if (version >= 2 && !ended) return fail("the log ends before its 'end' line (cut off)");
  return log;
}

bool InputLog::save(const std::filesystem::path& path, std::string* error) const {
  return write_text_file(path, to_text(), error);
}

std::optional<InputLog> InputLog::load(const std::filesystem::path& path, std::string* error) {
  auto text = read_text_file(path, error);
  if (!text) return std::nullopt;
  auto log = parse(*text, error);
  // Reached with an empty log when parse() refused the text; a failed read has already returned
  // with the reader's own message.
  if (!log && error) *error = path.string() + ": " + *error;
  return log;
}

// ---------------------------------------------------------------------------------------------------------------

InputRecorder::InputRecorder(World& world) : world_(&world) {
  // These four values are what a replay needs to build a matching world. They are taken now, so
  // later changes to the world's settings don't reach the log.
  log_.seed = world.seed();
  log_.fixed_delta = world.time().fixed_delta;
  log_.screen_width = app().screen_width();
  log_.screen_height = app().screen_height();
  InputSystem::of(world).set_recorder(this);
}

InputRecorder::~InputRecorder() { stop(); }

// Clearing world_ makes a second call do nothing, which lets the destructor call this after an
// explicit stop(). The log itself stays readable.
void InputRecorder::stop() {
  if (!world_) return;
  if (InputSystem* s = world_->system<InputSystem>()) s->set_recorder(nullptr);
  world_ = nullptr;
}

void InputRecorder::record_frame(double dt, std::span<const InputEvent> events) {
  // The span is just a view of the caller's events, so they are copied into the frame.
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

// Doesn't advance next_ itself: take_frame does that while step_frame runs. run() relies on it to
// come to an end.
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
  // Exact comparison is right here, since logged deltas read back to the same bits. A mismatch
  // gives a warning and the events are still delivered; next_ has already moved, hence the - 1 in
  // the message.
  if (dt != f.dt) {
    log_warning_once("input-replay-delta",
                     fmt::format("input replay: frame {} runs with delta {} but was recorded with {}", next_ - 1,
                                 dt, f.dt));
  }
  // Appends, so events already in `out` stay in front.
  out.insert(out.end(), f.events.begin(), f.events.end());
}

}  // namespace engine
