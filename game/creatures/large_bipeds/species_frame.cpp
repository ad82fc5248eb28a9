/*
 * Runs a creature from constant rows. SetUp turns the names in `rows_` into field pointers, sound
 * ids and state names; the step functions then work from those tables and the row numbers. A
 * physics step goes from flags through AI or input, medium, state chain and head turn, while
 * on_after_animation bends the posed bones and places the feet. Sounds asked for by the chain
 * share one gate, `currframe` against `lastframe`. The resolved tables keep pointers into the
 * rows, so the rows must outlive the object and stay where they are.
 */
#include "game/creatures/large_bipeds/species_frame.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"

using species::Angle;
using species::ClipPick;
using species::Push;
using species::Window;

void SpeciesFrame::describe(engine::TypeBuilder<SpeciesFrame>& /*t*/) {}

// The loop also stops at the array's size, so a count above 2 cannot read past the spans. At t =
// 0.5, NtAtMost(0.5) passes and NtBelow(0.5) fails, because the first sets `bounds_in`.
bool species::NtWindow::Contains(float t) const {
  if (count == 0) return true;
  for (int i = 0; i < count && i < static_cast<int>(spans.size()); ++i) {
    const NtSpan& s = spans[static_cast<std::size_t>(i)];
    if (bounds_in ? (t >= s.lo && t <= s.hi) : (t > s.lo && t < s.hi)) return true;
  }
  return false;
}

// Works on a copy, so the shared table stays as it was. The whole clip array is replaced while
// pitch, pick and draws stay: two clips over a row of three leave two, not three. With duplicate
// events the first row is the one changed.
std::vector<species::SoundRow> species::WithClips(const std::vector<SoundRow>& base,
                                                  std::initializer_list<ClipOverride> overrides) {
  std::vector<SoundRow> rows = base;
  for (const ClipOverride& o : overrides) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const SoundRow& r) { return r.event == o.event; });
    if (it == rows.end())
      throw std::invalid_argument("clips for \"" + std::string(o.event) + "\", which the sound table lacks");
    it->clips = o.clips;
  }
  return rows;
}

// The two failures differ: an undeclared field gives null, while a declared but unset bone is
// reported and its address still returned. The pointer leads to the field inside the object, so a
// bone assigned later is seen at the next use.
engine::Handle<engine::Node>* species::BoneField(Creature& c, std::string_view name,
                                                std::vector<std::string>& missing) {
  engine::FieldSlot slot = c.type().locate(&c, name);
  if (!slot || slot.field->type.kind != engine::FieldKind::NodeRef) {
    missing.push_back("bone field " + std::string(name) + " (not declared)");
    return nullptr;
  }
  auto* h = static_cast<engine::Handle<engine::Node>*>(slot.address);
  if (!*h) missing.push_back("bone " + std::string(name));
  return h;
}

const engine::AssetRef<engine::AudioClip>* species::ClipField(Creature& c, std::string_view name,
                                                              std::vector<std::string>& missing) {
  engine::FieldSlot slot = c.type().locate(&c, name);
  // The kind alone would admit a reference to some other asset type, and the cast below would then
  // be wrong; such a field is reported as not declared.
  if (!slot || slot.field->type.kind != engine::FieldKind::AssetRef ||
      slot.field->type.type != &engine::type_of<engine::AudioClip>()) {
    missing.push_back("clip field " + std::string(name) + " (not declared)");
    return nullptr;
  }
  return static_cast<const engine::AssetRef<engine::AudioClip>*>(slot.address);
}

// The copy keeps the same chain, sound and bend pointers, so both classes run identical tables.
// With `ai_pushes` off, RunStateChain still makes the pushes of rows marked `player_pushes`, and
// on_fixed_step ends with PreventTerrainTunneling instead of LiftSunkenTrunk.
species::SpeciesRows species::PlayerRowsOf(const SpeciesRows& ai) {
  SpeciesRows r = ai;
  r.ai_pushes = false;
  r.prevent_tunneling = true;
  return r;
}

species::SpeciesRows species::WalkingBipedRows(std::string_view prefix) {
  SpeciesRows r;
  // The prefix is a view, not a copy, so the caller's text must live as long as the rows.
  r.prefix = prefix;
  r.ik = Creature::IkType::LgBiped;
  r.rise = 0;
  r.head = {65.0f, 0.0f, true, 0.5f};
  r.medium = {4.0f, 1.0f, 1.0f};
  r.ai_pushes = true;
  r.prevent_tunneling = false;
  // These six names fill the hind-leg slots. The other six stay empty, become null in `limbs_` and
  // reach GetGroundPos as null.
  r.limbs = {"Right_Hips", "Right_Leg", "Right_Foot0", "Left_Hips", "Left_Leg", "Left_Foot0"};
  r.head_bone = "Head";
  r.hits = {"Hit_jaw", "Hit_head", "Hit_tail"};
  return r;
}

