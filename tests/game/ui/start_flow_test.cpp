// The run from its first screen: the splash, the start screen's first quality choice and name
// entry, the loading screens' bar and targets, the persistent mask and the fade overlay, played in
// the game's own scenes through the UI as a user would.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/animation/animator.hpp"
#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_driver.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_loading.hpp"
#include "game/ui/ui_start.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Drives the game's start scenes frame by frame and checks what a player would see and what gets
// stored. A case builds a Flow, which registers the types and loads the texts before a scene can
// load. Scenes are then entered with Load, waited for with Until or given time with Seconds, while
// taps and typing go through the UI driver. Waiting is measured in the world's own game time, so
// results do not depend on how fast the machine runs. Cases that need scenes of their own create
// an OwnContent after the Flow.
constexpr double kFrame = 1.0 / 60.0;

// Member order matters: ui is built from world, and changes is declared after visited, so the list
// its handler writes to is still there when the connection is destroyed.
struct Flow {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  engine::World world;
  engine::UiDriver ui{world, kFrame};
  std::vector<std::string> visited;
  engine::Connection changes;

  // Types are registered before a scene loads because scene files name their components by type.
  // PlayerPrefsKey and Localization hold process-wide state, so the run state is reset and the
  // language fixed here to keep one case from affecting the next.
  Flow() {
    engine::register_engine_types();
    register_game_types();
    PlayerPrefsKey::ResetRunState();
    engine::Localization::instance().load_content();
    engine::Localization::instance().set_language("English");
    // One name is appended per activation, so a scene activated twice would appear twice. The
    // cases that compare the whole list rely on this to catch a repeated load.
    changes = scenes().active_scene_changed.connect(
        [this](const engine::SceneInfo&, const engine::SceneInfo& now) { visited.push_back(now.name); });
  }
  ~Flow() { engine::Localization::instance().reset(); }

  engine::Scenes& scenes() { return engine::scenes(world); }
  const std::string& Active() { return scenes().active_scene_name(); }
  // Returns false at once if the load is refused; otherwise one frame is stepped, in which the
  // scene is expected to become active. The start steps of its components may need a further
  // frame, which is why several cases step once more after this.
  bool Load(const std::string& scene) {
    if (!scenes().load(scene)) return false;
    world.step_frame(kFrame);
    return Active() == engine::Assets::name_of(scene);
  }
  // Frames until `scene` is active; false after `seconds` of game time.
  bool Until(const std::string& scene, double seconds = 5.0) {
    // The deadline is checked before each step, so the default 5 s allows about 300 frames. A
    // scene that is already active returns true without a step.
    const double end = world.time().time + seconds;
    while (Active() != scene) {
      if (world.time().time > end) return false;
      world.step_frame(kFrame);
    }
    return true;
  }
  void Seconds(double s) {
    // The half frame taken off absorbs rounding in the summed frame times. For 0.25 s the loop
    // ends at 0.2417 s: 14 frames give 0.2333 and go on, 15 give 0.25 and stop. Without it, a sum
    // just under 0.25 would add a 16th frame.
    const double end = world.time().time + s - kFrame * 0.5;
    while (world.time().time < end) world.step_frame(kFrame);
  }
};

// A content root of its own whose build list holds only the scenes a case writes.
struct OwnContent {
  // Read before the constructor body replaces the root, so the destructor can restore it.
  std::filesystem::path before = engine::assets().root();
  std::filesystem::path root;

