// The house-ads client against a scripted ad server on the loopback network. A decoy server on
// another loopback address stands for any host the client must never reach.

#include "game/services/vantrel_ad_manager.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using test_support::LoopbackRoute;
using test_support::LoopbackServer;
using Bytes = std::vector<std::uint8_t>;

// Colour and alpha depend on the position and blue on the seed, so swapped, mirrored or cropped
// pictures and a lost alpha channel all compare unequal. With seed 1 the pixel at (3, 2) is 22,
// 22, 1, 252.
engine::Image Pattern(int w, int h, std::uint8_t seed) {
  engine::Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img.set_pixel(x, y, {static_cast<std::uint8_t>(x * 7 + seed), static_cast<std::uint8_t>(y * 11),
                           static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(255 - x)});
    }
  }
  return img;
}

// Returned as a string because route bodies are strings. A failed encoding makes value() throw,
// which fails the test where the picture is made.
std::string Png(const engine::Image& img) {
  const Bytes bytes = engine::encode_png(img).value();
  return {bytes.begin(), bytes.end()};
}

std::string Jpeg(int w, int h, std::uint8_t grey) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), grey);
  std::string out;
  // The writer calls this with successive chunks and passes `&out` back as `ctx`. The lambda
  // captures nothing, which lets it convert to the plain function pointer the library takes.
  auto append = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95);
  return out;
}

// A PNG signature and header claiming `w` x `h`, with nothing after it.
std::string PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
  // The explicit length of 16 is needed because the literal contains zero bytes. It covers the
  // 8-byte signature, the chunk length 13 written as \0\0\0\r, and the chunk name IHDR.
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (const std::uint32_t v : {w, h}) {
    // PNG stores sizes with the high byte first: 50000 is 0xC350 and goes out as 00 00 C3 50.
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  // Bit depth 8 and colour type 6, which is RGBA, then zero for compression, filter and interlace.
  // Four zero bytes follow in the place of the checksum.
  s += std::string("\x08\x06\0\0\0", 5);
  s += std::string(4, '\0');
  return s;
}

// `extra` is put in just before the closing brace, so it has to begin with a comma. Without it the
// record has no link_url key at all, which the client treats differently from an empty link.
std::string Record(int id, const std::string& extra = {}) {
  return "{\"id\": " + std::to_string(id) + ", \"title\": \"T\", \"app_name\": \"Raptor Run\", \"ad_type\": \"x\"" +
         extra + "}";
}
const std::string kForeignLink = R"(, "link_url": "market://details?id=com.other.game")";
const std::string kSelfLink = R"(, "link_url": "market://details?id=com.tarnwick.carnotaurus")";

// A file that cannot be read gives a marker text, so a cache file that vanishes between two reads
// shows up as a difference.
std::string Slurp(const std::filesystem::path& p) { return engine::read_text_file(p).value_or("<missing>"); }

struct AdScene {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  LoopbackServer server{"127.0.0.1", 60.0};
  LoopbackServer decoy{"127.0.0.2", 60.0};
  std::unique_ptr<engine::World> world;
  VantrelAdManager* ads = nullptr;
  int fullInits = 0, bannerInits = 0;
  std::vector<std::string> failures;
  std::vector<engine::Connection> heard;

  // The decoy has a real route, so a client that went there would get an answer and be counted.
  AdScene() { decoy.add_route({.path = "/x.png", .body = "never"}); }
  ~AdScene() {
    // Checked at the end of every test that uses this scene, also those that never mention the
    // decoy.
    EXPECT_EQ(decoy.request_count(), 0u) << "the decoy host was reached";
    // The connections go first because their handlers write to this object's members, then the
    // world with the client in it. The static Instance is cleared last so that the next scene does
    // not find an old client.
    heard.clear();
    world.reset();
    VantrelAdManager::Instance = nullptr;
  }

