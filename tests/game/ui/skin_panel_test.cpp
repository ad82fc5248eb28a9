// The skin panel in its fixture lobby (the repository's skin list and panel templates), with the
// stand-in ads network and analytics: the rows and their unlocking, the colour keys, the family
// colour mode, and the colour picker's maths, textures and touches.

#include "game/ui/lobby/ui_skin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine_types.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/platform/standins.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_driver.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/rpg/init_player.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/mobile_ads_manager.hpp"
#include "game/ui/lobby/color_pick.hpp"
#include "game/ui/ui_manager.hpp"
#include "game/ui/ui_scene_base.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/game/ui/stand_in_services.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Color;
using engine::Vec2;
using GameUI::ColorPick;
using GameUI::ItemSkin;
using GameUI::UIManager;
using GameUI::UISkin;
using GameUI::UISkinUnclok;

// Asks the app for its store on each call instead of keeping a reference, so a test that builds
// several SkinScenes in turn reads the store of the app that is current.
engine::KeyValueStore& store() { return engine::app().store(); }

engine::StandInSettings Settings(bool videos = true) {
  engine::StandInSettings s = zevo_test::QuickAds();
  s.ads.fail_all_loads = !videos;
  return s;
}

// Member order matters, because C++ destroys members in reverse: the quest connection goes first,
// then the world, then the platform, with the sink, the log and the app outliving them. A new
// member that refers to the world belongs below it.
struct SkinScene {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  engine::World world;
  // These three stay null when the constructor returns early, and Ready() tests for that. A test
  // has to assert Ready() before it touches them or calls Open().
  UIManager* ui = nullptr;
  MobileAdsManager* ads = nullptr;
  AnalyticsManager* analytics = nullptr;
  int skinColorMessages = 0;
  engine::Connection quest;