namespace {

// Short state names of a case, split on spaces.
template <class Fn>
void for_each_word(std::string_view text, Fn&& fn) {
  // "Run  RunGrowl " yields "Run" and "RunGrowl": repeated or trailing spaces give an empty piece,
  // which the j > i test drops. The pieces are views into `text`, so a callback must copy what it
  // keeps.
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) fn(text.substr(i, j - i));
    i = j;
  }
}

}  // namespace

// ---- set-up ----

std::string SpeciesFrame::SetUp() {
  // Dropping earlier results first keeps a second run from appending to old tables, and a run that
  // fails midway leaves `setup_ok_` false.
  chain_.clear();
  sounds_.clear();
  bends_.clear();
  pain_.clear();
  limbs_.fill(nullptr);
  head_bone_ = nullptr;
  root_bone_ = nullptr;
  // Forgetting the controller makes the next Params() call look the animator's parameters up
  // again.
  resolved_for_ = nullptr;
  setup_ok_ = false;
  if (!rows_) return "no species rows";

  // Faults are collected rather than returned one by one, so a single message lists what the
  // template lacks.
  std::vector<std::string> missing;
  auto bone_field = [&](std::string_view name) { return species::BoneField(*this, name, missing); };
  auto clip_field = [&](std::string_view name) { return species::ClipField(*this, name, missing); };

  // Sounds are resolved before the chain, because the chain turns event names into ids with
  // SoundId, which searches `sounds_`.
  if (rows_->sounds) {
    for (const species::SoundRow& row : *rows_->sounds) {
      ResolvedSound rs{&row, {}};
      for (const species::ClipChoice& c : row.clips) {
        if (c.field.empty()) break;
        // The null of an undeclared field is stored too, which keeps clip indices equal to the
        // row's; the set-up is rejected later in that case.
        rs.clips.emplace_back(clip_field(c.field), &c);
      }
      auto need_source = [&](int s) {
        if (s < 0 || static_cast<std::size_t>(s) >= source.size() || !source[static_cast<std::size_t>(s)])
          missing.push_back("audio source " + std::to_string(s) + " (for \"" + std::string(row.event) + "\")");
      };
      need_source(row.source);
      // Only -1 stands for "same as source"; another negative value, such as -2, is checked and
      // reported.
      if (row.pitch_source != -1) need_source(row.pitch_source);
      sounds_.push_back(std::move(rs));
    }
  }
  std::string prefix(rows_->prefix);
  if (rows_->chain) {
    for (const species::ChainRow& row : *rows_->chain) {
      ResolvedRow rr{{}, &row};
      for (const species::ChainCase& c : row.cases) {
        ResolvedCase rc{{}, c.window, c.lo, c.hi, c.flags, {}, c.special};
        // With prefix "Rex|" the short name "Run" becomes "Rex|Run", the full name that Matches
        // compares.
        for_each_word(c.states, [&](std::string_view s) { rc.states.emplace_back(prefix + std::string(s)); });
        for (const species::SoundCall& call : c.sounds) {
          if (call.event.empty()) break;
          int id = SoundId(call.event);
          if (id < 0) missing.push_back("sound event \"" + std::string(call.event) + "\" (no sound row)");
          // An unknown event is stored as -1, and its entry in `missing` rejects the whole set-up.
          rc.calls.emplace_back(id, call.slot);
        }
        rr.cases.push_back(std::move(rc));
      }
      chain_.push_back(std::move(rr));
    }
  }
  bool twist = false;
  if (rows_->bends) {
    for (const species::BendTurn& turn : *rows_->bends) {
      // A roll relaxation names no bone, so it gets null without being reported; ApplyBends
      // handles such a row before it looks at the bone.
      bends_.push_back({&turn, turn.relaxes_roll ? nullptr : bone_field(turn.bone)});
      for (const species::AngleTerm* a : {&turn.a, &turn.y, &turn.z}) twist = twist || a->angle == Angle::NeckTwist || a->angle == Angle::TailTwist;
    }
  }
  // A neck twist divides by Yaw_Max: a zero there would turn the neck by NaN every frame.
  if (twist) {
    std::string bad = ValidateLookLimits(true);
    if (!bad.empty()) missing.push_back("valid look limits (" + bad + ")");
  }
  for (std::size_t i = 0; i < rows_->limbs.size(); ++i)
    if (!rows_->limbs[i].empty()) limbs_[i] = bone_field(rows_->limbs[i]);
  if (!rows_->head_bone.empty()) head_bone_ = bone_field(rows_->head_bone);
  if (!rows_->root_bone.empty()) root_bone_ = bone_field(rows_->root_bone);
  steer_off_ = rows_->swim.steer_off.empty() ? engine::Name() : engine::Name(prefix + std::string(rows_->swim.steer_off));
  // Size reads the withers bone on every scale: a shallower hierarchy would measure nothing.
  if (!rows_->withers.empty() && !WithersBone()) {
    std::string path;
    // The path reads from the deepest node upward: indices {0, 2} give "child 2 of child 0".
    for (int i : rows_->withers) path = "child " + std::to_string(i) + (path.empty() ? "" : " of ") + path;
    missing.push_back("withers bone (" + path + " of the object)");
  }
  for (std::string_view p : rows_->pain) pain_.push_back(clip_field(p));
  hits_.fill(nullptr);
  for (std::size_t i = 0; i < hits_.size(); ++i)
    if (!rows_->hits[i].empty()) hits_[i] = clip_field(rows_->hits[i]);

  // Turns of a bone's children need those children in the template.
  for (const ResolvedTurn& t : bends_)
    if (t.bone && *t.bone && t.turn->first_child_depth > 0 && !Bone(t.bone, t.turn->first_child_depth))
      missing.push_back("child " + std::to_string(t.turn->first_child_depth) + " of bone " + std::string(t.turn->bone));
  // Without this check, on_after_animation would find no such bone and silently leave HeadPos at
  // its old value.
  if (head_bone_ && *head_bone_ && !Bone(head_bone_, 2))
    missing.push_back("first child of the first child of bone " + std::string(rows_->head_bone));

  // The species' own list is already comma separated, so it joins the message as one entry.
  if (std::string own = MissingFields(); !own.empty()) missing.push_back(std::move(own));
  if (!missing.empty()) {
    std::string msg;
    for (const std::string& m : missing) msg += (msg.empty() ? "" : ", ") + m;
    return "missing " + msg;
  }
  // Foot placement turns and measures bones below the limb bones too (the foot, the toes); a body
  // without them would stand on its animated pose on every slope, with nothing said.
  if (std::any_of(limbs_.begin(), limbs_.end(), [](const auto* h) { return h != nullptr; })) {
    std::array<engine::Transform*, 12> l{};
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = Bone(limbs_[i], 0);
    const LimbBones bones{l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11]};
    // Reached only when nothing is missing, so the named limb bones are set here and a rig fault
    // is reported by itself.
    std::string rig = ValidateRig(rows_->ik, bones, rows_->leg_rig);
    if (!rig.empty()) return rig;
  }
  setup_ok_ = true;
  return {};
}

