// The house-ad views over the content templates, on a screen canvas of a chosen shape.

#include "game/services/vantrel_ad_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/game_types.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/vantrel_ad_manager.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

// Stands at the far end of analytics and keeps the ad events in arrival order, dropping every
// other type. The mutex covers both write and read, so events may come from another thread than
// the one that runs the test.
class Sink : public engine::AnalyticsSink {
 public:
  void write(const engine::AnalyticsEvent& e) override {
    std::lock_guard lock(mutex_);
    if (e.type == engine::AnalyticsEventType::Ad) ads_.push_back(e);
  }
  // Returns a copy taken under the lock, so a caller can loop over it while further events are
  // written.
  std::vector<engine::AnalyticsEvent> ads() const {
    std::lock_guard lock(mutex_);
    return ads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<engine::AnalyticsEvent> ads_;
};

// Builds a record whose pictures are already in memory, so a view can be made from it with no
// download. The flags set nothing but the two URLs: the 400 x 800 picture and the 64 x 64 icon are
// there in every case, even when both flags are false. Id, name and link all carry the same
// number, so a check can tell which record a view came from.
AdData Ad(int id, bool full, bool half) {
  AdData ad;
  ad.id = id;
  ad.app_name = "Raptor Run " + std::to_string(id);
  ad.link_url = "https://maker.test/" + std::to_string(id);
  if (full) ad.image_url = "/p.png";
  if (half) ad.image_half_url = "/h.png";
  ad.imageTexture = std::make_shared<engine::ImageTexture>(400, 800);
  ad.iconTexture = std::make_shared<engine::ImageTexture>(64, 64);
  return ad;
}

// A running world with analytics, client and views on one canvas. The raw pointers refer to
// components the world owns. Members are destroyed in reverse order, so the world goes before the
// platform and the log, and the app folder goes last.
struct ViewScene {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  std::shared_ptr<Sink> sink = std::make_shared<Sink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  engine::World world;
  engine::UiRect* canvas = nullptr;
  VantrelAdManager* client = nullptr;
  VantrelAdUIManager* views = nullptr;
  AnalyticsManager* analytics = nullptr;