  // Builds a running lobby: global state is reset first, then the platform and the gems are
  // prepared, then the scene is loaded, and last come the services. Gems are added before the
  // load, so the lobby comes up with the balance already in place.
  explicit SkinScene(const engine::StandInSettings& settings = Settings(), int gems = 0,
                     const char* scene = "SkinTest/PrepareScene") {
    // Engine and game types are registered before anything is loaded, since the scene and the
    // panel templates are built from those components.
    engine::register_engine_types();
    register_game_types();
    PlayerPrefsKey::ResetRunState();
    zevo_test::ItemContent::LoadEnglish();
    // Another test of this binary may have taken the pools' factory away.
    engine::Pool::set_template_factory([](std::string_view path) -> engine::NodeFactory {
      // A path without a template gives an empty factory. Otherwise the returned lambda holds t by
      // value, which keeps the template loaded for as long as the pool keeps the factory.
      auto t = engine::assets().load<engine::Template>(path);
      if (!t) return {};
      return [t](engine::Vec3 p, engine::Quat r, engine::Node* parent) { return engine::instantiate(*t, p, r, parent); };
    });
    engine::app().set_screen_size(1280, 720);
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), settings, sink);
    if (gems > 0) PlayerPrefsKey::AddGameGems(gems);
    // A scene that fails to load leaves the fixture half built on purpose: Ready() is then false
    // and the test prints Errors() instead of crashing here.
    if (!engine::scenes(world).load(scene)) return;
    // The scene gets one frame before its services and UIManager::Instance are looked up.
    world.step_frame(1.0 / 60.0);
    const zevo_test::StandInServices services(world);
    analytics = services.analytics;
    ads = services.ads;
    ui = UIManager::Instance.get();
    // The listener captures this, so a SkinScene has to stay where it was built. The returned
    // connection is kept in the last member and so ends before the counter and the world do.
    quest = engine::quest_system(world).bus().listen("Modify", "SkinColor", [this](const engine::BusMessage&) {
      ++skinColorMessages;
    });
    // Waits for analytics to be initialized, so that the clicks a test makes afterwards can be
    // counted in the sink.
    zevo_test::FramesUntil(world, [&] { return analytics->isInitialized; });
  }
  ~SkinScene() {
    // The pool factory and the localization are global to the test binary, so both are put back
    // for the tests that follow. This runs while the world still exists, since members are
    // destroyed after this body.
    engine::Pool::set_template_factory({});
    engine::Localization::instance().reset();
  }

  bool Ready() const { return ui && ads && analytics && GameUI::UISceneBase::Active; }
  // Joins the error lines only. The tests stream this into their assertions, so a failed lobby or
  // panel explains itself in the test output.
  std::string Errors() const {
    std::string out;
    for (const engine::LogCapture::Line& l : log.lines()) {
      if (l.level == engine::LogLevel::Error) out += l.text + "\n";
    }
    return out;
  }
  std::string Warnings() const {
    std::string out;
    for (const engine::LogCapture::Line& l : log.lines()) out += l.text + "\n";
    return out;
  }
  // Steps the world until done() holds and returns false if it gives up, so callers assert the
  // result when later lines depend on it.
  template <class Done>
  bool Until(Done done) {
    return zevo_test::FramesUntil(world, done);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(1.0 / 60.0);
  }

  // Opens the panel through the scene UI, as the lobby's button does.
  UISkin* Open() {
    GameUI::UISceneBase::Active->ShowPanel("SkinPanel");
    // Opening can take several frames. A panel that does not open in time gives null, as does a
    // loaded node without a UISkin, and tests check for null before going on.
    if (!Until([&] { return ui->IsOpen("SkinPanel"); })) return nullptr;
    Frames(1);
    engine::Node* panel = ui->Loaded("SkinPanel");
    return panel ? panel->get_component<UISkin>() : nullptr;
  }
  void ClosePanel() {
    GameUI::UISceneBase::Active->HidePanel("SkinPanel");
    Frames(1);
  }
  // Finds a row by the save name of its skin, not by its position. Inactive children are passed
  // over even when their skin matches. It returns null if there is no such row, so calling
  // Select() directly on the result relies on the skin being in the list.
  ItemSkin* Row(UISkin& panel, std::string_view save) {
    engine::Transform& list = panel.ItemSmallParent->transform();
    for (int i = 0; i < list.child_count(); ++i) {
      engine::Node& n = list.child(i)->node();
      ItemSkin* row = n.get_component<ItemSkin>();
      if (n.active_self() && row && row->skinData && row->skinData->SkinSaveName == save) return row;
    }
    return nullptr;
  }
  std::vector<std::string> Designs() const { return sink->design_ids(); }
  long Count(std::string_view id) const {
    // Designs() returns a new vector on each call, so begin and end have to come from this one
    // local copy.
    const auto ids = Designs();
    return std::count(ids.begin(), ids.end(), id);
  }
  // Searches the world afresh on each call and gives null once the popup is gone. The video tests
  // use that to see it close.
  UISkinUnclok* Popup() { return world.find_first<UISkinUnclok>(); }
  // The material the lobby model draws with.
  std::string LobbyMaterial() {
    // Walks from InitPlayer to its PlayerObj to the mesh drawer and turns the shared material back
    // into its asset path. A missing link gives an empty string, so a comparison fails instead of
    // crashing.
    InitPlayer* setup = world.find_first<InitPlayer>();
    engine::Node* model = setup ? setup->PlayerObj.get() : nullptr;
    engine::SkinnedMeshDrawer* d = model ? model->get_component_in_children<engine::SkinnedMeshDrawer>(true) : nullptr;
    return d && d->shared_material() ? std::string(engine::assets().path_of(d->shared_material().get())) : "";
  }
  ColorPick* Picker(UISkin& panel) { return panel.ColorsPickPanel->get_component<ColorPick>(); }
};

// A null handle counts as not shown. Only the node's own flag is read, not its parents', so a
// hidden picker inside a closed panel means that the picker itself was switched off.
bool Shown(const engine::Handle<engine::Node>& n) { return n && n->active_self(); }

// ---------------------------------------------------------------- picker maths

TEST(ColorPickMaths, StripSquareAndEightBitHue) {
  EXPECT_EQ(ColorPick::GetHue(0.0f), Color::red());
  EXPECT_TRUE(engine::near(ColorPick::GetHue(0.5f), Color::cyan(), 1e-6f));
  EXPECT_TRUE(engine::near(ColorPick::GetHue(1.0f), Color::red(), 1e-5f));
  // The strip runs against the usual hue order: position 1/6 is the usual hue 5/6, or 300 degrees,
  // which is magenta. An unreversed strip would give yellow here.
  EXPECT_TRUE(engine::near(ColorPick::GetHue(1.0f / 6.0f), Color::magenta(), 1e-5f));
  EXPECT_TRUE(engine::near(ColorPick::GetHue(5.0f / 6.0f), Color::yellow(), 1e-5f));
  // The usual hue h sits at 1 - h on the strip.
  EXPECT_TRUE(engine::near(ColorPick::GetHue(1.0f - 1.0f / 3.0f), Color::green(), 1e-5f));
  EXPECT_EQ(ColorPick::GetHue(-3.0f), Color::red()) << "clamped";

  // x blends from white to the hue and y darkens the result towards black, with y = 0 as the
  // bright edge. For blue at 0.5, 0.5 the blend is (0.5, 0.5, 1), and half brightness makes it
  // (0.25, 0.25, 0.5).
  struct Square {
    Color hue;
    float x, y;
    Color expected;
  };
  // An alpha of 0.5 shows that the square ignores the hue's alpha: each expected colour is opaque.
  const Color halfAlpha{0.2f, 0.6f, 1.0f, 0.5f};
  for (const Square& c : {Square{Color::red(), 0, 0, Color::white()}, Square{Color::red(), 1, 0, Color::red()},
                          Square{Color::red(), 1, 1, Color::black()}, Square{halfAlpha, 0.3f, 1, Color::black()},
                          Square{halfAlpha, 1, 0, {0.2f, 0.6f, 1.0f, 1.0f}},
                          Square{Color::blue(), 0.5f, 0.5f, {0.25f, 0.25f, 0.5f, 1.0f}}}) {
    EXPECT_TRUE(engine::near(ColorPick::GetSaturation(c.hue, c.x, c.y), c.expected, 1e-6f))
        << c.hue << " " << c.x << "," << c.y << " -> " << ColorPick::GetSaturation(c.hue, c.x, c.y);
  }
  // Halves go to the even byte.
  EXPECT_EQ(ColorPick::ToHue8({126.5f / 255.0f, 127.5f / 255.0f, 2.0f, -1.0f}), (engine::Rgba8{126, 128, 255, 0}));
}

