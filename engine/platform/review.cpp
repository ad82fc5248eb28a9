/*
 * Plays out a scripted review flow in which a request hands out a numbered token and a launch
 * spends it. Each call settles its outcome at once under the mutex, then queues the answer on the
 * worker, which posts it to the main thread after the scripted delay. Queued answers hold only a
 * weak reference to the shared state, so destroying the service silences them.
 */
#include "engine/platform/review.hpp"

#include <mutex>
#include <set>
#include <utility>

#include "engine/platform/platform_worker.hpp"

namespace engine {

struct ReviewService::Impl {
  std::mutex mutex;
  ReviewScript script;
  MainThreadExecutor* executor = nullptr;
  std::set<std::uint64_t> issued;
  // Starts at 1, so launch() refuses a default ReviewInfo, whose token is 0.
  std::uint64_t next_token = 1;
  int launches = 0;
  PlatformWorker worker{"review"};
};

ReviewService::ReviewService(ReviewScript script, MainThreadExecutor& executor) : impl_(std::make_shared<Impl>()) {
  impl_->script = script;
  impl_->executor = &executor;
}

ReviewService::~ReviewService() { impl_->worker.stop(); }

void ReviewService::request_info(InfoCallback done) {
  std::optional<ReviewInfo> info;
  std::string error;
  double delay = 0.0;
  {
    std::lock_guard lock(impl_->mutex);
    delay = impl_->script.delay_seconds;
    if (impl_->script.info_available) {
      info = ReviewInfo{impl_->next_token++};
      impl_->issued.insert(info->token);
    } else {
      error = "In-app review is not available on this device.";
    }
  }
  // The delay runs on the worker; the answer itself is delivered on the main thread.
  MainThreadExecutor* executor = impl_->executor;
  std::weak_ptr<Impl> weak = impl_;
  impl_->worker.run_after(delay, [executor, weak, info, error, done = std::move(done)]() mutable {
    executor->post([weak, info, error, done = std::move(done)] {
      // Checked again here because the service may be destroyed after the worker has posted the
      // answer.
      if (done && !weak.expired()) done(info, error);
    });
  });
}

void ReviewService::launch(const ReviewInfo& info, LaunchCallback done) {
  bool ok = false;
  std::string error;
  double delay = 0.0;
  {
    std::lock_guard lock(impl_->mutex);
    delay = impl_->script.delay_seconds;
    // Spends the token even if the script then makes the launch fail, so a retry needs a new
    // request_info().
    if (impl_->issued.erase(info.token) == 0) {
      error = "The review information is not valid.";
    } else if (!impl_->script.launch_succeeds) {
      error = "The review could not be shown.";
    } else {
      ok = true;
      ++impl_->launches;
    }
  }
  MainThreadExecutor* executor = impl_->executor;
  std::weak_ptr<Impl> weak = impl_;
  impl_->worker.run_after(delay, [executor, weak, ok, error, done = std::move(done)]() mutable {
    executor->post([weak, ok, error, done = std::move(done)] {
      if (done && !weak.expired()) done(ok, error);
    });
  });
}

int ReviewService::launches() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->launches;
}

// Answers already queued keep the outcome and delay they were given.
void ReviewService::set_script(const ReviewScript& script) {
  std::lock_guard lock(impl_->mutex);
  impl_->script = script;
}

}  // namespace engine
