// The scene screens' shared protocol in the panel test scene, with the stand-in ads network, review
// flow and analytics: the coin video of "NoCoinPanel" and who a video pays, the rating prompt with
// its fallback panel, and what the screens rely on of their neighbours.

#include "game/ui/ui_scene_base.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/app/engine_types.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/pool.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/mobile_ads_manager.hpp"
#include "game/ui/rewarded_video.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/game/ui/stand_in_services.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using GameUI::UIManager;

// By default the review request fails and a launch would succeed. The short delay lets the review
// flow answer within a frame or two.
engine::StandInSettings Settings(bool review_info = false, bool launch_ok = true) {
  engine::StandInSettings s = zevo_test::QuickAds();
  s.review.info_available = review_info;
  s.review.launch_succeeds = launch_ok;
  s.review.delay_seconds = 0.01;
  return s;
}

// The panel test scene with the run's managers beside it and distinct interface clips, so each
// sound is counted by its own name.
struct PanelScene {
  // Members are destroyed in reverse order, so the world goes before the platform, the sink, the
  // log and the app that its components may still use. The raw pointers below refer to objects in
  // the world and are null until the constructor finds them.
  zevo_test::FreshApp app;
  engine::LogCapture log;
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  engine::World world;
  UIMainScene* screen = nullptr;
  UIManager* ui = nullptr;
  Manager* manager = nullptr;
  AnalyticsManager* analytics = nullptr;
  MobileAdsManager* ads = nullptr;

  // Types are registered and the text, pool factory and platform are set up before the scene
  // loads, because its components may need them as they wake.
  explicit PanelScene(const engine::StandInSettings& settings) {
    engine::register_engine_types();
    register_game_types();
    PlayerPrefsKey::ResetRunState();
    zevo_test::ItemContent::LoadEnglish();
    // The returned factory holds its own handle to the template, so the template lives as long as
    // the factory does. A path that does not load gives an empty factory.
    engine::Pool::set_template_factory([](std::string_view path) -> engine::NodeFactory {
      auto t = engine::assets().load<engine::Template>(path);
      if (!t) return {};
      return [t](engine::Vec3 p, engine::Quat r, engine::Node* parent) { return engine::instantiate(*t, p, r, parent); };
    });
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), settings, sink);
    // Leaves the pointers null, so Ready is false and the test stops at its first assertion with
    // the error lines as the message.
    if (!engine::scenes(world).load("PanelTest")) return;
    world.step_frame(1.0 / 60.0);
    const zevo_test::StandInServices services(world);
    analytics = services.analytics;
    ads = services.ads;
    screen = UIMainScene::Instance.get();
    ui = UIManager::Instance.get();
    engine::Camera* cam = engine::Camera::main();
    // The manager sits on the main camera, so a scene without one also leaves this null and Ready
    // false.
    manager = cam ? cam->get_component<Manager>() : nullptr;
    // Tests count events in the sink, so they start after analytics reports that it is
    // initialized.
    Until([&] { return analytics->isInitialized; });
  }
  // The pool's factory and the localization are shared by the whole process, so they are cleared
  // here for the next scene.
  ~PanelScene() {
    engine::Pool::set_template_factory({});
    engine::Localization::instance().reset();
  }

  bool Ready() const { return screen && ui && manager && analytics && ads; }
  // The error lines so far, for a failure's message.
  std::string Errors() const {
    std::string out;
    for (const engine::LogCapture::Line& l : log.lines()) {
      if (l.level == engine::LogLevel::Error) out += l.text + "\n";
    }
    return out;
  }
  // Gives false if the condition never came true, so callers assert on the result before relying
  // on the state.
  template <class Done>
  bool Until(Done done) {
    return zevo_test::FramesUntil(world, done);
  }
  void Frames(int n) {
    // Steps of 0.02 s: Frames(20) covers 0.4 s of game time.
    for (int i = 0; i < n; ++i) world.step_frame(0.02);
  }
  std::size_t Sounds(std::string_view clip) {
    return world.ensure_system<engine::AudioSystem>().recording()->count(clip);
  }
  // Counts whole ids, so "Click:Rate" does not include "Click:RateInApp".
  long Designs(std::string_view id) const {
    const auto ids = sink->design_ids();
    return std::count(ids.begin(), ids.end(), id);
  }
  // Presses a button of a loaded panel instance.
  bool Press(std::string_view key, const char* path) {
    // Invokes the click handler directly, without pointer input, and does not ask whether the
    // panel is open. False means the panel is not loaded, the path is wrong or the node has no
    // button.
    engine::Node* panel = ui->Loaded(key);
    engine::Node* n = panel ? panel->find(path) : nullptr;
    engine::UiButton* button = n ? n->get_component<engine::UiButton>() : nullptr;
    if (!button) return false;
    button->on_click.invoke();
    return true;
  }
  std::string Text(engine::Node* root, const char* path) {
    engine::Node* n = root ? root->find(path) : nullptr;
    engine::UiText* t = n ? n->get_component<engine::UiText>() : nullptr;
    return t ? t->text() : "<none>";
  }
};