// ---------------------------------------------------------------- the panel

TEST(SkinPanel, TheShownSkinFollowsTheSelectionElseTheDefault) {
  struct Case {
    const char* stored;  // null: never stored
    const char* shown;
    const char* bellyKey;
  };
  // A name that matches no skin is treated like no selection at all. The default skin uses the
  // plain colour key, while another skin adds an underscore and its save name.
  for (const Case& c : {Case{nullptr, "CarnDefault", "PlayerSkin_Belly"}, Case{"NoSuchSkin", "CarnDefault", "PlayerSkin_Belly"},
                        Case{"CarnJade", "CarnJade", "PlayerSkin_Belly_CarnJade"}}) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    SkinScene s;
    ASSERT_TRUE(s.Ready()) << s.Errors();
    // Stored after the lobby is up but before the panel opens, so the panel has to read the
    // selection on opening.
    if (c.stored) store().set_string("SelectedSkin", c.stored);
    UISkin* panel = s.Open();
    ASSERT_NE(panel, nullptr) << s.Errors();
    ASSERT_TRUE(panel->selectedData);
    EXPECT_EQ(panel->selectedData->SkinSaveName, c.shown);
    EXPECT_EQ(panel->ColorKey(0), c.bellyKey);
    // Compares pointers, not contents: the panel paints the very material that the asset cache
    // hands out, so an edit is visible to whoever else loads that path.
    EXPECT_EQ(panel->PlayerMate.get(), engine::assets().load<engine::Material>("Materials/Skins/" + std::string(c.shown)).get());
    EXPECT_TRUE(Shown(panel->ColorsPanel));
    // Counts child nodes whether active or not, so a leftover row would fail this too.
    EXPECT_EQ(panel->ItemSmallParent->child_count(), 5);
    // Stored colours show on the swatches; the others the default colours.
    EXPECT_EQ(panel->ColorsImage[1]->color(), panel->SkinStartColor->Body1);
  }
}

