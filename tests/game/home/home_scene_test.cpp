// The home scene as a player meets it, through the UI driver: the home starts of a run, the bars,
// build mode and back, the piece stock with buying, the limit per category, the menu's categories and
// quest messages, and placed pieces that stand again after a reload.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/building.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/platform/standins.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_driver.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/home/build_menu.hpp"
#include "game/home/family_data.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using Home::UIHomeScene;

// The name of the screen's root node. Path() puts it before a relative path for the UI driver, and
// some tests look the node up by this name to walk its children directly.
constexpr const char* kHud = "HomeUI";
// Piece ids. They serve both as the key of the stock and as the id that a menu slot or the builder
// reports for its piece.
constexpr int kPine = 1;      // Tree
constexpr int kBoulder = 3;   // Stone

// The home scene with the analytics of the run beside it.
struct HomeScene {
  // Declared first so that it is destroyed last: the platform is built on this object's folder.
  zevo_test::FreshApp app;
  // Shared with the platform and kept here as well, so the events of every Open() add up in one
  // list. That is how a test can tell the first load of a run from the second.
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  std::unique_ptr<engine::World> world;
  // Owned by the world, so it is valid only until the next Open(). It stays null when the scene
  // does not load, which is why the tests assert on it before anything else.
  UIHomeScene* screen = nullptr;
  engine::PieceBuilder* builder = nullptr;

  // Open() comes last because the load must find the registered types, the English texts, the
  // pool's template factory and the platform already in place.
  HomeScene() {
    engine::register_engine_types();
    register_game_types();
    // This state is reached through statics, so values an earlier test left in the same process
    // are cleared before the first load.
    PlayerPrefsKey::ResetRunState();
    engine::app().set_screen_size(1280, 720);
    engine::Localization& texts = engine::Localization::instance();
    texts.reset();
    texts.load_folder(engine::assets().root() / "assets" / "Localization");
    texts.set_language("English");
    // Gives the pool a way to make nodes from a template path. A path that does not load yields an
    // empty factory. Otherwise the returned lambda holds its own copy of the template handle, so
    // the template lives as long as the factory does.
    engine::Pool::set_template_factory([](std::string_view path) -> engine::NodeFactory {
      auto t = engine::assets().load<engine::Template>(path);
      if (!t) return {};
      return [t](engine::Vec3 p, engine::Quat r, engine::Node* parent) { return engine::instantiate(*t, p, r, parent); };
    });
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
    Open();
  }
  // The world goes first, while the pool's factory and the texts that its nodes may use still
  // stand. The factory and the texts are global, so they are cleared for the next test.
  ~HomeScene() {
    world.reset();
    engine::Pool::set_template_factory({});
    engine::Localization::instance().reset();
  }

