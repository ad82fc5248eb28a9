#pragma once
// Listeners with scoped connections: the one mechanism behind Event (main thread), SharedEvent (any
// thread), the UI actions and the message bus.
//
// Raising is safe while handlers connect or disconnect themselves or others: a handler removed
// during a raise is not called afterwards, one added during a raise is first called by the next
// raise. A Connection disconnects when it is destroyed, so a listener that dies can never be called.
// Raising neither copies nor allocates per handler.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

// What a Connection points at: a list that can drop one listener by its id.
class ListenerCore {
 public:
  virtual ~ListenerCore() = default;
  virtual void disconnect(std::uint64_t id) noexcept = 0;
  virtual bool is_connected(std::uint64_t id) const noexcept = 0;
};

}  // namespace detail

class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::ListenerCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
  Connection(Connection&& o) noexcept : core_(std::move(o.core_)), id_(std::exchange(o.id_, 0)) {}
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      disconnect();
      core_ = std::move(o.core_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  // After this returns the handler is not called again (for a SharedEvent: and no call of it is still
  // running, unless this is called from inside that very handler).
  void disconnect() noexcept {
    if (id_ == 0) return;
    if (auto core = core_.lock()) core->disconnect(id_);
    id_ = 0;
    core_.reset();
  }
  bool connected() const noexcept {
    if (id_ == 0) return false;
    auto core = core_.lock();
    return core && core->is_connected(id_);
  }
  // Lets the handler live as long as the event does (for listeners that never go away).
  void release() noexcept {
    id_ = 0;
    core_.reset();
  }

 private:
  std::weak_ptr<detail::ListenerCore> core_;
  std::uint64_t id_ = 0;
};

namespace detail {

// The main-thread list: entries in connection order (so ids ascend and a disconnect finds its entry by
// binary search), removed lazily so tearing down many listeners stays linear.
template <class T>
class ListenerList final : public ListenerCore {
 public:
  std::uint64_t add(T value) {
    const std::uint64_t id = ++next_id_;
    entries_.push_back({id, std::make_unique<T>(std::move(value))});
    return id;
  }

  void disconnect(std::uint64_t id) noexcept override {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, std::uint64_t v) { return e.id < v; });
    if (it == entries_.end() || it->id != id || !it->alive) return;
    it->alive = false;
    ++dead_;
    // A raise may be running this very listener: its state goes when the raise is over.
    if (raising_ > 0) return;
    // Released last, with the list consistent: the handler's state may disconnect others as it goes.
    std::unique_ptr<T> doomed = std::move(it->value);
    if (dead_ * 2 > entries_.size()) compact();
  }
  bool is_connected(std::uint64_t id) const noexcept override {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, std::uint64_t v) { return e.id < v; });
    return it != entries_.end() && it->id == id && it->alive;
  }

  void clear() noexcept {
    for (Entry& e : entries_) {
      if (!e.alive) continue;
      e.alive = false;
      ++dead_;
    }
    if (raising_ == 0) compact();
  }
  std::size_t size() const { return entries_.size() - dead_; }
  // Whether a connected listener satisfies pred(const T&); calls nothing.
  template <class Pred>
  bool any(Pred&& pred) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.alive && pred(static_cast<const T&>(*e.value)); });
  }

  // Calls fn(T&) for every listener connected when the raise began and still connected at its turn.
  template <class Fn>
  void for_each(Fn&& fn) {
    struct Raising {
      ListenerList& list;
      explicit Raising(ListenerList& l) : list(l) { ++list.raising_; }
      ~Raising() {
        if (--list.raising_ == 0 && list.dead_ > 0) list.compact();
      }
    } raising(*this);
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Entries only move in compaction, which waits for the outermost raise to end.
      if (!entries_[i].alive) continue;
      fn(*entries_[i].value);
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::unique_ptr<T> value;
    bool alive = true;
  };
  void compact() noexcept {
    // The dead handlers are destroyed after the list is whole again, since their state may
    // disconnect other listeners of this list on its way out.
    std::vector<std::unique_ptr<T>> doomed;
    std::size_t out = 0;
    for (Entry& e : entries_) {
      if (!e.alive) {
        if (e.value) doomed.push_back(std::move(e.value));
        continue;
      }
      if (&entries_[out] != &e) entries_[out] = std::move(e);
      ++out;
    }
    entries_.resize(out);
    dead_ = 0;
  }

  std::vector<Entry> entries_;
  std::uint64_t next_id_ = 0;
  std::size_t dead_ = 0;
  int raising_ = 0;
};

}  // namespace detail

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : list_(std::make_shared<List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Connection connect(Handler fn) {
    const std::uint64_t id = list_->add(std::move(fn));
    return Connection(list_, id);
  }

  void raise(Args... args) {
    // Keeps the list alive even if a handler destroys the object that owns this event.
    std::shared_ptr<List> list = list_;
    list->for_each([&](Handler& fn) { fn(args...); });
  }
  void operator()(Args... args) { raise(std::forward<Args>(args)...); }

  std::size_t listener_count() const { return list_->size(); }
  // Disconnects every listener (their connections then report not connected).
  void clear() { list_->clear(); }

 private:
  using List = detail::ListenerList<Handler>;
  std::shared_ptr<List> list_;
};