TEST(SkinPanel, RowsShowTheirLockAndATapSelectsOrUnlocks) {
  SkinScene s(Settings(), 100);
  ASSERT_TRUE(s.Ready()) << s.Errors();
  UISkin* panel = s.Open();
  ASSERT_NE(panel, nullptr) << s.Errors();

  struct Look {
    const char* skin;
    bool lock, price, trial;
    // Null means that the row's price text is not checked.
    const char* priceText;
  };
  // The price badge and the video badge exclude each other: CarnStorm has a price of 400 but shows
  // the trial badge, and its price turns up later in the popup. With 100 gems nothing here is
  // bought yet.
  for (const Look& l : {Look{"CarnDefault", false, false, false, nullptr}, Look{"CarnDusk", false, false, false, nullptr},
                        Look{"CarnJade", true, true, false, "150"}, Look{"CarnStorm", true, false, true, "400"}}) {
    SCOPED_TRACE(l.skin);
    ItemSkin* row = s.Row(*panel, l.skin);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Shown(row->LockObj), l.lock);
    EXPECT_EQ(Shown(row->PriceObj), l.price);
    EXPECT_EQ(Shown(row->AdTrialObj), l.trial);
    if (l.priceText) {
      EXPECT_EQ(row->TextPrice->text(), l.priceText);
    }
    EXPECT_NE(row->ImageIcon->sprite(), nullptr);
  }

  // A locked skin of price 0 is free.
  s.Row(*panel, "CarnDusk")->Select();
  EXPECT_EQ(store().get_string("SelectedSkin", ""), "CarnDusk");
  EXPECT_EQ(panel->selectedData->SkinSaveName, "CarnDusk");
  EXPECT_EQ(s.LobbyMaterial(), "Materials/Skins/CarnDusk");
  EXPECT_EQ(s.Count("Click:SelectSkin:Dusk Carnotaurus"), 1);

  // Too few gems: the coin shop, nothing paid.
  s.Row(*panel, "CarnJade")->Select();
  EXPECT_TRUE(s.ui->IsOpen("CoinShopPanel"));
  // The price is 150 and the balance 100, so both the balance and the earlier selection have to
  // survive the refused tap.
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 100);
  EXPECT_EQ(store().get_string("SelectedSkin", ""), "CarnDusk");
  s.ui->Close("CoinShopPanel");

  PlayerPrefsKey::AddGameGems(100);
  // The panel is still open, so its gem text has to follow the balance without being reopened: 100
  // + 100 = 200.
  EXPECT_EQ(panel->TextGem->text(), "200");
  // The row is held across the purchase, so the checks below read the same object before and after
  // the refresh. The purchase leaves 200 - 150 = 50 gems.
  ItemSkin* jade = s.Row(*panel, "CarnJade");
  jade->Select();
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 50);
  EXPECT_EQ(store().get_int("SkinLocked_CarnJade", 0), 1);
  EXPECT_FALSE(jade->skinData->IsLocked());
  EXPECT_EQ(store().get_string("SelectedSkin", ""), "CarnJade");
  EXPECT_EQ(s.LobbyMaterial(), "Materials/Skins/CarnJade");
  EXPECT_FALSE(Shown(jade->PriceObj));
  EXPECT_FALSE(Shown(jade->LockObj)) << "the list was refreshed";
  const auto ids = s.Designs();
  const auto unlock = std::find(ids.begin(), ids.end(), "Click:UnlockSkin:Jade Carnotaurus");
  // Both assertions guard the dereference below. The selection has to be the very next event after
  // the unlock, so one tap logs the pair in that order.
  ASSERT_NE(unlock, ids.end());
  ASSERT_NE(unlock + 1, ids.end());
  EXPECT_EQ(*(unlock + 1), "Click:SelectSkin:Jade Carnotaurus");
  // Unlocked now: another tap only selects.
  jade->Select();
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 50);
}

TEST(SkinPanel, ThreeVideosUnlockTheVideoSkin) {
  SkinScene s;
  ASSERT_TRUE(s.Ready()) << s.Errors();
  UISkin* panel = s.Open();
  ASSERT_NE(panel, nullptr) << s.Errors();
  ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));
  s.Row(*panel, "CarnStorm")->Select();
  // The popup node may exist before it is given its skin, so both are waited for before the popup
  // is read.
  ASSERT_TRUE(s.Until([&] { return s.Popup() != nullptr && s.Popup()->skinData != nullptr; })) << s.Errors();
  UISkinUnclok* popup = s.Popup();
  EXPECT_EQ(popup->TextPrice->text(), "400");
  // The skin outlives the popup, which goes with the last video.
  const std::shared_ptr<const SkinData> storm = popup->skinData;
  for (const char* expected : {"Watch x3", "Watch x2", "Watch x1"}) {
    ASSERT_EQ(popup->TextWatch->text(), expected);
    // The count is read before the click, so each round expects exactly one more. The label shows
    // 3 minus this count: 0 watched reads x3, and 2 watched reads x1.
    const int watched = storm->WatchedAdCount();
    // A new video has to be ready for each round, since the previous one has been used up.
    ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));
    popup->OnClickWatchAd();
    ASSERT_TRUE(s.Until([&] { return storm->WatchedAdCount() == watched + 1; }));
    // Only the first two rounds, with 0 and 1 watched, may compare the popup: after the third
    // video it closes, so the pointer is not used again.
    if (watched < 2) {
      EXPECT_EQ(s.Popup(), popup) << "the popup stays until the last video";
    }
  }
  EXPECT_TRUE(s.Until([&] { return s.Popup() == nullptr; })) << "the third video closes the popup";
  // Unlocking by video is stored under its own key, apart from the SkinLocked_ key that a purchase
  // with gems writes.
  EXPECT_EQ(store().get_int("SkinAdUnlocked_CarnStorm", 0), 1);
  EXPECT_EQ(store().get_string("SelectedSkin", ""), "CarnStorm");
  EXPECT_EQ(panel->selectedData->SkinSaveName, "CarnStorm");
  EXPECT_FALSE(Shown(panel->ColorsPanel)) << "its colours cannot be edited";
  EXPECT_FALSE(Shown(s.Row(*panel, "CarnStorm")->AdTrialObj));
  EXPECT_EQ(s.Count("Click:AdUnlockSkin:Storm Carnotaurus"), 3);
}