// Returns an index into `sounds_`, good until the next SetUp. Duplicate events resolve to the
// first row, and PlaySound ignores the -1 of an unknown name.
int SpeciesFrame::SoundId(std::string_view name) const {
  for (std::size_t i = 0; i < sounds_.size(); ++i)
    if (sounds_[i].row->event == name) return static_cast<int>(i);
  return -1;
}

// Must run before SetUp, which checks the rows' source indices against `source`. The order in
// which the components are returned decides which index each source gets.
void SpeciesFrame::FillSources(species::SourceFill fill) {
  if (fill == species::SourceFill::None || (fill == species::SourceFill::IfEmpty && !source.empty())) return;
  source.clear();
  for (engine::AudioSource* s : node().get_components<engine::AudioSource>()) source.emplace_back(s);
}

// Each index picks a child of the node reached so far: {0, 2} is the object's first child, then
// that node's third child. An index out of range gives null.
engine::Transform* SpeciesFrame::WithersBone() const {
  if (!rows_ || rows_->withers.empty()) return nullptr;
  const engine::Node* n = &node();
  for (int i : rows_->withers) {
    if (i < 0 || i >= n->child_count()) return nullptr;
    n = n->child(i);
  }
  return &const_cast<engine::Node*>(n)->transform();
}

// The base call comes first because `withersSize` is then overwritten when the rows name a withers
// path. It reads the rows, not resolved data, so it also works before SetUp; a broken path gives
// 0.
void SpeciesFrame::SetScale(float resize) {
  Creature::SetScale(resize);
  if (!rows_ || rows_->withers.empty()) return;
  const engine::Transform* w = WithersBone();
  withersSize = w ? engine::distance(transform().position(), w->position()) : 0.0f;
}

// Replaces the creature's own foot placement so that the rows choose the leg rig; without rows the
// LgBiped rig is used.
void SpeciesFrame::LgBiped(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3,
                           engine::Transform* LLeg1, engine::Transform* LLeg2, engine::Transform* LLeg3) {
  PlaceBipedFeet(rows_ ? rows_->leg_rig : LegRig::LgBiped, RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3);
}

void SpeciesFrame::on_create() {
  if (rows_) FillSources(rows_->source_fill);
  std::string err = SetUp();
  if (!err.empty()) {
    engine::log_error("{} on '{}': template rejected: {}", type().name, node().name(), err);
    // A rejected template disables the component rather than letting it run on half-resolved
    // tables.
    set_enabled(false);
  }
}

