// The lobby: its start step over several visits of a run (the visit event, the one notification
// request, the control settings), the narrow-screen layout, the main menu stepping aside for panels,
// the name field, and the map list with the lobby's preview.

#include "game/ui/ui_prepar_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_driver.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/mobile_ads_manager.hpp"
#include "game/services/mobile_notifi_manager.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/rpg/quest_inventory.hpp"
#include "game/ui/ui_manager.hpp"
#include "game/ui/ui_map_select.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using GameUI::UIManager;

constexpr double kFrame = 1.0 / 60.0;

// Delays short enough for a test to wait out in a few frames: 0.01 seconds is less than one
// 1/60-second frame, and the video lasts about three. The ads start without delay.
engine::StandInSettings Settings() {
  engine::StandInSettings s;
  s.ads.start_delay_seconds = 0.0;
  s.ads.load_delay_seconds = 0.01;
  s.ads.video_seconds = 0.05;
  s.notifications.request_delay_seconds = 0.01;
  s.review.delay_seconds = 0.01;
  return s;
}

// The run's managers (analytics, notifications, ads) kept across scene loads, as the splash and the
// start screen leave them.
struct LobbyRun {
  // Declaration order matters: the interface driver holds the world and is built after it, and the
  // platform uses the app's folder. Destruction runs the other way round.
  zevo_test::FreshApp app;
  engine::LogCapture log;
  // Shared with the platform, which records into it, so the tests can count the events the game's
  // code sends.
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  engine::World world;
  engine::UiDriver ui{world, kFrame};
  AnalyticsManager* analytics = nullptr;
  MobileAdsManager* ads = nullptr;

  explicit LobbyRun(const engine::StandInSettings& settings = Settings()) {
    engine::register_engine_types();
    register_game_types();
    PlayerPrefsKey::ResetRunState();
    engine::Localization::instance().load_content();
    // A fixed language makes the translated texts comparable, such as the map names the preview
    // tests expect.
    engine::Localization::instance().set_language("English");
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), settings, sink);
    analytics = world.create_node("Analytics")->add_component<AnalyticsManager>();
    world.create_node("Notifications")->add_component<MobileNotifiManager>();
    // Dormant until its settings asset is assigned; waking it earlier would start the ads manager
    // without settings.
    engine::Node* adsNode = world.create_dormant_node("Ads");
    ads = adsNode->add_component<MobileAdsManager>();
    ads->Settings.path = "Services/MobileAdsSettings";
    ads->Settings.asset = engine::assets().load<MobileAdsSettings>(ads->Settings.path);
    world.wake(adsNode);
    // The tests count analytics events from the first visit on, so the run waits here until the
    // analytics manager reports itself initialised.
    zevo_test::FramesUntil(world, [&] { return analytics->isInitialized; });
  }
  // Localization is a process-wide instance, so the content and language loaded here are dropped
  // again for the next test.
  ~LobbyRun() { engine::Localization::instance().reset(); }

  // One lobby visit: loaded and past its start step.
  bool Visit() {
    if (!engine::scenes(world).load("PrepareScene")) return false;
    world.step_frame(kFrame);
    world.step_frame(kFrame);
    // The active scene's name is checked along with the instance, so a lobby object alone does not
    // pass for a visit that ended in another scene.
    return UIPreparScene::Instance && engine::scenes(world).active_scene_name() == "PrepareScene";
  }
  // The warnings and errors so far, for a failure's message.
  std::string Problems() const {
    std::string out;
    for (const engine::LogCapture::Line& l : log.lines()) {
      if (l.level == engine::LogLevel::Error || l.level == engine::LogLevel::Warning) out += l.text + "\n";
    }
    return out;
  }
  // Counts whole-id matches over the entire run, so the figure is cumulative: an event sent on
  // visit 2 still counts as 1 after visit 3.
  long Designs(std::string_view id) const {
    const auto ids = sink->design_ids();
    return std::count(ids.begin(), ids.end(), id);
  }
  // Steps the world until the condition holds. Callers assert the result, so a wait that ends
  // unmet fails at the call and not in a later check.
  template <class Done>
  bool Until(Done done) {
    return zevo_test::FramesUntil(world, done);
  }
};

