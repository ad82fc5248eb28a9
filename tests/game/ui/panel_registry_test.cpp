// The panel registry: scene-object and template panels opened and closed by key, the loads that a
// close overtakes, the side effects of open panels, transient panels, and bad keys and templates.
// Template loads are completed by hand, so each case decides what happens before an arrival.

#include "game/ui/ui_manager.hpp"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/asset_reference.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/scene/world.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using GameUI::UIManager;
using GameUI::UIPanelEntry;

// What a panel component hears, shared by every instance.
class RecordingPanel : public GameUI::UIPanelBase {
  // The template in Registry names this component by its string type, so renaming the class means
  // changing that JSON too.
  ZEVO_COMPONENT(RecordingPanel, GameUI::UIPanelBase)
  static void describe(engine::TypeBuilder<RecordingPanel>&) {}

  // Both statics outlive a Registry, so its constructor resets them. Without that, a test looping
  // over cases would see the calls of the case before.
  static inline std::vector<std::string> heard;
  static inline int enabled = 0;
  // Counted apart from OnOpen, so a test can tell an instance that was enabled from one that was
  // told it opened.
  void on_enable() override { ++enabled; }
  // The argument must be empty or hold a std::string: any_cast throws on another type, a string
  // literal included, which is why the tests wrap theirs in std::string. No argument is recorded
  // as "open -".
  void OnOpen(const std::any& args) override {
    heard.push_back("open " + (args.has_value() ? std::any_cast<std::string>(args) : std::string("-")));
  }
  void OnClose() override { heard.push_back("close"); }
};

UIPanelEntry SceneEntry(std::string key, engine::Node* obj, bool preview = false, bool fog = false) {
  UIPanelEntry e;
  e.Key = std::move(key);
  e.SceneObject = obj;
  e.ShowPlayerRaw = preview;
  e.HideFogOnOpen = fog;
  return e;
}

// With cache left false the instance is released by its close; with true it stays loaded but
// inactive.
UIPanelEntry TemplateEntry(std::string key, std::string path, bool cache = false) {
  UIPanelEntry e;
  e.Key = std::move(key);
  e.Template.path = std::move(path);
  e.CacheAfterClose = cache;
  return e;
}

// One scene with a canvas, a preview node and the registry under test. The connections are
// declared last and so destroyed first, while the events vector and the world they refer to still
// exist. Their handlers capture this, so a Registry must stay where it was built.
struct Registry {
  zevo_test::FreshApp app;
  zevo_test::ItemContent content;
  engine::LogCapture log;
  engine::World world;
  engine::Node* canvas = nullptr;
  engine::Node* preview = nullptr;
  UIManager* ui = nullptr;
  std::vector<std::string> events;
  engine::Connection opened, closed;