  // Takes pairs of scene path and scene JSON. The directory is named after the process id, which
  // keeps test processes running side by side apart, but two objects alive in one process would
  // share it and wipe each other's files.
  explicit OwnContent(const std::vector<std::pair<std::string, std::string>>& scenes) {
    root = std::filesystem::temp_directory_path() / ("zevo-start-flow-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::string list = R"({"scenes": [)";
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      // A scene path may contain slashes, as "GameAsset/Scenes/Scene_3/GameScene" does, so the
      // parent directories are made for each file.
      const std::filesystem::path file = root / "scenes" / (scenes[i].first + ".json");
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << scenes[i].second;
      // Names go into the JSON list unescaped, so they must not contain quotes or backslashes.
      list += (i ? ", \"" : "\"") + scenes[i].first + "\"";
    }
    std::ofstream(root / "scenes.json") << list << "]}";
    // The root is switched last, when the scene files and the build list are written and closed.
    engine::assets().set_root(root);
  }
  ~OwnContent() {
    engine::assets().set_root(before);
    // With an error code a failed delete is ignored; the throwing overload could end the program
    // from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

TEST(StartScreen, WeakDevicesStoreTheLowestQualityAtTheFirstStartsOnly) {
  struct Case {
    int memory, shader, graphics;
    bool storesZero;
  };
  // The second row sits one step inside each limit (3073, 30, 1025). The rows after it fail on one
  // count alone, shader 29 or graphics 1024, which shows that a single weak value is enough.
  const Case cases[] = {
      {3072, 50, 4096, true},   // memory not above the limit
      {3073, 30, 1025, false},  // just strong on every count
      {8192, 29, 4096, true},
      {8192, 50, 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memory << " MB, shader " << c.shader << ", " << c.graphics << " MB");
    // A new Flow per row, since a quality stored by one row would hide what the next one does. The
    // device values are set before the load so the start screen finds them.
    Flow f;
    engine::app().set_system_memory_mb(c.memory);
    engine::app().set_shader_level(c.shader);
    engine::app().set_graphics_memory_mb(c.graphics);
    ASSERT_TRUE(f.Load("StartScene"));
    f.world.step_frame(kFrame);
    // The key is checked rather than the value, because a level of 0 read back would not tell a
    // stored 0 from a default.
    EXPECT_EQ(engine::app().store().has_key("Game_Quality"), c.storesZero);
    if (c.storesZero) {
      EXPECT_EQ(PlayerPrefsKey::GameQuality(), 0);
    }
  }
  // Once a level is stored (the options panel's choice here), later starts leave it.
  Flow f;
  // 2048 MB is under the limit, so a start without a stored level would write 0 here.
  engine::app().set_system_memory_mb(2048);
  PlayerPrefsKey::SetGameQuality(2);
  // Flushing leaves the store with nothing pending, so the last check notices a change the start
  // screen makes and leaves unsaved.
  engine::app().flush_store();
  ASSERT_TRUE(f.Load("StartScene"));
  f.world.step_frame(kFrame);
  EXPECT_EQ(PlayerPrefsKey::GameQuality(), 2);
  EXPECT_FALSE(engine::app().store().has_unsaved_changes());
}

constexpr const char* kField = "StartCanvas/LoginPanel/Window/NameField";

TEST(StartScreen, TheNameEntryStoresWhatIsTypedAndNeverAnEmptyName) {
  Flow f;
  ASSERT_TRUE(f.Load("StartScene"));
  f.world.step_frame(kFrame);
  ASSERT_TRUE(f.ui.tap("StartCanvas/StartButton"));
  f.world.step_frame(kFrame);
  EXPECT_TRUE(f.ui.visible("StartCanvas/LoginPanel")) << "no name yet: the name entry opens";
  EXPECT_FALSE(f.scenes().is_loading()) << "and nothing loads";

  // The last argument of type says whether the entry is confirmed; with false the letters are
  // typed and the field stays open.
  ASSERT_TRUE(f.ui.type(kField, "", true));
  f.world.step_frame(kFrame);
  EXPECT_FALSE(engine::app().store().has_key("PlayerName"));
  EXPECT_FALSE(f.scenes().is_loading()) << "a confirmed empty name does nothing";

  // Every letter is stored as typed; erasing them all keeps the first.
  ASSERT_TRUE(f.ui.type(kField, "Ann", false));
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "Ann");
  // The three backspaces give "An", then "A", then nothing. The first two results are stored, the
  // third is not, so "A" remains.
  ASSERT_TRUE(f.ui.type(kField, "\b\b\b", false));
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "A");
  EXPECT_FALSE(f.scenes().is_loading());

  // The start goes on with it now, and skipping keeps it.
  ASSERT_TRUE(f.ui.tap("StartCanvas/LoginPanel/Window/SkipButton"));
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "A");
  ASSERT_TRUE(f.Until("LoadingScenePrepare"));
}

TEST(StartScreen, AConfirmedNameStartsTheLobbyLoad) {
  Flow f;
  ASSERT_TRUE(f.Load("StartScene"));
  ASSERT_TRUE(f.ui.tap("StartCanvas/StartButton"));
  // Confirming the field is enough to go on; no button is tapped after it.
  ASSERT_TRUE(f.ui.type(kField, "Rex", true));
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "Rex");
  ASSERT_TRUE(f.Until("LoadingScenePrepare"));
  ASSERT_TRUE(f.Until("PrepareScene"));
}