TEST(SkinPanel, WithoutAVideoOrWithThePopupGoneNothingIsCounted) {
  for (const bool videos : {false, true}) {
    SCOPED_TRACE(videos ? "popup closed before the video" : "no video");
    engine::StandInSettings settings = Settings(videos);
    // The video now stays up until close_video() is called, which lets the test take the popup
    // away while the result is still pending.
    settings.ads.auto_close = false;
    SkinScene s(settings);
    ASSERT_TRUE(s.Ready()) << s.Errors();
    UISkin* panel = s.Open();
    ASSERT_NE(panel, nullptr);
    if (videos) {
      ASSERT_TRUE(s.Until([&] { return s.ads->IsRewardedAdReady(); }));
    }
    s.Row(*panel, "CarnStorm")->Select();
    ASSERT_TRUE(s.Until([&] { return s.Popup() && s.Popup()->skinData; }));
    UISkinUnclok* popup = s.Popup();
    // Keeps the skin data alive past the popup, so its count can still be read at the end.
    std::shared_ptr<const SkinData> storm = popup->skinData;
    popup->OnClickWatchAd();
    if (videos) {
      EXPECT_TRUE(popup->Video().Pending());
      // The order is the point of this case: the popup closes right after the click, the video
      // shows and ends later, and the frames after that let its result arrive with no popup left
      // to count it.
      popup->Close();
      s.Frames(1);
      ASSERT_TRUE(s.Until([&] { return s.platform->ads().is_video_showing(); }));
      s.platform->ads().close_video();
      s.Frames(3);
    } else {
      engine::Node* toasts = GameUI::UISceneBase::Active->node().find("PickUps");
      ASSERT_NE(toasts, nullptr);
      // With no video to show, the click answers with exactly one toast and leaves the popup open.
      ASSERT_EQ(toasts->child_count(), 1);
      EXPECT_EQ(s.Popup(), popup) << "the popup stays";
    }
    EXPECT_EQ(storm->WatchedAdCount(), 0);
    EXPECT_TRUE(storm->IsLocked());
  }
}

