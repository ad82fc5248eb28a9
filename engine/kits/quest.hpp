#pragma once
// The quest system: live quest instances held by quest lists (the player's journal, givers), their
// states and counters, the notifications the quest screens follow, and the message bus that carries
// game events to the quests and quest actions back to the game.
//
// An active quest listens on the bus for the messages its counters name ("Kill" with "Zevo"); a
// counter that reaches its maximum completes the quest when the quest's success counters are all at
// theirs. Entering a state sends that state's action messages. Notifications, in order, for one
// change: counter changed, state changed, then one refresh.
//
// A quest removed from its list (or whose list is destroyed) stops listening at once; the instance
// itself stays valid until the end of the frame, so a handler that removes quests is always safe.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/kits/message_bus.hpp"
#include "engine/kits/quest_data.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class QuestInstance;
class QuestList;
class QuestSaver;
class QuestSystem;

class QuestCounter {
 public:
  int id() const { return def_->id; }
  const std::string& name() const { return def_->name; }
  int value() const { return value_; }
  int min() const { return def_->min; }
  int max() const { return max_; }
  bool at_max() const { return value_ >= max_; }
  QuestInstance& quest() const { return *quest_; }

  // Sets the value, clamped into min..max. A change informs the listeners (unless `notify` is false)
  // and, while the quest is active, may complete it.
  void set_value(int v, bool notify = true);
  void add(int delta) { set_value(value_ + delta); }

 private:
  friend class QuestInstance;
  QuestCounter(QuestInstance& q, const QuestCounterDefinition& d);
  QuestInstance* quest_;
  const QuestCounterDefinition* def_;
  int max_;
  int value_;
};

class QuestInstance {
 public:
  ~QuestInstance();
  QuestInstance(const QuestInstance&) = delete;
  QuestInstance& operator=(const QuestInstance&) = delete;

  const QuestDefinition& definition() const { return *def_; }
  const std::string& id() const { return def_->id; }
  const std::string& title() const { return def_->title; }
  const std::string& icon() const { return def_->icon; }
  const std::string& description() const { return def_->description; }
  QuestList* list() const { return list_; }

  QuestState state() const { return state_; }
  // Leaving or entering Active starts or stops the counter messages; entering a state sends its actions.
  void set_state(QuestState s);

  std::size_t counter_count() const { return counters_.size(); }
  QuestCounter* counter(std::size_t index) { return index < counters_.size() ? counters_[index].get() : nullptr; }
  const QuestCounter* counter(std::size_t index) const {
    return index < counters_.size() ? counters_[index].get() : nullptr;
  }
  QuestCounter* counter_by_id(int id);

  bool show_in_track() const { return show_in_track_; }
  void set_show_in_track(bool on) { show_in_track_ = on; }

  int times_accepted() const { return accepted_; }
  int max_acceptances() const { return max_acceptances_; }
  void set_max_acceptances(int n) { max_acceptances_ = n; }
  bool can_accept() const { return max_acceptances_ <= 0 || accepted_ < max_acceptances_; }

  // Text with "{value:ID}", "{max:ID}" and "{min:ID}" replaced by the counter with that id; unknown
  // tags stay as they are.
  std::string runtime_text(std::string_view text) const;
  // The current state's text (run-time), else the description.
  std::string state_text() const;

 private:
  friend class QuestCounter;
  friend class QuestList;
  friend class QuestSource;
  friend class QuestSystem;
  QuestInstance(QuestSystem& system, std::shared_ptr<const QuestDefinition> def, QuestList* list);
  void listen();
  void unlisten();
  void counter_changed(QuestCounter& c, bool notify);
  bool success_reached() const;
  void enter_state(QuestState s, bool run_actions);
  void on_message(std::size_t counter, const QuestCounterMessage& m);

  QuestSystem* system_;
  std::shared_ptr<const QuestDefinition> def_;
  QuestList* list_;
  std::vector<std::unique_ptr<QuestCounter>> counters_;
  QuestState state_ = QuestState::Inactive;
  bool show_in_track_ = true;
  bool listening_ = false;
  std::vector<Connection> subscriptions_;  // the counters' messages, while active
  bool retired_ = false;  // removed from its list; destroyed at the end of the frame
  int accepted_ = 0;
  int max_acceptances_ = 1;
};

// A component that holds quest instances: the player's journal or a giver's offers.
class QuestList : public Component {
  ZEVO_COMPONENT(QuestList, Component)
  static void describe(TypeBuilder<QuestList>& t);
  ~QuestList() override;

  // The player's quests are looked up before any other list's (and before givers').
  bool is_player = true;

  const std::vector<std::unique_ptr<QuestInstance>>& quests() const { return quests_; }
  QuestInstance* find(std::string_view id) const;
  // Adds a new instance of `def` in `state` (a held instance of the same id is replaced).
  QuestInstance& add(std::shared_ptr<const QuestDefinition> def, QuestState state = QuestState::Active);
  bool remove(std::string_view id);

  // The quests as text for the key-value store, and back. Restoring sets states and counters quietly
  // (no actions are sent, no counter notifications; one refresh at the end), so a quest restored as
  // successful does not pay its reward again. Unknown ids are skipped with a warning; text that is not
  // a saved quest list changes nothing and answers false.
  std::string serialize() const;
  bool restore(std::string_view text);