  // A client in a fresh world, started as the view manager starts it.
  VantrelAdManager& Start(bool child = false, std::string base = "", double deadline = 15.0) {
    // The previous run is torn down before the new one is built, so calling Start() twice in a
    // test acts as closing and reopening the client over the same cache files.
    heard.clear();
    world.reset();
    world = std::make_unique<engine::World>();
    VantrelAdManager::Instance = nullptr;
    // Created dormant so that settings, child flag and deadlines are in place before wake() lets
    // the component run.
    engine::Node* n = world->create_dormant_node("HouseAds");
    ads = n->add_component<VantrelAdManager>();
    auto settings = std::make_shared<VantrelAdSettings>();
    settings->BaseAddress = base.empty() ? server.url() : base;
    settings->StoreWebPage = "https://apps.test/details?id=";
    ads->Settings.asset = settings;
    ads->isChild = child;
    // The same limit applies to connecting and to the whole transfer. Tests that expect failures
    // pass a short one to keep their real waiting time low.
    ads->recordOptions.deadline_seconds = deadline;
    ads->recordOptions.connect_timeout_seconds = deadline;
    world->wake(n);
    fullInits = bannerInits = 0;
    failures.clear();
    // Connected before Initialize(), because that call raises the init events before it returns
    // and a later listener would miss the first round.
    heard.push_back(ads->OnFullscreenAdInit.connect([this] { ++fullInits; }));
    heard.push_back(ads->OnBannerAdInit.connect([this] { ++bannerInits; }));
    heard.push_back(ads->OnAdFailed.connect([this](const std::string& m) { failures.push_back(m); }));
    ads->Initialize();
    return *ads;
  }
  // Steps frames until no transfer is left, for at most 20 s of real time.
  bool Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // At least one frame runs before the count is looked at. The short sleep gives the server
    // threads real time to answer, since stepping frames alone does not move the sockets along.
    do {
      world->step_frame(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (std::chrono::steady_clock::now() > end) return false;
    } while (ads->PendingTransfers() > 0);
    return true;
  }
  // Holds the full request target with its query, so a test can see whether the children's flag
  // was sent.
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  int CountPath(std::string_view path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
};

TEST(VantrelAdManager, AFreshRunDownloadsCachesAndTheNextRunBuildsFromTheCache) {
  AdScene s;
  // The three pictures differ in size and seed, so a file saved under the wrong kind or as icon in
  // place of picture cannot pass the comparisons below.
  const engine::Image icon = Pattern(8, 6, 1), picture = Pattern(12, 20, 2), bannerIcon = Pattern(5, 5, 3);
  s.server.add_route({.path = "/api/ad/fullscreen",
                      .body = Record(7, R"(, "icon_url": "/img/i.png", "image_url": "/img/p.png", "image_half_url": "/img/h.png")" +
                                           kForeignLink)});
  // The banner has an empty full picture, so the half one must be fetched. Its link is present but
  // empty, and the record is still used.
  s.server.add_route(
      {.path = "/api/ad/banner",
       .body = Record(9, R"(, "icon_url": "/img/bi.png", "image_url": "", "image_half_url": "/img/bh.jpg", "link_url": "")")});
  s.server.add_route({.path = "/img/i.png", .body = Png(icon)});
  s.server.add_route({.path = "/img/p.png", .body = Png(picture)});
  s.server.add_route({.path = "/img/bi.png", .body = Png(bannerIcon)});
  s.server.add_route({.path = "/img/bh.jpg", .body = Jpeg(16, 8, 200)});

  VantrelAdManager& ads = s.Start(/*child=*/true);
  EXPECT_EQ(s.fullInits, 1) << "raised at once, with nothing cached and no default";
  EXPECT_EQ(s.bannerInits, 1);
  EXPECT_FALSE(ads.fullscreenAd);
  ASSERT_TRUE(s.Settle());
  // The second raise comes with the downloaded record; the first came from Initialize() with
  // nothing to show.
  EXPECT_EQ(s.fullInits, 2);
  EXPECT_EQ(s.bannerInits, 2);
  EXPECT_TRUE(s.failures.empty());

  // Sorted because the two kinds load side by side and the order of their requests is not fixed.
  std::vector<std::string> targets = s.Targets();
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"GET /api/ad/banner?for_kids=true", "GET /api/ad/fullscreen?for_kids=true",
                                               "GET /img/bh.jpg", "GET /img/bi.png", "GET /img/i.png", "GET /img/p.png"}))
      << "the half picture is not fetched beside a full one; pictures carry no children's query";
  ASSERT_TRUE(ads.fullscreenAd && ads.bannerAd);
  EXPECT_EQ(ads.fullscreenAd->id, 7);
  EXPECT_TRUE(ads.bannerAd->has_link_url);
  EXPECT_EQ(ads.bannerAd->link_url, "");

  const auto full = engine::load_image_file(VantrelAdManager::GetImagePath(AdType::Fullscreen));
  ASSERT_TRUE(full);
  // PNG keeps every pixel, so the cached picture must equal the served one exactly, alpha
  // included.
  EXPECT_EQ(*full, picture);
  EXPECT_EQ(*engine::load_image_file(VantrelAdManager::GetIconPath(AdType::Fullscreen)), icon);
  EXPECT_EQ(*engine::load_image_file(VantrelAdManager::GetIconPath(AdType::Banner)), bannerIcon);
  const auto half = engine::load_image_file(VantrelAdManager::GetImagePath(AdType::Banner));
  ASSERT_TRUE(half) << "the half picture alone is saved as the picture file, as PNG";
  EXPECT_EQ(half->width(), 16);
  // JPEG loses a little, so the grey of 200 is compared within 3.
  EXPECT_NEAR(half->pixel(3, 3).r, 200, 3);
  EXPECT_EQ(engine::detect_image_format(*engine::read_binary_file(VantrelAdManager::GetImagePath(AdType::Banner))),
            engine::ImageFormat::Png);

  const std::vector<AdType> kinds{AdType::Fullscreen, AdType::Banner};
  std::vector<std::string> files;
  for (const AdType k : kinds) {
    for (const auto& p : {VantrelAdManager::GetAdJsonPath(k), VantrelAdManager::GetIconPath(k),
                          VantrelAdManager::GetImagePath(k)}) {
      files.push_back(Slurp(p));
    }
  }
  // Position 1 is right after the opening brace: the record is written without spaces and begins
  // with id, title and app_name in this order.
  EXPECT_EQ(files[0].find("\"id\":7,\"title\":\"T\",\"app_name\":\"Raptor Run\""), 1u) << files[0];

  // Next run, the server gone: the views get the cached records, the downloads fail, the cache stays.
  s.server.stop();
  s.app.restart();
  // The deadline of 2 s keeps the wait for the stopped server short. The cached records are
  // checked before any frame is stepped, so they must come from Initialize() itself.
  VantrelAdManager& again = s.Start(false, "", 2.0);
  ASSERT_TRUE(again.cachedFullscreenAd && again.fullscreenAd);
  EXPECT_EQ(again.fullscreenAd->link_url, "market://details?id=com.other.game");
  ASSERT_TRUE(again.fullscreenAd->imageTexture);
  EXPECT_EQ(again.fullscreenAd->imageTexture->image(), picture);
  ASSERT_TRUE(again.bannerAd && again.bannerAd->iconTexture);
  ASSERT_TRUE(s.Settle());
  // Only the raise for the cached record. A failed download raises no second one, it adds one
  // entry to the failures for each kind.
  EXPECT_EQ(s.fullInits, 1);
  EXPECT_EQ(s.bannerInits, 1);
  EXPECT_EQ(s.failures.size(), 2u);
  EXPECT_GE(s.log.count_containing("Failed to load Fullscreen ad"), 1u) << "failures are logged too";
  // Walks the files in the same order as the loop that read them in the first run, so each index
  // meets its own path again.
  std::size_t i = 0;
  for (const AdType k : kinds) {
    for (const auto& p : {VantrelAdManager::GetAdJsonPath(k), VantrelAdManager::GetIconPath(k),
                          VantrelAdManager::GetImagePath(k)}) {
      EXPECT_EQ(Slurp(p), files[i++]) << p;
    }
  }
}