TEST(Lobby, TheSecondVisitOfARunAsksForNotificationsOncePerInstallation) {
  struct Case {
    const char* name;
    bool enabled;
    engine::NotificationPermission answer;
    // After visits 1, 2 and 3: the requests so far and the stored key.
    int requests[3];
    int key[3];
  };
  // The first visit never asks, the second asks once and stores the key, and the third finds the
  // key. With reminders off nothing is asked and the key stays 0.
  const Case cases[] = {
      {"allowed", true, engine::NotificationPermission::Allowed, {0, 1, 1}, {0, 1, 1}},
      // The key is the lobby's: a refused dialog is not shown again either.
      {"refused", true, engine::NotificationPermission::Denied, {0, 1, 1}, {0, 1, 1}},
      {"reminders off", false, engine::NotificationPermission::Allowed, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::StandInSettings settings = Settings();
    // The answer has to be in the settings before LobbyRun is built, because its constructor hands
    // them to the platform.
    settings.notifications.request_answer = c.answer;
    LobbyRun run(settings);
    // Comes after the constructor, which resets the run state, and before the first visit, whose
    // start step may look at it.
    MobileNotifiManager::SetNotificationsEnabled(c.enabled);
    for (int visit = 1; visit <= 3; ++visit) {
      SCOPED_TRACE(visit);
      ASSERT_TRUE(run.Visit()) << run.Problems();
      EXPECT_EQ(PlayerPrefsKey::EnterPrepareCount, visit);
      // The visit number is part of the event's name, so each visit has an id of its own that must
      // appear exactly once.
      EXPECT_EQ(run.Designs("EnterScene:Prepare:Count" + std::to_string(visit)), 1);
      EXPECT_EQ(run.Designs("Notification:Permission:Prepare"), c.requests[visit - 1]);
      EXPECT_EQ(engine::app().store().get_int("HaveRequestNotifi", 0), c.key[visit - 1]);
    }
  }
}

TEST(Lobby, TheStoredControlSettingsAreLoadedAndTheirListenersTold) {
  LobbyRun run;
  // Written straight to the store, past the setters, as values left by an earlier session. Only
  // the lobby's start step can bring them into play and tell the listeners.
  engine::app().store().set_int("Game_ControlType", 1);
  engine::app().store().set_int("Game_ControlSensitivity", 80);
  int told = 0;
  engine::Connection listening = PlayerPrefsKey::OnSensitivityChanged().connect([&] {
    // Counts a call only when the new value can already be read from inside the handler, so the
    // setting must be stored before its listeners are told.
    if (PlayerPrefsKey::Sensitivity() == 80) ++told;
  });
  ASSERT_TRUE(run.Visit()) << run.Problems();
  EXPECT_EQ(PlayerPrefsKey::MoveControlType, 1);
  EXPECT_EQ(PlayerPrefsKey::Sensitivity(), 80);
  EXPECT_EQ(told, 1);
}

TEST(Lobby, NarrowScreensMoveTheLowerRowToTheCorner) {
  LobbyRun run;
  ASSERT_TRUE(run.Visit()) << run.Problems();
  UIPreparScene* lobby = UIPreparScene::Instance.get();
  engine::UiRect* row = lobby->DownContanier2.get();
  ASSERT_NE(row, nullptr);
  // The first case moves the row, so the scene's layout is kept here and put back before each
  // case; otherwise the wide screens would start from the moved row.
  const engine::Vec2 sceneMin = row->anchor_min(), sceneMax = row->anchor_max();
  const engine::Vec2 sceneSize = row->size_delta(), scenePos = row->anchored_position();
  struct Case {
    int width, height;
    bool moves;
  };
  // The choice follows the aspect ratio: 1024 / 768 = 1.333 moves the row, while 1400 / 1000 = 1.4
  // and 1920 / 1080 = 1.778 leave it. The limit lies between 1.333 and 1.4.
  for (const Case& c : {Case{1024, 768, true}, Case{1920, 1080, false}, Case{1400, 1000, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    row->set_anchors(sceneMin, sceneMax);
    row->set_size_delta(sceneSize);
    row->set_anchored_position(scenePos);
    engine::app().set_screen_size(c.width, c.height);
    // Run again directly, without reloading the scene; the screen size must be set first because
    // the layout is chosen inside this call.
    lobby->InitData();
    if (c.moves) {
      EXPECT_EQ(row->anchor_min(), (engine::Vec2{1, 0}));
      EXPECT_EQ(row->anchor_max(), (engine::Vec2{1, 0}));
      EXPECT_NEAR(row->size_delta().x, 371.2f, 1e-3f);
      EXPECT_NEAR(row->size_delta().y, 54.5f, 1e-3f);
      EXPECT_NEAR(row->anchored_position().x, -115.3f, 1e-3f);
      EXPECT_NEAR(row->anchored_position().y, 89.5f, 1e-3f);
    } else {
      EXPECT_EQ(row->anchor_min(), sceneMin);
      EXPECT_EQ(row->anchor_max(), sceneMax);
      EXPECT_EQ(row->size_delta(), sceneSize);
      EXPECT_EQ(row->anchored_position(), scenePos);
    }
  }
}

TEST(Lobby, AnEmptiedNameFieldKeepsTheStoredName) {
  LobbyRun run;
  PlayerPrefsKey::SetPlayerName("Rex");
  ASSERT_TRUE(run.Visit()) << run.Problems();
  constexpr const char* kField = "UI/TopBar/NameField";
  EXPECT_EQ(run.ui.text(std::string(kField) + "/Text"), "Rex") << "the field shows the stored name";
  // Three backspaces remove "Rex" before "Ann" is typed, so the field is briefly empty on the way
  // and ends on the full new name.
  ASSERT_TRUE(run.ui.type(kField, "\b\b\bAnn", true));
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "Ann");
  // The field passes through "An", "A" and then nothing. Each non-empty text is stored as it
  // appears, which leaves "A" as the last stored name.
  ASSERT_TRUE(run.ui.type(kField, "\b\b\b", true));
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "A") << "every non-empty step was stored, the empty one not";
}

// ---------------------------------------------------------------- a lobby built for the case

// The lobby's screen and registry on one object, the menu with the lobby's own animation, scene-object
// panels under any key the case needs, and the map preview.
struct BuiltLobby {
  LobbyRun run;
  UIPreparScene* lobby = nullptr;
  UIManager* registry = nullptr;
  engine::Animator* menu = nullptr;
  engine::Node* previewName = nullptr;

  // Builds everything under a dormant root and wakes it last, so the registry and the lobby start
  // with their panels, menu, preview and maps already assigned. Keys become panels; each map is an
  // id and whether it is the default.
  explicit BuiltLobby(const std::vector<std::string>& keys, const std::vector<std::pair<int, bool>>& maps = {}) {
    engine::World& w = run.world;
    engine::instantiate(w, *engine::assets().load<engine::Template>("Scene/AudioManager"));
    engine::Node* root = w.create_dormant_node("Lobby");
    root->add_component<engine::UiRect>();
    engine::Node* common = w.create_node("Menu", root);
    common->add_component<engine::UiRect>();
    menu = common->add_component<engine::Animator>();
    menu->set_pose_skeleton(false);
    menu->set_controller(engine::assets().load<engine::AnimationGraph>("Controllers/UI/LobbyMenu"));
    engine::Node* preview = w.create_node("Preview", root);
    preview->add_component<engine::UiRect>();
    preview->add_component<engine::UiImage>();
    previewName = w.create_node("PreviewName", root);
    previewName->add_component<engine::UiRect>();
    // A marker text: a preview that still reads this was not written by the lobby, which tells it
    // apart from an empty translation.
    previewName->add_component<engine::UiText>()->set_text("scene look");
    registry = root->add_component<UIManager>();
    for (const std::string& key : keys) {
      engine::Node* panel = w.create_node(key, root);
      // Panels start inactive, so none counts as open until the lobby or the registry shows it.
      panel->set_active(false);
      GameUI::UIPanelEntry entry;
      entry.Key = key;
      entry.SceneObject = panel;
      registry->Panels.push_back(entry);
    }
    lobby = root->add_component<UIPreparScene>();
    lobby->CommmonPanel = common;
    lobby->MapPreviewImage = preview->get_component<engine::UiImage>();
    lobby->MapPreviewName = previewName->get_component<engine::UiText>();
    for (auto [id, isDefault] : maps) {
      auto map = std::make_shared<MapData>();
      map->SceneId = id;
      // The name is a localization term, not a text: id 1 gives "MapName_1", which reads "Lake
      // Valley" in English.
      map->NameTerm = "MapName_" + std::to_string(id);
      map->IsDefault = isDefault;
      lobby->MapDataList.push_back({"", map});
    }
    w.wake(root);
    // One frame carries the lobby through its start step, which picks the map and fills the
    // preview before a test looks.
    w.step_frame(kFrame);
  }
  // Reads the animator's current state, which changes only as frames run. The "Hide" and "Show"
  // flags can be read right after a call, so the tests check the flag first and this after some
  // frames.
  bool Shows() const { return menu->current_state().has_tag("Show"); }
  std::string Preview() const { return previewName->get_component<engine::UiText>()->text(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) run.world.step_frame(kFrame);
  }
};

TEST(Lobby, TheMenuStepsAsideForPanelsAndReturnsWhenOneIsHidden) {
  BuiltLobby b({"SkinPanel", "CoinShopPanel", "ShopPanel", "NoCoinPanel"});
  ASSERT_TRUE(b.Shows());
  b.lobby->ShowPanel("GetSkinPanel");
  EXPECT_FALSE(b.menu->get_bool("Hide")) << "a key the lobby lacks opens nothing: the menu stays";
  b.lobby->ShowPanel("SkinPanel");
  EXPECT_TRUE(b.menu->get_bool("Hide")) << "shown: opening a panel sends it away";
  // Twenty frames, a third of a second, are enough for the menu to leave its shown state and for
  // the "Hide" flag to be used up.
  b.Frames(20);
  EXPECT_FALSE(b.Shows());
  b.lobby->ShowPanel("CoinShopPanel");
  EXPECT_FALSE(b.menu->get_bool("Hide")) << "already away: no second slide";

  // Hidden through the screen over a panel still open: the menu comes back all the same.
  b.lobby->HidePanel("CoinShopPanel");
  // Only the coin shop was hidden. The skin panel stays open below it, and the menu is called back
  // nevertheless.
  EXPECT_TRUE(b.registry->IsOpen("SkinPanel"));
  EXPECT_TRUE(b.menu->get_bool("Show"));
  b.Frames(20);
  EXPECT_TRUE(b.Shows());
  // Once more while it shows: nothing is left pending to undo the next hide.
  b.lobby->HidePanel("SkinPanel");
  b.Frames(2);
  b.lobby->ShowPanel("ShopPanel");
  b.Frames(20);
  EXPECT_FALSE(b.Shows());

  // The coin video's panel over the shop gives the screen back to the shop.
  b.lobby->ShowPanel("NoCoinPanel");
  b.lobby->HidePanel("NoCoinPanel");
  // Unlike the skin panel earlier, an open shop holds the menu back: hiding the coin video's panel
  // closes it but sets no "Show".
  EXPECT_FALSE(b.registry->IsOpen("NoCoinPanel"));
  EXPECT_FALSE(b.menu->get_bool("Show"));
  // A silent close fires nothing.
  b.registry->Close("ShopPanel");
  EXPECT_FALSE(b.menu->get_bool("Show"));
  b.Frames(20);
  EXPECT_FALSE(b.Shows());
}

TEST(Lobby, AVideoPaidInTheLobbyHidesTheCoinVideoPanelOverTheShop) {
  BuiltLobby b({"ShopPanel", "NoCoinPanel"});
  // The video needs loading time; asking for it before it is ready would leave the coin wait below
  // with nothing to wait for.
  ASSERT_TRUE(b.run.Until([&] { return b.run.ads->IsRewardedAdReady(); }));
  b.lobby->ShowPanel("ShopPanel");
  b.lobby->ShowPanel("NoCoinPanel");
  // Lets the menu finish leaving, so the last check reads a settled animator and not a slide still
  // under way.
  b.Frames(20);
  const int before = PlayerPrefsKey::GameCoins();
  b.lobby->WatchAds();
  // Waits for any change of balance and then checks the amount, so a wrong reward shows as a
  // number and not as a wait that never ends.
  ASSERT_TRUE(b.run.Until([&] { return PlayerPrefsKey::GameCoins() != before; }));
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), before + 120);
  EXPECT_FALSE(b.registry->IsOpen("NoCoinPanel"));
  EXPECT_TRUE(b.registry->IsOpen("ShopPanel"));
  EXPECT_FALSE(b.menu->get_bool("Show")) << "the shop keeps the screen";
}

