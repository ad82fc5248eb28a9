#pragma once
// A multicast event that any thread may connect to, disconnect from and raise: the platform services
// raise theirs on their own worker threads while the game connects on the main thread.
//
// Handlers run on the raising thread, outside the lock, so a handler may connect, disconnect or raise.
// A handler disconnected before its turn in a raise is not called; one connected during a raise is
// first called by the next raise. The Connection is engine::Connection, so listeners keep one type.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/event.hpp"

namespace engine {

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
    core_->slots.push_back(std::make_shared<Slot>(Slot{id, std::move(fn), true}));
    return Connection(core_, id);
  }

  void raise(Args... args) const {
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
      std::lock_guard lock(core_->mutex);
      snapshot = core_->slots;
    }
    for (const auto& slot : snapshot) {
      Handler fn;
      {
        std::lock_guard lock(core_->mutex);
        if (!slot->alive) continue;
        fn = slot->fn;
      }
      fn(args...);
    }
  }

  std::size_t listener_count() const {
    std::lock_guard lock(core_->mutex);
    return core_->slots.size();
  }

 private:
  struct Slot {
    std::uint64_t id;
    Handler fn;
    bool alive;
  };
  struct Core final : detail::EventCore {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Slot>> slots;
    std::uint64_t next_id = 0;
    void disconnect(std::uint64_t id) override {
      std::lock_guard lock(mutex);
      std::erase_if(slots, [&](const std::shared_ptr<Slot>& s) {
        if (s->id != id) return false;
        s->alive = false;
        return true;
      });
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace engine
