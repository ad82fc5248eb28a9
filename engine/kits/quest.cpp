/*
 * Runs quests from offer to completion: a giver's list holds inactive offers, giving one puts a
 * fresh instance in another list, and entering Active subscribes it to the system's message bus. A
 * bus message then changes a counter, the instance tests for success, and the new state's actions
 * go back out on the same bus. Lists own their instances, while the per-world system keeps plain
 * pointers to lists and savers and takes over removed instances until the frame ends.
 * Notifications are raised between begin_change and end_change, which nest so that one chain of
 * changes gives one refresh. Saving and restoring bypass the notifying path.
 */
#include "engine/kits/quest.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"

namespace engine {

// ---------------------------------------------------------------- counters

QuestCounter::QuestCounter(QuestInstance& q, const QuestCounterDefinition& d)
    : quest_(&q), def_(&d), max_(std::max(d.max, d.min)), value_(std::clamp(d.value, d.min, max_)) {}

// The comparison comes after clamping, so pushing past a limit is silent: with max 5 and value 5,
// adding 1 gives 6, clamps to 5 and returns without a notification. The constructor raises max_ to
// at least min, which std::clamp needs. The value is stored before the instance is told, so
// listeners read the new one.
void QuestCounter::set_value(int v, bool notify) {
  v = std::clamp(v, def_->min, max_);
  if (v == value_) return;
  value_ = v;
  quest_->counter_changed(*this, notify);
}

// ---------------------------------------------------------------- instances

QuestInstance::QuestInstance(QuestSystem& system, std::shared_ptr<const QuestDefinition> def, QuestList* list)
    : system_(&system), def_(std::move(def)), list_(list) {
  counters_.reserve(def_->counters.size());
  // Counters keep the definition's order and the vector is not changed afterwards, so one index is
  // good for both counters_ and def_->counters; listen() and on_message() depend on that.
  for (const QuestCounterDefinition& c : def_->counters) counters_.push_back(std::unique_ptr<QuestCounter>(new QuestCounter(*this, c)));
  show_in_track_ = def_->show_in_track;
}

QuestInstance::~QuestInstance() { unlisten(); }

QuestCounter* QuestInstance::counter_by_id(int id) {
  for (auto& c : counters_) {
    if (c->id() == id) return c.get();
  }
  return nullptr;
}

void QuestInstance::set_state(QuestState s) { enter_state(s, true); }

// With run_actions false only the state and the subscriptions change: no events, no action
// messages, no refresh. Adding and restoring use that form; set_state and completion by counters
// use the full one. Entering the state already held does nothing, so its actions are not sent
// twice.
void QuestInstance::enter_state(QuestState s, bool run_actions) {
  if (s == state_) return;
  const QuestState previous = state_;
  state_ = s;
  // Subscriptions follow the state even on the quiet path, otherwise a quest restored as Active
  // would never count anything.
  if (s == QuestState::Active) {
    listen();
  } else if (previous == QuestState::Active) {
    unlisten();
  }
  if (!run_actions) return;
  // Opened before the event and closed after the last action, so changes made by handlers in
  // between join the same refresh.
  system_->begin_change();
  system_->mark_changed();
  system_->state_changed.raise(*this, previous);
  if (const QuestStateInfo* info = def_->state_info(s)) {
    // Read after the event because a state_changed listener may have removed the quest, which
    // clears list_; the actions are then sent without a sender. The loop below uses this copy, so
    // a removal by an action's handler does not matter to it.
    Object* sender = list_ ? &list_->node() : nullptr;
    for (const QuestMessageAction& a : info->actions) {
      if (a.value_.empty()) {
        system_->bus().send(sender, nullptr, Name(a.message), Name(a.parameter));
      } else {
        system_->bus().send(sender, nullptr, Name(a.message), Name(a.parameter), Value(a.value_));
      }
    }
  }
  system_->end_change();
}

void QuestInstance::listen() {
  // A second call must not subscribe twice, or each message would count double. A retired instance
  // stays silent even if someone still holding it sets it Active.
  if (listening_ || retired_) return;
  listening_ = true;
  Object* receiver = list_ ? &list_->node() : nullptr;
  for (std::size_t i = 0; i < counters_.size(); ++i) {
    for (const QuestCounterMessage& m : def_->counters[i].messages) {
      // Names resolved once here; the definition outlives the registration (the instance holds it).
      subscriptions_.push_back(system_->bus().listen(
          Name(m.message), Name(m.parameter), [this, i, &m](const BusMessage&) { on_message(i, m); }, receiver));
    }
  }
}

void QuestInstance::unlisten() {
  if (!listening_) return;
  listening_ = false;
  subscriptions_.clear();
}

void QuestInstance::on_message(std::size_t counter, const QuestCounterMessage& m) {
  // One message can concern several counters, and the first may complete the quest. Later
  // deliveries must then leave the counters of the finished quest alone.
  if (state_ != QuestState::Active) return;
  QuestCounter& c = *counters_[counter];
  switch (m.operation) {
    case QuestCounterOp::Add: c.set_value(c.value() + m.amount); break;
    case QuestCounterOp::Set: c.set_value(m.amount); break;
    case QuestCounterOp::Reset: c.set_value(c.min()); break;
  }
}

// Traced for the last missing counter: depth goes to 1, counter_changed is raised, enter_state
// goes to 2, raises state_changed, sends the actions and returns to 1 without a refresh; the
// end_change here reaches 0 and raises refreshed once.
void QuestInstance::counter_changed(QuestCounter& c, bool notify) {
  if (!notify) return;
  system_->begin_change();
  system_->mark_changed();
  system_->counter_changed.raise(*this, c);
  // Tested after the event, so listeners hear of the counter before the state. The state is read
  // again here because a listener may already have moved the quest out of Active.
  if (state_ == QuestState::Active && success_reached()) enter_state(QuestState::Successful, true);
  system_->end_change();
}

bool QuestInstance::success_reached() const {
  if (def_->success_counters.empty()) {
    // all_of is true for an empty range, so without this test a quest with no counters would count
    // as complete.
    if (counters_.empty()) return false;
    return std::all_of(counters_.begin(), counters_.end(), [](const auto& c) { return c->at_max(); });
  }
  for (int id : def_->success_counters) {
    const QuestCounter* found = nullptr;
    for (auto& c : counters_) {
      if (c->id() == id) found = c.get();
    }
    // A listed id that matches no counter blocks completion by counters; the quest can then only
    // be finished through set_state.
    if (!found || !found->at_max()) return false;
  }
  return true;
}

// Copies plain text up to each brace pair and swaps the tag for a number. With counter 3 at value
// 2 and max 5, "Coins {value:3}/{max:3}" becomes "Coins 2/5". Inserted numbers are not scanned
// again.
std::string QuestInstance::runtime_text(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open);
    // An opening brace without a closing one ends the scan; the rest, brace included, is appended
    // after the loop.
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const std::string_view tag = text.substr(open + 1, close - open - 1);
    const std::size_t colon = tag.find(':');
    bool replaced = false;
    if (colon != std::string_view::npos) {
      const std::string_view kind = tag.substr(0, colon);
      const std::string_view digits = tag.substr(colon + 1);
      int id = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
      // The whole part after the colon must be a number: "{value:3x}" stops parsing at the x, so
      // the tag is left as written.
      if (ec == std::errc() && end == digits.data() + digits.size()) {
        for (auto& c : counters_) {
          if (c->id() != id) continue;
          if (kind == "value") out += std::to_string(c->value()), replaced = true;
          else if (kind == "max") out += std::to_string(c->max()), replaced = true;
          else if (kind == "min") out += std::to_string(c->min()), replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.append(text.substr(open, close - open + 1));
    i = close + 1;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// The description also goes through runtime_text, so counter tags work in either text.
std::string QuestInstance::state_text() const {
  const QuestStateInfo* info = def_->state_info(state_);
  return runtime_text(info && !info->text.empty() ? std::string_view(info->text) : std::string_view(def_->description));
}

// ---------------------------------------------------------------- lists

void QuestList::describe(TypeBuilder<QuestList>& t) { t.field("is_player", &QuestList::is_player); }

QuestList::~QuestList() { release_all(); }

void QuestList::on_destroy() { release_all(); }

// Runs from on_destroy and again from the destructor; the cleared system_ makes the second call do
// nothing. The instances are handed to the system rather than destroyed, since one of their
// handlers may be running.
void QuestList::release_all() {
  if (!system_) return;
  for (auto& q : quests_) system_->retire(std::move(q));
  quests_.clear();
  system_->detach(this);
  system_ = nullptr;
}

// A list becomes known to the system on the first call, not on creation. Until then the system's
// searches by id do not see it.
QuestSystem& QuestList::system() {
  if (!system_) {
    system_ = &quest_system(world());
    system_->attach(this);
  }
  return *system_;
}

QuestInstance* QuestList::find(std::string_view id) const {
  for (auto& q : quests_) {
    if (q->id() == id) return q.get();
  }
  return nullptr;
}

QuestInstance& QuestList::add(std::shared_ptr<const QuestDefinition> def, QuestState state) {
  QuestSystem& sys = system();
  std::unique_ptr<QuestInstance> inst = sys.make_instance(std::move(def), this);
  QuestInstance& ref = *inst;
  auto it = std::find_if(quests_.begin(), quests_.end(), [&](const auto& q) { return q->id() == ref.id(); });
  // A replacement takes the old instance's slot, so the list order stays. The old counters and
  // acceptance count go with the retired instance.
  if (it != quests_.end()) {
    sys.retire(std::move(*it));
    *it = std::move(inst);
  } else {
    quests_.push_back(std::move(inst));
  }
  // Quiet entry: a quest added as Active listens at once, but raises no event and sends no
  // actions. Callers that want those add it Inactive and then call set_state, as give() does.
  ref.enter_state(state, false);
  return ref;
}

bool QuestList::remove(std::string_view id) {
  auto it = std::find_if(quests_.begin(), quests_.end(), [&](const auto& q) { return q->id() == id; });
  if (it == quests_.end()) return false;
  system_->retire(std::move(*it));
  quests_.erase(it);
  return true;
}

std::string QuestList::serialize() const {
  nlohmann::json quests = nlohmann::json::array();
  for (auto& q : quests_) {
    nlohmann::json counters = nlohmann::json::array();
    // Values are stored by position, without ids, so the order of counters in a definition is part
    // of the save format.
    for (std::size_t i = 0; i < q->counter_count(); ++i) counters.push_back(q->counter(i)->value());
    quests.push_back({{"id", q->id()},
                      {"state", static_cast<int>(q->state())},
                      {"track", q->show_in_track()},
                      {"accepted", q->times_accepted()},
                      {"counters", std::move(counters)}});
  }
  return nlohmann::json{{"quests", std::move(quests)}}.dump();
}

bool QuestList::restore(std::string_view text) {
  // With exceptions turned off, bad text yields a discarded value, which is tested below.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  const auto fail = [&](std::string_view why) {
    log_warning("quest list on '{}': saved quests not restored: {}", node().name(), why);
    return false;
  };
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto quests = j.find("quests");
  if (quests == j.end() || !quests->is_array()) return fail("no quest list");
  // Check every entry before changing anything, so a damaged record leaves the list as it was.
  for (const nlohmann::json& e : *quests) {
    if (!e.is_object()) return fail("an entry is not an object");
    auto id = e.find("id"), state = e.find("state"), track = e.find("track"), accepted = e.find("accepted"),
         counters = e.find("counters");
    if (id == e.end() || !id->is_string()) return fail("an entry has no id");
    // State is required and must lie in 0..4, because it is cast straight to QuestState further
    // down. The other fields besides the id may be missing, and the instance then keeps its
    // present values.
    if (state == e.end() || !state->is_number_integer() || state->get<int>() < 0 || state->get<int>() > 4) {
      return fail("an entry has no valid state");
    }
    if (track != e.end() && !track->is_boolean()) return fail("a tracking flag is not a bool");
    if (accepted != e.end() && !accepted->is_number_integer()) return fail("an acceptance count is not a number");
    if (counters != e.end()) {
      if (!counters->is_array()) return fail("counters are not a list");
      for (const nlohmann::json& c : *counters) {
        if (!c.is_number_integer()) return fail("a counter is not a number");
      }
    }
  }
  QuestSystem& sys = system();
  for (const nlohmann::json& e : *quests) {
    const std::string id = e["id"].get<std::string>();
    // Quests the list holds already are updated in place, and held quests that the text does not
    // mention stay untouched.
    QuestInstance* inst = find(id);
    if (!inst) {
      auto def = sys.find_definition(id);
      if (!def) {
        log_warning("quest list on '{}': saved quest '{}' is not in any quest database; skipped", node().name(), id);
        continue;
      }
      inst = &add(std::move(def), QuestState::Inactive);
    }
    inst->show_in_track_ = e.value("track", inst->show_in_track_);
    inst->accepted_ = e.value("accepted", inst->accepted_);
    if (auto c = e.find("counters"); c != e.end()) {
      // The shorter side decides: three saved values for a definition with two counters fill those
      // two, and counters without a saved value keep theirs.
      for (std::size_t i = 0; i < c->size() && i < inst->counter_count(); ++i) {
        // Still clamped to the counter's range, but quiet, so a full counter does not complete the
        // quest here; the saved state decides.
        inst->counter(i)->set_value((*c)[i].get<int>(), false);
      }
    }
    inst->enter_state(static_cast<QuestState>(e["state"].get<int>()), false);
  }
  sys.refresh();
  return true;
}

// ---------------------------------------------------------------- givers

void QuestSource::describe(TypeBuilder<QuestSource>& t) {
  t.field("database", &QuestSource::database).field("quest_ids", &QuestSource::quest_ids);
}

// Offers already in the list stay, because offer_all adds only ids that are not held yet. With a
// null database nothing is offered now, and the next give() tries again.
void QuestSource::set_database(std::shared_ptr<const QuestDatabase> db) {
  database.asset = std::move(db);
  offered_ = false;
  if (database.asset) offer_all();
}

void QuestSource::on_create() {
  // Without a database yet, code may still set one before the first give.
  if (database.asset) offer_all();
}

void QuestSource::offer_all() {
  // Set before the database check, so a giver without a database warns once and not on every
  // give(); set_database clears it again.
  offered_ = true;
  std::shared_ptr<const QuestDatabase> db = database.asset;
  if (!db) {
    log_warning("quest giver on '{}' has no quest database", node().name());
    return;
  }
  QuestSystem& sys = system();
  sys.add_database(db);
  const auto offer = [&](const QuestDefinition& d) {
    // This shared_ptr points at one definition but shares ownership of the whole database, so the
    // database lives as long as any quest made from it. Skipping held ids keeps their acceptance
    // counts.
    if (!find(d.id)) add(std::shared_ptr<const QuestDefinition>(db, &d), QuestState::Inactive);
  };
  if (quest_ids.empty()) {
    for (const QuestDefinition& d : db->quests) offer(d);
    return;
  }
  for (const std::string& id : quest_ids) {
    if (const QuestDefinition* d = db->find(id)) {
      offer(*d);
    } else {
      log_warning("quest giver on '{}': quest '{}' is not in its database", node().name(), id);
    }
  }
}

QuestInstance* QuestSource::give(std::string_view id, QuestList& to) {
  if (!offered_) offer_all();
  QuestInstance* offer = find(id);
  if (!offer) {
    log_warning("quest giver on '{}' does not offer quest '{}'", node().name(), id);
    return nullptr;
  }
  // The count lives on the giver's offer, so it survives whatever happens to the quest given out.
  // With a limit of 1 the first give raises it to 1 and the second is refused; a limit of 0 or
  // less never refuses.
  if (!offer->can_accept()) {
    log_warning("quest '{}' was accepted {} times already (the most allowed)", offer->id(), offer->times_accepted());
    return nullptr;
  }
  if (QuestInstance* held = to.find(id); held && held->state() == QuestState::Active) {
    log_warning("quest '{}' is already active on '{}'", offer->id(), to.node().name());
    return nullptr;
  }
  ++offer->accepted_;
  // A held instance that is not active is replaced here, so a repeated quest starts with fresh
  // counters.
  QuestInstance& q = to.add(offer->def_, QuestState::Inactive);
  q.accepted_ = offer->accepted_;
  q.max_acceptances_ = offer->max_acceptances_;
  // Comes last because it raises the events and sends the actions: handlers then find the quest in
  // its list with its acceptance numbers filled in.
  q.set_state(QuestState::Active);
  return &q;
}

// ---------------------------------------------------------------- message sender

void QuestSignal::describe(TypeBuilder<QuestSignal>& t) {
  t.field("messages", &QuestSignal::messages).method("Send", &QuestSignal::Send);
}

bool QuestSignal::send(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= messages.size()) {
    log_warning("message sender on '{}' has no message {} (it has {})", node().name(), index, messages.size());
    return false;
  }
  // Names are resolved on the first send and kept by index beside messages; a different count
  // rebuilds them all.
  if (resolved_.size() != messages.size()) {
    resolved_.clear();
    for (const QuestMessageAction& m : messages) resolved_.push_back({Name(m.message), Name(m.parameter)});
  }
  const QuestMessageAction& m = messages[static_cast<std::size_t>(index)];
  const Resolved& r = resolved_[static_cast<std::size_t>(index)];
  MessageBus& bus = quest_system(world()).bus();
  if (m.value_.empty()) {
    bus.send(&node(), nullptr, r.message, r.parameter);
  } else {
    bus.send(&node(), nullptr, r.message, r.parameter, Value(m.value_));
  }
  return true;
}

// ---------------------------------------------------------------- savers

void QuestSaver::describe(TypeBuilder<QuestSaver>& t) { t.field("key", &QuestSaver::key); }

std::string QuestSaver::record_data() {
  QuestList* l = node().get_component<QuestList>();
  return l ? l->serialize() : std::string();
}

void QuestSaver::apply_data(std::string_view data) {
  if (data.empty()) return;
  if (QuestList* l = node().get_component<QuestList>()) (void)l->restore(data);
}

void QuestSaver::on_enable() {
  auto& savers = quest_system(world()).savers_;
  if (std::find(savers.begin(), savers.end(), this) == savers.end()) savers.push_back(this);
}

void QuestSaver::on_disable() {
  // Looks the system up without creating it, so disabling a saver does not make a new one when the
  // world has none.
  if (QuestSystem* sys = world().system<QuestSystem>()) std::erase(sys->savers_, this);
}

// ---------------------------------------------------------------- the system

QuestSystem::~QuestSystem() {
  retired_.clear();
  // Lists can outlive the system. With the pointer cleared, their release_all returns early
  // instead of calling into a destroyed object.
  for (QuestList* l : lists_) l->system_ = nullptr;
}

void QuestSystem::frame_end(World&) { retired_.clear(); }

void QuestSystem::add_database(std::shared_ptr<const QuestDatabase> db) {
  if (!db) return;
  if (std::find(databases_.begin(), databases_.end(), db) == databases_.end()) databases_.push_back(std::move(db));
}

// Databases are searched in the order they were added, so the first one wins for a duplicate id.
// Quests added by code without a database are found through the lists that hold them.
std::shared_ptr<const QuestDefinition> QuestSystem::find_definition(std::string_view id) const {
  for (const auto& db : databases_) {
    if (const QuestDefinition* d = db->find(id)) return std::shared_ptr<const QuestDefinition>(db, d);
  }
  for (QuestList* l : lists_) {
    if (QuestInstance* q = l->find(id)) return q->def_;
  }
  return nullptr;
}

std::vector<std::string> QuestSystem::definition_ids() const {
  std::vector<std::string> ids;
  for (const auto& db : databases_) {
    for (const QuestDefinition& d : db->quests) {
      if (std::find(ids.begin(), ids.end(), d.id) == ids.end()) ids.push_back(d.id);
    }
  }
  return ids;
}

QuestInstance* QuestSystem::find_instance(std::string_view id) const {
  // The player's quests first, then other lists, then the givers' offers.
  for (int pass = 0; pass < 3; ++pass) {
    for (QuestList* l : lists_) {
      // A giver ranks last even when its is_player flag is on.
      const int rank = l->is_giver() ? 2 : (l->is_player ? 0 : 1);
      if (rank != pass) continue;
      if (QuestInstance* q = l->find(id)) return q;
    }
  }
  return nullptr;
}

QuestState QuestSystem::state(std::string_view id) const {
  const QuestInstance* q = find_instance(id);
  return q ? q->state() : QuestState::Inactive;
}

bool QuestSystem::set_state(std::string_view id, QuestState s) {
  QuestInstance* q = find_instance(id);
  if (!q) return false;
  q->set_state(s);
  return true;
}

bool QuestSystem::set_max_acceptances(std::string_view id, int n) {
  // A known definition is enough, even with no instance yet: the limit is remembered below and
  // make_instance applies it later. An unknown id stores nothing.
  bool known = find_definition(id) != nullptr;
  for (QuestList* l : lists_) {
    for (auto& q : l->quests_) {
      if (q->id() == id) q->max_acceptances_ = n, known = true;
    }
  }
  if (!known) return false;
  auto it = std::find_if(max_overrides_.begin(), max_overrides_.end(), [&](const auto& o) { return o.first == id; });
  if (it != max_overrides_.end()) {
    it->second = n;
  } else {
    max_overrides_.emplace_back(std::string(id), n);
  }
  return true;
}

std::vector<QuestInstance*> QuestSystem::tracked() const {
  std::vector<QuestInstance*> out;
  for (QuestList* l : lists_) {
    if (l->is_giver() || !l->is_player) continue;
    for (auto& q : l->quests_) {
      if (q->state() == QuestState::Active && q->show_in_track()) out.push_back(q.get());
    }
  }
  return out;
}

// Inside an open change this only marks it, and the refresh comes when the outermost change ends;
// on its own it raises one at once.
void QuestSystem::refresh() {
  begin_change();
  mark_changed();
  end_change();
}

void QuestSystem::end_change() {
  if (--change_depth_ > 0 || !changed_) return;
  // Cleared before raising, so a change made by a refreshed listener is recorded anew and gets its
  // own refresh.
  changed_ = false;
  refreshed.raise();
}

// Only raises the event; the quest's state stays as it is, and any change is up to the listeners.
bool QuestSystem::notify_abandoned(std::string_view id, Object* sender) {
  QuestInstance* q = find_instance(id);
  if (!q) return false;
  abandoned.raise(*q, sender);
  return true;
}

std::vector<std::pair<std::string, std::string>> QuestSystem::record_all() {
  std::vector<std::pair<std::string, std::string>> out;
  // Works on a copy, since a saver's own code may enable or disable savers and so alter savers_
  // during the loop.
  for (QuestSaver* s : std::vector<QuestSaver*>(savers_)) {
    if (s->key.empty()) {
      log_warning_once("quest-saver-no-key:" + s->node().name(),
                       "quest saver on '" + s->node().name() + "' has no key; its record is not saved");
      continue;
    }
    out.emplace_back(s->key, s->record_data());
  }
  return out;
}

void QuestSystem::apply_all(const std::function<std::string(const std::string& key)>& read) {
  for (QuestSaver* s : std::vector<QuestSaver*>(savers_)) {
    if (!s->key.empty()) s->apply_data(read(s->key));
  }
}

void QuestSystem::attach(QuestList* l) {
  if (std::find(lists_.begin(), lists_.end(), l) == lists_.end()) lists_.push_back(l);
}

void QuestSystem::detach(QuestList* l) { std::erase(lists_, l); }

// Ends the subscriptions now and delays only the destruction. The caller's slot is left empty, so
// it must be erased or refilled, as remove() and add() do.
void QuestSystem::retire(std::unique_ptr<QuestInstance> q) {
  if (!q) return;
  q->unlisten();
  q->retired_ = true;
  q->list_ = nullptr;
  retired_.push_back(std::move(q));
}

std::unique_ptr<QuestInstance> QuestSystem::make_instance(std::shared_ptr<const QuestDefinition> def, QuestList* list) {
  std::unique_ptr<QuestInstance> q(new QuestInstance(*this, std::move(def), list));
  q->max_acceptances_ = q->def_->max_acceptances;
  // A limit set at run time takes precedence over the definition's own.
  for (const auto& [id, n] : max_overrides_) {
    if (id == q->id()) q->max_acceptances_ = n;
  }
  return q;
}

void register_quest_types() {
  (void)type_of<QuestDatabase>();
  (void)type_of<QuestList>();
  (void)type_of<QuestLog>();
  (void)type_of<QuestSource>();
  (void)type_of<QuestSignal>();
  (void)type_of<QuestSaver>();
}

}  // namespace engine