  QuestSystem& system();
  void on_destroy() override;

 protected:
  virtual bool is_giver() const { return false; }

 private:
  friend class QuestSystem;
  friend class QuestSource;
  void release_all();
  std::vector<std::unique_ptr<QuestInstance>> quests_;
  QuestSystem* system_ = nullptr;
};

// The player's quest list.
class QuestLog : public QuestList {
  ZEVO_COMPONENT(QuestLog, QuestList)
};

// Offers the quests of a database (all of them, or those named in QuestIds) and hands them out.
class QuestSource : public QuestList {
  ZEVO_COMPONENT(QuestSource, QuestList)
  static void describe(TypeBuilder<QuestSource>& t);

  AssetRef<QuestDatabase> database;
  std::vector<std::string> quest_ids;

  QuestSource() { is_player = false; }
  void set_database(std::shared_ptr<const QuestDatabase> db);
  // Gives the quest to `to` as a fresh active instance. Refused (null, with a warning) when this giver
  // does not offer it, its acceptances are used up, or `to` already holds it active.
  QuestInstance* give(std::string_view id, QuestList& to);
  void on_create() override;

 protected:
  bool is_giver() const override { return true; }

 private:
  void offer_all();
  bool offered_ = false;
};

// Sends the N-th of its configured messages (sender: this node, no target).
class QuestSignal : public Component {
  ZEVO_COMPONENT(QuestSignal, Component)
  static void describe(TypeBuilder<QuestSignal>& t);

  std::vector<QuestMessageAction> messages;

  std::size_t message_count() const { return messages.size(); }
  // False (and nothing sent) for an index outside the list.
  bool send(int index);
  void Send(int index) { (void)send(index); }

 private:
  struct Resolved {
    Name message, parameter;
  };
  std::vector<Resolved> resolved_;
};

// A component whose record and apply the quest system calls when the game saves and loads. The base
// records the quest list on its node; derived savers may record anything as text.
class QuestSaver : public Component {
  ZEVO_COMPONENT(QuestSaver, Component)
  static void describe(TypeBuilder<QuestSaver>& t);

  std::string key;  // the game stores the record under this key

  virtual std::string record_data();
  virtual void apply_data(std::string_view data);
  void on_enable() override;
  void on_disable() override;
};

class QuestSystem : public WorldSystem {
 public:
  QuestSystem() = default;
  ~QuestSystem() override;

  MessageBus& bus() { return bus_; }
  void send(Object* sender, Object* target, std::string_view message, std::string_view parameter,
            std::span<const Value> values = {}) {
    bus_.send(sender, target, message, parameter, values);
  }

  // --- definitions ---
  void add_database(std::shared_ptr<const QuestDatabase> db);
  std::shared_ptr<const QuestDefinition> find_definition(std::string_view id) const;
  // Every known definition id, in database order.
  std::vector<std::string> definition_ids() const;

  // --- instances ---
  // The player's instance when there is one, else another list's, else a giver's.
  QuestInstance* find_instance(std::string_view id) const;
  // The state of the found instance (Inactive when none).
  QuestState state(std::string_view id) const;
  bool set_state(std::string_view id, QuestState s);
  // The acceptance limit of every instance of the quest now and of those made later; false when the
  // quest is unknown.
  bool set_max_acceptances(std::string_view id, int n);
  // Active player quests whose tracking flag is on, in list order.
  std::vector<QuestInstance*> tracked() const;

  // --- notifications ---
  Event<QuestInstance&, QuestCounter&> counter_changed;
  Event<QuestInstance&, QuestState> state_changed;  // with the previous state
  Event<> refreshed;                                // the quest screens should redraw
  Event<QuestInstance&, Object*> abandoned;         // with the sender
  void refresh();
  bool notify_abandoned(std::string_view id, Object* sender = nullptr);

  // --- saving ---
  // (key, record) of every enabled saver, and the apply of records the game read back.
  std::vector<std::pair<std::string, std::string>> record_all();
  void apply_all(const std::function<std::string(const std::string& key)>& read);

  const std::vector<QuestList*>& lists() const { return lists_; }
  void frame_end(World&) override;

 private:
  friend class QuestInstance;
  friend class QuestList;
  friend class QuestSaver;
  friend class QuestSource;
  void attach(QuestList* l);
  void detach(QuestList* l);
  void begin_change() { ++change_depth_; }
  void end_change();
  void mark_changed() { changed_ = true; }
  std::unique_ptr<QuestInstance> make_instance(std::shared_ptr<const QuestDefinition> def, QuestList* list);
  // Instances leave their lists at once but are destroyed at the end of the frame: one may be removed
  // by a listener while its own message handler is still running.
  void retire(std::unique_ptr<QuestInstance> q);

  MessageBus bus_;
  std::vector<std::shared_ptr<const QuestDatabase>> databases_;
  std::vector<std::pair<std::string, int>> max_overrides_;
  std::vector<QuestList*> lists_;
  std::vector<QuestSaver*> savers_;
  std::vector<std::unique_ptr<QuestInstance>> retired_;
  int change_depth_ = 0;
  bool changed_ = false;
};

// The world's quest system (made on first use).
inline QuestSystem& quest_system(World& w) { return w.ensure_system<QuestSystem>(); }

// Registers the quest component and record types by name for content.
void register_quest_types();

}  // namespace engine