TEST(LoadingScreen, ABarThatLoadsAtOnceStillRisesAtTwoPerSecondAndActivatesAtAHundred) {
  Flow f;
  std::vector<std::string> texts;
  std::vector<float> marker, fills;
  std::string atSwitch;
  // Reads the text while the loading scene is still up. The loop below cannot see it, because it
  // stops as soon as another scene is active.
  engine::Connection before = f.scenes().before_scene_change.connect([&](const engine::SceneInfo&) {
    atSwitch = f.ui.text("LoadingCanvas/ProgressText");
  });
  ASSERT_TRUE(f.Load("LoadingScenePrepare"));
  // The cap of 200 frames ends the loop if the switch never comes; the rise itself needs about 30.
  while (f.Active() == "LoadingScenePrepare" && texts.size() < 200) {
    f.world.step_frame(kFrame);
    // The step may have switched scenes, and then the bar's nodes are no longer there to read.
    if (f.Active() != "LoadingScenePrepare") break;
    texts.push_back(f.ui.text("LoadingCanvas/ProgressText"));
    fills.push_back(f.ui.fill("LoadingCanvas/Bar/Fill"));
    marker.push_back(f.ui.find("LoadingCanvas/Bar/ZevoPos")->transform().local_position().x);
  }
  ASSERT_EQ(f.Active(), "PrepareScene");
  // One less than the computed 30, because the frame that switches scenes leaves the loop
  // unrecorded.
  ASSERT_GE(texts.size(), 29u) << "0 to 1 at 2 per second takes 30 frames of 1/60 s";
  EXPECT_EQ(texts.front(), "0%");
  EXPECT_EQ(atSwitch, "100%") << "the next scene activates only once the bar is full";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The marker runs from -400 to 400: a fill of 0 puts it at -400, 0.5 at 0 and 1 at 400.
    EXPECT_NEAR(marker[i], -400.0f + 800.0f * fills[i], 1e-3f) << "the marker follows the fill";
    if (i == 0) continue;
    EXPECT_GE(fills[i], fills[i - 1]);
    // One frame may add at most 2/60, about 0.033; the small extra allows for float rounding.
    EXPECT_LE(fills[i] - fills[i - 1], 2.0f / 60.0f + 1e-5f);
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "50%"), texts.end());
}