// ---- sounds ----

void SpeciesFrame::PlaySound(std::string_view name, int time) { PlaySound(SoundId(name), time); }

void SpeciesFrame::PlaySound(int event, int time) {
  // With `currframe` 5 and `lastframe` 4, a call for slot 5 passes and sets `lastframe` to 5; a
  // second call in that slot returns here.
  if (currframe != static_cast<float>(time) || lastframe == currframe) return;
  // An unknown event returns before `lastframe` is written, so it does not use up the slot.
  if (event < 0 || static_cast<std::size_t>(event) >= sounds_.size()) return;
  const ResolvedSound& rs = sounds_[static_cast<std::size_t>(event)];
  const species::SoundRow& row = *rs.row;
  engine::Random& random = world().random();
  engine::AudioSource* src =
      static_cast<std::size_t>(row.source) < source.size() ? source[static_cast<std::size_t>(row.source)].get() : nullptr;
  const int n = static_cast<int>(rs.clips.size());
  // Three clips with `draws` 5 give picks 0 to 4, and picks 3 and 4 play nothing, so two draws in
  // five are silent.
  const int draws = std::max(n, row.draws);
  int pick = -1;
  // Pick, pitch and volume come from the world's one random generator, so swapping these draws
  // would change the sequence of values that follow.
  if (row.draw_first && row.pick == ClipPick::Random && draws > 0) pick = random.range(0, draws);
  engine::AudioSource* tuned = src;
  if (row.pitch_source >= 0)
    tuned = static_cast<std::size_t>(row.pitch_source) < source.size()
                ? source[static_cast<std::size_t>(row.pitch_source)].get()
                : nullptr;
  // The pitch is set before the clip starts, and also when the pick turns out to play nothing.
  if (tuned) tuned->set_pitch(random.range(row.pitch_lo, row.pitch_hi));

  switch (row.pick) {
    case ClipPick::Random:
      if (!row.draw_first) pick = draws > 0 ? random.range(0, draws) : -1;
      break;
    case ClipPick::StepMedium:
      // Submerged wins over the surface and the surface over the ground, so an animal standing in
      // shallow water gets clip 1.
      pick = IsInWater ? 0 : IsOnWater ? 1 : IsOnGround ? 2 : -1;
      break;
    case ClipPick::WaterOrLand:
      pick = (IsOnWater || IsInWater) ? 0 : 1;
      break;
    case ClipPick::OnWater:
      pick = IsOnWater ? 0 : -1;
      break;
    case ClipPick::InWater:
      pick = IsInWater ? 0 : 1;
      break;
    case ClipPick::Splash:
      pick = IsOnWater ? (IsOnGround ? 0 : 1) : (IsOnGround && !IsInWater) ? 2 : -1;
      break;
  }
  auto play = [&](int i) {
    // Catches a pick of -1, the silent draws past the clip count, a medium that has no clip in
    // this row, and a source that is gone.
    if (i < 0 || i >= n || !src) return;
    const auto& [ref, choice] = rs.clips[static_cast<std::size_t>(i)];
    float volume = choice->volume_hi > choice->volume_lo ? random.range(choice->volume_lo, choice->volume_hi)
                                                         : choice->volume_lo;
    // A declared clip field without an asset is silent, yet the slot still counts as used.
    if (ref && ref->asset) src->play_one_shot(ref->asset, volume);
  };
  play(pick);
  // The second clip has to play within this call: once `lastframe` is set below, another request
  // in the same slot is refused.
  if (row.pair_pick >= 0 && pick == row.pair_pick) play(row.pair_clip);
  if (row.sets_dead) IsDead = true;
  // The slot is spent even if nothing sounded, so when a case lists two calls for one slot, the
  // first known event takes it.
  lastframe = currframe;
}

// ---- state chain ----

bool SpeciesFrame::Matches(const ResolvedCase& c, const engine::StateInfo& s) const {
  // The prefix is part of the compared name. As bounds are excluded, a case Below 0.5 and another
  // Above 0.5 both miss at t = 0.5.
  const engine::Name id = s.full_name();
  if (std::find(c.states.begin(), c.states.end(), id) == c.states.end()) return false;
  const float t = s.normalized_time;
  switch (c.window) {
    case Window::Any:
      return true;
    case Window::Above:
      return t > c.lo;
    case Window::Below:
      return t < c.hi;
    case Window::Between:
      return t > c.lo && t < c.hi;
  }
  return false;
}

