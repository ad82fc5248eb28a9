#pragma once
// The in-app review flow: request the review information, then launch the review with it. Both steps
// answer on the main thread (posted through the executor) after a short delay. On the desktop the
// information is not available by default, so the game falls back to its own rating panel.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/executor.hpp"

namespace engine {

struct ReviewScript {
  bool info_available = false;  // request_info succeeds
  bool launch_succeeds = true;  // launch succeeds (given valid information)
  double delay_seconds = 0.3;   // real time before each answer
};

// Handed out by request_info; valid for one launch.
struct ReviewInfo {
  std::uint64_t token = 0;
};

class ReviewService {
 public:
  using InfoCallback = std::function<void(std::optional<ReviewInfo> info, const std::string& error)>;
  using LaunchCallback = std::function<void(bool ok, const std::string& error)>;

  explicit ReviewService(ReviewScript script = {}, MainThreadExecutor& executor = MainThreadExecutor::instance());
  // Answers that have not arrived yet never arrive.
  ~ReviewService();
  ReviewService(const ReviewService&) = delete;
  ReviewService& operator=(const ReviewService&) = delete;

  // Answers with the information, or with none and an error text.
  void request_info(InfoCallback done);
  // Shows the review; fails for information that was not handed out or was used already.
  void launch(const ReviewInfo& info, LaunchCallback done);

  // Reviews shown so far.
  int launches() const;
  void set_script(const ReviewScript& script);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