// What the game scene's code asks of whichever screen is there reaches the lobby too.
TEST(Lobby, TheBagAndTheQuestRewardReachTheLobbysPanels) {
  BuiltLobby b({"CoinShopPanel", "RatePanel"});
  PlayerInventory* bag = b.run.world.create_node("Bag")->add_component<PlayerInventory>();
  // The bag needs its start step before its slot price and purchase are used.
  b.Frames(1);
  // A precondition of the case: the fresh balance must be below the next row's price, or the
  // purchase could succeed and no shop would open.
  ASSERT_LT(PlayerPrefsKey::GameGems(), bag->GetNextSlotPrice());
  EXPECT_FALSE(bag->PurchaseInventorySlot());
  EXPECT_TRUE(b.registry->IsOpen("CoinShopPanel")) << "too few gems for another row: the gem shop";
  EXPECT_TRUE(b.menu->get_bool("Hide"));
  b.registry->Close("CoinShopPanel");

  // The fifth completed quest since the last prompt asks for a rating; without the platform's
  // review the lobby's own panel opens.
  PlayerPrefsKey::SetCallRateCount(4);
  b.run.world.create_node("Quests")->add_component<QuestInventory>();
  const engine::Value reward = std::string("10_5");
  // The message goes straight onto the quest bus with neither sender nor receiver, so no quest has
  // to be set up and completed; the quest inventory only has to be listening.
  engine::quest_system(b.run.world).bus().send(nullptr, nullptr, engine::Name("Reward"), engine::Name("Coin"), reward);
  // The panel is awaited over several frames because the review service answers after a delay.
  ASSERT_TRUE(b.run.Until([&] { return b.registry->IsOpen("RatePanel"); }));
}

