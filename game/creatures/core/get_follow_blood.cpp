#include "game/creatures/core/get_follow_blood.hpp"

void GetFollowBlood::describe(engine::TypeBuilder<GetFollowBlood>& t) {
  t.method("Show", &GetFollowBlood::Show);
  t.method("Hide", &GetFollowBlood::Hide);
}

void GetFollowBlood::Show() {
  // TODO(G2)
}

void GetFollowBlood::Hide() {
  // TODO(G2)
}
