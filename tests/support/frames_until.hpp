#pragma once
// Steps a world's frames until a condition holds, for services that answer from their own threads in
// real time (the stand-in ads network, the review flow): at most 10 s of real time.

#include <chrono>
#include <thread>

#include "engine/scene/world.hpp"

namespace zevo_test {

template <class Done>
bool FramesUntil(engine::World& world, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world.step_frame(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zevo_test