// At most one row acts per call, so more specific rows must stand before general ones. Inside the
// row the order is flags, case effect, pushes, body turn, vertical stop, sounds; later parts rely
// on what earlier ones set.
void SpeciesFrame::RunStateChain(const engine::StateInfo& CurrAnm) {
  if (!CurrAnm.valid()) return;
  // Refreshes the parameter handles first, since the "Move" tests and the "Turn" write below use
  // them.
  Params();
  for (const ResolvedRow& rr : chain_) {
    const ResolvedCase* hit = nullptr;
    for (const ResolvedCase& c : rr.cases)
      if (Matches(c, CurrAnm)) {
        hit = &c;
        break;
      }
    // A matching row that needs a submerged body is passed over out of water, and later rows still
    // get their chance.
    if (!hit || (rr.row->submerged_only && !IsInWater)) continue;
    const species::ChainRow& row = *rr.row;
    const float t = CurrAnm.normalized_time;
    const bool row_flags = row.flags_when.Contains(t);
    // If a row sets kOnAttack within 0.2 to 0.6 and its case sets kIsConstrained, then at t = 0.7
    // only kIsConstrained remains.
    const species::Flags flags = static_cast<species::Flags>((row_flags ? row.flags : species::Flags{0}) | hit->flags);
    if (flags & species::kZeroTurn) ChainMove(engine::Vec3{}, 0.0f, false);
    if (flags & species::kOnReset) OnReset = true;
    if (flags & species::kOnAttack) OnAttack = true;
    if (flags & species::kOnTailAttack) OnTailAttack = true;
    if (flags & species::kIsConstrained) IsConstrained = true;
    // Unlike the flags above, OnJump is not cleared at the start of the step, so it holds until a
    // row with kClearJump acts. If both flags are set, the clear wins because it comes second.
    if (flags & species::kOnJump) OnJump = true;
    if (flags & species::kClearJump) OnJump = false;
    if (flags & species::kRollUpdate) {
      // With spineX 2, gain 5 and rate 0.05, a roll of 0 heads for 10 and reaches 0.5 in this
      // step, then 0.975 in the next.
      const float rate = rows_->roll_rate_turn ? std::clamp(Ang_T, 0.0f, 1.0f) : rows_->roll_rate;
      roll = std::clamp(roll + (spineX * rows_->roll_gain - roll) * rate, -rows_->roll_limit, rows_->roll_limit);
    }
    if (hit->special != 0) CaseStep(hit->special, CurrAnm);
    if ((rows_->ai_pushes || row.player_pushes) && row.push_when.Contains(t)) {
      if (row.push != Push::None) ChainPush(row.push, row.force);
      // These pushes share the row's `push_when` window and add their own "Move" test, so one row
      // can push differently for walking and running.
      for (const species::PushStep& p : row.then)
        if (p.push != Push::None && MoveAllows(p.when)) ChainPush(p.push, p.force);
    }
    // After the hold: the hold turns the body toward the heading "Turn" gave the ground's orientation,
    // and the swing then carries it on from there.
    if (row.body_turn != 0.0f && row_flags) {
      engine::Transform& tr = transform();
      tr.set_rotation(tr.rotation() * engine::Quat::euler(0.0f, row.body_turn, 0.0f));
      if (engine::Animator* a = anm.get(); a && turn_.valid()) {
        // fmod keeps the sign: 370 becomes 10, while -30 stays -30 and is lifted to 330 below.
        float yaw = std::fmod(tr.euler_angles().y, 360.0f);
        a->set_float(turn_, yaw < 0.0f ? yaw + 360.0f : yaw);
      }
    }
    if (row.stop != species::VerticalStop::None)
      if (engine::Body* b = body.get()) {
        engine::Vec3 v = b->velocity();
        // With Downward, a vertical speed of -3 becomes 0 and a speed of 2 is kept; All removes
        // both. Horizontal speed is untouched.
        if (row.stop == species::VerticalStop::All || v.y < 0.0f) b->set_velocity({v.x, 0.0f, v.z});
      }
    if (!((row.guard & species::kSoundsUnlessDead) && IsDead)) {
      const std::size_t n = hit->calls.size();
      // For the current slot the requested time equals `currframe`, so only the `lastframe` half
      // of the gate decides.
      auto slot = [&](int s) { return s == species::kCurrentSlot ? static_cast<int>(currframe) : s; };
      // The last call is held back for the hook below. Writing i + 1 < n rather than i < n - 1
      // matters because n is unsigned and may be 0.
      for (std::size_t i = 0; i + 1 < n; ++i) PlaySound(hit->calls[i].first, slot(hit->calls[i].second));
      const bool replaced = (flags & species::kLastSoundHook) && ReplacesLastSound(CurrAnm);
      if (n > 0 && !replaced) PlaySound(hit->calls[n - 1].first, slot(hit->calls[n - 1].second));
    }
    // Stands outside the sound test, so a dead animal is revived even when its sounds were held
    // back.
    if (row.guard & species::kClearDeadAfter) IsDead = false;
    return;
  }
}

