/*
 * Fills one quest row from a quest instance and serves its tracking toggle and its skip.
 * AddContents has to run first, because the toggle and the skip find their quest through the
 * currentQuestId it stores. A skip runs from ShowSkipPanel through SkipWithAds and RewardAdsCall
 * to SkipQuest, which abandons the quest, has the list's SaveQuest hand out another and refreshes
 * the list. Titles and bodies go through Heading and Body, which match English words in the quest
 * text and build the localised line from terms; a TextRules value chooses between the row's full
 * rules and the narrower older ones.
 */
#include "game/rpg/quest_item_ui.hpp"

#include <string>
#include <vector>

#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_sprite.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "game/rpg/save_quest.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/rewarded_video.hpp"
#include "game/ui/ui_quest_list.hpp"

namespace {

// ---- the rewarded video that pays for a skip ----

void SendSkipAdEvent() {
  // Without an analytics manager the event is dropped and the skip goes on as usual.
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventAds(AdEventAction::Show, AdEventKind::RewardedVideo, "Admob", "SkipWithAds");
  }
}

// ---- quest texts ----

struct TextRules {
  bool whole_text_as_term;  // rule 1: the text itself as a term
  bool close_case;          // "Close" beside "Kill"
  bool short_cases;         // one-word titles and short bodies looked up as list terms
};
// The values go by position, so a change in the order of the TextRules fields would change both
// rule sets with no compile error.
constexpr TextRules kRowRules{true, true, true};
constexpr TextRules kOlderRules{false, false, false};

// Splits at each single space, so "Kill 5 Raptor" gives three words and a double space gives an
// empty one between. The result is never empty: empty text gives one empty word, which is why
// callers may use front() and back() untested. The words are views into `text`, which must outlive
// them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(' ', from);
    words.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return words;
}

// Case counts, and a match inside a longer word is enough: "Killer" contains "Kill".
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An empty string counts as blank too.
bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// A term's text; false when it is missing or empty, and with `blank_missing` also when it is only
// white space.
bool Text(std::string_view term, std::string& out, bool blank_missing) {
  // `out` is written only on success, so a caller can try one term after another with the same
  // string.
  const engine::Translation t = engine::Localization::instance().lookup(term);
  if (!t.usable() || (blank_missing && IsBlank(t.text))) return false;
  out = t.text;
  return true;
}

std::string TextOrEmpty(std::string_view term) { return engine::Localization::instance().translate(term); }

// "Zevo_" + the word, else "Quest_List_" + the word, else the word.
std::string SpeciesName(std::string_view word, bool blank_missing) {
  std::string out;
  if (Text("Zevo_" + std::string(word), out, blank_missing)) return out;
  if (Text("Quest_List_" + std::string(word), out, blank_missing)) return out;
  return std::string(word);
}

// Falls back to the word itself, so an untranslated item still shows its plain name.
std::string ListName(std::string_view word) {
  std::string out;
  return Text("Quest_List_" + std::string(word), out, true) ? out : std::string(word);
}

// The first rule that matches wins, so the order matters: whole text, "Reward", "Kill" or "Close",
// "Find", then the general form. A heading with too few words for its rule comes back unchanged.
// "Kill Raptor" becomes the "Quest_Kill" text, a space and the species name of "Raptor".
std::string Heading(std::string_view heading, TextRules rules) {
  std::string out;
  if (rules.whole_text_as_term && Text(heading, out, false)) return out;
  if (Contains(heading, "Reward")) return TextOrEmpty("Quest_Reward");
  const std::vector<std::string_view> w = Words(heading);
  const bool kill = Contains(heading, "Kill");
  if (kill || (rules.close_case && Contains(heading, "Close"))) {
    const std::string prefix = TextOrEmpty(kill ? "Quest_Kill" : "Quest_Close");
    if (w.size() < 2) return std::string(heading);
    return prefix + " " + SpeciesName(w[1], true);
  }
  if (Contains(heading, "Find")) {
    const std::string prefix = TextOrEmpty("Quest_Find");
    if (w.size() < 2) return std::string(heading);
    // The item is the last word here, while the kill rule takes the second, so words between
    // "Find" and the item are left out.
    return prefix + " " + ListName(w.back());
  }
  if (w.size() < 2) return rules.short_cases ? ListName(heading) : std::string(heading);
  std::string first, last;
  // Both parts must have a text, or the whole heading stays as it was; this avoids a line half in
  // one language and half in another. "Collect Fresh Meat" needs "Quest_Collect" and
  // "Quest_List_Meat", and "Fresh" is left out.
  if (!Text("Quest_" + std::string(w.front()), first, true) || !Text("Quest_List_" + std::string(w.back()), last, true))
    return std::string(heading);
  return first + " " + last;
}