  // A fresh load of the scene, as after leaving and coming back.
  void Open() {
    // Cleared before the load so that a failed load leaves null here and not a pointer into the
    // destroyed world.
    screen = nullptr;
    // The old world is destroyed before the new one is made. A plain assignment would build the
    // second world while the first still stood, and both would share the static instances.
    world.reset();
    world = std::make_unique<engine::World>();
    // Made before the load, so the manager is already in the world when the home scene's own
    // objects start.
    world->create_node("Analytics")->add_component<AnalyticsManager>();
    if (!engine::scenes(*world).load("HomeScene")) return;
    // A few frames let the loaded objects start. The wait after it runs until analytics reports
    // itself ready, so that tests read the recorded events only after that point.
    Frames(3);
    zevo_test::FramesUntil(*world, [] { return AnalyticsManager::Instance && AnalyticsManager::Instance->isInitialized; });
    screen = UIHomeScene::Instance.get();
    builder = engine::PieceBuilder::find(*world);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->step_frame(1.0 / 60.0);
  }
  // The driver is bound to the world of this moment, so one taken before Open() must not be used
  // after it. The tests take theirs after their last load, or stop using it before the next.
  engine::UiDriver Ui() { return engine::UiDriver(*world); }
  // Counts exact matches over the whole life of the fixture, reloads included, so an expected 1
  // also proves that the event was not sent twice.
  long Designs(std::string_view id) const {
    const auto ids = sink->design_ids();
    return std::count(ids.begin(), ids.end(), id);
  }
  GameUI::UIManager& Registry() const { return *GameUI::UIManager::Instance; }
  // Leaves out the preview, which is not in the Placed state, and pieces already marked for
  // destruction but still in the world. The order is that of find_all, and the reload test
  // compares by it.
  std::vector<engine::Piece*> Standing() const {
    std::vector<engine::Piece*> out;
    for (engine::Piece* p : world->find_all<engine::Piece>()) {
      if (p->state() == engine::PieceState::Placed && !p->node().pending_destroy()) out.push_back(p);
    }
    return out;
  }
  // The store takes a difference, not a total: going from 99 to 100 coins adds 1, and a lower
  // target adds a negative amount.
  void SetCoins(int coins) { PlayerPrefsKey::AddGameCoins(coins - PlayerPrefsKey::GameCoins()); }
  // Build mode with the first tree selected for placing, with that stock.
  bool StartPlacingPine(int stock) {
    // The id is that of kPine. The stock must be above zero, because tapping a slot with an empty
    // stock offers a purchase and does not start placing. It is set before build mode opens, so
    // the slots are filled from it.
    Home::SetPieceStock(1, stock);
    engine::UiDriver ui = Ui();
    // The second tap is tried only if the first succeeded, since the slots are reached through
    // build mode.
    return ui.tap("HomeUI/Panel_Common/BuildButton") && ui.tap("HomeUI/Panel_Item/Slot0");
  }
  // Turns the home camera round the player, so the screen's centre aims at other ground.
  void Heading(float degrees) {
    // The two frames after the turn let the camera, and what is aimed through it, follow the new
    // angle before the next tap.
    if (engine::OrbitCamera* cam = screen->cineCamera.get()) cam->set_x_axis(degrees);
    Frames(2);
  }
};

std::string Path(const std::string& rel) { return std::string(kHud) + "/" + rel; }