// A multicast event that any thread may connect to, disconnect from and raise: the platform services
// raise theirs on their own worker threads while the game connects on the main thread.
//
// Handlers run on the raising thread, outside the lock, so a handler may connect, disconnect or raise.
// A handler disconnected before its turn in a raise is not called; one connected during a raise is
// first called by the next raise. Disconnecting returns once no call of that handler is running on
// another thread and none can start, so whatever the handler uses may be destroyed right after; from
// inside the handler itself it returns at once (the running call finishes normally).
template <class... Args>
class SharedEvent {
 public:
  using Handler = std::function<void(Args...)>;

  SharedEvent() : core_(std::make_shared<Core>()) {}
  SharedEvent(const SharedEvent&) = delete;
  SharedEvent& operator=(const SharedEvent&) = delete;

  [[nodiscard]] Connection connect(Handler fn) {
    std::lock_guard lock(core_->mutex);
    const std::uint64_t id = ++core_->next_id;
    core_->slots.push_back(std::make_shared<Slot>(id, std::move(fn)));
    return Connection(core_, id);
  }

  void raise(Args... args) const {
    std::shared_ptr<Core> core = core_;
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
      std::lock_guard lock(core->mutex);
      snapshot = core->slots;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& slot : snapshot) {
      {
        std::lock_guard lock(core->mutex);
        if (!slot->alive) continue;
        slot->callers.push_back(self);
      }
      struct Running {
        Core& core;
        Slot& slot;
        std::thread::id self;
        ~Running() {
          std::lock_guard lock(core.mutex);
          auto it = std::find(slot.callers.begin(), slot.callers.end(), self);
          if (it != slot.callers.end()) slot.callers.erase(it);
          if (!slot.alive) core.finished.notify_all();
        }
      } running{*core, *slot, self};
      // The slot's handler stays put while a call runs: a disconnect releases it only after the last one.
      slot->fn(args...);
    }
  }

  std::size_t listener_count() const {
    std::lock_guard lock(core_->mutex);
    return core_->slots.size();
  }

 private:
  struct Slot {
    Slot(std::uint64_t i, Handler f) : id(i), fn(std::move(f)) {}
    std::uint64_t id;
    Handler fn;
    bool alive = true;
    std::vector<std::thread::id> callers;  // threads running fn now (one entry per running call)
  };
  struct Core final : detail::ListenerCore {
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::shared_ptr<Slot>> slots;
    std::uint64_t next_id = 0;

    void disconnect(std::uint64_t id) noexcept override {
      std::shared_ptr<Slot> slot;
      Handler doomed;
      {
        std::unique_lock lock(mutex);
        auto it = std::find_if(slots.begin(), slots.end(), [id](const auto& s) { return s->id == id; });
        if (it == slots.end()) return;
        slot = *it;
        slots.erase(it);
        slot->alive = false;
        const std::thread::id self = std::this_thread::get_id();
        const bool from_inside = std::find(slot->callers.begin(), slot->callers.end(), self) != slot->callers.end();
        if (from_inside) return;  // the running call still uses fn; it goes with the last snapshot
        finished.wait(lock, [&] { return slot->callers.empty(); });
        doomed = std::move(slot->fn);
      }
      // Released outside the lock: the handler's state may disconnect or raise on its way out.
    }
    bool is_connected(std::uint64_t id) const noexcept override {
      std::lock_guard lock(mutex);
      return std::any_of(slots.begin(), slots.end(), [id](const auto& s) { return s->id == id; });
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace engine