TEST(SceneUi, TheCoinVideoPaysOnItsCloseWithTheScenesMultiplier) {
  struct Case {
    const char* name;
    bool closeEarly;
    bool homeScreen;  // the base multiplier, as in the lobby and the home base
    int paid;
  };
  // A video is worth 100 coins before the multiplier, so 150 stands for a factor of 1.5 in the
  // game scene and 120 for the base factor of 1.2.
  for (const Case& c : {Case{"game scene", false, false, 150}, Case{"game scene, closed early", true, false, 150},
                        Case{"base multiplier", false, true, 120}}) {
    SCOPED_TRACE(c.name);
    engine::StandInSettings settings = Settings();
    // Without auto close the video stays up until the test closes it by hand.
    settings.ads.auto_close = !c.closeEarly;
    PanelScene s(settings);
    ASSERT_TRUE(s.Ready()) << s.Errors();
    if (c.homeScreen) s.world.create_node("HomeUI")->add_component<Home::UIHomeScene>();
    // Read after the home scene may have been added, so the calls below go through whichever scene
    // is current by then.
    GameUI::UISceneBase* active = GameUI::UISceneBase::Active.get();
    ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));

    active->ShowPanel("NoCoinPanel");
    // A second panel is opened as a witness: paying must close "NoCoinPanel" and leave this one
    // open.
    active->ShowPanel("CoinShopPanel");
    ASSERT_TRUE(s.Until([&] { return s.ui->IsOpen("NoCoinPanel"); }));
    s.Frames(1);  // its start step
    // The panel shows the amount before the multiplier, not the 150 or 120 that is paid.
    EXPECT_EQ(s.Text(s.ui->Loaded("NoCoinPanel"), "Window/Coins/Text"), "100");
    const int before = PlayerPrefsKey::GameCoins();
    ASSERT_TRUE(s.Press("NoCoinPanel", "Window/Watch"));
    EXPECT_TRUE(active->CoinVideo().Pending());
    if (c.closeEarly) {
      // The video has to be on screen before it can be closed. Closing it early still pays in
      // full, since the payment hangs on the close.
      ASSERT_TRUE(s.Until([&] { return s.platform->ads().is_video_showing(); }));
      s.platform->ads().close_video();
    }
    ASSERT_TRUE(s.Until([&] { return PlayerPrefsKey::GameCoins() != before; }));
    EXPECT_EQ(PlayerPrefsKey::GameCoins(), before + c.paid);
    EXPECT_FALSE(active->CoinVideo().Pending()) << "the subscription went with the close";
    // These checks concern the main scene's panels and coin display, so the home case skips them.
    if (!c.homeScreen) {
      EXPECT_FALSE(s.ui->IsOpen("NoCoinPanel"));
      EXPECT_TRUE(s.ui->IsOpen("CoinShopPanel")) << "only the not-enough-coins panel closes";
      EXPECT_EQ(s.Text(&s.screen->node(), "Coins/Text"), std::to_string(before + c.paid));
    }
    // The show must also be reported as an ad event under the active scene's own placement.
    const auto events = s.sink->events();
    const bool adEvent = std::any_of(events.begin(), events.end(), [&](const engine::AnalyticsEvent& e) {
      return e.type == engine::AnalyticsEventType::Ad && e.ad_placement == active->RewardedAdsPlacement() &&
             e.ad_network == "Admob" && e.ad_kind == AdEventKind::RewardedVideo && e.ad_action == AdEventAction::Show;
    });
    EXPECT_TRUE(adEvent);
    // The next close is another video's: it pays nothing more.
    s.Frames(5);
    EXPECT_EQ(PlayerPrefsKey::GameCoins(), before + c.paid);
  }
}