TEST(LoadingScreen, TheGameTargetIsTheSelectedMapsOwnSceneWhenTheBuildHasIt) {
  // No target is given in this scene, so the component's own default choice of target is what gets
  // tested.
  const std::string loading = R"({"nodes": [{"name": "Loading", "components": [{"type": "UILoading"}]}]})";
  struct Case {
    int map;
    const char* reached;
  };
  // Map 3 has its own scene in the build list. Map 2 has none there and -1 names no map, so both
  // fall back to the plain "GameScene".
  const Case cases[] = {{3, "GameAsset/Scenes/Scene_3/GameScene"}, {-1, "GameScene"}, {2, "GameScene"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    Flow f;
    OwnContent content({{"LoadingScene", loading},
                        {"GameScene", R"({"nodes": [{"name": "Plain"}]})"},
                        {"GameAsset/Scenes/Scene_3/GameScene", R"({"nodes": [{"name": "Map3"}]})"}});
    PlayerPrefsKey::SetSceneId(c.map);
    ASSERT_TRUE(f.Load("LoadingScene"));
    ASSERT_TRUE(f.Until("GameScene"));
    // Both targets are called "GameScene", so only the full path tells which one was loaded.
    EXPECT_EQ(f.scenes().active_scene().path, c.reached);
  }
}

TEST(LoadingScreen, AnEmptyTargetStaysOnScreen) {
  Flow f;
  OwnContent content(
      {{"Stay", R"({"nodes": [{"name": "Loading", "components": [{"type": "UILoading", "_sceneToLoad": ""}]}]})"},
       {"GameScene", R"({"nodes": []})"}});
  ASSERT_TRUE(f.Load("Stay"));
  // Four times the half second a full bar takes, so a load that was going to happen would have
  // shown by now.
  f.Seconds(2.0);
  EXPECT_EQ(f.Active(), "Stay");
  EXPECT_FALSE(f.scenes().is_loading());
  EXPECT_TRUE(f.log.contains("no scene to load"));
}

TEST(LoadingScreen, ApproachMovesTowardTheTargetWithoutPassingIt) {
  struct Case {
    float from, to, amount, expected;
  };
  // In the second row 0.9 + 0.25 would be 1.15 and stops at 1.0; in the fourth 0.3 - 0.5 would be
  // -0.2 and stops at 0.2. The third moves down without reaching its target, and equal values stay
  // put.
  const Case cases[] = {{0.0f, 1.0f, 0.25f, 0.25f}, {0.9f, 1.0f, 0.25f, 1.0f}, {1.0f, 0.2f, 0.5f, 0.5f},
                        {0.3f, 0.2f, 0.5f, 0.2f},   {0.4f, 0.4f, 0.1f, 0.4f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(UILoading::Approach(c.from, c.to, c.amount), c.expected);
}

TEST(Splash, StoresTheScreenFactsAndMovesOnOnceAfterASecond) {
  Flow f;
  const engine::Rect notch{44.0f, 0.0f, 1192.0f, 720.0f};
  engine::app().set_safe_area(notch);
  ASSERT_TRUE(f.Load("SplashScene"));
  const double start = f.world.time().time;
  f.world.step_frame(kFrame);  // the start step
  UISplash* splash = f.world.find_first<UISplash>();
  ASSERT_NE(splash, nullptr);
  // The splash moves on without these calls, as the StartFlow case shows, so they act as repeated
  // requests. The checks at the end expect them to cause no second load.
  splash->LoadNextScene();
  splash->LoadNextScene();
  EXPECT_EQ(PlayerPrefsKey::SafeArea.x, notch.x);
  EXPECT_EQ(PlayerPrefsKey::SafeArea.width, notch.width);
  EXPECT_EQ(PlayerPrefsKey::PixelBannerHeight, 1.0f);
  EXPECT_TRUE(PlayerPrefsKey::AlreadySetBanner);
  EXPECT_EQ(engine::app().target_frame_rate(), 60);
  EXPECT_EQ(engine::app().sleep_timeout(), engine::Application::kNeverSleep);
  EXPECT_TRUE(AnalyticsManager::Instance) << "the services object is active";
  ASSERT_TRUE(f.Until("StartScene"));
  // The margin of two and a half frames, about 0.04 s, covers the frames spent on the start step
  // and the scene switch.
  EXPECT_NEAR(f.world.time().time - start, 1.0, 2.5 * kFrame);
  // Leaves time for a late second load to appear in the log or in the visited list.
  f.Seconds(1.5);
  EXPECT_FALSE(f.log.contains("refused")) << "one load only";
  EXPECT_EQ(f.visited, (std::vector<std::string>{"SplashScene", "StartScene"}));
}

TEST(LoadingMask, ASecondMaskGoesAndTheFirstOnesPanelHidesAfterEveryLoad) {
  Flow f;
  PlayerPrefsKey::SetPlayerName("Ann");
  ASSERT_TRUE(f.Load("LoadingScenePrepare"));
  LoadingMask* first = LoadingMask::Instance.get();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(f.Until("PrepareScene"));
  ASSERT_EQ(LoadingMask::Instance.get(), first) << "kept across the load";
  engine::Node* panel = first->MaskPanel.get();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->active_self());

  // Shown again by hand, so that finding the panel hidden after the next load is a real change and
  // not left over from the first.
  first->Show();
  ASSERT_TRUE(f.Load("LoadingSceneBack"));
  EXPECT_FALSE(panel->active_self()) << "hidden after the load";
  // The duplicate is counted after one more frame, once its destruction has taken effect.
  f.world.step_frame(kFrame);
  EXPECT_EQ(f.world.find_all<LoadingMask>(true).size(), 1u) << "the back scene's own mask destroyed itself";
  EXPECT_EQ(LoadingMask::Instance.get(), first);
  // Repeated with the duplicate gone, to see that the surviving mask still reacts to loads.
  first->Show();
  ASSERT_TRUE(f.Until("PrepareScene"));
  EXPECT_FALSE(panel->active_self());
}

TEST(LoadAnimator, TheFadeLastsTheLastFadeClipPlusHalfASecond) {
  struct Case {
    const char* states;  // null: no animator at all
    float seconds;
  };
  // The list order decides, not the length: FadeIn 0.5 then FadeOut 0.75 gives 0.75 + 0.5 = 1.25,
  // and the reverse order gives 0.5 + 0.5 = 1.0. A clip with another name adds nothing, even at 2
  // s.
  const Case cases[] = {
      {nullptr, 0.5f},
      {R"([{"name": "Other", "length": 2}])", 0.5f},
      {R"([{"name": "FadeIn", "length": 0.5}])", 1.0f},
      {R"([{"name": "FadeIn", "length": 0.5}, {"name": "FadeOut", "length": 0.75}])", 1.25f},
      {R"([{"name": "FadeOut", "length": 0.75}, {"name": "FadeIn", "length": 0.5}])", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.states ? c.states : "no animator");
    engine::World world;
    engine::Node* n = world.create_node("Overlay");
    auto* fade = n->add_component<UILoadAnimator>();
    if (c.states) {
      auto* ani = n->add_component<engine::Animator>();
      // The temporary string lives until the end of this statement, so the view passed to parse
      // stays valid during the call.
      ani->set_controller(engine::AnimationGraph::parse(std::string_view(std::string(R"({"states": )") + c.states + "}"), "Fade"));
      fade->Ani = ani;
    }
    EXPECT_FLOAT_EQ(fade->GetAnimationClipLength(), c.seconds);
  }
}

TEST(LoadAnimator, AFadeInWithAutoFadeOutShowsFadesAndHidesTheOverlay) {
  Flow f;
  auto t = engine::assets().load<engine::Template>("UI/Loading/LoadFade");
  ASSERT_TRUE(t);
  engine::Node* overlay = engine::instantiate(f.world, *t, {}, engine::Quat::identity());
  f.world.step_frame(kFrame);
  auto* fade = overlay->get_component<UILoadAnimator>();
  ASSERT_EQ(UILoadAnimator::Instance.get(), fade);
  engine::Node* panel = fade->Panel_Load.get();
  auto* group = panel->get_component<engine::UiGroup>();
  ASSERT_FALSE(panel->active_self());

  fade->FadeInAction(true, 0.8f);  // as the breeding screen does
  EXPECT_TRUE(panel->active_self());
  f.Seconds(0.25);
  // Half of the 0.5 s clip has run. One frame changes alpha by about 0.033, so the tolerance
  // allows roughly a frame and a half.
  EXPECT_NEAR(group->alpha(), 0.5f, 0.05f) << "the fade clip fades";
  f.Seconds(0.5);
  EXPECT_NEAR(group->alpha(), 1.0f, 1e-4f);
  f.Seconds(1.05);  // 1.8 s: the fade out starts (0.5 s clip + 0.5 s + 0.8 s)
  f.Seconds(0.6);
  EXPECT_NEAR(group->alpha(), 0.0f, 1e-4f);
  // The clip has ended, but the panel hides after the clip length plus half a second, 1.0 s, and
  // only 0.6 s have passed.
  EXPECT_TRUE(panel->active_self());
  f.Seconds(0.5);  // 1.0 s after the fade out began
  EXPECT_FALSE(panel->active_self());

  // Destroyed with its scene, it no longer listens for scene changes.
  const std::size_t listening = f.scenes().active_scene_changed.listener_count();
  // The count is compared with its earlier value and not with zero, because the Flow listens to
  // the same signal.
  f.world.destroy(overlay);
  f.world.step_frame(kFrame);
  EXPECT_EQ(f.scenes().active_scene_changed.listener_count(), listening - 1);
  EXPECT_FALSE(UILoadAnimator::Instance);
}

TEST(StartFlow, FromTheSplashATapOnStartAndOnSkipReachTheLobby) {
  Flow f;
  // Checks y and height with an inset at the top and bottom, where the Splash case covers x and
  // width.
  const engine::Rect safe{0.0f, 30.0f, 1280.0f, 660.0f};
  engine::app().set_safe_area(safe);
  ASSERT_TRUE(f.Load("SplashScene"));
  // The splash waits one second, so this shorter limit fails if it takes noticeably longer.
  ASSERT_TRUE(f.Until("StartScene", 1.2));
  f.world.step_frame(kFrame);
  ASSERT_TRUE(f.ui.tap("StartCanvas/StartButton"));
  ASSERT_TRUE(f.ui.tap("StartCanvas/LoginPanel/Window/SkipButton"));
  ASSERT_TRUE(f.Until("PrepareScene"));
  EXPECT_EQ(f.visited, (std::vector<std::string>{"SplashScene", "StartScene", "LoadingScenePrepare", "PrepareScene"}));
  // Nothing was typed before the skip, so a default name is stored; a name already entered is
  // kept, as the name entry case checks.
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "Zevo");
  EXPECT_EQ(PlayerPrefsKey::SafeArea.y, safe.y);
  EXPECT_EQ(PlayerPrefsKey::SafeArea.height, safe.height);
  EXPECT_EQ(engine::app().target_frame_rate(), 60);
  EXPECT_TRUE(AnalyticsManager::Instance) << "the splash's services object came along";
  // Four scenes have been active by now, and none of them left a second manager behind.
  EXPECT_EQ(f.world.find_all<AnalyticsManager>(true).size(), 1u);
}

}  // namespace
