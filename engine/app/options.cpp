/*
 * Turns the command line into AppOptions. parse_app_options walks the arguments once from left to
 * right, and the two number parsers accept a text only if all of it is a number. The first bad
 * argument ends the walk with a message in error and no options; when an option is repeated, the
 * last one wins.
 */
#include "engine/app/options.hpp"

#include <charconv>
#include <cmath>

namespace engine {
namespace {

// Plain decimal notation only: strtod would also take hexadecimal ("0x10"), "inf" and "nan", and
// read them in the C locale of the moment.
bool parse_double(const std::string& s, double& out) {
  double v = 0.0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Stopping short of the end refuses trailing text such as "10s". from_chars itself accepts "inf"
  // and "nan", so isfinite has to turn them away. out changes only on success.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parse_u64(const std::string& s, std::uint64_t& out) {
  // An unsigned target makes from_chars refuse a minus sign, and a number too large for 64 bits
  // comes back as an error. For "12x" out is already 12 when this returns false, so callers must
  // drop it on failure.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

}  // namespace

std::string app_usage() {
  return "usage: zevo [--headless] [--app com.tarnwick.<species>] [--data-dir DIR] [--seconds N] [--seed N]\n"
         "            [--scene NAME] [--map N] [--screenshot FILE] [--debug-view] [--replay FILE] [--record FILE]\n";
}

std::optional<AppOptions> parse_app_options(const std::vector<std::string>& args, std::string& error) {
  AppOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Moves the loop's own index, so the value is not read again as an option. It is taken as it
      // stands: "--seconds -5" gets as far as the range check and fails there.
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument further along still fails.
      o.help = true;
    } else if (a == "--app") {
      if (!value(o.app_id)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(o.data_dir)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--debug-view") {
      o.debug_view = true;
    } else if (a == "--replay") {
      if (!value(o.replay)) return std::nullopt;
    } else if (a == "--record") {
      if (!value(o.record)) return std::nullopt;
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      if (!parse_double(v, o.seconds) || o.seconds < 0.0) {
        error = "--seconds needs a number of seconds, not '" + v + "'";
        return std::nullopt;
      }
      // Tells a typed 60 from the default 60.
      o.seconds_given = true;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!parse_u64(v, o.seed)) {
        error = "--seed needs a whole number, not '" + v + "'";
        return std::nullopt;
      }
      o.seed_given = true;
    } else if (a == "--map") {
      if (!value(v)) return std::nullopt;
      std::uint64_t m = 0;
      // The range is checked on the 64-bit number, before the cast: 4294967297 narrowed to int
      // first could pass as map 1.
      if (!parse_u64(v, m) || m < 1 || m > 99) {
        error = "--map needs a map number from 1 to 99, not '" + v + "'";
        return std::nullopt;
      }
      o.map = static_cast<int>(m);
      o.map_given = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
      // An empty scene means that none was chosen, so an explicit empty value is refused.
      if (o.scene.empty()) {
        error = "--scene needs a scene name or path";
        return std::nullopt;
      }
    } else {
      error = "unknown argument '" + a + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace engine