// Works like Heading but expects a count as the second word, so its rules need three words. "Kill
// 5 Raptor" becomes the "Quest_Kill" text, "5" and the species name, followed by two line breaks.
// Text returned unchanged gets no line breaks.
std::string Body(std::string_view body, TextRules rules) {
  std::string out;
  if (rules.whole_text_as_term && Text(body, out, false)) return out;
  if (Contains(body, "You will be")) return TextOrEmpty("Quest_GetDes");
  const std::vector<std::string_view> w = Words(body);
  const bool kill = Contains(body, "Kill");
  if (kill || (rules.close_case && Contains(body, "Close"))) {
    const std::string prefix = TextOrEmpty(kill ? "Quest_Kill" : "Quest_Close");
    if (w.size() < 3) return std::string(body);
    // With false, a species term of only white space is accepted as it is, where Heading would go
    // on to the next term.
    return prefix + " " + std::string(w[1]) + " " + SpeciesName(w[2], false) + "\n\n";
  }
  if (Contains(body, "Find")) {
    const std::string prefix = TextOrEmpty("Quest_Find");
    if (w.size() < 3) return std::string(body);
    return prefix + " " + std::string(w[1]) + " " + ListName(w.back()) + "\n\n";
  }
  if (w.size() < 3) return rules.short_cases ? ListName(body) : std::string(body);
  std::string first, last;
  if (!Text("Quest_" + std::string(w.front()), first, true) || !Text("Quest_List_" + std::string(w.back()), last, true))
    return std::string(body);
  return first + " " + std::string(w[1]) + " " + last + "\n\n";
}

// An empty path gives null without asking the asset store, so the image's earlier sprite is
// replaced by none.
std::shared_ptr<const engine::UiSprite> Sprite(const std::string& path) {
  return path.empty() ? nullptr : engine::assets().load<engine::UiSprite>(path);
}

}  // namespace

// ------------------------------------------------------------------ QuestItemUI

void QuestItemUI::describe(engine::TypeBuilder<QuestItemUI>& t) {
  t.field("TextTittle", &QuestItemUI::TextTittle);
  t.field("TextDescription", &QuestItemUI::TextDescription);
  t.field("TextReward_1", &QuestItemUI::TextReward_1);
  t.field("TextReward_2", &QuestItemUI::TextReward_2);
  t.field("TextProgress", &QuestItemUI::TextProgress);
  t.field("ImageIcon", &QuestItemUI::ImageIcon);
  t.field("ImageReward_1", &QuestItemUI::ImageReward_1);
  t.field("ImageReward_2", &QuestItemUI::ImageReward_2);
  t.field("ImageProgress", &QuestItemUI::ImageProgress);
  t.field("ToggleTrack", &QuestItemUI::ToggleTrack);
  t.field("iconIndex", &QuestItemUI::iconIndex);
  t.field("bodyIndex", &QuestItemUI::bodyIndex);
  t.field("currentQuestId", &QuestItemUI::currentQuestId);
  t.field("isDestroyed", &QuestItemUI::isDestroyed);
  t.method("ToggleChanged", &QuestItemUI::ToggleChanged);
  t.method("ShowSkipPanel", &QuestItemUI::ShowSkipPanel);
  t.method("SkipWithAds", &QuestItemUI::SkipWithAds);
  t.method("RewardAdsCall", &QuestItemUI::RewardAdsCall);
  t.method("SkipQuest", &QuestItemUI::SkipQuest);
}

// The flag makes a late SkipQuest return at once. The click has to be disconnected because its
// handler holds this row's pointer while the button sits on the list's panel.
void QuestItemUI::on_destroy() {
  isDestroyed = true;
  skip_click_.disconnect();
  // A row that goes is not paid for a video still showing.
  skipVideo_.Cancel();
}

// Looked up anew on each call; null when no list stands above the row, so callers test it.
UIQuestList* QuestItemUI::List() const { return node().get_component_in_parent<UIQuestList>(true); }