TEST(SceneUi, WithoutAVideoTheToastShowsAndAFailedShowPaysNoLaterVideo) {
  {
    // The inner block ends this scene before the next is built. If they overlapped, this one's
    // destructor would clear the pool factory that the other had just set.
    engine::StandInSettings settings = Settings();
    settings.ads.fail_all_loads = true;
    PanelScene s(settings);
    ASSERT_TRUE(s.Ready()) << s.Errors();
    const int before = PlayerPrefsKey::GameCoins();
    s.screen->WatchAds();
    // With no video ready nothing may stay subscribed, or a later video of another caller would
    // pay out here.
    EXPECT_FALSE(s.screen->CoinVideo().Pending());
    engine::Node* toasts = s.screen->node().find("PickUps");
    ASSERT_NE(toasts, nullptr);
    ASSERT_EQ(toasts->child_count(), 1);
    EXPECT_EQ(s.Text(toasts->child(0), "Header"), "No video right now");
    EXPECT_EQ(PlayerPrefsKey::GameCoins(), before);
  }
  engine::StandInSettings settings = Settings();
  // Loading works but the first show fails; the show after it goes through.
  settings.ads.fail_next_shows = 1;
  PanelScene s(settings);
  ASSERT_TRUE(s.Ready()) << s.Errors();
  ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));
  const int before = PlayerPrefsKey::GameCoins();
  int failures = 0;
  // The failure is counted by a listener of the test's own, because a failed show changes no coins
  // that could be waited for.
  engine::Connection failed = s.ads->RewardAdShowFailed.connect([&] { ++failures; });
  s.screen->WatchAds();
  ASSERT_TRUE(s.Until([&] { return failures == 1; }));
  EXPECT_FALSE(s.screen->CoinVideo().Pending()) << "a failed show drops its handler at once";

  // The failed video is replaced once its request is stale; then another caller shows one.
  s.world.step_frame(MobileAdsManager::kRewardRequestTimeout + 1.0);
  s.ads->RequestRewardedAd();
  ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));
  int otherPaid = 0;
  // A different caller shows the second video. Had the failed show kept its handler, this close
  // would add coins as well, and the balance check at the end would fail.
  GameUI::RewardedVideo other;
  ASSERT_TRUE(other.Show([&] { ++otherPaid; }));
  ASSERT_TRUE(s.Until([&] { return otherPaid == 1; }));
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), before) << "only the caller of the video that closed is paid";
}

// Who keeps a show's subscription decides whether a caller that goes first is still paid.
TEST(SceneUi, ACallerDropsItsVideoOrLetsItOutliveIt) {
  struct Case {
    const char* name;
    bool detached;
    bool dropCaller;
    int paid;
  };
  for (const Case& c : {Case{"kept and closed", false, false, 1}, Case{"caller gone first", false, true, 0},
                        Case{"detached, caller gone first", true, true, 1}}) {
    SCOPED_TRACE(c.name);
    PanelScene s(Settings());
    ASSERT_TRUE(s.Ready()) << s.Errors();
    ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));
    int paid = 0;
    auto caller = std::make_unique<GameUI::RewardedVideo>();
    // ShowDetached is static and ties the handler to no object, so in the third case the caller
    // never owns the subscription.
    const bool shown = c.detached ? GameUI::RewardedVideo::ShowDetached([&] { ++paid; }) : caller->Show([&] { ++paid; });
    ASSERT_TRUE(shown);
    // Destroying the caller drops the subscription it kept: 0 paid in the second case, still 1 in
    // the detached one.
    if (c.dropCaller) caller.reset();
    int closes = 0;
    // The test waits on this counter rather than on paid, because the second case expects no
    // payment at all.
    engine::Connection counting = s.ads->RewardAdClosed.connect([&] { ++closes; });
    ASSERT_TRUE(s.Until([&] { return closes == 1; }));
    EXPECT_EQ(paid, c.paid);
    // The payer's handler is gone after the close even when detached, so it cannot be paid by a
    // later video.
    EXPECT_EQ(s.ads->RewardAdClosed.listener_count(), 1u) << "only the counter is left";
  }
}