  // The order matters: types are registered before any component is made, and the screen gets its
  // shape before the canvas exists, since the views pick template and size from it.
  ViewScene(int w, int h) {
    engine::register_engine_types();
    register_game_types();
    engine::app().set_screen_size(w, h);
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
    analytics = world.create_node("Analytics")->add_component<AnalyticsManager>();
    engine::Node* c = world.create_node("Canvas");
    c->add_component<engine::UiCanvas>();
    canvas = c->get_component<engine::UiRect>();
    if (!canvas) canvas = c->add_component<engine::UiRect>();
    client = world.create_node("HouseAds")->add_component<VantrelAdManager>();
    // The node is created dormant so that parentCanvas is set before the views component wakes;
    // created awake, it would start without a canvas to build on.
    engine::Node* v = world.create_dormant_node("HouseAdViews");
    views = v->add_component<VantrelAdUIManager>();
    views->parentCanvas = canvas;
    world.wake(v);
    // Steps frames until analytics is ready, so that shows and clicks made by a test can reach the
    // sink.
    Frames([&] { return analytics->isInitialized; });
  }
  ~ViewScene() {
    // The static pointers outlive this scene. They are cleared here, before the world member is
    // destroyed, so the next test does not find pointers to dead components.
    VantrelAdManager::Instance = nullptr;
    VantrelAdUIManager::Instance = nullptr;
    AnalyticsManager::Instance = nullptr;
    MobileAdsManager::Instance = nullptr;
  }
  // Steps the world until done() holds or ten real seconds pass. At least one frame runs even if
  // done() is true at the start. Each frame advances the world by 0.02 s but sleeps about 1 ms,
  // which gives other threads time to work. The last call of done() decides the result, so the
  // predicate must bear being called again.
  template <class Done>
  bool Frames(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      world.step_frame(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!done() && std::chrono::steady_clock::now() < end);
    return done();
  }
  // The client's record of a kind arrives.
  void Arrive(AdData ad, AdType type) {
    // The record is stored before the event is raised, because the event carries no data and a
    // listener has to read the record from the client.
    if (type == AdType::Fullscreen) {
      client->fullscreenAd = std::move(ad);
      client->OnFullscreenAdInit.raise();
    } else {
      client->bannerAd = std::move(ad);
      client->OnBannerAdInit.raise();
    }
  }
  // Needs a current fullscreen view, so a fullscreen record must have arrived first.
  engine::Vec2 PictureSize() const {
    return views->currentFullscreenAd->FullscreenAdImage->node().get_component<engine::UiRect>()->size();
  }
};

TEST(VantrelAdViews, TheTemplateFollowsThePictureAndTheScreen) {
  // The full picture wins in portrait when both URLs are set. In landscape, full and half share
  // the -H template. With neither URL the path is empty, whatever the shape.
  struct Case {
    bool full, half, portrait;
    const char* path;
  };
  for (const Case& c : {Case{true, true, true, "FullscreenAdPrefab-V"}, Case{true, false, false, "FullscreenAdPrefab-H"},
                        Case{false, true, true, "FullhalfscreenAdPrefab"}, Case{false, true, false, "FullscreenAdPrefab-H"},
                        Case{false, false, true, ""}, Case{false, false, false, ""}}) {
    EXPECT_EQ(VantrelAdUIManager::FullscreenTemplate(Ad(1, c.full, c.half), c.portrait), c.path);
  }
  // Each template builds its view, hidden, with the record's name and link.
  for (const auto& [w, h] : {std::pair{720, 1280}, std::pair{1280, 720}}) {
    ViewScene s(w, h);
    EXPECT_TRUE(s.log.contains("Banner is null")) << "the start-up with no record";
    // The second pass replaces the hidden view of the first, so each screen shape builds two views
    // in turn on the same canvas.
    for (const auto& [full, half] : {std::pair{true, false}, std::pair{false, true}}) {
      s.Arrive(Ad(3, full, half), AdType::Fullscreen);
      VantrelFullscreenAdsUI* view = s.views->currentFullscreenAd.get();
      // The streamed lambda runs only if the assertion fails; it then joins the captured log
      // lines, which tell why no view was built.
      ASSERT_TRUE(view) << w << " " << full << " " << [&] { std::string a; for (const auto& l : s.log.lines()) a += l.text + "\n"; return a; }();
      EXPECT_FALSE(view->node().active_self());
      EXPECT_EQ(view->adLink, "https://maker.test/3");
      EXPECT_EQ(view->adId, "3");
      EXPECT_EQ(view->AppNameText->text(), "Raptor Run 3");
      EXPECT_TRUE(view->FullscreenAdImage->sprite());
      // Later siblings are drawn over earlier ones, so the fullscreen view has to be the last
      // child of the canvas.
      EXPECT_EQ(&view->node().transform(), s.canvas->node().transform().child(s.canvas->node().transform().child_count() - 1))
          << "drawn above the others";
    }
    s.Arrive(Ad(4, false, false), AdType::Banner);
    ASSERT_TRUE(s.views->currentBannerAd);
    EXPECT_EQ(s.views->currentBannerAd->node().transform().sibling_index(), 0) << "drawn below the others";
    EXPECT_EQ(s.views->currentBannerAd->AppNameText->text(), "Raptor Run 4");
  }
}

TEST(VantrelAdViews, PicturesCoverOrFitTheCanvas) {
  // A 400 x 800 picture (r = 2).
  {
    ViewScene s(720, 1280);  // c = 1.78 < 2: the width is filled
    s.Arrive(Ad(1, true, false), AdType::Fullscreen);
    const engine::Vec2 area = s.canvas->size();
    EXPECT_NEAR(s.PictureSize().x, area.x, 0.01);
    // The height follows from the picture's own ratio: a canvas 720 wide gives a picture 1440
    // tall, which runs past a height of 1280 instead of leaving a gap.
    EXPECT_NEAR(s.PictureSize().y, 2.0f * area.x, 0.01);
  }
  {
    ViewScene s(300, 1000);  // c = 3.33 > 2: the height is filled
    s.Arrive(Ad(1, true, false), AdType::Fullscreen);
    const engine::Vec2 area = s.canvas->size();
    // At a height of 1000 the picture is 1000 / 2 = 500 wide, more than the 300 of the canvas, so
    // the sides are cut off.
    EXPECT_NEAR(s.PictureSize().x, area.y / 2.0f, 0.01);
    EXPECT_NEAR(s.PictureSize().y, area.y, 0.01);
  }
  {
    ViewScene s(1280, 720);  // landscape with the full picture: fitted by the height
    s.Arrive(Ad(1, true, false), AdType::Fullscreen);
    // 720 / 2 = 360: the whole picture is visible, with free space left and right.
    EXPECT_NEAR(s.PictureSize().x, 360.0f, 0.01);
    EXPECT_NEAR(s.PictureSize().y, 720.0f, 0.01);
    s.Arrive(Ad(2, false, true), AdType::Fullscreen);  // the half picture covers it
    // Filling the width of 1280 gives a height of 1280 * 2 = 2560, so most of the picture lies
    // outside the canvas.
    EXPECT_NEAR(s.PictureSize().x, 1280.0f, 0.01);
    EXPECT_NEAR(s.PictureSize().y, 2560.0f, 0.01);
  }
}

TEST(VantrelAdViews, BannersScaleOnlyOnNarrowScreens) {
  // The two heights of each orientation lie on either side of a ratio where scaling stops, so the
  // test pins the switch between 1.7 and 1.8 and between 0.5 and 0.6, not the exact limit.
  struct Case {
    int w, h;
    bool scaled;
  };
  // c = 1.7 and 1.8 portrait, 0.5 and 0.6 landscape.
  for (const Case& c : {Case{1000, 1700, true}, Case{1000, 1800, false}, Case{1000, 500, true}, Case{1000, 600, false}}) {
    SCOPED_TRACE(c.h);
    ViewScene s(c.w, c.h);
    s.Arrive(Ad(1, false, false), AdType::Banner);
    VantrelBannerAdsUI* b = s.views->currentBannerAd.get();
    ASSERT_TRUE(b);
    const engine::Vec2 area = s.canvas->size();
    const engine::Vec2 size = b->bannerRect->size();
    const float scale = b->bannerContent->node().transform().local_scale().x;
    const bool portrait = c.h > c.w;
    if (!c.scaled) {
      EXPECT_EQ(size, portrait ? (engine::Vec2{720, 200}) : (engine::Vec2{480, 90}));
      EXPECT_EQ(scale, 1.0f);
    } else if (portrait) {
      // Scaled portrait banners take the full canvas width and 8.8 % of its height. On a canvas
      // 1700 units tall that is 149.6, and the content shrinks by 149.6 / 200 = 0.748 to stay
      // inside.
      EXPECT_NEAR(size.x, area.x, 0.01);
      EXPECT_NEAR(size.y, 0.088f * area.y, 0.01);
      EXPECT_NEAR(scale, 0.088f * area.y / 200.0f, 1e-4);
    } else {
      // Landscape keeps the width of 480 and changes the height alone: 12.6 % of 500 is 63, a
      // content scale of 63 / 90 = 0.7.
      EXPECT_NEAR(size.x, 480.0f, 0.01);
      EXPECT_NEAR(size.y, 0.126f * area.y, 0.01);
      EXPECT_NEAR(scale, 0.126f * area.y / 90.0f, 1e-4);
    }
  }
}

TEST(VantrelAdViews, ShowHideAndReplaceWhileShown) {
  ViewScene s(720, 1280);
  s.Arrive(Ad(1, true, false), AdType::Fullscreen);
  s.Arrive(Ad(2, false, false), AdType::Banner);
  // With the ads network's manager present its banner state is stored, and the show hides its
  // banner, so a second show in a row stores 0.
  s.world.create_node("Ads")->add_component<MobileAdsManager>();
  ASSERT_TRUE(MobileAdsManager::Instance);
  s.views->ShowFullscreenAd();
  EXPECT_EQ(s.views->beforeBannerState, 0);
  // A value no show here would store. Without it the 0 left by the first show would let the next
  // check pass even if the second show stored nothing.
  s.views->beforeBannerState = 2;
  s.views->ShowFullscreenAd();
  EXPECT_EQ(s.views->beforeBannerState, 0);
  VantrelFullscreenAdsUI* old = s.views->currentFullscreenAd.get();
  EXPECT_TRUE(old->node().active_self());

  // A fresh record while the old view shows: the new one waits hidden, the old one stays.
  s.Arrive(Ad(3, true, false), AdType::Fullscreen);
  VantrelFullscreenAdsUI* fresh = s.views->currentFullscreenAd.get();
  ASSERT_NE(fresh, old);
  EXPECT_EQ(s.views->PreviousFullscreenAd.get(), old);
  EXPECT_TRUE(old->node().active_self());
  EXPECT_FALSE(fresh->node().active_self());
  int closed = 0;
  engine::Connection c = s.views->FullscreenAdClosed.connect([&] { ++closed; });
  // Closing the old view raises the closed event once and releases it, but does not bring up the
  // waiting view; that takes another show call.
  old->CloseAd();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(s.views->PreviousFullscreenAd) << "destroyed at the hide";
  EXPECT_FALSE(fresh->node().active_self());
  // A hidden view replaced is destroyed at once.
  const engine::Handle<VantrelFullscreenAdsUI> hidden(fresh);
  s.Arrive(Ad(4, true, false), AdType::Fullscreen);
  s.world.step_frame(0.02);
  EXPECT_FALSE(hidden);
  EXPECT_FALSE(s.views->PreviousFullscreenAd);

  // Banners: the top and bottom anchors place it, another anchor shows it in place.
  VantrelBannerAdsUI* banner = s.views->currentBannerAd.get();
  engine::UiRect* rect = banner->node().get_component<engine::UiRect>();
  // An arbitrary position that neither edge placement would give, so the next check shows that the
  // banner was not moved.
  rect->set_anchored_position({5, 6});
  s.views->ShowBannerAd(static_cast<BannerAnchor>(4));
  EXPECT_EQ(rect->anchored_position(), (engine::Vec2{5, 6}));
  EXPECT_TRUE(banner->node().active_self());
  s.views->ShowUpperBanner();
  // Pivot and anchor both sit at the top middle, so the position (0, 0) puts the banner's upper
  // edge on the canvas' upper edge.
  EXPECT_EQ(rect->pivot(), (engine::Vec2{0.5f, 1.0f}));
  EXPECT_EQ(rect->anchor_min(), (engine::Vec2{0.5f, 1.0f}));
  EXPECT_EQ(rect->anchored_position(), (engine::Vec2{0, 0}));
  s.views->ShowLowerBanner();
  EXPECT_EQ(rect->anchor_max(), (engine::Vec2{0.5f, 0.0f}));
  banner->CloseAd();
  EXPECT_FALSE(banner->node().active_self());
  std::vector<std::string> placements;
  for (const auto& e : s.sink->ads()) {
    if (e.ad_action == engine::AnalyticsAdAction::Show) placements.push_back(e.ad_placement);
  }
  // One entry for each banner show, in call order. The unknown anchor 4 is reported as BannerLower
  // although it moves nothing, and the two fullscreen shows add no Show entry.
  EXPECT_EQ(placements, (std::vector<std::string>{"BannerLower", "BannerTop", "BannerLower"}));

  s.views->HideFullscreenAd();
  // With no current view a show must log its message and return, not follow the empty handle.
  s.views->currentFullscreenAd = nullptr;
  s.world.step_frame(0.02);
  s.views->ShowFullscreenAd();
  EXPECT_TRUE(s.log.contains("Fullscreen Ads No Load!"));
}

TEST(VantrelAdViews, ATapReportsTheClickAndOpensOnlySafeLinks) {
  test_support::LoopbackServer server;
  server.add_route({.method = "POST", .path = "/api/ad/7/click", .body = "{}"});
  server.add_route({.method = "POST", .path = "/api/ad/8/click", .body = "{}"});
  ViewScene s(720, 1280);
  auto settings = std::make_shared<VantrelAdSettings>();
  // The address has to be in the settings before Initialize, since the click reports go to the
  // address the client took up there.
  settings->BaseAddress = server.url();
  s.client->Settings.asset = settings;
  s.client->Initialize();  // the downloads answer 404; the address is now in use
  std::vector<std::string> opened;
  // Replaces the real opener, so no browser starts and each URL that gets through is recorded.
  engine::app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  AdData ad = Ad(7, true, false);
  // The link is swapped after the record is built, leaving the id at 7: the tap is still reported
  // to the server, and the link alone is refused.
  ad.link_url = "javascript:alert(1)";
  s.Arrive(ad, AdType::Fullscreen);
  s.views->currentFullscreenAd->OpenAds();
  AdData b = Ad(8, false, false);
  s.Arrive(b, AdType::Banner);
  s.views->currentBannerAd->OpenAds();
  AdData free = Ad(0, false, false);
  s.Arrive(free, AdType::Banner);
  s.views->currentBannerAd->OpenAds();
  // Four requests are the two downloads begun by Initialize plus the click reports for ids 7 and
  // 8.
  ASSERT_TRUE(server.wait_for_requests(4, 10.0));
  // The server having seen a request does not mean the client has finished with it, so frames are
  // stepped until no transfer is pending.
  ASSERT_TRUE(s.Frames([&] { return s.client->PendingTransfers() == 0; }));
  std::vector<std::string> posts;
  for (const auto& r : server.requests()) {
    if (r.method == "POST") posts.push_back(r.path);
  }
  std::sort(posts.begin(), posts.end());  // the two reports travel side by side
  EXPECT_EQ(posts, (std::vector<std::string>{"/api/ad/7/click", "/api/ad/8/click"})) << "id 0 reports nothing";
  EXPECT_EQ(opened, (std::vector<std::string>{"https://maker.test/8", "https://maker.test/0"}))
      << "the script link is not opened";
  std::vector<std::pair<engine::AnalyticsAdKind, std::string>> clicks;
  for (const auto& e : s.sink->ads()) {
    if (e.ad_action == engine::AnalyticsAdAction::Clicked) clicks.emplace_back(e.ad_kind, e.ad_placement);
  }
  // All three taps count as clicks in analytics, including the one whose link was refused and the
  // one with id 0.
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[0], std::make_pair(engine::AnalyticsAdKind::Interstitial, std::string("Raptor Run 7")));
  EXPECT_EQ(clicks[1].first, engine::AnalyticsAdKind::Banner);
}

