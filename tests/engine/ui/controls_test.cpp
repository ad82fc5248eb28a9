// Buttons with bindings from content, toggle groups, sliders and input fields.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "ui_fixture.hpp"

namespace ui_test {

class TestShop : public engine::Component {
  ZEVO_COMPONENT(TestShop, engine::Component)
  static void describe(engine::TypeBuilder<TestShop>& t) { t.method("Buy", &TestShop::Buy); }
  void Buy(int n) { bought.push_back(n); }
  std::vector<int> bought;
};

}  // namespace ui_test

namespace {

using engine::Rect;
using ui_test::TestShop;
using ui_test::UiFixture;

class ContentUi : public UiFixture {
 protected:
  ContentUi() {
    engine::register_ui_types();
    (void)engine::type_of<TestShop>();
    engine::assets().set_root(ZEVO_UI_TEST_CONTENT);
  }
  ~ContentUi() override { engine::assets().clear(); }
};

TEST_F(ContentUi, ABoundMethodWithAStaticArgumentRunsOncePerTapAndNeverWhenNotInteractable) {
  engine::Node* panel = engine::instantiate(world, *engine::assets().load<engine::Template>("UI/ShopPanel"));
  ASSERT_NE(panel, nullptr);
  auto* shop = panel->get_component<TestShop>();
  auto* button = panel->find("Buy")->get_component<engine::UiButton>();
  ASSERT_EQ(button->on_click.bindings.size(), 2u);
  int listener = 0;
  engine::Connection counting = button->on_click.connect([&] { ++listener; });

  ASSERT_TRUE(driver.tap("ShopPanel/Buy"));
  EXPECT_EQ(shop->bought, std::vector<int>{3});
  EXPECT_EQ(driver.text("ShopPanel/Note"), "bought");
  EXPECT_EQ(listener, 1);  // bindings first, then the listeners
  ASSERT_TRUE(driver.tap("ShopPanel/Buy"));
  EXPECT_EQ(shop->bought, (std::vector<int>{3, 3}));

  // Not interactable, by its own flag or by a group above: the driver refuses and a tap does nothing.
  button->set_interactable(false);
  EXPECT_EQ(driver.tap("ShopPanel/Buy").error, "ShopPanel/Buy is not interactable");
  driver.tap_at({200.0f, 140.0f});
  button->set_interactable(true);
  panel->add_component<engine::UiGroup>()->set_interactable(false);
  driver.tap_at({200.0f, 140.0f});
  EXPECT_EQ(shop->bought.size(), 2u);
  EXPECT_EQ(listener, 2);

  // Listeners come and go; the bindings stay.
  panel->get_component<engine::UiGroup>()->set_interactable(true);
  button->on_click.clear();
  EXPECT_FALSE(counting.connected());
  ASSERT_TRUE(driver.tap("ShopPanel/Buy"));
  EXPECT_EQ(shop->bought.size(), 3u);
  EXPECT_EQ(listener, 2);
}

TEST_F(ContentUi, SpritesLoadFromImagesAndDescriptions) {
  // An image file is a sprite over the whole picture; a description cuts a part with borders.
  const auto coin = engine::assets().load<engine::UiSprite>("UI/Coin");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->size(), (engine::Vec2{4.0f, 2.0f}));
  ASSERT_NE(coin->texture_data, nullptr);
  const auto edge = engine::assets().load<engine::UiSprite>("UI/CoinEdge");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->texture_data, coin->texture_data);  // one texture for both
  EXPECT_EQ(edge->uv_rect(), (Rect{0.25f, 0.0f, 0.5f, 1.0f}));
  EXPECT_TRUE(edge->has_border());
  engine::LogCapture logs;
  EXPECT_EQ(engine::assets().load<engine::UiSprite>("UI/Nope"), nullptr);
  EXPECT_GE(logs.count(engine::LogLevel::Error), 1u);

  // Content names sprites by path.
  engine::Node* panel = engine::instantiate(world, *engine::assets().load<engine::Template>("UI/ShopPanel"));
  auto* image = panel->find("Buy")->get_component<engine::UiImage>();
  EXPECT_EQ(image->sprite(), coin.get());
  EXPECT_EQ(image->main_texture(), coin->texture_data);
}

TEST_F(UiFixture, BindingsThatDoNotResolveFailOnceAndCallNothing) {
  engine::LogCapture logs;
  engine::Node* target = world.create_node("Target");
  engine::UiAction<int> action;
  engine::UiBinding b;
  b.target = target;
  b.component = "NoSuchType";
  b.method = "Buy";
  action.bindings.push_back(b);
  action.invoke(1);
  action.invoke(2);
  EXPECT_EQ(logs.count_containing("NoSuchType.Buy"), 1u);
  // The node's own switch is bindable too.
  engine::UiBinding hide;
  hide.target = target;
  hide.component = "Node";
  hide.method = "set_active";
  hide.mode = engine::UiArgMode::Dynamic;
  engine::UiAction<bool> toggle;
  toggle.bindings.push_back(hide);
  toggle.invoke(false);
  EXPECT_FALSE(target->active_self());
}