  // The type_of result is discarded: the call is made so that the component type is known before
  // the template below refers to it by name.
  Registry() {
    (void)engine::type_of<RecordingPanel>();
    RecordingPanel::heard.clear();
    RecordingPanel::enabled = 0;
    content.Asset("Panels/Recorder",
                  R"({"template": {"name": "Recorder", "components": [{"type": "RecordingPanel"}]}})");
    // This asset exists but holds no template, so it fails differently from a path like
    // "Panels/Nowhere" that no asset was added for.
    content.Asset("Panels/NotATemplate", R"({"type": "StoreSettings", "StoreHost": "https://x.example"})");
    // Instantiations now wait until Arrive pumps them. This is what lets a test put a close or a
    // second open between the request and the arrival.
    engine::instance_loader(world).set_manual(true);
    canvas = world.create_node("Canvas");
    preview = world.create_node("Preview");
    // The preview starts hidden, so finding it active later proves that an open switched it on.
    preview->set_active(false);
  }
  // The registry's object, woken after its entries are set, as a scene wakes what it built.
  UIManager* Make(std::vector<UIPanelEntry> panels, bool haveFog = true) {
    engine::Node* n = world.create_dormant_node("UI");
    ui = n->add_component<UIManager>();
    ui->Panels = std::move(panels);
    ui->HaveFog = haveFog;
    ui->CanvasRoot = canvas;
    ui->PlayerRaw = preview;
    world.wake(n);
    // Both signals write to one vector, so a test can check their order relative to each other as
    // well as their number.
    opened = ui->OnPanelOpened.connect([this](const std::string& k, const UIPanelEntry*) { events.push_back("opened " + k); });
    closed = ui->OnPanelClosed.connect([this](const std::string& k, const UIPanelEntry*) { events.push_back("closed " + k); });
    return ui;
  }
  engine::Node* Panel(const char* name) {
    engine::Node* n = world.create_node(name);
    n->transform().set_parent(&canvas->transform(), false);
    // Deactivated before the component is added, so setting up a panel does not count as enabling
    // it.
    n->set_active(false);
    n->add_component<RecordingPanel>();
    return n;
  }
  // Every instantiation requested so far arrives, and the waiting loads resume.
  void Arrive() {
    engine::instance_loader(world).pump();
    world.step_frame(1.0 / 60.0);
  }
  // Counts what is still waiting, not a running total: it falls back to 0 once Arrive has
  // delivered the requests.
  std::size_t Requests() { return engine::instance_loader(world).pending_count(); }
  // Returned by reference, so tests can set the fog as well as read it.
  bool& Fog() { return engine::SceneLighting::of(world).fog; }
  // The last child is the one in front. An empty canvas gives null.
  engine::Node* Last() {
    const int n = canvas->transform().child_count();
    return n > 0 ? &canvas->transform().child(n - 1)->node() : nullptr;
  }
};

TEST(PanelRegistry, SceneObjectPanelsOpenAgainCloseAgainAndApplyTheirSideEffects) {
  for (const bool haveFog : {true, false}) {
    SCOPED_TRACE(haveFog ? "scene with fog" : "scene without fog");
    Registry r;
    // Settings is created before Other and so starts behind it; opening it has to move it to the
    // end of the canvas.
    engine::Node* settings = r.Panel("Settings");
    engine::Node* other = r.Panel("Other");
    r.Make({SceneEntry("SettingPanel", settings, true, true), SceneEntry("Other", other)}, haveFog);
    r.Fog() = true;

    r.ui->Open("SettingPanel", std::string("a"));
    EXPECT_TRUE(r.ui->IsOpen("SettingPanel"));
    EXPECT_EQ(r.Last(), settings);
    EXPECT_TRUE(r.preview->active_self());
    // Fog was on before the open. With haveFog true the entry turns it off, so false is expected;
    // with haveFog false it must still be true.
    EXPECT_EQ(r.Fog(), !haveFog) << "fog off while open, untouched without the scene's fog";

    // Another panel comes in front; a second open brings this one back and tells everyone again.
    r.ui->Open("Other");
    EXPECT_EQ(r.Last(), other);
    r.ui->Open("SettingPanel", std::string("b"));
    EXPECT_EQ(r.Last(), settings);

    r.ui->Close("SettingPanel");
    EXPECT_FALSE(r.ui->IsOpen("SettingPanel"));
    EXPECT_FALSE(r.preview->active_self());
    EXPECT_TRUE(r.Fog());
    // Closing a closed panel still undoes the side effects and tells everyone.
    r.Fog() = false;
    // Fog and preview are put back by hand to how an open panel leaves them, so the second close
    // has something to undo. Fog then returns to true with haveFog, and stays false without it.
    r.preview->set_active(true);
    r.ui->Close("SettingPanel");
    EXPECT_EQ(r.Fog(), haveFog);
    EXPECT_FALSE(r.preview->active_self());

    // "open -" is Other, opened without an argument. The second "close" shows that OnClose is
    // called even though the panel was already inactive.
    EXPECT_EQ(RecordingPanel::heard, (std::vector<std::string>{"open a", "open -", "open b", "close", "close"}));
    EXPECT_EQ(r.events, (std::vector<std::string>{"opened SettingPanel", "opened Other", "opened SettingPanel",
                                                  "closed SettingPanel", "closed SettingPanel"}));
    // An unregistered key in the list counts as not open and does not stop the search; Other was
    // never closed. An empty list gives false.
    EXPECT_TRUE(r.ui->AnyOpen({"Missing", "Other"}));
    EXPECT_FALSE(r.ui->AnyOpen({}));
  }
}

TEST(PanelRegistry, TheSceneObjectWinsAndTheLaterDuplicateKeyWins) {
  Registry r;
  engine::Node* first = r.Panel("First");
  engine::Node* second = r.Panel("Second");
  // This entry has a template path and a scene object, so either could serve it.
  UIPanelEntry both = TemplateEntry("Both", "Panels/Recorder");
  both.SceneObject = first;
  r.Make({both, SceneEntry("Twice", first), SceneEntry("Twice", second), SceneEntry("", second)});

  r.ui->Open("Both");
  EXPECT_EQ(r.Requests(), 0u) << "no instantiation for an entry with a scene object";
  EXPECT_TRUE(first->active_self());
  // First must be hidden again here, or the check after opening "Twice" could not tell which of
  // the two entries was used.
  r.ui->Close("Both");

  r.ui->Open("Twice");
  EXPECT_TRUE(second->active_self());
  EXPECT_FALSE(first->active_self());
  EXPECT_EQ(r.ui->Get(""), nullptr) << "an empty key is never registered";
}

// What happens to a template panel opened and closed before its instance arrives.
TEST(PanelRegistry, ClosesBeforeTheArrivalWinAndTwoOpensLoadOnce) {
  struct Case {
    const char* name;
    std::vector<const char*> beforeArrival;  // "open a", "open b", "close"
    bool shown;
    std::vector<std::string> heard;
  };
  // An open after a close does not cancel that close, so the second case still ends with the panel
  // released and silent. In the third case the second open joins the running load and its argument
  // "b" is dropped: the panel hears "open a".
  const Case cases[] = {
      {"open, close", {"open a", "close"}, false, {}},
      {"open, close, open", {"open a", "close", "open b"}, false, {}},
      {"open, open", {"open a", "open b"}, true, {"open a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Registry r;
    r.Make({TemplateEntry("Recorder", "Panels/Recorder")});
    for (const char* step : c.beforeArrival) {
      const std::string s = step;
      if (s == "close") {
        r.ui->Close("Recorder");
      } else {
        // Skips the five characters of "open ", so "open a" passes "a" as the argument.
        r.ui->Open("Recorder", s.substr(5));
      }
    }
    // The count stays 1 even for open, close, open: the close leaves the load running, and the
    // second open does not start another.
    EXPECT_EQ(r.Requests(), 1u) << "one instantiation at a time per key";
    EXPECT_TRUE(r.ui->IsLoading("Recorder"));
    r.Arrive();
    EXPECT_FALSE(r.ui->IsLoading("Recorder"));
    EXPECT_FALSE(r.ui->IsClosePending("Recorder"));
    EXPECT_EQ(r.ui->IsOpen("Recorder"), c.shown);
    EXPECT_EQ(RecordingPanel::heard, c.heard);
    EXPECT_EQ(RecordingPanel::enabled, c.shown ? 1 : 0) << "a panel released on arrival never enables";
    EXPECT_EQ(r.events.size(), c.shown ? 1u : 0u);
    if (c.shown) continue;
    // Released on arrival: nothing left of it, and the next open loads anew.
    r.world.step_frame(1.0 / 60.0);
    // The frame before this lets the destroy take effect. The canvas and the registry's own
    // "PanelArrivals" child must both be empty, or a released instance would linger under one of
    // them.
    EXPECT_EQ(r.canvas->transform().child_count(), 0);
    EXPECT_EQ(r.ui->node().find("PanelArrivals")->child_count(), 0);
    EXPECT_EQ(r.ui->Loaded("Recorder"), nullptr);
    r.ui->Open("Recorder", std::string("c"));
    EXPECT_EQ(r.Requests(), 1u);
    r.Arrive();
    EXPECT_TRUE(r.ui->IsOpen("Recorder"));
    // "open c" stands alone because the released instance recorded nothing, neither an open nor a
    // close.
    EXPECT_EQ(RecordingPanel::heard, (std::vector<std::string>{"open c"}));
  }
}

TEST(PanelRegistry, CachedInstancesStayReleasedOnesAndLostOnesLoadAnew) {
  Registry r;
  // Two keys share one template and differ in the cache flag, so each gets its own instance and
  // the flag alone explains the different outcomes.
  r.Make({TemplateEntry("Cached", "Panels/Recorder", true), TemplateEntry("Released", "Panels/Recorder")});
  r.ui->Open("Cached");
  r.ui->Open("Released");
  r.Arrive();
  engine::Node* cached = r.ui->Loaded("Cached");
  ASSERT_NE(cached, nullptr);
  ASSERT_NE(r.ui->Loaded("Released"), nullptr);
  EXPECT_EQ(cached->transform().parent(), &r.canvas->transform());

  r.ui->Close("Cached");
  r.ui->Close("Released");
  EXPECT_EQ(r.ui->Loaded("Cached"), cached);
  EXPECT_FALSE(cached->active_self());
  EXPECT_EQ(r.ui->Loaded("Released"), nullptr);
  r.ui->Open("Cached");
  // Reopening the cached panel reuses its node, so nothing is requested.
  EXPECT_EQ(r.Requests(), 0u);
  EXPECT_TRUE(cached->active_self());

  // An instance destroyed behind the registry's back counts as closed and loads again.
  r.world.destroy(cached);
  // The frame completes the destroy. From here on the cached pointer dangles and must not be used.
  r.world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(r.ui->IsOpen("Cached"));
  // Closing the lost panel must not leave a close pending; if it did, the load started next would
  // be released on arrival and the panel would not be open at the end.
  r.ui->Close("Cached");
  r.ui->Open("Cached");
  EXPECT_EQ(r.Requests(), 1u);
  r.Arrive();
  EXPECT_TRUE(r.ui->IsOpen("Cached"));

  // Releases the cached instance too, whatever its flag says, and leaves the canvas empty.
  r.ui->ReleaseAll();
  r.world.step_frame(1.0 / 60.0);
  EXPECT_EQ(r.ui->Loaded("Cached"), nullptr);
  EXPECT_EQ(r.canvas->transform().child_count(), 0);
}

TEST(PanelRegistry, UnknownKeysAndBadTemplatesLogOnceAndLeaveTheTablesConsistent) {
  Registry r;
  // Three kinds of bad entry: no path, a path without an asset, and an asset that is no template.
  // The first two are refused within Open; the third fails when its load completes.
  r.Make({TemplateEntry("Empty", ""), TemplateEntry("Missing", "Panels/Nowhere"),
          TemplateEntry("Wrong", "Panels/NotATemplate")});
  r.ui->Open("Nope");
  EXPECT_EQ(r.log.count_containing("[UIManager] Panel key not found in config: Nope"), 1u);
  r.ui->Close("Nope");
  EXPECT_FALSE(r.ui->IsOpen("Nope"));
  EXPECT_EQ(r.ui->Get("Nope"), nullptr);

  for (const char* key : {"Empty", "Missing"}) {
    SCOPED_TRACE(key);
    for (int attempt = 0; attempt < 2; ++attempt) r.ui->Open(key);
    EXPECT_FALSE(r.ui->IsLoading(key));
    EXPECT_FALSE(r.ui->IsClosePending(key));
    // Two opens give two lines, so the first failure left no loading mark that would swallow the
    // second attempt.
    EXPECT_EQ(r.log.count_containing(std::string("valid template reference: ") + key), 2u) << "each open tries again";
  }
  r.ui->Open("Wrong");
  // This close comes while the load is still running. The failed load has to clear the pending
  // close along with the loading mark, or both would stick to the key.
  r.ui->Close("Wrong");
  r.Arrive();
  EXPECT_EQ(r.log.count_containing("[UIManager] Failed to load panel: Wrong"), 1u);
  EXPECT_FALSE(r.ui->IsLoading("Wrong"));
  EXPECT_FALSE(r.ui->IsClosePending("Wrong"));
  EXPECT_TRUE(r.events.empty());
}

TEST(PanelRegistry, EachSpawnMakesANewUntrackedInstanceItsReceiverReleases) {
  Registry r;
  r.Make({TemplateEntry("Toast", "Panels/Recorder"), TemplateEntry("Broken", "Panels/Nowhere")});
  engine::Node* holder = r.world.create_node("Holder");
  engine::Node* sibling = r.world.create_node("Sibling");
  // The sibling is in place first, so the two spawned instances become children 1 and 2 of the
  // holder.
  sibling->transform().set_parent(&holder->transform(), false);
  std::vector<engine::Node*> got;
  auto keep = [&](engine::Node* n) { got.push_back(n); };
  r.ui->Spawn("Toast", holder, keep);
  r.ui->Spawn("Toast", holder, keep);
  // With neither parent nor receiver, the instance goes under the canvas root and is not added to
  // got.
  r.ui->Spawn("Toast");
  r.Arrive();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(holder->transform().child_count(), 3);
  EXPECT_EQ(&holder->transform().child(2)->node(), got[1]) << "in front of its siblings";
  EXPECT_EQ(r.canvas->transform().child_count(), 1) << "the canvas root without a parent";
  // Spawned instances are outside the open and close bookkeeping: no OnOpen, no event, and the key
  // does not count as open.
  EXPECT_FALSE(r.ui->IsOpen("Toast"));
  EXPECT_TRUE(RecordingPanel::heard.empty());
  EXPECT_TRUE(r.events.empty());

  UIManager::Release(got[0]);
  UIManager::Release(sibling);  // not an instance: destroyed all the same
  UIManager::Release(nullptr);
  r.world.step_frame(1.0 / 60.0);
  // Three children less the released instance and the sibling leaves got[1].
  EXPECT_EQ(holder->transform().child_count(), 1);

  r.ui->Spawn("Broken");
  r.ui->Spawn("Nope");
  // "Broken" is registered but its template cannot be found, "Nope" is not registered at all; both
  // end in the same message, hence 2.
  EXPECT_EQ(r.log.count_containing("[UIManager] Cannot spawn transient panel"), 2u);
}

TEST(PanelRegistry, PanelBackgroundComesFromTheSceneRegistry) {
  Registry r;
  engine::Node* bg = r.world.create_node("Bg");
  auto* image = bg->add_component<engine::UiImage>();
  // Starts half transparent, so the final alpha of 1 shows that applying the background also makes
  // the image opaque.
  image->set_color(engine::Color{0.2f, 0.2f, 0.2f, 0.5f});
  UIManager::ApplyPanelBackground(image);  // no registry yet
  EXPECT_EQ(image->sprite(), nullptr);
  r.Make({});
  UIManager::ApplyPanelBackground(image);  // a registry without a background
  EXPECT_EQ(image->sprite(), nullptr);
  r.ui->PanelBg.asset = std::make_shared<engine::UiSprite>();
  UIManager::ApplyPanelBackground(image);
  EXPECT_EQ(image->sprite(), r.ui->PanelBg.get());
  EXPECT_EQ(image->override_sprite(), r.ui->PanelBg.get());
  EXPECT_FLOAT_EQ(image->color().a, 1.0f);
  // A null image must be accepted without a crash; there is nothing further to check.
  UIManager::ApplyPanelBackground(nullptr);
}

}  // namespace