TEST(VantrelAdViews, TheContainerSitsBelowTheSafeAreaTop) {
  zevo_test::FreshApp app;
  engine::app().set_screen_size(1000, 2000);
  // The area is measured from the bottom, so a height of 1900 on a screen of 2000 leaves the 100
  // px at the top.
  engine::app().set_safe_area({0, 0, 1000, 1900});  // 100 px notch at the top
  engine::World world;
  engine::Node* c = world.create_node("Canvas");
  auto* canvas = c->add_component<engine::UiCanvas>();
  canvas->set_scale_factor(2.0f);
  // The canvas' own scale (the root canvas drives it) times its scale factor.
  c->get_component<engine::UiRect>()->refresh();
  const float scale = c->transform().local_scale().x * 2.0f;
  const float t = 100.0f / scale;
  // The horizontal anchor picks the base: left gives 10 - 640 = -630, the middle 10, right 640 +
  // 10 = 650, and an anchor of 0.3 drops the x offset to 0. The notch is taken off y at vertical
  // anchors 0.5 and 1, but not at 0. In the stretched case the top edge moves down by t + 20.
  struct Case {
    engine::Vec2 min, max;
    engine::Vec2 expect;  // the anchored position, or for the stretched case (left offset, top offset)
  };
  // Offset (10, 20), UIWidth 1280, t = the 100 px notch in canvas units.
  for (const Case& k : {Case{{0, 0}, {0, 0}, {10 - 640, 20}}, Case{{0.5f, 1}, {0.5f, 1}, {10, 20 - t}},
                        Case{{1, 0.5f}, {1, 0.5f}, {640 + 10, 20 - t}}, Case{{0.3f, 1}, {0.3f, 1}, {0, 20 - t}},
                        Case{{0, 0}, {1, 1}, {7, -(t + 20)}}}) {
    engine::Node* n = world.create_node("Container");
    n->transform().set_parent(&c->transform(), false);
    auto* rect = n->add_component<engine::UiRect>();
    rect->set_anchors(k.min, k.max);
    // Seeds both offsets so the stretched case can show that the left 7 is kept while the bottom 3
    // is reset to 0.
    rect->set_offset_min({7, 3});
    auto* place = n->add_component<UIPositionNative>();
    place->RectCavas = c->get_component<engine::UiRect>();
    place->UIScaler = canvas;
    place->ContainerUGUI = rect;
    place->Offset = {10, 20, 0};
    // Called by hand because the world is never stepped here; the rects, the scaler and the offset
    // must be assigned before it.
    place->on_start();
    EXPECT_FLOAT_EQ(place->rectScale, scale);
    if (k.max == engine::Vec2{1, 1}) {
      EXPECT_EQ(rect->offset_min(), (engine::Vec2{7, 0}));
      EXPECT_FLOAT_EQ(rect->offset_max().y, k.expect.y);
    } else {
      EXPECT_EQ(rect->anchored_position(), k.expect) << k.min.x << "," << k.min.y;
    }
  }
}