// The number at the end of the event id counts the home starts of the run. Open() rebuilds the
// world but does not reset the run state, so the second load reports Count2.
TEST(HomeScene, RunStartsBarsAndTheCoinVideoClose) {
  HomeScene s;
  ASSERT_NE(s.screen, nullptr);
  EXPECT_EQ(s.Designs("EnterScene:Home:Count1"), 1);
  EXPECT_EQ(engine::app().sleep_timeout(), engine::Application::kNeverSleep);
  s.Open();
  ASSERT_NE(s.screen, nullptr);
  EXPECT_EQ(s.Designs("EnterScene:Home:Count2"), 1);

  engine::UiDriver ui = s.Ui();
  // The fill is value over maximum: 30 / 120 = 0.25.
  s.screen->UpdateData("Health", 30.0f, 120.0f);
  EXPECT_FLOAT_EQ(ui.fill(Path("Panel_Common/Status/HealthBar/Fill")), 0.25f);
  // A maximum of zero must give an empty bar and not the result of a division by zero.
  s.screen->UpdateData("Mana", 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(ui.fill(Path("Panel_Common/Status/ManaBar/Fill")), 0.0f);
  // For the level, the first number is shown as text, without decimals.
  s.screen->UpdateData("Level", 4.0f, 40.0f);
  EXPECT_EQ(ui.text(Path("Panel_Common/Status/Level/Text")), "4");

  // The paid video closes "NoCoinPanel" when it is open, and touches nothing when it is not.
  s.Registry().Open("BuyPiecePanel");
  s.screen->OnRewardGranted();
  EXPECT_TRUE(s.Registry().IsOpen("BuyPiecePanel"));
  EXPECT_FALSE(s.Registry().IsOpen("NoCoinPanel"));
  s.Registry().Open("NoCoinPanel");
  // Opening may take some frames, so the test waits for the panel; otherwise the reward could come
  // before there is anything to close. Closing is checked at once.
  ASSERT_TRUE(zevo_test::FramesUntil(*s.world, [&] { return s.Registry().IsOpen("NoCoinPanel"); }));
  s.screen->OnRewardGranted();
  EXPECT_FALSE(s.Registry().IsOpen("NoCoinPanel"));
  EXPECT_TRUE(s.Registry().IsOpen("BuyPiecePanel"));
}

// Checks that leaving build mode undoes what entering it changed: panels, controls, the animal's
// drawers and effect, and the three camera orbits.
TEST(HomeScene, BuildModeInAndOutRestoresCameraScreenAndAnimal) {
  HomeScene s;
  ASSERT_NE(s.screen, nullptr);
  engine::OrbitCamera* cam = s.screen->cineCamera.get();
  ASSERT_NE(cam, nullptr);
  ASSERT_TRUE(s.screen->PlayerCreature);
  ASSERT_FALSE(s.screen->Rend.empty());
  // A copy, not a reference, because entering build mode overwrites the camera's orbits in place.
  const std::vector<engine::OrbitRig> before = cam->orbits;
  // One drawer already hidden, and a body effect to hide.
  s.screen->Rend[0]->set_enabled(false);
  engine::Node* effect = s.world->create_node("BodyEffect");
  PlayerSkin* skin = s.screen->PlayerCreature->node().get_component<PlayerSkin>();
  ASSERT_NE(skin, nullptr);
  skin->BodyEffect = effect;
  const engine::Node* controls = s.screen->Button_Controls.at(0).get();

  engine::UiDriver ui = s.Ui();
  ASSERT_TRUE(ui.tap(Path("Panel_Common/BuildButton")));
  EXPECT_EQ(s.Designs("Home:Click:ShowBuildPanel"), 1);
  EXPECT_FALSE(ui.visible(Path("Panel_Common")));
  EXPECT_TRUE(s.screen->Panel_Category->active_self());
  EXPECT_FALSE(controls->active_self());
  EXPECT_FALSE(effect->active_self());
  for (auto& r : s.screen->Rend) EXPECT_FALSE(r->enabled());
  // The expected orbits are read from the scene's own presets, so tuning those values does not
  // break the test.
  const Home::CameraValue& presets = *s.screen->FreeCamValue;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(cam->orbits[i].height, presets.BuildOrbit[i].h);
    EXPECT_FLOAT_EQ(cam->orbits[i].radius, presets.BuildOrbit[i].r);
    EXPECT_EQ(cam->orbits[i].aim_offset, presets.BuildOffset[i]);
  }

  ASSERT_TRUE(ui.tap(Path("Panel_Category/BackButton")));
  EXPECT_TRUE(s.screen->Panel_Common->active_self());
  EXPECT_FALSE(s.screen->Panel_Category->active_self());
  EXPECT_TRUE(controls->active_self());
  EXPECT_TRUE(effect->active_self());
  // This includes the drawer that was disabled before build mode began: leaving switches every
  // drawer on and does not bring back each one's earlier state.
  for (auto& r : s.screen->Rend) EXPECT_TRUE(r->enabled());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(cam->orbits[i].height, before[i].height);
    EXPECT_FLOAT_EQ(cam->orbits[i].radius, before[i].radius);
    EXPECT_EQ(cam->orbits[i].aim_offset, before[i].aim_offset);
  }
}