TEST(SkinPanel, ColourKeysPerSkinAndFamilyMember) {
  // 500 gems cover the 150 that selecting CarnJade costs further down.
  SkinScene s(Settings(), 500);
  ASSERT_TRUE(s.Ready()) << s.Errors();
  UISkin* panel = s.Open();
  ASSERT_NE(panel, nullptr) << s.Errors();

  // Opening the picker stores the swatch's colour at once and sends the quest message.
  ASSERT_FALSE(store().has_key("PlayerSkin_Belly"));
  // Despite its name, SelectSkin takes the index of a colour swatch, here 0 for the belly, and
  // opens the picker on it.
  panel->SelectSkin(0);
  EXPECT_TRUE(Shown(panel->ColorsPickPanel));
  ASSERT_TRUE(store().has_key("PlayerSkin_Belly"));
  // The stored colour may differ from the start colour by up to one 8-bit step.
  EXPECT_TRUE(engine::near(PlayerPrefsKey::GetColor(store().get_string("PlayerSkin_Belly", "")),
                           panel->SkinStartColor->Belly, 1.0f / 255.0f));
  EXPECT_EQ(s.skinColorMessages, 1);
  EXPECT_EQ(s.Count("Click:SelectSkinColor:0"), 1);

  // These parts are exact in binary, so the colour can go through its stored text and back and
  // still compare equal.
  const Color paint{0.25f, 0.5f, 0.75f, 1.0f};
  struct Case {
    const char* skin;  // selected before the edit
    const char* key;
  };
  for (const Case& c : {Case{"CarnDefault", "PlayerSkin_Body2"}, Case{"CarnJade", "PlayerSkin_Body2_CarnJade"}}) {
    SCOPED_TRACE(c.skin);
    // Selecting CarnJade also buys it, and from then on edits go to the suffixed key.
    s.Row(*panel, c.skin)->Select();
    panel->SelectSkin(2);
    panel->SelectColor(paint);
    EXPECT_EQ(store().get_string(c.key, ""), PlayerPrefsKey::ColorText(paint));
    // The shader property number is one above the swatch index: swatch 2 writes _Color3, and
    // swatch 1 writes _Color2.
    EXPECT_EQ(panel->PlayerMate->color("_Color3"), paint);
  }

  // Closing with the picker open hides it; the next opening starts closed at -2.
  s.ClosePanel();
  EXPECT_FALSE(s.ui->IsOpen("SkinPanel"));
  EXPECT_FALSE(Shown(panel->ColorsPickPanel));
  EXPECT_EQ(panel->currentIndex, UISkin::kClosedIndex);
  // Opening again has to return the same UISkin, so state left over from the last use would show
  // here.
  ASSERT_EQ(s.Open(), panel);
  EXPECT_EQ(panel->currentIndex, UISkin::kClosedIndex);
  EXPECT_FALSE(Shown(panel->ColorsPickPanel));
  s.ClosePanel();

  // The family colour mode as the home base's family screen drives it: a colour-only panel (no skin
  // list) given the member's material and data, its swatches filled, then opened by key.
  auto member = std::make_shared<Home::FamilyData>();
  member->ID = "Partner";
  member->SkinMaterialName = "Partner";
  // The nodes are built dormant, so IsPlayer and the renderer list are set before waking starts
  // the component.
  engine::Node* partner = s.world.create_dormant_node("PartnerInWorld");
  engine::Node* body = s.world.create_dormant_node("Body", partner);
  body->add_component<engine::SkinnedMeshDrawer>();
  PlayerSkin* skin = partner->add_component<PlayerSkin>();
  skin->IsPlayer = false;
  skin->renders.emplace_back(body->get_component<engine::SkinnedMeshDrawer>());
  s.world.wake(partner);
  skin->LoadFamilyColor(*member);

  // Without a skin list or a selection the panel has no skin to take a key from, so the member's
  // data decides it.
  panel->SkinDatas = {};
  panel->selectedData.reset();
  // The family screen paints its preview's material; the member in the world keeps its own.
  ASSERT_NE(skin->PlayerMate, nullptr);
  // A copy of the material keeps painting in the panel away from the member until the panel hands
  // the colour over.
  panel->PlayerMate = std::make_shared<engine::Material>(*skin->PlayerMate);
  panel->familyData = member;
  panel->InitImageColor();
  GameUI::UISceneBase::Active->ShowPanel("SkinPanel");
  s.Frames(2);
  ASSERT_TRUE(s.ui->IsOpen("SkinPanel"));
  EXPECT_EQ(panel->ItemSmallParent->child_count(), 0) << "no rows without a skin list";
  panel->SelectSkin(2);
  panel->SelectColor(paint);
  // A family key ends in the member's ID with no underscore, unlike the key of a skin.
  EXPECT_EQ(store().get_string("PlayerSkin_Body2Partner", ""), PlayerPrefsKey::ColorText(paint));
  EXPECT_NE(body->get_component<engine::SkinnedMeshDrawer>()->material()->color("_Color3"), paint);
  // Hiding is what carries the colour over to the member in the world: the check just above still
  // finds the old colour on its body, and the one below finds the new one.
  panel->HideSkinPanel();
  EXPECT_EQ(body->get_component<engine::SkinnedMeshDrawer>()->material()->color("_Color3"), paint)
      << "the member in the world wears the new colour";
  s.ClosePanel();
  // Closing drops the member, so the panel does not stay in family mode.
  EXPECT_EQ(panel->familyData, nullptr);
}

// ---------------------------------------------------------------- the picker in the panel