TEST(VantrelAdManager, ABadRecordFailsOnceAndLeavesRecordAndCacheAlone) {
  struct Case {
    const char* name;
    LoopbackRoute route;
  };
  // Where a case carries a full record, it has id 3, a foreign link and an icon. Nothing but the
  // fault named in the case can keep it from being used, and its icon request would give away a
  // client that went on too early.
  const std::string pic = R"(, "icon_url": "/img/i.png")";
  // The slow header waits 4 s against a deadline of 2 s. The trickled body sends 2 bytes each 0.2
  // s, about 20 bytes before the deadline, so data keeps arriving and only a limit on the whole
  // transfer ends it.
  std::vector<Case> cases = {
      {"404", {.status = 404, .body = Record(3, pic + kForeignLink)}},
      {"500", {.status = 500, .body = Record(3, pic + kForeignLink)}},
      {"empty 200", {.body = ""}},
      {"truncated JSON", {.body = R"({"id": 3, "title": "T)"}},
      {"array", {.body = "[]"}},
      {"null", {.body = "null"}},
      {"id as text", {.body = R"({"id":"7"})"}},
      {"id out of range", {.body = R"({"id":1e20})"}},
      {"bad UTF-8", {.body = "{\"id\": 3, \"title\": \"\xc3\x28\"}"}},
      {"deep nesting", {.body = std::string(60000, '[')}},
      {"10 MiB body", {.body = "{\"title\": \"" + std::string(10u << 20, 'a') + "\"}"}},
      {"length lie", {.body = Record(3, pic + kForeignLink), .truncate_after = 10}},
      {"redirect to the decoy", {.status = 302, .headers = {{"Location", "http://127.0.0.2:1/x.png"}}}},
      {"slow header", {.body = Record(3, pic + kForeignLink), .delay_seconds = 4.0}},
      {"trickled body",
       {.body = Record(3, pic + kForeignLink), .trickle_bytes = 2, .trickle_interval_seconds = 0.2}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdScene s;
    // The cache holds a record from an earlier run.
    AdData old;
    old.id = 5;
    old.app_name = "Old";
    old.link_url = "https://old.test/";
    // Saved before the client starts, so Initialize() takes this record as the current one and the
    // bad answer then has something to leave alone.
    VantrelAdManager::SaveAdToLocal(old, AdType::Fullscreen);
    const std::string cached = Slurp(VantrelAdManager::GetAdJsonPath(AdType::Fullscreen));
    if (c.name == std::string("redirect to the decoy")) {
      // The decoy's address is known only once it is running, so the redirect gets its real target
      // here and following it would be noticed.
      c.route.headers = {{"Location", s.decoy.url("/x.png")}};
    }
    c.route.path = "/api/ad/fullscreen";
    s.server.add_route(c.route);
    s.server.add_route({.path = "/api/ad/banner", .body = Record(4, kForeignLink)});
    s.server.add_route({.path = "/img/i.png", .body = Png(Pattern(2, 2, 0))});

    VantrelAdManager& ads = s.Start(false, "", 2.0);
    ASSERT_TRUE(s.Settle());
    // One failure in all: the bad full-screen record reports once, and the banner, whose record is
    // good, reports none.
    ASSERT_EQ(s.failures.size(), 1u);
    EXPECT_EQ(s.log.count_containing(s.failures[0]), 1u) << s.failures[0];
    ASSERT_TRUE(ads.fullscreenAd);
    EXPECT_EQ(ads.fullscreenAd->id, 5) << "the cached record stays current";
    EXPECT_EQ(s.fullInits, 1);
    // The counter follows answers that could be read as records, so a bad one does not use up any
    // of the attempts allowed for skipping the app's own ads.
    EXPECT_EQ(ads.LoadFullscreenNum, 0);
    EXPECT_EQ(Slurp(VantrelAdManager::GetAdJsonPath(AdType::Fullscreen)), cached);
    // The record is judged before its pictures are asked for.
    EXPECT_EQ(s.CountPath("/img/i.png"), 0);
    EXPECT_EQ(s.bannerInits, 2) << "the other kind is not held up";
  }
}

TEST(VantrelAdManager, PicturesStayOnTheAdServerAndAFailedPictureLeavesTheRecordWithoutIt) {
  struct Case {
    std::string icon;      // the record's icon_url
    std::string answer;    // what the server answers at /icon.png (empty: no route)
    bool sent;             // whether any picture request goes out
  };
  const std::vector<Case> cases = {
      {"", "", false},
      {"/icon.png", "", true},  // 404
      {"/icon.png", "\x89PNG\r\n\x1a\ngarbage", true},
      {"/icon.png", PngHeaderOnly(50000, 50000), true},
      {"../../etc/passwd", "", false},
      {"@127.0.0.2:1/x.png", "", false},
      {"//127.0.0.2/x", "", false},
      {"http://127.0.0.2/x", "", false},
      {"/a b\r\nX: y", "", false},
      {"/%2e%2e/x", "", false},
      {"/%2E%2E/x", "", false},
      {"/" + std::string(1100, 'a'), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon.substr(0, 40));
    AdScene s;
    // An icon of an earlier record that this one lacks.
    ASSERT_TRUE(engine::save_png_file(VantrelAdManager::GetIconPath(AdType::Fullscreen), Pattern(2, 2, 9)));
    // Raw line breaks are not allowed inside a JSON string. Escaped, the record still parses, and
    // the client meets the real control characters in the decoded address.
    std::string escaped;
    for (const char ch : c.icon) {
      if (ch == '\r') escaped += "\\r";
      else if (ch == '\n') escaped += "\\n";
      else escaped += ch;
    }
    s.server.add_route({.path = "/api/ad/fullscreen", .body = Record(8, ", \"icon_url\": \"" + escaped + "\"" + kForeignLink)});
    if (!c.answer.empty()) s.server.add_route({.path = "/icon.png", .body = c.answer});
    VantrelAdManager& ads = s.Start();
    ASSERT_TRUE(s.Settle());
    // Two requests are the records of both kinds, the banner's without a route. The third, where
    // expected, is the icon.
    EXPECT_EQ(s.server.request_count(), c.sent ? 3u : 2u);
    ASSERT_TRUE(ads.fullscreenAd);
    EXPECT_EQ(ads.fullscreenAd->id, 8) << "the record is used without its picture";
    EXPECT_FALSE(ads.fullscreenAd->iconTexture);
    EXPECT_FALSE(engine::file_exists(VantrelAdManager::GetIconPath(AdType::Fullscreen)))
        << "no stale icon beside the new record";
    EXPECT_TRUE(engine::file_exists(VantrelAdManager::GetAdJsonPath(AdType::Fullscreen)));
    // Sixteen bytes reach through the chunk name, so the answer with garbage after its signature
    // does not match and only the oversized header does. At 4 bytes a pixel, 50000 x 50000 would
    // need 10 GB once decoded.
    if (c.answer.starts_with(PngHeaderOnly(50000, 50000).substr(0, 16))) {
      EXPECT_TRUE(s.log.contains("larger than 4096 x 4096"));
    }
  }
}

TEST(VantrelAdManager, AdsForThisAppAreSkippedAtMostFourTimes) {
  // Four records for this app, then a foreign one: five requests, the fifth used.
  for (const bool fifthForeign : {true, false}) {
    SCOPED_TRACE(fifthForeign);
    AdScene s;
    // Each answer that links to this app raises LoadFullscreenNum and sends the client to ask
    // again, with no init event for the views.
    s.server.add_route({.path = "/api/ad/fullscreen", .body = Record(1, kSelfLink)});
    s.server.add_route({.path = "/api/ad/banner", .status = 404});
    VantrelAdManager& ads = s.Start();
    // Answers reach the client only while frames run: stop once the fourth request is out and
    // change the answer before the client reads the fourth.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ads.LoadFullscreenNum < 3 && std::chrono::steady_clock::now() < end) s.world->step_frame(0.02);
    // Three answers are read and the fourth request is out. The check also catches a loop that
    // ended on its time limit.
    ASSERT_EQ(ads.LoadFullscreenNum, 3);
    // Once the server has taken the fourth request, a changed route can only affect the fifth. No
    // frame is stepped meanwhile, so the client cannot ask again too soon.
    ASSERT_TRUE(s.server.wait_for_requests(5, 10.0));  // the banner and four full-screen requests
    s.server.add_route({.path = "/api/ad/fullscreen", .body = Record(2, fifthForeign ? kForeignLink : kSelfLink)});
    ASSERT_TRUE(s.Settle());
    EXPECT_EQ(s.CountPath("/api/ad/fullscreen"), 5);
    EXPECT_EQ(ads.LoadFullscreenNum, 5);
    ASSERT_TRUE(ads.fullscreenAd);
    EXPECT_EQ(ads.fullscreenAd->id, 2) << "the fifth answer is used whatever it links to";
    // One raise at the start and one for the fifth answer; the four skipped ones add none.
    EXPECT_EQ(s.fullInits, 2);
  }
  // A first answer without a link is not used and not asked again.
  AdScene s;
  // No link_url key at all, unlike the empty link of the banner in the first test, which is
  // accepted.
  s.server.add_route({.path = "/api/ad/fullscreen", .body = Record(1)});
  VantrelAdManager& ads = s.Start();
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(s.CountPath("/api/ad/fullscreen"), 1);
  EXPECT_FALSE(ads.fullscreenAd);
  EXPECT_EQ(s.fullInits, 1);
  EXPECT_FALSE(engine::file_exists(VantrelAdManager::GetAdJsonPath(AdType::Fullscreen)));
}

TEST(VantrelAdManager, ClickReportsCarryOnlyAParsedPositiveId) {
  AdScene s;
  s.server.add_route({.method = "POST", .path = "/api/ad/7/click", .body = "{}"});
  s.server.add_route({.method = "POST", .path = "/api/ad/8/click", .status = 500});
  VantrelAdManager& ads = s.Start();
  ASSERT_TRUE(s.Settle());
  // Taken after the start-up downloads have ended, so the differences below count click reports
  // alone.
  const std::size_t before = s.server.request_count();
  // The whole text has to be a positive number that fits an int. A sign, a trailing space or a
  // path after the digits rules it out, and 99999999999 is too large.
  for (const char* id : {"0", "-3", "abc", "7/../x", "99999999999", "7 ", "+7", ""}) ads.SendAdClick(id);
  ads.SendAdClick("7");
  ASSERT_TRUE(s.Settle());
  std::vector<test_support::RecordedRequest> reqs = s.server.requests();
  // Nine calls, one request: the eight bad ids send nothing.
  ASSERT_EQ(reqs.size(), before + 1);
  const auto& post = reqs.back();
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.target, "/api/ad/7/click");
  EXPECT_EQ(post.header("accept"), "application/json");
  EXPECT_EQ(post.body, "");
  EXPECT_TRUE(s.log.contains("Ad click tracked successfully."));

  ads.SendAdClick("8");
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(s.server.request_count(), before + 2) << "no retry";
  EXPECT_TRUE(s.log.contains("Failed to track ad click: "));
}

TEST(VantrelAdManager, LinksOpenOnlyAsWebAddressesOrTheStoreForm) {
  AdScene s;
  VantrelAdManager& ads = s.Start(false, "", 1.0);
  std::vector<std::string> opened;
  // The opener accepts whatever it is given, so a false from OpenAdLink() means that the client
  // refused the link before reaching it.
  engine::app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(ads.OpenAdLink("https://maker.test/game"));
  EXPECT_TRUE(ads.OpenAdLink("market://details?id=com.other.game"));
  // The store form takes one package id and nothing else: an empty id, one with a space and one
  // followed by a second parameter are all refused.
  for (const char* bad : {"javascript:alert(1)", "market://details?id=", "market://details?id=a b",
                          "market://details?id=x&y=1", "file:///etc/passwd", "intent://x"}) {
    EXPECT_FALSE(ads.OpenAdLink(bad)) << bad;
  }
  // A web address passes unchanged. A store link is rebuilt as the StoreWebPage setting followed
  // by its package id.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://maker.test/game", "https://apps.test/details?id=com.other.game"}));
  ASSERT_TRUE(s.Settle());
}

TEST(VantrelAdManager, ABrokenOrHalfWrittenCacheReadsAsNone) {
  AdScene s;
  AdData ad;
  ad.id = 4;
  ad.link_url = "https://a.test/";
  ad.has_link_url = true;
  ad.iconTexture = std::make_shared<engine::ImageTexture>(Pattern(3, 3, 5));
  VantrelAdManager::SaveAdToLocal(ad, AdType::Banner);
  ASSERT_TRUE(VantrelAdManager::LoadAdFromLocal(AdType::Banner));

  // A save killed between the pictures and the record leaves no record at all.
  AdData next = ad;
  next.id = 6;
  next.iconTexture = nullptr;
  // Plays the save step by step: the old record goes first, then the pictures are written, and the
  // new record comes last. A record on disk therefore means that its pictures were finished.
  ASSERT_TRUE(engine::remove_file(VantrelAdManager::GetAdJsonPath(AdType::Banner)));
  // With no icon in the new record, this step also removes the icon file left by the old one.
  VantrelAdManager::SaveAdImagesToLocal(next, AdType::Banner);
  EXPECT_FALSE(VantrelAdManager::LoadAdFromLocal(AdType::Banner));
  VantrelAdManager::SaveAdRecordToLocal(next, AdType::Banner);
  const auto whole = VantrelAdManager::LoadAdFromLocal(AdType::Banner);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->id, 6);
  EXPECT_FALSE(whole->iconTexture) << "the old record's icon went with it";

  // A truncated record file: the default record and a log line.
  const std::string text = Slurp(VantrelAdManager::GetAdJsonPath(AdType::Banner));
  // Half of the text ends inside the object, so the parser must refuse it and the client falls
  // back to the default set below.
  ASSERT_TRUE(engine::write_text_file(VantrelAdManager::GetAdJsonPath(AdType::Banner), text.substr(0, text.size() / 2)));
  auto def = std::make_shared<AdData>();
  def->id = 99;
  // Built by hand because Start() always supplies settings with an address, and here the client
  // must run without any. The default ad is set before wake() for the same reason as the settings
  // there.
  s.world.reset();
  s.world = std::make_unique<engine::World>();
  VantrelAdManager::Instance = nullptr;
  engine::Node* n = s.world->create_dormant_node("HouseAds");
  s.ads = n->add_component<VantrelAdManager>();
  s.ads->defaultBannerAd.asset = def;
  s.world->wake(n);
  s.ads->Initialize();
  ASSERT_TRUE(s.ads->bannerAd);
  EXPECT_EQ(s.ads->bannerAd->id, 99);
  EXPECT_TRUE(s.log.contains("LoadAdFromLocal Error: "));
  EXPECT_TRUE(s.log.contains("no ad server address")) << "without an address every download fails at once";
  // Checked without stepping a frame: a download that has no address never becomes a transfer.
  EXPECT_EQ(s.ads->PendingTransfers(), 0u);
}