// ---------------------------------------------------------------- the map list

// The map panel of the game's content, opened in a built lobby.
struct MapPanel {
  engine::Node* node = nullptr;
  UIMapSelect* list = nullptr;

  explicit MapPanel(BuiltLobby& b) {
    engine::World& w = b.run.world;
    node = w.create_dormant_node("SelectMapPanel");
    node->add_component<engine::UiRect>();
    list = node->add_component<UIMapSelect>();
    list->ItemTemplate.path = "UI/Panels/MapItem";
    list->ItemTemplate.asset = engine::assets().load<engine::Template>(list->ItemTemplate.path);
    // Deactivated before the wake, so waking the node does not open the panel. Open can then be
    // called after the store holds what the case needs.
    node->set_active(false);
    w.wake(node);
  }
  void Open() { node->set_active(true); }
  void Close() { node->set_active(false); }
  // Scene ids in display order. A row whose handle has died is reported as -1 and not skipped, so
  // a stale entry spoils the comparison.
  std::vector<int> Rows() const {
    std::vector<int> ids;
    for (const auto& row : list->SpawnedItems()) ids.push_back(row ? row->SceneId() : -1);
    return ids;
  }
  // Ids of the rows that carry the selection marks. It also checks on every row that border and
  // check agree, so half-moved marks fail even when the ids look right.
  std::vector<int> Marked() const {
    std::vector<int> ids;
    for (const auto& row : list->SpawnedItems()) {
      const bool border = row->Border && row->Border->active_self();
      const bool check = row->Check && row->Check->active_self();
      EXPECT_EQ(border, check) << "both marks move together";
      if (border) ids.push_back(row->SceneId());
    }
    return ids;
  }
  ItemMap* Row(int id) const {
    for (const auto& row : list->SpawnedItems()) {
      if (row && row->SceneId() == id) return row.get();
    }
    return nullptr;
  }
};