// Zero still calls ChainMove, with no direction; None is filtered out by the callers. Only Up is
// passed on as a jump.
void SpeciesFrame::ChainPush(Push push, float force) {
  engine::Vec3 d;
  const engine::Transform& tr = transform();
  switch (push) {
    case Push::Forward: d = tr.forward(); break;
    case Push::Backward: d = -tr.forward(); break;
    case Push::Right: d = tr.right(); break;
    case Push::Left: d = -tr.right(); break;
    case Push::Up: d = engine::Vec3::up(); break;
    case Push::Dir: d = dir; break;
    case Push::HalfDir: d = dir * 0.5f; break;
    case Push::None:
    case Push::Zero: break;
  }
  ChainMove(d, force, push == Push::Up);
}

// Lookups by name happen only when the controller differs from the last one seen. Without an
// animator it returns null and leaves the old handles, so callers test both the animator and the
// handle.
engine::Animator* SpeciesFrame::Params() {
  engine::Animator* a = anm.get();
  if (!a) return nullptr;
  if (resolved_for_ != a->controller()) {
    resolved_for_ = a->controller();
    attack_ = a->parameter("Attack");
    move_ = a->parameter("Move");
    idle_ = a->parameter("Idle");
    on_ground_ = a->parameter("OnGround");
    pitch_ = a->parameter("Pitch");
    delta_ = a->parameter("Delta");
    turn_ = a->parameter("Turn");
  }
  return a;
}

void SpeciesFrame::SetDamping(float d) {
  if (engine::Body* b = body.get()) {
    b->set_linear_damping(d);
    b->set_angular_damping(d);
  }
}

// Without an animator, or with handles that belong to another controller, "Move" counts as 0, so
// only MoveIs::Any lets a push through.
bool SpeciesFrame::MoveAllows(species::MoveIs when) const {
  if (when == species::MoveIs::Any) return true;
  const engine::Animator* a = anm.get();
  // "Move" is read at the test: the AI or the input may have written it this very step.
  const int m = a && move_.valid() && resolved_for_ == a->controller() ? a->get_int(move_) : 0;
  switch (when) {
    case species::MoveIs::Walk: return m == 1;
    case species::MoveIs::Run: return m == 2;
    case species::MoveIs::WalkOrRun: return m == 1 || m == 2;
    case species::MoveIs::NotStanding: return m != 0;
    case species::MoveIs::Any: break;
  }
  return true;
}

// ---- bends ----

engine::Transform* SpeciesFrame::Bone(engine::Handle<engine::Node>* h, int depth) const {
  // Depth 0 is the bone itself. An unnamed bone, a dead handle or a chain that is too short gives
  // null, which callers take as "skip this bone".
  engine::Node* n = h ? h->get() : nullptr;
  if (!n) return nullptr;
  engine::Transform* t = &n->transform();
  for (int i = 0; i < depth; ++i) {
    if (!t || t->child_count() == 0) return nullptr;
    t = t->child(0);
  }
  return t;
}

float SpeciesFrame::AngleOf(const species::AngleTerm& a) const {
  float v = 0.0f;
  switch (a.angle) {
    case Angle::None: return 0.0f;
    case Angle::HeadX: v = headX; break;
    case Angle::HeadY: v = headY; break;
    case Angle::SpineX: v = spineX; break;
    case Angle::SpineY: v = spineY; break;
    case Angle::Roll: v = roll; break;
    case Angle::Pitch: v = pitch; break;
    case Angle::LastHit: v = lastHit; break;
    // headY 20, headX 30 and Yaw_Max 60 give -10, before the term's scale is applied.
    case Angle::NeckTwist: v = -(headY * headX) / Yaw_Max; break;
    case Angle::TailTwist: v = spineY * spineX / Yaw_Max; break;
  }
  return v * a.scale;
}

// Rows run in order, and the order matters: turning a parent carries its children along, and a
// roll relaxation changes what later rows read. Each turn adds to the current rotation, so a
// second run on the same pose would bend it twice.
void SpeciesFrame::ApplyBends() {
  for (const ResolvedTurn& rt : bends_) {
    const species::BendTurn& turn = *rt.turn;
    if (turn.relaxes_roll) {
      // With Ang_T 0.25 a roll of 10 drops to 7.5. The clamp keeps the roll from swinging past 0.
      roll -= roll * std::clamp(Ang_T, 0.0f, 1.0f);
      continue;
    }
    if (turn.alive_only && IsDead) continue;
    engine::Transform* bone = Bone(rt.bone, turn.first_child_depth);
    if (!bone) continue;
    auto angle = [&](const species::AngleTerm& a) {
      const float v = AngleOf(a);
      // The limit applies after the term's scale and, in the Euler form, to each of the three
      // angles separately.
      return turn.limit > 0.0f ? std::clamp(v, -turn.limit, turn.limit) : v;
    };
    engine::Quat q = turn.euler ? engine::Quat::euler(angle(turn.a), angle(turn.y), angle(turn.z))
                                : engine::Quat::angle_axis(angle(turn.a), turn.axis);
    bone->set_rotation(bone->rotation() * q);
  }
}