TEST(VantrelAdViews, TheGameScenesHouseAdsLiveOncePerRun) {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  engine::register_engine_types();
  register_game_types();
  engine::World world;
  // The scene is entered twice in a run: the second copy of client and views goes as a whole.
  const auto houseAds = engine::assets().load<engine::Template>("Services/HouseAds");
  ASSERT_TRUE(houseAds);
  engine::Node* first = engine::instantiate(world, *houseAds);
  ASSERT_TRUE(first);
  world.step_frame(0.02);
  // Client and views belong to one root node, which also carries the canvas, so dropping a
  // duplicate root removes them together.
  ASSERT_EQ(&VantrelAdManager::Instance->node(), first);
  EXPECT_EQ(&VantrelAdUIManager::Instance->parentCanvas->node(), first);
  engine::instantiate(world, *houseAds);
  world.step_frame(0.02);
  EXPECT_EQ(world.find_all<VantrelAdManager>(true).size(), 1u);
  EXPECT_EQ(world.find_all<VantrelAdUIManager>(true).size(), 1u);
  EXPECT_EQ(&VantrelAdManager::Instance->node(), first);
  // A copy without an address logs this once for each of its two downloads. A count of 4 would
  // mean that the second copy had also started before it was removed.
  EXPECT_EQ(log.count_containing("no ad server address"), 2u) << "the first copy's downloads only";
  // No ViewScene clears the statics in this test, so it is done by hand before the world goes out
  // of scope.
  VantrelAdManager::Instance = nullptr;
  VantrelAdUIManager::Instance = nullptr;
}

}  // namespace