// Follows one piece through its whole stock cycle: 1 in stock, placed to 0, refused at 99 coins,
// then bought up to 5 for 100 coins.
TEST(HomeScene, StockOfOneThenBuyingFiveForExactlyAHundredCoins) {
  HomeScene s;
  ASSERT_NE(s.screen, nullptr);
  engine::UiDriver ui = s.Ui();
  ASSERT_TRUE(ui.tap(Path("Panel_Common/BuildButton")));
  // The tree category lists its pieces at once.
  ASSERT_TRUE(ui.visible(Path("Panel_Item/Slot0")));
  // No stock was set in this test, so this is what a new player starts with.
  EXPECT_EQ(ui.text(Path("Panel_Item/Slot0/Value")), "1");
  EXPECT_EQ(s.screen->Panel_Item->get_component<Home::ItemPanel>()->ItemList[0]->GetPiece()->id, kPine);

  ASSERT_TRUE(ui.tap(Path("Panel_Item/Slot0")));
  EXPECT_EQ(s.builder->mode(), engine::BuildMode::Place);
  ASSERT_TRUE(ui.visible(Path("BuildContent/PlaceButton")));
  ASSERT_TRUE(ui.tap(Path("BuildContent/PlaceButton")));
  EXPECT_EQ(s.Standing().size(), 1u);
  EXPECT_EQ(Home::PieceStock(kPine), 0);
  EXPECT_EQ(ui.text(Path("Panel_Item/Slot0/Value")), "0");
  // Placing the last unit ends placing by itself. With units left the mode goes on, which the
  // category limit test relies on when it places many in a row.
  EXPECT_EQ(s.builder->mode(), engine::BuildMode::None);
  EXPECT_FALSE(s.screen->BuildContent->active_self());

  // An empty stock offers more; 99 coins are too few and change nothing else.
  ASSERT_TRUE(ui.tap(Path("Panel_Item/Slot0")));
  EXPECT_TRUE(s.Registry().IsOpen("BuyPiecePanel"));
  EXPECT_EQ(s.builder->mode(), engine::BuildMode::None);
  // One coin below the price, to pin the boundary from the refused side.
  s.SetCoins(99);
  ASSERT_TRUE(ui.tap(Path("Panels/BuyPiecePanel/Contanier/BuyButton")));
  ASSERT_TRUE(zevo_test::FramesUntil(*s.world, [&] { return s.Registry().IsOpen("NoCoinPanel"); }));
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 99);
  EXPECT_EQ(Home::PieceStock(kPine), 0);
  // The offer stays open behind the refusal, so the same button can be tapped again once the coins
  // are there.
  EXPECT_TRUE(s.Registry().IsOpen("BuyPiecePanel"));
  s.Registry().Close("NoCoinPanel");
  s.Frames(1);

  s.SetCoins(100);
  ASSERT_TRUE(ui.tap(Path("Panels/BuyPiecePanel/Contanier/BuyButton")));
  // Exactly the price is enough: 100 - 100 leaves 0 coins, and the empty stock rises from 0 to 5.
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 0);
  EXPECT_EQ(Home::PieceStock(kPine), 5);
  EXPECT_EQ(ui.text(Path("Panel_Item/Slot0/Value")), "5");
  EXPECT_FALSE(s.Registry().IsOpen("BuyPiecePanel"));
  // Still one event after two taps: the refused attempt with 99 coins is not reported as a
  // purchase.
  EXPECT_EQ(s.Designs("Home:Click:BuyPieces"), 1);
  // A second buy without a slot pays nothing.
  s.SetCoins(300);
  engine::LogCapture log;
  s.screen->BuyPieces();
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 300);
  EXPECT_TRUE(log.contains("BuyPieces without a piece"));
}

// The stock of 30 is well above the limit of 20, so it is the limit and not an empty stock that
// stops the next piece.
TEST(HomeScene, TheLimitOfACategoryRefusesThePieceBeyondIt) {
  HomeScene s;
  ASSERT_NE(s.screen, nullptr);
  ASSERT_TRUE(s.StartPlacingPine(30));
  engine::UiDriver ui = s.Ui();
  // Calls the method directly, without taps or frames in between, to fill the category quickly.
  for (int i = 0; i < 20; ++i) s.screen->PlacePiece();
  ASSERT_EQ(s.Standing().size(), 20u);
  // Reaching the limit does not end placing. The preview must still be there for the next tap to
  // be a real attempt.
  ASSERT_NE(s.builder->preview(), nullptr);
  ASSERT_TRUE(ui.tap(Path("BuildContent/PlaceButton")));
  EXPECT_EQ(s.Standing().size(), 20u);
  // 30 - 20 = 10: the refused piece costs no unit.
  EXPECT_EQ(Home::PieceStock(kPine), 10);
  engine::Node* toasts = s.world->find_node(kHud)->find("PickUps");
  ASSERT_GT(toasts->child_count(), 0);
  // The newest toast is the last child. Its name is read from the node to build the path, so the
  // check does not depend on how toasts are named.
  EXPECT_EQ(ui.text(Path("PickUps/" + toasts->child(toasts->child_count() - 1)->name() + "/Header")), "No more room");

  // A category no group names stands 20 at most too.
  for (int count : {20, 21}) {
    SCOPED_TRACE(count);
    std::vector<engine::Node*> made;
    for (int i = 0; i < count; ++i) {
      engine::Node* n = s.world->create_node("Shell");
      engine::Piece* p = n->add_component<engine::Piece>();
      p->category = "Shell";
      p->set_state(engine::PieceState::Placed);
      made.push_back(n);
    }
    engine::PieceKind kind;
    kind.category = "Shell";
    EXPECT_EQ(s.screen->IsOverLimit(&kind), count > 20);
    // The frame lets the destruction take place, so the second round does not count the first
    // round's pieces as well.
    for (engine::Node* n : made) s.world->destroy(n);
    s.Frames(1);
  }
}

