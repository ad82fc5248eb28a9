/*
 * Turns the settings text into one script per service, then builds the services from those scripts
 * and publishes them in a global registry. Parsing walks the JSON through Section objects: a
 * reader asks for the keys it knows, and finish() then rejects whatever was not asked for.
 * StandInPlatform owns the services, while the registry holds plain pointers that are set last in
 * its constructor and cleared before the services are freed.
 */
#include "engine/platform/standins.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace engine {
namespace {

using nlohmann::json;

// Reads the keys of one JSON object into fields and complains about any key nobody asked for.
class Section {
 public:
  // Keeps a reference to the JSON object and a view of the origin, so both must outlive the
  // section.
  Section(const json& object, std::string path, std::string_view origin)
      : object_(object), path_(std::move(path)), origin_(origin) {
    if (!object_.is_object()) fail(path_, "expected an object");
  }

  [[noreturn]] void fail(const std::string& where, const std::string& reason) const {
    throw std::runtime_error(std::string(origin_) + ": " + where + ": " + reason);
  }

  // Records the key as known even when it is absent. Every read goes through here, which is what
  // lets finish() tell a misspelt key from an optional one.
  const json* find(const char* key) {
    seen_.insert(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  std::string at(const char* key) const { return path_ + "." + key; }

  // Like the other readers below, leaves `out` untouched when the key is missing, so the default
  // already in the field stands.
  void boolean(const char* key, bool& out) {
    if (const json* v = find(key)) {
      if (!v->is_boolean()) fail(at(key), "expected true or false");
      out = v->get<bool>();
    }
  }

  void number(const char* key, double& out, double min = 0.0) {
    if (const json* v = find(key)) {
      if (!v->is_number()) fail(at(key), "expected a number");
      const double d = v->get<double>();
      // Written as a negated comparison so that NaN, which compares false with everything, would
      // be refused too.
      if (!(d >= min)) fail(at(key), "expected a number of at least " + std::to_string(min));
      out = d;
    }
  }

  void integer(const char* key, int& out, int min = 0) {
    if (const json* v = find(key)) {
      if (!v->is_number_integer()) fail(at(key), "expected a whole number");
      const auto i = v->get<std::int64_t>();
      // The upper bound keeps the cast to int below from overflowing.
      if (i < min || i > 1'000'000'000) fail(at(key), "expected a whole number of at least " + std::to_string(min));
      out = static_cast<int>(i);
    }
  }

  void size(const char* key, std::size_t& out, std::size_t min) {
    if (const json* v = find(key)) {
      // The parser stores whole numbers without a minus sign as unsigned, so -1 and 5.0 both fail
      // here before any conversion could wrap or round them.
      if (!v->is_number_unsigned() || v->get<std::uint64_t>() < min) {
        fail(at(key), "expected a whole number of at least " + std::to_string(min));
      }
      out = static_cast<std::size_t>(v->get<std::uint64_t>());
    }
  }

  void text(const char* key, std::string& out) {
    if (const json* v = find(key)) {
      if (!v->is_string()) fail(at(key), "expected a string");
      out = v->get<std::string>();
    }
  }

  // Matches the exact, case-sensitive text that to_string() gives for each value; a value that is
  // not a string ends in the same error as an unknown name.
  void permission(const char* key, NotificationPermission& out) {
    if (const json* v = find(key)) {
      static constexpr NotificationPermission kAll[] = {
          NotificationPermission::NotRequested, NotificationPermission::Allowed, NotificationPermission::Denied,
          NotificationPermission::DeniedDontAskAgain, NotificationPermission::Blocked};
      if (v->is_string()) {
        for (NotificationPermission p : kAll) {
          if (v->get<std::string>() == to_string(p)) {
            out = p;
            return;
          }
        }
      }
      fail(at(key), "expected one of NotRequested, Allowed, Denied, DeniedDontAskAgain, Blocked");
    }
  }

  // The sub-object under `key`, if present.
  std::optional<Section> child(const char* key) {
    // The path grows with each level: "reward" inside "$.ads" becomes "$.ads.reward", which is
    // what error messages show.
    if (const json* v = find(key)) return Section(*v, at(key), origin_);
    return std::nullopt;
  }

  // Call this after the last read of the section; a key that is read later would be reported as
  // unknown. It stops at the first stray key.
  void finish() const {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (!seen_.count(it.key())) fail(path_ + "." + it.key(), "unknown key");
    }
  }

 private:
  const json& object_;
  std::string path_;
  std::string_view origin_;
  std::set<std::string, std::less<>> seen_;
};

void read_ads(Section s, AdsScript& a) {
  s.boolean("start_fails", a.start_fails);
  s.number("start_delay_seconds", a.start_delay_seconds);
  s.number("load_delay_seconds", a.load_delay_seconds);
  s.integer("fail_next_loads", a.fail_next_loads);
  s.integer("empty_next_loads", a.empty_next_loads);
  s.boolean("fail_all_loads", a.fail_all_loads);
  s.integer("fail_next_shows", a.fail_next_shows);
  s.integer("skip_reward_next_shows", a.skip_reward_next_shows);
  s.number("video_seconds", a.video_seconds);
  s.boolean("auto_close", a.auto_close);
  s.boolean("click_during_show", a.click_during_show);
  s.number("expiry_seconds", a.expiry_seconds);
  // A nested section keeps its own set of seen keys, so it needs its own finish(); the one on `s`
  // only checks the outer names.
  if (auto r = s.child("reward")) {
    r->text("type", a.reward.type);
    r->number("amount", a.reward.amount);
    r->finish();
  }
  if (auto p = s.child("paid")) {
    p->text("currency_code", a.paid.currency_code);
    int micros = static_cast<int>(a.paid.value_micros);
    p->integer("value_micros", micros);
    a.paid.value_micros = micros;
    p->finish();
  }
  s.finish();
}

void read_notifications(Section s, NotificationScript& n) {
  // Presence is tested first so that n.permission is assigned only when the file gives a value.
  // The starting value of `p` never gets through, as permission() either replaces it or throws.
  if (s.find("permission") != nullptr) {
    NotificationPermission p = NotificationPermission::NotRequested;
    s.permission("permission", p);
    n.permission = p;
  }
  s.permission("request_answer", n.request_answer);
  s.number("request_delay_seconds", n.request_delay_seconds);
  s.number("poll_interval_seconds", n.poll_interval_seconds);
  // Same pattern as above: an empty string in the file still counts as given, while a missing key
  // leaves the field alone.
  if (s.find("launch_intent") != nullptr) {
    std::string intent;
    s.text("launch_intent", intent);
    n.launch_intent = intent;
  }
  s.finish();
}

void read_review(Section s, ReviewScript& r) {
  s.boolean("info_available", r.info_available);
  s.boolean("launch_succeeds", r.launch_succeeds);
  s.number("delay_seconds", r.delay_seconds);
  s.finish();
}

void read_http(Section s, HttpOptions& h) {
  // The minimum of 0.001 refuses a zero timeout, whereas max_redirects below may be 0.
  s.number("connect_timeout_seconds", h.connect_timeout_seconds, 0.001);
  s.number("deadline_seconds", h.deadline_seconds, 0.001);
  s.size("max_body_bytes", h.max_body_bytes, 1);
  s.size("max_header_bytes", h.max_header_bytes, 1);
  s.integer("max_redirects", h.max_redirects);
  s.size("workers", h.workers, 1);
  s.text("ca_certificate_file", h.ca_certificate_file);
  s.finish();
}

// Does not own the services; all pointers stay null until a StandInPlatform is built.
PlatformServices g_services;

}  // namespace

// For example {"ads": {"video_seconds": -1}} opens a section at "$.ads", fails in number() and
// throws "settings: $.ads.video_seconds: expected a number of at least 0.000000". No partly filled
// settings are returned, since any error leaves by exception.
StandInSettings parse_standin_settings(std::string_view json_text, std::string_view origin) {
  // Declared ahead of the sections because they refer into it.
  json doc;
  try {
    doc = json::parse(json_text);
  } catch (const json::parse_error& e) {
    // Rethrown as std::runtime_error, which the library's own exceptions do not derive from, so
    // callers catch one type for syntax and content errors alike.
    throw std::runtime_error(std::string(origin) + ": malformed JSON: " + e.what());
  }
  StandInSettings out;
  Section root(doc, "$", origin);
  if (auto s = root.child("ads")) read_ads(std::move(*s), out.ads);
  if (auto s = root.child("analytics")) {
    s->boolean("start_succeeds", out.analytics.start_succeeds);
    s->finish();
  }
  if (auto s = root.child("notifications")) read_notifications(std::move(*s), out.notifications);
  if (auto s = root.child("review")) read_review(std::move(*s), out.review);
  if (auto s = root.child("http")) read_http(std::move(*s), out.http);
  root.finish();
  return out;
}

StandInSettings load_standin_settings(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form does not throw: a path that cannot be checked counts as missing and gives
  // the defaults. An empty file does exist, so it goes on to the parser and fails as malformed
  // JSON.
  if (!std::filesystem::exists(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_standin_settings(ss.str(), file.string());
}

PlatformServices& platform_services() { return g_services; }

// The folder is copied, not moved, into the first argument: the other arguments read it too, and
// their order of evaluation is not fixed.
StandInPlatform::StandInPlatform(std::filesystem::path data_folder, MainThreadExecutor& executor)
    : StandInPlatform(data_folder, load_standin_settings(data_folder / kStandInSettingsFile),
                      std::make_shared<JsonLinesAnalyticsSink>(data_folder / JsonLinesAnalyticsSink::kFileName),
                      executor) {}

// data_folder_ is the first member and so is initialised first; the notification service must take
// the path from it, as the parameter has been moved from by then.
StandInPlatform::StandInPlatform(std::filesystem::path data_folder, const StandInSettings& settings,
                                 std::shared_ptr<AnalyticsSink> analytics_sink, MainThreadExecutor& executor)
    : data_folder_(std::move(data_folder)),
      ads_(std::make_unique<AdsNetwork>(settings.ads)),
      analytics_(std::make_unique<AnalyticsService>(std::move(analytics_sink), settings.analytics, executor)),
      notifications_(std::make_unique<NotificationService>(data_folder_, settings.notifications)),
      review_(std::make_unique<ReviewService>(settings.review, executor)),
      http_(std::make_unique<HttpClient>(settings.http, executor)) {
  notifications_->start();
  // Done last, so the registry never points at a half-built platform. A second platform simply
  // replaces the entries of the first.
  g_services = PlatformServices{ads_.get(), analytics_.get(), notifications_.get(), review_.get(), http_.get()};
}

StandInPlatform::~StandInPlatform() {
  // Clears the registry only if it still holds this platform's services. If A is built, then B,
  // destroying A leaves B registered. The members are freed after this body, so no dangling
  // pointer stays behind.
  if (g_services.ads == ads_.get()) g_services = PlatformServices{};
}

}  // namespace engine