TEST_F(UiFixture, ToggleGroupNotifiesTheToggleTurnedOffThenTheOneTurnedOn) {
  auto* group = make_rect(canvas, "Tabs", {0, 0, 800, 100})->add_component<engine::UiToggleGroup>();
  std::vector<engine::UiToggle*> toggles;
  std::vector<std::pair<int, bool>> log;
  std::vector<engine::Connection> listening;
  for (int i = 0; i < 4; ++i) {
    engine::Node* n =
        make_image(&group->node(), "Tab" + std::to_string(i + 1), {200.0f * static_cast<float>(i), 0, 180, 100});
    auto* t = n->add_component<engine::UiToggle>();
    t->set_is_on_without_notify(i == 0);
    t->set_group(group);
    listening.push_back(t->on_value_changed.connect([&log, i](bool on) { log.emplace_back(i + 1, on); }));
    toggles.push_back(t);
  }
  frame();
  ASSERT_TRUE(log.empty());

  ASSERT_TRUE(driver.tap("Canvas/Tabs/Tab2"));
  EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
  EXPECT_FALSE(toggles[0]->is_on());
  EXPECT_TRUE(toggles[1]->is_on());

  // The one that is on cannot be tapped off while the group keeps one on: nothing changes or notifies.
  log.clear();
  ASSERT_TRUE(driver.tap("Canvas/Tabs/Tab2"));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(toggles[1]->is_on());

  // A listener that switches another toggle: its changes are notified after the one that caused them.
  listening.push_back(toggles[2]->on_value_changed.connect([&](bool on) {
    if (on) toggles[3]->set_is_on(true);
  }));
  log.clear();
  ASSERT_TRUE(driver.tap("Canvas/Tabs/Tab3"));
  EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{2, false}, {3, true}, {3, false}, {4, true}}));
  EXPECT_EQ(group->active_toggles(), std::vector<engine::UiToggle*>{toggles[3]});

  // Without notify nothing is told; switching off allowed lets the last one go.
  log.clear();
  toggles[0]->set_is_on_without_notify(true);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(toggles[3]->is_on());
  group->set_allow_switch_off(true);
  ASSERT_TRUE(driver.tap("Canvas/Tabs/Tab1"));
  EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_FALSE(group->any_toggles_on());
}

TEST_F(UiFixture, SlidersClampRoundAndFollowThePointer) {
  engine::Node* slider = make_image(canvas, "Volume", {100, 100, 400, 40});
  engine::Node* fill_area = make_rect(slider, "FillArea", {0, 0, 400, 40});
  auto* fill = world.create_node("Fill", fill_area)->add_component<engine::UiRect>();
  fill->set_anchors({0.0f, 0.0f}, {0.0f, 1.0f});
  fill->set_size_delta({0.0f, 0.0f});
  auto* s = slider->add_component<engine::UiSlider>();
  s->set_fill_rect(fill);
  s->set_max_value(10.0f);
  s->set_whole_numbers(true);
  std::vector<float> seen;
  engine::Connection seeing = s->on_value_changed.connect([&](float v) { seen.push_back(v); });

  ASSERT_TRUE(driver.set_slider("Canvas/Volume", 7.0f));
  EXPECT_FLOAT_EQ(s->value(), 7.0f);
  EXPECT_EQ(seen, std::vector<float>{7.0f});
  EXPECT_NEAR(fill->screen_rect().width, 280.0f, 1e-3f);

  s->set_value(12.4f);  // clamped to the maximum
  s->set_value(3.4f);   // rounded
  s->set_value_without_notify(5.0f);
  EXPECT_EQ(seen, (std::vector<float>{7.0f, 10.0f, 3.0f}));
  EXPECT_FLOAT_EQ(s->value(), 5.0f);

  // Dragging along the track moves the value, right away rather than after the drag threshold.
  seen.clear();
  driver.drag_points({120.0f, 120.0f}, {300.0f, 120.0f}, 4);
  EXPECT_FLOAT_EQ(s->value(), 5.0f);  // (300 - 100) / 400 of the way
  EXPECT_EQ(seen.front(), 1.0f);      // the press at 20 / 400
}

TEST_F(UiFixture, InputFieldsTakeTypedTextUpToTheLimitAndEndTheEditOnSubmit) {
  engine::Node* field = make_image(canvas, "Name", {100, 100, 300, 50});
  auto* label = make_rect(field, "Text", {0, 0, 300, 50})->add_component<engine::UiText>();
  auto* placeholder = make_rect(field, "Placeholder", {0, 0, 300, 50})->add_component<engine::UiText>();
  auto* input = field->add_component<engine::UiInput>();
  input->set_text_component(label);
  input->set_placeholder(placeholder);
  input->set_character_limit(4);
  std::vector<std::string> changes, ends;
  engine::Connection changing = input->on_value_changed.connect([&](std::string t) { changes.push_back(std::move(t)); });
  engine::Connection ending = input->on_end_edit.connect([&](std::string t) { ends.push_back(std::move(t)); });
  EXPECT_TRUE(placeholder->enabled());

  ASSERT_TRUE(driver.type("Canvas/Name", "Rëxy Jr"));
  EXPECT_EQ(input->text(), "Rëxy");  // four characters, not bytes
  EXPECT_EQ(label->text(), "Rëxy");
  EXPECT_FALSE(placeholder->enabled());
  EXPECT_EQ(changes, (std::vector<std::string>{"R", "Rë", "Rëx", "Rëxy"}));
  EXPECT_EQ(ends, std::vector<std::string>{"Rëxy"});
  EXPECT_FALSE(input->is_focused());
  EXPECT_EQ(events.selected(), nullptr);

  // Backspace removes a whole character; tapping elsewhere ends the edit too.
  ASSERT_TRUE(driver.type("Canvas/Name", "\b\b", false));
  EXPECT_EQ(input->text(), "Rë");
  EXPECT_TRUE(input->is_focused());
  driver.tap_at({900.0f, 600.0f});
  EXPECT_FALSE(input->is_focused());
  EXPECT_EQ(ends.back(), "Rë");

  // Text set from code notifies; without notify it does not; both respect the limit.
  changes.clear();
  input->set_text("Carnotaurus");
  input->set_text_without_notify("T");
  EXPECT_EQ(changes, std::vector<std::string>{"Carn"});
  EXPECT_EQ(input->text(), "T");
}

}  // namespace