void QuestItemUI::AddContents(const engine::QuestInstance& quest) {
  currentQuestId = quest.id();
  iconIndex = 0;
  if (engine::UiImage* icon = ImageIcon.get()) icon->set_sprite(Sprite(quest.icon()));
  if (engine::UiText* title = TextTittle.get()) title->set_text(GetTranslationHeading(quest.title()));
  // Set without notifying, so that filling the row does not run ToggleChanged as if the player had
  // tapped.
  if (engine::UiToggle* track = ToggleTrack.get()) track->set_is_on_without_notify(quest.show_in_track());

  // Progress comes from the first counter not yet at its maximum: with counters at 3/3 and 2/5 the
  // row shows "2/5" and a fill of 0.4. With no such counter it keeps 0/1.
  int current = 0, maximum = 1;
  for (std::size_t i = 0; i < quest.counter_count(); ++i) {
    const engine::QuestCounter* c = quest.counter(i);
    if (c->value() == c->max()) continue;
    current = c->value();
    maximum = c->max();
    break;
  }
  if (engine::UiText* progress = TextProgress.get())
    progress->set_text(std::to_string(current) + "/" + std::to_string(maximum));
  // The casts keep the fraction, which integer division would cut to 0; the test avoids dividing
  // by a maximum of 0.
  if (engine::UiImage* fill = ImageProgress.get())
    fill->set_fill_amount(maximum != 0 ? static_cast<float>(current) / static_cast<float>(maximum) : 0.0f);

  bodyIndex = 0;
  for (const engine::QuestContent& content : quest.definition().offer_contents) {
    switch (content.kind) {
      case engine::QuestContentKind::Heading:
        break;
      case engine::QuestContentKind::Body:
        // Only the first body text is shown; later ones are counted and passed over.
        if (bodyIndex++ == 0) {
          if (engine::UiText* d = TextDescription.get()) d->set_text(GetTranslationBody(quest.runtime_text(content.text)));
        }
        break;
      case engine::QuestContentKind::Icon: {
        // The first icon fills reward slot 1 and any later one slot 2, so with three icons the
        // third replaces the second.
        const bool first = iconIndex++ == 0;
        if (engine::UiImage* image = (first ? ImageReward_1 : ImageReward_2).get()) image->set_sprite(Sprite(content.icon));
        if (engine::UiText* count = (first ? TextReward_1 : TextReward_2).get()) count->set_text(std::to_string(content.count));
        break;
      }
    }
  }
}

// The tracking flag is kept in two places: the saved record, from which SaveQuest restores it, and
// the live instance. A quest with no saved record changes neither.
void QuestItemUI::ToggleChanged(bool value) {
  ActiveQuestData* data = PlayerPrefsQuest::Find(currentQuestId);
  if (!data) return;
  data->ShowInTrack = value;
  engine::QuestSystem& system = engine::quest_system(world());
  if (engine::QuestInstance* q = system.find_instance(currentQuestId)) {
    q->set_show_in_track(value);
    system.refresh();
  }
}

void QuestItemUI::ShowSkipPanel() {
  UIQuestList* list = List();
  engine::Node* panel = list ? list->Panel_Skip.get() : nullptr;
  if (!panel) return;
  panel->set_active(true);
  engine::Node* ok = panel->find("Contanier/btn_ok");
  engine::UiButton* button = ok ? ok->get_component<engine::UiButton>() : nullptr;
  if (!button) return;
  // The list's one panel serves its rows in turn, so earlier handlers must go before this row
  // connects its own; otherwise one press on OK could also skip the quest of a row opened before.
  button->on_click.bindings.clear();
  button->on_click.clear();
  skip_click_ = button->on_click.connect([this] { SkipWithAds(); });
}

// The panel closes whether or not a video is ready. With none ready the player gets the "NoAds"
// prompt and the quest stays active.
void QuestItemUI::SkipWithAds() {
  UIQuestList* list = List();
  if (engine::Node* panel = list ? list->Panel_Skip.get() : nullptr) panel->set_active(false);
  if (GameUI::RewardedVideo::IsReady()) {
    SendSkipAdEvent();
    skipVideo_.Show([this] { RewardAdsCall(); });
    return;
  }
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    const engine::Localization& texts = engine::Localization::instance();
    spawner->SpawnUI("NoAds", texts.translate("UIPrompt_NoAds"), texts.translate("UIPrompt_NoAdsDes"), "", "");
  }
}

void QuestItemUI::RewardAdsCall() {
  skipVideo_.Cancel();
  SkipQuest();
}

void QuestItemUI::SkipQuest() {
  UIQuestList* list = List();
  if (isDestroyed || !list) return;
  engine::QuestSystem& system = engine::quest_system(world());
  if (system.find_instance(currentQuestId)) {
    system.set_state(currentQuestId, engine::QuestState::Abandoned);
    system.notify_abandoned(currentQuestId, this);
    // The registry entry and the stored state must both be written before AddNewQuest below,
    // because Qualifies reads them to decide which quest may be handed out.
    PlayerPrefsQuest::RemoveQuest(currentQuestId);
    engine::app().store().set_int(PlayerPrefsQuest::StateKey(currentQuestId), PlayerPrefsQuest::kSkipped);
  }
  if (SaveQuest* keeper = list->SaveSet.get()) keeper->AddNewQuest();
  list->RefreshUI();
}

std::string QuestItemUI::GetTranslationHeading(std::string_view heading) { return Heading(heading, kRowRules); }
std::string QuestItemUI::GetTranslationBody(std::string_view body) { return Body(body, kRowRules); }

// ------------------------------------------------------------------ QuestTranslation

void QuestTranslation::describe(engine::TypeBuilder<QuestTranslation>&) {}

// Under the older rules "Close Raptor" falls to the general form, "Quest_Close" with
// "Quest_List_Raptor", and the "Zevo_" term is not tried.
std::string QuestTranslation::GetTranslationHeading(std::string_view heading) { return Heading(heading, kOlderRules); }
std::string QuestTranslation::GetTranslationBody(std::string_view body) { return Body(body, kOlderRules); }
