#pragma once
// The one way screens show a rewarded video. A show subscribes its caller's close handler to the ads
// manager for that show alone: the subscription goes when the video closes (the handler then runs and
// pays, watched to the end or not), and at once when the show does not start or the manager reports
// that it failed, so a stale handler can never pay for a later, unrelated video.
//
// Who keeps the subscription is the caller's explicit choice:
//   - Show(): this object keeps it. Dropping it (Cancel, or destroying this object with its owner)
//     means nothing is paid, for panels whose reward must not outlive them.
//   - ShowDetached(): the subscription keeps itself until that video closes or fails, for rewards that
//     must be paid even after the panel that asked for them has gone.

#include <functional>
#include <memory>

namespace GameUI {

class RewardedVideo {
 public:
  using Handler = std::function<void()>;

  RewardedVideo() = default;
  RewardedVideo(const RewardedVideo&) = delete;
  RewardedVideo& operator=(const RewardedVideo&) = delete;
  ~RewardedVideo() { Cancel(); }

  // An ads manager exists and holds a video that can be shown.
  static bool IsReady();

  // Shows the video with `onClosed` subscribed for this show; a show of this object still waiting is
  // dropped first. False (nothing subscribed) without an ads manager or when the show did not start.
  bool Show(Handler onClosed);
  // The same, with the subscription kept by the show itself rather than by a caller's object.
  static bool ShowDetached(Handler onClosed);

  // Drops this object's waiting subscription: its handler will not run.
  void Cancel();
  // A show of this object is waiting for its close.
  bool Pending() const;

 private:
  struct Subscription;
  std::shared_ptr<Subscription> shown_;
};

}  // namespace GameUI