TEST(VantrelAdManager, RecordsRoundTripTheirKeys) {
  std::string error;
  const auto ad = VantrelAdManager::ParseAdData(
      R"({"id": 12, "title": "a\"b", "app_name": "N", "ad_type": "f", "icon_url": "/i", "image_url": "/p",
          "image_half_url": "/h", "link_url": "https://x.test/", "description": "d\u00e9", "extra": [1, {"k": 2}]})",
      &error);
  ASSERT_TRUE(ad) << error;
  const auto back = VantrelAdManager::ParseAdData(VantrelAdManager::AdDataToJson(*ad), &error);
  ASSERT_TRUE(back) << error;
  // Comparing the written form of both covers every key that is saved. The unknown "extra" key,
  // nested values and all, must not stop the first parse.
  EXPECT_EQ(VantrelAdManager::AdDataToJson(*back), VantrelAdManager::AdDataToJson(*ad));
  EXPECT_EQ(back->title, "a\"b");
  EXPECT_EQ(back->description, "d\xc3\xa9");
  // Left out and empty stay apart.
  const auto none = VantrelAdManager::ParseAdData(R"({"id": 1})", &error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_link_url);
  // An absent link has to stay out of the written record. Written as an empty string it would come
  // back as present, and the client would then use a record it should pass over.
  EXPECT_FALSE(VantrelAdManager::ParseAdData(VantrelAdManager::AdDataToJson(*none), &error)->has_link_url);
  // The two ids lie one step outside the int range on either side. A null link is an error and not
  // the same as a missing one, and a fraction is not rounded.
  for (const char* bad : {R"({"id": 2147483648})", R"({"id": -2147483649})", R"({"title": 3})",
                          R"({"link_url": null})", R"({"id": 1.5})"}) {
    EXPECT_FALSE(VantrelAdManager::ParseAdData(bad, &error)) << bad;
  }
  // The lowest int itself is still accepted, so the range check includes its end.
  EXPECT_EQ(VantrelAdManager::ParseAdData(R"({"id": -2147483648})", &error)->id, INT_MIN);
}

}  // namespace