// ---- engine steps ----

void SpeciesFrame::on_fixed_step() {
  if (!rows_) return;
  StatusUpdate();
  // An inactive or frozen animal ends its step here, so the flags below keep their values from the
  // last full step.
  if (!IsActive || AnimSpeed == 0.0f) {
    if (engine::Body* b = body.get()) b->sleep();
    return;
  }
  AnimatorStep();
  // Truncation goes toward zero: 2.7 is written as 2 and -2.7 as -2.
  if (rows_->writes_delta)
    if (engine::Animator* a = Params(); a && delta_.valid()) a->set_int(delta_, static_cast<int>(std::trunc(delta)));
  // Cleared before the AI or input runs and raised again by the chain, so such a flag lasts only
  // while a matching row keeps setting it.
  OnReset = false;
  if (rows_->clears_attack) OnAttack = false;
  if (rows_->clears_tail_attack) OnTailAttack = false;
  IsConstrained = false;
  engine::Animator* params = Params();

  const auto& n = rows_->behaviour;
  if (Health > 0.0f) {
    if (UseAI)
      AICore(n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
    else if (!PlayerInput())
      return;
  } else if (engine::Animator* a = params) {
    // Neither AI nor input runs for a dead animal, so without these writes the animator would keep
    // the last command it was given.
    if (rows_->dead_attack && attack_.valid()) a->set_bool(attack_, false);
    if (move_.valid()) a->set_int(move_, 0);
    if (idle_.valid()) a->set_int(idle_, -1);
  }

  MediumStep();
  HoldAboveSeabed();

  // One copy serves both the player's push and the chain, so they act on the same state even if
  // OnAnm changes in between.
  const engine::StateInfo CurrAnm = OnAnm;
  MoveStep(CurrAnm);
  RunStateChain(CurrAnm);
  AfterChain();
  const species::HeadTurn& head = rows_->head;
  // Comes after the chain, so the flags raised for this step are already in place when the head
  // and spine turn.
  RotateBone(rows_->ik, head.maxX, head.maxY, head.CanMoveHead && (!head.on_ground_only || IsOnGround), head.t);
  AfterHeadTurn();
  if (rows_->prevent_tunneling)
    PreventTerrainTunneling();
  else
    LiftSunkenTrunk();
}

bool SpeciesFrame::PlayerInput() {
  const auto& n = rows_->behaviour;
  GetUserInputs(n[0], n[1], n[2], n[3], n[4], n[5], n[6], rows_->rise);
  return true;
}

void SpeciesFrame::MediumStep() {
  if (!rows_) return;
  engine::Body* b = body.get();
  if (rows_->swim.on) {
    SwimMediumStep(b, SwimAlong());
  } else if (IsOnGround || IsInWater || IsOnWater) {
    // Ground contact wins: an animal standing in water takes the ground damping, and only a
    // floating or submerged one takes the water damping.
    const float d = IsOnGround ? rows_->medium.ground_damping : rows_->medium.water_damping;
    if (b) {
      b->set_linear_damping(d);
      b->set_angular_damping(d);
    }
    BeforeYPos();
    ApplyYPos();
    if (rows_->ground_bookkeeping) {
      engine::Animator* params = Params();
      if (params && on_ground_.valid()) params->set_bool(on_ground_, true);
      // Dropping y shortens the heading on a slope: a forward axis pitched by 30 degrees leaves a
      // length of about 0.87, so a push along `dir` is weaker there.
      const engine::Vec3 f = transform().forward();
      dir = {f.x, 0.0f, f.z};
    }
  } else {
    ApplyGravity(rows_->medium.air_gravity);
    if (rows_->ground_bookkeeping)
      if (engine::Animator* params = Params(); params && on_ground_.valid()) params->set_bool(on_ground_, false);
  }
  // Must follow the branches above, which can write "OnGround" true for a floating walker or false
  // for a submerged one standing on the bottom; this write replaces it with the real contact.
  if (rows_->swim.tells_ground && (IsOnGround || IsInWater || IsOnWater)) {
    Params();
    if (engine::Animator* a = anm.get(); a && on_ground_.valid()) a->set_bool(on_ground_, IsOnGround);
  }
}

engine::Vec3 SpeciesFrame::SwimAlong() const {
  const engine::Transform* root = RootBone();
  return root ? root->forward() : transform().forward();
}

void SpeciesFrame::SwimMediumStep(engine::Body* b, engine::Vec3 u) {
  Params();
  engine::Animator* a = anm.get();
  auto damp = [&](float d) {
    if (b) {
      b->set_linear_damping(d);
      b->set_angular_damping(d);
    }
  };
  const float ease = std::clamp(Ang_T, 0.0f, 1.0f);
  // Submersion is tested before ground contact, so a swimmer touching the bottom still swims; for
  // walkers the ground comes first.
  if (IsInWater) {
    // Neither gravity nor the altitude drive: the body keeps its depth unless a push moves it.
    damp(rows_->medium.water_damping);
    if (Health > 0.0f) {
      const engine::StateInfo s = OnAnm;
      const bool steer = !(s.valid() && s.full_name() == steer_off_);
      // A "Pitch" of 0.5 aims at 45 degrees; from 0 with an ease of 0.2 the body reaches 9 in this
      // step.
      if (steer && a && pitch_.valid()) pitch += (a->get_float(pitch_) * 90.0f - pitch) * ease;
      const auto& pushes = rows_->swim.pushes;
      if (rows_->ai_pushes && !pushes.empty()) {
        const int m = a && move_.valid() ? a->get_int(move_) : 0;
        // Starting from the last row makes it the fallback; the test for an empty list above is
        // what makes back() valid.
        const species::SwimPush* p = &pushes.back();
        for (const species::SwimPush& row : pushes)
          if (row.move == m) {
            p = &row;
            break;
          }
        // This local hides the member `dir`, so the heading kept for jumps is not disturbed.
        engine::Vec3 dir;
        const engine::Transform* head = Bone(head_bone_, 0);
        const engine::Vec3 hu = head ? head->up().normalized() : engine::Vec3{};
        switch (p->dir) {
          case species::SwimDir::Zero: break;
          case species::SwimDir::Along: dir = u; break;
          case species::SwimDir::Back: dir = -u; break;
          case species::SwimDir::HeadDown: dir = -hu; break;
          case species::SwimDir::HeadUp: dir = hu; break;
          case species::SwimDir::HeadRight: dir = head ? head->right().normalized() : engine::Vec3{}; break;
          case species::SwimDir::HeadLeft: dir = head ? -head->right().normalized() : engine::Vec3{}; break;
        }
        // Calls Move directly, so a species' override of ChainMove does not affect swim pushes.
        Move(dir, p->force, false);
      }
    }
    if (a && on_ground_.valid()) a->set_bool(on_ground_, false);
    IsOnLevitation = true;
  } else if (IsOnGround) {
    damp(rows_->medium.ground_damping);
    ApplyYPos();
    if (a && on_ground_.valid()) a->set_bool(on_ground_, true);
    // Levels out gradually: a pitch of 30 with an ease of 0.1 becomes 27.
    pitch -= pitch * ease;
  } else {
    damp(rows_->medium.ground_damping);
    // Floating at the surface without ground contact also ends up here, so gravity draws the
    // swimmer back under.
    ApplyGravity(rows_->medium.air_gravity);
  }
}

void SpeciesFrame::on_after_animation() {
  if (!rows_ || !IsActive) return;
  // Read before the bends, so HeadPos follows the animated pose and not the turned head.
  if (engine::Transform* hp = Bone(head_bone_, 2)) HeadPos = hp->position();
  BeforeBends();
  ApplyBends();
  std::array<engine::Transform*, 12> l{};
  // Limbs are gathered after the bends so that the feet are placed on the final pose; unnamed
  // limbs stay null.
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = Bone(limbs_[i], 0);
  GetGroundPos(rows_->ik, l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11],
               rows_->FeetOffset * size);
}

