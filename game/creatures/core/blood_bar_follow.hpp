#pragma once
// The floating health bar itself: a follow bar over one animal with a fill image for the health and
// a frame image.

#include "engine/core/handle.hpp"
#include "engine/kits/follow_bar.hpp"
#include "engine/ui/ui_image.hpp"

class BloodBarFollow : public engine::FollowBar {
  ZEVO_COMPONENT(BloodBarFollow, engine::FollowBar)
  static void describe(engine::TypeBuilder<BloodBarFollow>& t);

  engine::Handle<engine::UiImage> BloodImage;  // filled by the health fraction
  engine::Handle<engine::UiImage> Blood;       // the frame

  void SetProgress(float p);
  // Hiding also stops the bar following its animal.
  void Hide();
  void Show();
  // Lets go of the animal and removes the bar's object.
  void Destroy();
};