TEST(HomeScene, MenuCategoriesAndWhatAPlacementTellsTheQuests) {
  HomeScene s;
  ASSERT_NE(s.screen, nullptr);
  std::vector<std::string> places;
  engine::MessageBus& bus = engine::quest_system(*s.world).bus();
  // Declared after the list that the listeners write to, so the connections are destroyed before
  // it.
  std::vector<engine::Connection> listening;
  // Listening to all four categories means that a message sent under the wrong one would also show
  // up in the list.
  for (const char* category : {"Tree", "Stone", "Coral", "Fence"}) {
    listening.push_back(bus.listen("Place", category, [&places, category](const engine::BusMessage&) {
      places.push_back(category);
    }));
  }
  engine::UiDriver ui = s.Ui();
  ASSERT_TRUE(ui.tap(Path("Panel_Common/BuildButton")));
  EXPECT_TRUE(ui.visible(Path("Panel_Item/Slot0")));
  EXPECT_TRUE(ui.visible(Path("Panel_Category/Tree/Highlight")));
  ASSERT_TRUE(ui.tap(Path("Panel_Category/Stone")));
  // Looked up through the node tree to check the highlight's own switch: choosing Stone must turn
  // the Tree mark off.
  EXPECT_FALSE(s.world->find_node(kHud)->find("Panel_Category/Tree/Highlight")->active_self());
  ASSERT_TRUE(ui.tap(Path("Panel_Item/Slot0")));
  ASSERT_NE(s.builder->selected(), nullptr);
  // The same first slot now holds a piece of the Stone category, so changing the category has
  // refilled the list.
  EXPECT_EQ(s.builder->selected()->id, kBoulder);
  ASSERT_TRUE(ui.tap(Path("BuildContent/PlaceButton")));
  EXPECT_EQ(s.Designs("Home:Click:PlacePrefab:Boulder"), 1);
  EXPECT_EQ(places, std::vector<std::string>{"Stone"});

  // A piece of a category the quests do not count is placed without a message.
  Home::SetPieceStock(kBoulder, 3);
  // Made by hand with the boulder's id, so it draws on the stock set above, while only its
  // category differs from the real piece.
  engine::PieceKind fence;
  fence.id = kBoulder;
  fence.category = "Fence";
  s.screen->StartBuild(&fence, nullptr);
  s.screen->PlacePiece();
  EXPECT_EQ(s.Standing().size(), 2u);
  // The list is unchanged although a second piece stands, so no message came for "Fence" or for
  // the boulder's own category.
  EXPECT_EQ(places, std::vector<std::string>{"Stone"});
}