TEST(SceneUi, TheRatingPromptFallsBackToTheOwnPanelThatPausesTheScene) {
  struct Case {
    const char* name;
    int storedRate;
    bool info, launchOk;
    bool panel;
    std::size_t showSounds;
    int rateAfter;
  };
  // A failed request asks for the panel twice, giving two sounds and two analytics events but one
  // instance. A failed launch and a stored rating ask once. A good launch shows no panel and
  // stores the rating 1.
  const Case cases[] = {
      {"request fails", 0, false, true, true, 2, 0},
      {"launch fails", 0, true, false, true, 1, 0},
      {"good launch", 0, true, true, false, 0, 1},
      {"already rated", 1, false, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelScene s(Settings(c.info, c.launchOk));
    ASSERT_TRUE(s.Ready()) << s.Errors();
    engine::KeyValueStore& store = engine::app().store();
    // For an unrated case the key is left absent rather than written as 0.
    if (c.storedRate != 0) store.set_int("Game_Rate", c.storedRate);
    ASSERT_EQ(PlayerPrefsKey::ShowRateCount(), 1);

    s.screen->ShowRate();
    // Panel cases wait for the expected number of show sounds, the good launch for the stored
    // rating. When already rated, the stored 1 can satisfy this before the panel is open; the
    // frames stepped below give it time to arrive.
    const bool settled = s.Until([&] {
      return s.ui->IsOpen("RatePanel") ? s.Sounds("PanelShow") == c.showSounds : store.get_int("Game_Rate", 0) == 1;
    });
    ASSERT_TRUE(settled);
    s.Frames(20);  // nothing more follows
    EXPECT_EQ(s.ui->IsOpen("RatePanel"), c.panel);
    EXPECT_EQ(s.Sounds("PanelShow"), c.showSounds);
    EXPECT_EQ(s.Designs("Click:ShowPanel:Main:RatePanel"), static_cast<long>(c.showSounds));
    EXPECT_EQ(store.get_int("Game_Rate", 0), c.rateAfter);
    // The in-app event belongs to a launch that succeeded, so it must be absent whenever the panel
    // took over.
    EXPECT_EQ(s.Designs("Click:RateInApp"), c.panel ? 0 : 1);
    EXPECT_EQ(s.log.count_containing("In-app review launch is done!"), c.panel ? 0u : 1u);
    if (!c.panel) {
      EXPECT_EQ(s.platform->review().launches(), 1);
      EXPECT_FALSE(s.manager->IsPause);
      continue;
    }
    // One instance, whose enabling step counted one show and paused the animals until it closes.
    engine::Node* panels = s.screen->node().find("Panels");
    int instances = 0;
    // The comparison adds 1 for a match and 0 otherwise, so a second instance under "Panels" would
    // show up as 2.
    for (int i = 0; i < panels->child_count(); ++i) instances += panels->child(i)->name() == "RatePanel";
    EXPECT_EQ(instances, 1);
    // The count starts at 1, so one show makes it 2, even in the case that asked for the panel
    // twice.
    EXPECT_EQ(PlayerPrefsKey::ShowRateCount(), 2);
    EXPECT_EQ(s.Designs("Click:ShowRatePanel"), 1);
    EXPECT_TRUE(s.manager->IsPause);
    ASSERT_TRUE(s.Press("RatePanel", "Window/Close"));
    s.Frames(1);
    EXPECT_FALSE(s.ui->IsOpen("RatePanel"));
    // Closing has to lift the pause again, or the animals would stay frozen behind a panel that is
    // gone.
    EXPECT_FALSE(s.manager->IsPause);
    EXPECT_EQ(s.Sounds("PanelHide"), 1u);
  }
}

TEST(SceneUi, RateOpensTheStorePageAndLeavesTheStoredRating) {
  PanelScene s(Settings());
  ASSERT_TRUE(s.Ready()) << s.Errors();
  std::vector<std::string> opened;
  bool opens = true;
  // Replaces the opener for the app, so no browser starts. The test chooses the result through
  // opens, which is captured by reference.
  engine::app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return opens;
  });
  s.screen->ShowPanel("RatePanel");
  ASSERT_TRUE(s.Until([&] { return s.ui->IsOpen("RatePanel"); }));
  ASSERT_TRUE(s.Press("RatePanel", "Window/Rate"));
  // The second press is told that opening failed. Both presses must ask for the same page, but one
  // failure line is expected in the log.
  opens = false;
  ASSERT_TRUE(s.Press("RatePanel", "Window/Rate"));
  const std::string page = "https://store.example.com/store/apps/details?id=com.tarnwick.carnotaurus";
  EXPECT_EQ(opened, (std::vector<std::string>{page, page}));
  EXPECT_EQ(s.log.count_containing("Open Url Failed : "), 1u);
  EXPECT_EQ(s.Designs("Click:Rate"), 2);
  EXPECT_EQ(s.Sounds("ClickButton"), 2u);
  EXPECT_TRUE(s.ui->IsOpen("RatePanel")) << "the panel stays open";
  // The key must not exist at all: neither the successful nor the failed press records a rating.
  EXPECT_FALSE(engine::app().store().has_key("Game_Rate"));
}

