#pragma once
// Multicast events with scoped connections.
//
// Raising is safe while handlers connect or disconnect themselves or others: a handler removed
// during a raise is not called afterwards, one added during a raise is first called by the next
// raise. A Connection disconnects when it is destroyed, so a listener that dies can never be called.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
class EventCore {
 public:
  virtual ~EventCore() = default;
  virtual void disconnect(std::uint64_t id) = 0;
};
}  // namespace detail

class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::EventCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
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

  void disconnect() {
    if (id_ == 0) return;
    if (auto core = core_.lock()) core->disconnect(id_);
    id_ = 0;
    core_.reset();
  }
  bool connected() const { return id_ != 0 && !core_.expired(); }
  // Lets the handler live as long as the event does (for listeners that never go away).
  void release() {
    id_ = 0;
    core_.reset();
  }

 private:
  std::weak_ptr<detail::EventCore> core_;
  std::uint64_t id_ = 0;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : core_(std::make_shared<Core>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Connection connect(Handler fn) {
    const std::uint64_t id = ++core_->next_id;
    core_->slots.push_back({id, std::move(fn), true});
    return Connection(core_, id);
  }

  void raise(Args... args) {
    // Keeps the core alive even if a handler destroys the object that owns this event.
    std::shared_ptr<Core> core = core_;
    const std::size_t n = core->slots.size();
    ++core->raising;
    for (std::size_t i = 0; i < n && i < core->slots.size(); ++i) {
      if (!core->slots[i].alive) continue;
      // Copy: the handler may disconnect itself, which must not destroy the function being run.
      Handler fn = core->slots[i].fn;
      fn(args...);
    }
    --core->raising;
    core->compact();
  }
  void operator()(Args... args) { raise(std::forward<Args>(args)...); }

  std::size_t listener_count() const {
    std::size_t n = 0;
    for (auto& s : core_->slots) n += s.alive ? 1 : 0;
    return n;
  }
  void clear() {
    for (auto& s : core_->slots) s.alive = false;
    core_->compact();
  }

 private:
  struct Slot {
    std::uint64_t id;
    Handler fn;
    bool alive;
  };
  struct Core final : detail::EventCore {
    std::vector<Slot> slots;
    std::uint64_t next_id = 0;
    int raising = 0;
    void disconnect(std::uint64_t id) override {
      for (auto& s : slots) {
        if (s.id == id) s.alive = false;
      }
      compact();
    }
    void compact() {
      if (raising > 0) return;
      std::erase_if(slots, [](const Slot& s) { return !s.alive; });
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace engine