TEST(HomeScene, PlacedPiecesStandAgainAfterAReload) {
  HomeScene s;
  ASSERT_NE(s.screen, nullptr);
  ASSERT_TRUE(s.StartPlacingPine(5));
  engine::UiDriver ui = s.Ui();
  // A different heading for each piece aims the screen's centre at different ground, so each gets
  // a position of its own to compare after the reload.
  const float headings[] = {0.0f, 60.0f, 120.0f};
  for (float h : headings) {
    s.Heading(h);
    // Turning before the second piece gives one saved piece a yaw other than zero. Without it, a
    // reload that lost the rotation could go unnoticed.
    if (h == 60.0f) {
      ASSERT_TRUE(ui.tap(Path("BuildContent/RotateButton")));
    }
    ASSERT_TRUE(ui.tap(Path("BuildContent/PlaceButton")));
  }
  ASSERT_EQ(s.Standing().size(), 3u);
  s.screen->StartDestroy();
  // The same heading as the last placement, so the destroy tap aims at the third piece and the
  // first two remain.
  s.Heading(120.0f);
  ASSERT_TRUE(ui.tap(Path("DestroyContent/DestroyButton")));
  s.Frames(1);
  const auto kept = s.Standing();
  ASSERT_EQ(kept.size(), 2u);
  // Plain copies of the values, because the pieces themselves are gone once Open() destroys their
  // world.
  struct Pose {
    engine::Vec3 at;
    float yaw;
  };
  std::vector<Pose> poses;
  for (engine::Piece* p : kept) poses.push_back({p->transform().position(), p->transform().euler_angles().y});
  EXPECT_NEAR(poses[1].yaw, 45.0f, 1e-3f);
  const int stock = Home::PieceStock(kPine);
  // 5 - 3 placed = 2: destroying a piece does not give its unit back.
  EXPECT_EQ(stock, 2);

  std::vector<engine::Piece*> raised;
  // Connected before the reload, since the pieces are raised again during it.
  engine::Connection c = engine::piece_instantiated().connect([&](engine::Piece& p, engine::Node*) { raised.push_back(&p); });
  s.Open();
  ASSERT_NE(s.screen, nullptr);
  const auto back = s.Standing();
  ASSERT_EQ(back.size(), 2u);
  // Equal in content and order, so the event came exactly once for each restored piece.
  EXPECT_EQ(raised, back);
  EXPECT_EQ(s.builder->mode(), engine::BuildMode::None);
  // Putting saved pieces back must not take units from the stock as a new placement does.
  EXPECT_EQ(Home::PieceStock(kPine), stock);
  for (std::size_t i = 0; i < back.size(); ++i) {
    const engine::Vec3 d = back[i]->transform().position() - poses[i].at;
    EXPECT_LT(d.length(), 1e-3f) << i;
    EXPECT_NEAR(back[i]->transform().euler_angles().y, poses[i].yaw, 1e-3f) << i;
  }
}

}  // namespace

namespace {

// Content whose lists are too short must be refused at load time, with a message that names the
// list and its size.
TEST(HomeContent, ShortCameraPresetsAndShortPieceListsFailTheLoad) {
  engine::register_engine_types();
  zevo_test::ItemContent content;
  // Two pieces of one category, with ids 1 and 2, so that a list with a single slot is one short.
  for (const char* name : {"A", "B"}) {
    content.Asset(std::string("Pieces/") + name,
                  std::string(R"({"template": {"name": ")") + name + R"(", "components": [{"type": "Piece", "id": )" +
                      (name[0] == 'A' ? "1" : "2") + R"(, "category": "Tree"}]}})");
  }
  content.Asset("Pieces/Registry", R"({"type": "PieceRegistry", "pieces": ["Pieces/A", "Pieces/B"]})");
  const std::string slot = R"({"name": "S", "components": [{"type": "HomeItemSlot"}]})";
  struct Case {
    const char* path;
    std::string json;
    const engine::TypeInfo& type;
    const char* reason;
  };
  // Each case has one fault. In the first, only CommonOrbit is short; the other three lists have
  // their 3 entries.
  const Case cases[] = {
      {"Cam/Short", R"({"type": "CameraValue", "CommonOrbit": [{"h": 1, "r": 2}, {"h": 1, "r": 2}],
                        "CommonOffset": [[0,0,0],[0,0,0],[0,0,0]], "BuildOrbit": [{}, {}, {}],
                        "BuildOffset": [[0,0,0],[0,0,0],[0,0,0]]})",
       engine::type_of<Home::CameraValue>(), "CommonOrbit has 2 entries"},
      {"UI/OneSlot", R"({"template": {"name": "List", "components": [{"type": "ItemPanel",
                        "registry": "Pieces/Registry", "ItemList": ["S"]}], "children": [)" + slot + "]}}",
       engine::type_of<engine::Template>(), "category 'Tree' has 2 pieces but the list has 1 slots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    content.Asset(c.path, c.json);
    engine::LogCapture log;
    auto r = engine::assets().try_load(c.path, c.type);
    // Stops here if the load succeeds, because there would be no error to read below.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message().find(c.reason), std::string::npos) << r.error().message();
  }
}

}  // namespace
