#pragma once
// Routines: lazy C++20 tasks that suspend and resume on the loop.
//
//   engine::Routine Fade(float seconds) {            // inputs by value, never by reference
//     co_await engine::wait_seconds(seconds);
//     co_await engine::end_of_frame();
//     co_await Other();                              // nested: runs to completion, then continues
//   }
//   start_routine(Fade(2.0f));                       // runs the body to its first suspension
//
// A routine belongs to the component that started it and is stopped (its frame destroyed, never
// resumed) when that component's node is deactivated or destroyed. Never put a capturing lambda
// temporary inside a co_await expression: keep it in a named local first.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

enum class WaitKind : std::uint8_t {
  None,         // running or just started
  Seconds,      // game time
  Unscaled,     // unscaled time
  NextFrame,
  NextFixedStep,
  EndOfFrame,
  Until,        // a condition checked each frame
  Async,        // an asynchronous operation checked each frame
  Child,        // a nested routine
};

// Something a routine can wait for across frames (scene loads, asset loads, downloads).
class PendingWork {
 public:
  virtual ~PendingWork() = default;
  virtual bool is_done() const = 0;
  virtual float progress() const { return is_done() ? 1.0f : 0.0f; }
};

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::int64_t stamp = 0;  // pass counter at suspension, so a wait never ends in the pass that began it
    std::function<bool()> condition;
    std::shared_ptr<PendingWork> operation;
    std::coroutine_handle<promise_type> parent;
    std::coroutine_handle<promise_type> child;
    bool finished = false;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        h.promise().finished = true;
        if (auto p = h.promise().parent) return p;  // the parent continues at once
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using handle_type = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(handle_type h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.promise().finished; }
  handle_type handle() const { return h_; }
  handle_type release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it as a child: it starts at once and the parent resumes when it ends.
  bool await_ready() const noexcept { return !h_ || h_.promise().finished; }
  std::coroutine_handle<> await_suspend(handle_type parent) noexcept {
    parent.promise().wait = WaitKind::Child;
    parent.promise().child = h_;
    h_.promise().parent = parent;
    return h_;
  }
  void await_resume() noexcept {
    if (h_) {
      if (auto p = h_.promise().parent) p.promise().child = {};
    }
  }

 private:
  void reset() {
    if (h_) {
      h_.destroy();
      h_ = {};
    }
  }
  handle_type h_;
};

namespace detail {
// Reads the clock and pass counters of the running world, for the awaiters.
double routine_now(WaitKind kind);
std::int64_t routine_stamp(WaitKind kind);
}  // namespace detail

struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0.0;
  std::function<bool()> condition;
  std::shared_ptr<PendingWork> operation;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::handle_type h) {
    auto& p = h.promise();
    p.wait = kind;
    p.stamp = detail::routine_stamp(kind);
    p.until = (kind == WaitKind::Seconds || kind == WaitKind::Unscaled) ? detail::routine_now(kind) + seconds : 0.0;
    p.condition = std::move(condition);
    p.operation = std::move(operation);
  }
  void await_resume() const noexcept {}
};

inline WaitAwaiter wait_seconds(double s) { return {WaitKind::Seconds, s, {}, {}}; }
inline WaitAwaiter wait_unscaled(double s) { return {WaitKind::Unscaled, s, {}, {}}; }
inline WaitAwaiter next_frame() { return {WaitKind::NextFrame, 0.0, {}, {}}; }
inline WaitAwaiter next_fixed_step() { return {WaitKind::NextFixedStep, 0.0, {}, {}}; }
inline WaitAwaiter end_of_frame() { return {WaitKind::EndOfFrame, 0.0, {}, {}}; }
inline WaitAwaiter wait_until(std::function<bool()> condition) {
  return {WaitKind::Until, 0.0, std::move(condition), {}};
}
inline WaitAwaiter wait_for(std::shared_ptr<PendingWork> op) { return {WaitKind::Async, 0.0, {}, std::move(op)}; }

}  // namespace engine