TEST(SceneUi, WithoutTheRegistryOrAudioManagerAScreenLogsOnceAndDoesNothing) {
  for (const std::string_view missing : {"UIManager", "AudioManager"}) {
    SCOPED_TRACE(missing);
    PanelScene s(Settings());
    ASSERT_TRUE(s.Ready()) << s.Errors();
    if (missing == "UIManager") {
      // Clears the pointer that screens look the registry up by; its node stays in the scene.
      UIManager::Instance.reset();
    } else {
      // The node is reached through Instance, so it must be switched off before the pointer is
      // cleared.
      AudioManager::Instance->node().set_active(false);
      AudioManager::Instance.reset();
    }
    s.screen->ShowPanel("SettingPanel");
    s.screen->HidePanel("SettingPanel");
    // One error for each call.
    EXPECT_EQ(s.log.count_containing("the scene has no " + std::string(missing)), 2u);
    // A refused call is not reported to analytics either, so the check for the neighbour comes
    // before the event and the sound.
    EXPECT_EQ(s.Designs("Click:ShowPanel:Main:SettingPanel"), 0);
    EXPECT_EQ(s.Sounds("PanelShow") + s.Sounds("PanelHide"), 0u);
    EXPECT_FALSE(s.screen->node().find("Panels/SettingPanel")->active_self());
  }
}

// What the screens rely on of the coins, the rating counters, the sounds and the ads.
TEST(SceneUi, TheNeighboursBehaveAsTheScreensRelyOn) {
  engine::StandInSettings settings = Settings();
  // No video can become ready, which the row about showing one too early depends on.
  settings.ads.fail_all_loads = true;
  PanelScene s(settings);
  ASSERT_TRUE(s.Ready()) << s.Errors();
  engine::KeyValueStore& store = engine::app().store();
  int coinEvents = 0;
  engine::Connection coins = PlayerPrefsKey::OnCoinChanged().connect([&] { ++coinEvents; });
  // The rows run in order on one scene and share its store, so a row may depend on values left by
  // those before it. Check the later rows when adding or moving one.
  const struct {
    const char* name;
    std::function<bool()> holds;
  } contract[] = {
      {"a video pays 100 before the multiplier", [] { return PlayerPrefsKey::VideoCoins == 100; }},
      {"coins are stored, never below 0, and the change is told",
       [&] {
         // The large negative amount pushes the balance below 0, so it is clamped. Reading the
         // store with default -1 tells a stored 0 from a missing key, and the single event
         // requires this to be the first coin change.
         PlayerPrefsKey::AddGameCoins(-1000000);
         return PlayerPrefsKey::GameCoins() == 0 && store.get_int("Game_Gold", -1) == 0 && coinEvents == 1;
       }},
      {"the own panel's shows count from 1 under Game_Rate_Show",
       [&] {
         const bool fresh = PlayerPrefsKey::ShowRateCount() == 1;
         // Leaves the show count at 3, which the next row uses for its threshold.
         PlayerPrefsKey::SetShowRateCount(3);
         return fresh && store.get_int("Game_Rate_Show", 0) == 3;
       }},
      {"the prompt is due after five calls per show, never once rated",
       [&] {
         // With 3 shows and five calls per show the prompt is due at 15, so 14 is one short.
         store.set_int("Game_Rate_Call", 14);
         const bool early = !PlayerPrefsKey::CanShowRate();
         store.set_int("Game_Rate_Call", 15);
         const bool due = PlayerPrefsKey::CanShowRate();
         store.set_int("Game_Rate", 1);
         const bool rated = !PlayerPrefsKey::CanShowRate();
         // Puts the rating back to 0 so the rows after this one do not run as already rated.
         store.set_int("Game_Rate", 0);
         return early && due && rated;
       }},
      {"an interface sound plays its own clip",
       [&] {
         AudioManager::Instance->PlaySound(std::string_view("PanelShow"));
         // Exactly 1 also requires that nothing earlier in this scene has played the clip.
         return s.Sounds("PanelShow") == 1;
       }},
      {"no video is shown before one is ready", [&] { return !s.ads->IsRewardedAdReady() && !s.ads->ShowRewardedAd(); }},
      {"the scene's creature settings sit on the main camera", [&] { return !s.manager->IsPause; }},
  };
  // EXPECT rather than ASSERT, so a broken row is reported by name and the rest still run.
  for (const auto& c : contract) EXPECT_TRUE(c.holds()) << c.name;
}

}  // namespace