TEST(Lobby, TheMapListPutsTheSelectedMapFirstAndAPickMovesTheMarks) {
  PlayerPrefsKey::ResetRunState();
  // Given out of order on purpose: with map 2 selected the list must read 2, 1, 3, the selection
  // first and the rest by rising id.
  BuiltLobby b({}, {{3, false}, {1, false}, {2, false}});
  // Stored after the lobby's start step and before the panel opens, so the list takes its
  // selection from the store at opening time.
  engine::app().store().set_int("Game_SelectMap", 2);
  MapPanel panel(b);
  panel.Open();
  EXPECT_EQ(panel.Rows(), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(panel.Marked(), (std::vector<int>{2}));
  for (int id : {1, 2, 3}) {
    ItemMap* row = panel.Row(id);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->Locked->active_self() || row->Coin->active_self() || row->Gem->active_self())
        << "no map is locked or priced";
  }

  // One pick has to reach five places: the marks, the list's current row, the stored map, the
  // lobby's preview and the analytics event.
  panel.Row(1)->OnSelect();
  EXPECT_EQ(panel.Marked(), (std::vector<int>{1}));
  EXPECT_EQ(panel.list->CurrentSelected(), panel.Row(1));
  EXPECT_EQ(PlayerPrefsKey::SceneId(), 1);
  EXPECT_EQ(b.Preview(), "Lake Valley");
  EXPECT_EQ(b.run.Designs("Click:SelectMap:1"), 1);

  // Reopened, the rows are built again around the new selection.
  panel.Close();
  b.Frames(1);
  // Closing drops the rows and does not merely hide them, so the next opening sorts afresh around
  // the stored map.
  EXPECT_TRUE(panel.Rows().empty());
  panel.Open();
  EXPECT_EQ(panel.Rows(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(panel.Marked(), (std::vector<int>{1}));
  // The new rows are listed at once, but the child count is read a frame later, when the old row
  // objects have left the hierarchy.
  b.Frames(1);
  EXPECT_EQ(panel.list->MapContainer ? panel.list->MapContainer->child_count() : panel.node->child_count(), 3)
      << "the old rows are gone";

  // The panel going with its scene takes its rows along.
  const std::vector<engine::Handle<ItemMap>> rows = panel.list->SpawnedItems();
  b.run.world.destroy(panel.node);
  b.Frames(1);
  EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const engine::Handle<ItemMap>& r) { return bool(r); }));
}