TEST(SkinPanel, ThePickerOpensDragsAndUndoes) {
  SkinScene s;
  ASSERT_TRUE(s.Ready()) << s.Errors();
  UISkin* panel = s.Open();
  ASSERT_NE(panel, nullptr) << s.Errors();
  ColorPick* pick = s.Picker(*panel);
  ASSERT_NE(pick, nullptr);

  // White gives known markers. It has no hue, so it counts as hue 0, which sits at the bottom of
  // the strip, and it is the top left corner of the square.
  panel->ColorsImage[1]->set_color(Color::white());
  panel->SelectSkin(1);
  const Vec2 square = pick->Saturation->node().get_component<engine::UiRect>()->size();
  const Vec2 strip = pick->Hue->node().get_component<engine::UiRect>()->size();
  EXPECT_EQ(pick->Point_Hue->anchored_position(), (Vec2{0.0f, -strip.y / 2}));
  EXPECT_EQ(pick->Point_Stauration->anchored_position(), (Vec2{-square.x / 2, square.y / 2}));
  EXPECT_EQ(store().get_string("PlayerSkin_Body1", ""), "1_1_1_1");
  EXPECT_EQ(pick->Image_ColorPre->color(), Color::white());

  // The generated textures and their corners.
  const auto* hue = dynamic_cast<const engine::ImageTexture*>(pick->Hue_Sprite->texture_data.get());
  const auto* sat = dynamic_cast<const engine::ImageTexture*>(pick->Saturation_Sprite->texture_data.get());
  ASSERT_TRUE(hue && sat);
  EXPECT_EQ(hue->width(), 50);
  EXPECT_EQ(hue->height(), 50);
  EXPECT_EQ(sat->width(), 200);
  EXPECT_EQ(sat->height(), 200);
  EXPECT_EQ(hue->pixel32(0, 49), (engine::Rgba8{255, 0, 0, 255})) << "top: GetHue(0)";
  EXPECT_EQ(hue->pixel32(49, 0), (engine::Rgba8{255, 0, 0, 255})) << "bottom: GetHue(1)";
  // Pixel rows count from the bottom while the strip starts at the top, so row 24 of 50 is
  // position (49 - 24) / 49 = 25/49.
  EXPECT_EQ(hue->pixel32(0, 24), engine::to_color32(ColorPick::GetHue(25.0f / 49.0f)));
  EXPECT_EQ(sat->pixel32(0, 199), (engine::Rgba8{255, 255, 255, 255})) << "top left white";
  EXPECT_EQ(sat->pixel32(199, 199), (engine::Rgba8{255, 0, 0, 255})) << "top right the pure hue";
  EXPECT_EQ(sat->pixel32(0, 0), (engine::Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(sat->pixel32(199, 0), (engine::Rgba8{0, 0, 0, 255}));

  // Touches through the receivers, at screen points of the areas.
  engine::UiRect* squareRect = pick->Saturation->node().get_component<engine::UiRect>();
  engine::UiRect* stripRect = pick->Hue->node().get_component<engine::UiRect>();
  GameUI::ColorPickClick* squareClick = pick->Saturation->node().get_component<GameUI::ColorPickClick>();
  GameUI::ColorPickClick* stripClick = pick->Hue->node().get_component<GameUI::ColorPickClick>();
  // Takes a point measured from the centre of the area, shifts it into the rect's own coordinates
  // and converts it to the screen. ClickPoint has to be set before Click is invoked, because the
  // handler reads it.
  auto touch = [](GameUI::ColorPickClick* c, engine::UiRect* r, Vec2 local) {
    const Vec2 p = r->local_to_screen(local + r->rect().center());
    c->ClickPoint = {p.x, p.y, 0.0f};
    c->Click.invoke();
  };
  touch(squareClick, squareRect, {square.x * 0.25f, square.y * 0.1f});
  const Vec2 marker = pick->clickPoint;
  EXPECT_TRUE(engine::near(marker, Vec2{square.x * 0.25f, square.y * 0.1f}, 0.05f)) << marker;

  // Weak pointers watch the sprites without keeping them alive. The list ends with five entries,
  // the hue and four saturation sprites, of which only the hue and the newest saturation may still
  // have a texture.
  std::vector<std::weak_ptr<engine::UiSprite>> made{pick->Hue_Sprite, pick->Saturation_Sprite};
  for (const float y : {0.3f, -0.1f, 0.2f}) {
    touch(stripClick, stripRect, {0.0f, strip.y * y});
    made.push_back(pick->Saturation_Sprite);
    EXPECT_EQ(pick->clickPoint, marker) << "a strip touch keeps the square's marker";
  }
  const long alive = std::count_if(made.begin(), made.end(), [](const std::weak_ptr<engine::UiSprite>& w) {
    auto sprite = w.lock();
    return sprite && sprite->texture_data && sprite->texture_data->width() > 0;
  });
  EXPECT_EQ(alive, 2) << "every replaced texture is destroyed";
  const Color hueNow = engine::to_color(pick->currentHue);
  // The last touch was at 0.2 above the centre, or 0.7 from the bottom, which is position 0.3 from
  // the top. The hue is held in 8 bits, so the expected value is rounded the same way.
  EXPECT_TRUE(engine::near(hueNow, engine::to_color(ColorPick::ToHue8(ColorPick::GetHue(1.0f - (0.5f + 0.2f)))), 1e-6f));

  // Past the square's corner the marker stays on it and the colour is the corner's.
  touch(squareClick, squareRect, {square.x * 3.0f, square.y * 2.0f});
  // The touch lies at 3 and 2 times the size, far beyond the half size, so each axis clamps to its
  // edge. That is the top right corner, where the colour is the pure hue.
  EXPECT_EQ(pick->clickPoint, (Vec2{square.x / 2, square.y / 2}));
  EXPECT_TRUE(engine::near(pick->Image_ColorInit->color(), Color{hueNow.r, hueNow.g, hueNow.b, 1.0f}, 1e-6f));
  // The stored text has to read back as exactly the colour shown, and the material has to carry it
  // too.
  EXPECT_EQ(PlayerPrefsKey::GetColor(store().get_string("PlayerSkin_Body1", "")), pick->Image_ColorInit->color());
  EXPECT_EQ(panel->PlayerMate->color("_Color2"), pick->Image_ColorInit->color());

  // Two different resets: this one goes back to the colour the picker opened with, and
  // ResetColor() goes to the one in Image_ColorReset. The second check allows 1.5 byte steps for
  // rounding.
  pick->ResetPreviousColor();
  EXPECT_TRUE(engine::near(pick->Image_ColorInit->color(), Color::white(), 1e-6f));
  pick->ResetColor();
  EXPECT_TRUE(engine::near(pick->Image_ColorInit->color(), pick->Image_ColorReset->color(), 1.5f / 255.0f))
      << pick->Image_ColorInit->color() << " vs " << pick->Image_ColorReset->color();
  EXPECT_EQ(pick->Image_ColorPre->color(), Color::white()) << "the opening colour is kept";
}

// A user in the fixture lobby and in the game's own lobby: opens the panel, taps a swatch, drags on
// the square and closes; the preview and the key agree, and the next game's animal wears the colour.
void PaintInLobby(const char* scene, const char* button);

TEST(SkinPanel, AUserPaintsTheBodyAndTheNextAnimalWearsIt) {
  struct Lobby {
    const char* scene;
    const char* button;
  };
  for (const Lobby lobby : {Lobby{"SkinTest/PrepareScene", "UI/Skins"},
                            Lobby{"PrepareScene", "UI/CommmonPanel/RightColumn/SkinButton"}}) {
    SCOPED_TRACE(lobby.scene);
    // A failed ASSERT leaves only the helper, so the second lobby still runs after a failure in
    // the first.
    PaintInLobby(lobby.scene, lobby.button);
  }
}

void PaintInLobby(const char* scene, const char* button) {
  SkinScene s(Settings(), 0, scene);
  ASSERT_TRUE(s.Ready()) << s.Errors();
  engine::UiDriver user(s.world);
  ASSERT_TRUE(user.tap(button));
  ASSERT_TRUE(s.Until([&] { return s.ui->IsOpen("SkinPanel"); })) << s.Errors();
  s.Frames(1);
  UISkin* panel = s.ui->Loaded("SkinPanel")->get_component<UISkin>();
  ASSERT_NE(panel, nullptr);
  // The panel's path is taken from the live node, so the same steps work in both lobbies wherever
  // the panel is attached.
  const std::string root = engine::UiDriver::path_of(panel->node());
  ASSERT_TRUE(user.tap(root + "/ColorsPanel/Holder1/Frame")) << s.Errors();
  EXPECT_EQ(panel->currentIndex, 1);
  const std::string square = root + "/ColorsPanel/ColorsPickPanel/Saturation";
  // The rect is read after the swatch tap has opened the picker.
  const engine::Rect r = user.screen_rect(square);
  ASSERT_TRUE(user.drag_to(square, {r.x + r.width * 0.8f, r.y + r.height * 0.3f}));
  ASSERT_TRUE(user.tap(root + "/Close"));
  s.Frames(2);
  EXPECT_FALSE(s.ui->IsOpen("SkinPanel"));

  const std::string stored = store().get_string("PlayerSkin_Body1", "");
  ASSERT_FALSE(stored.empty());
  const Color picked = PlayerPrefsKey::GetColor(stored);
  EXPECT_NE(picked, panel->SkinStartColor->Body1);
  // At 30 percent of the height, counted from either edge, the brightness is at most about 0.7, so
  // this holds for any hue.
  EXPECT_LT(picked.g, 0.9f) << "the drag went toward the hue and down";
  // The cache hands out a const material. The cast is needed to blacken it below, and the object
  // is the same one the panel painted.
  auto material = std::const_pointer_cast<engine::Material>(engine::assets().load<engine::Material>("Materials/Skins/CarnDefault"));
  EXPECT_EQ(material->color("_Color2"), picked) << "the preview shows what is stored";

  // The playable animal of the next game paints its skin's material from the key.
  material->set_color("_Color2", Color::black());
  // The colour was just set to black, so finding the picked one again proves that the animal read
  // it from the key rather than inheriting the panel's edit.
  engine::Node* animal = engine::instantiate("Player/CarnDefault", nullptr);
  ASSERT_NE(animal, nullptr);
  s.Frames(2);
  EXPECT_EQ(material->color("_Color2"), picked);
  engine::SkinnedMeshDrawer* d = animal->get_component_in_children<engine::SkinnedMeshDrawer>(true);
  ASSERT_NE(d, nullptr);
  // The animal has to draw with the shared asset itself, not with a copy of it.
  EXPECT_EQ(d->shared_material().get(), material.get());
}

}  // namespace