// Plays nothing itself: it hands the caller one randomly drawn clip, or null when the species has
// no pain clips or the field is empty.
void SpeciesFrame::PlayPain(Clip& out) {
  out.reset();
  if (pain_.empty()) return;
  const auto* ref = pain_[static_cast<std::size_t>(world().random().range(0, static_cast<int>(pain_.size())))];
  if (ref) out = ref->asset;
}

void SpeciesFrame::on_contact_stay(const engine::Contact& contact) {
  Clip pain;
  // Drawn for each reported contact, before it is known whether the clip is needed, so contacts
  // advance the world's random sequence.
  PlayPain(pain);
  const bool zero = rows_ && rows_->zero_contact_limits;
  ManageCollision(contact, zero ? 0.0f : Pitch_Max, zero ? 0.0f : Crouch_Max, source, pain, Hit(0), Hit(1), Hit(2));
}

void SpeciesFrame::on_trigger_enter(engine::Collider& other) {
  if (!HandlesTriggers()) return;
  // The tag is read from the root node, so a collider on a child of a creature counts. Both early
  // returns come before the pain draw, so other triggers use up no random number.
  if (other.node().transform().root().node().tag() != "Creature") return;
  Clip pain;
  PlayPain(pain);
  const bool zero = rows_ && rows_->zero_contact_limits;
  ManageCollision(other, zero ? 0.0f : Pitch_Max, zero ? 0.0f : Crouch_Max, source, pain, Hit(0), Hit(1), Hit(2));
}