TEST(Lobby, WithoutAStoredMapTheDefaultLeadsAndOnlyTheLobbyStoresIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> maps;
    std::vector<int> rows;
    int storedByLobby;  // -1: nothing stored
    std::string preview;
  };
  // A default map leads and the lobby stores it, giving 3, 1, 2. Without one the lowest id leads,
  // whatever the given order: 2, 1 becomes 1, 2, map 1 is previewed, and nothing is stored.
  const Case cases[] = {
      // Map 3's term has no English text: the preview shows the empty translation, not the scene's look.
      {"map 3 default", {{1, false}, {2, false}, {3, true}}, {3, 1, 2}, 3, ""},
      {"no default", {{2, false}, {1, false}}, {1, 2}, -1, "Lake Valley"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltLobby b({}, c.maps);
    EXPECT_EQ(PlayerPrefsKey::SceneId(), c.storedByLobby) << "the lobby's start step";
    EXPECT_EQ(b.Preview(), c.preview);
    // In the first case the lobby has just stored map 3. Removing the key makes the panel find the
    // default by itself, and lets the last check show that listing wrote nothing back.
    engine::app().store().delete_key("Game_SelectMap");
    MapPanel panel(b);
    panel.Open();
    EXPECT_EQ(panel.Rows(), c.rows);
    // The leading row is marked as selected although no selection is stored.
    EXPECT_EQ(panel.Marked(), (std::vector<int>{c.rows.front()}));
    EXPECT_EQ(PlayerPrefsKey::SceneId(), -1) << "listing stores nothing";
  }
}

}  // namespace
