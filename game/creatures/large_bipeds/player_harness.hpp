#pragma once
// The player-control harness: stick, camera fingers (or the mouse where there is one) and the
// sensitivity setting turned into the follow camera's orbit and zoom, the body's turn and the
// locomotion push. Every player-control class derives from it and hands it one HarnessRow.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/kits/camera_rig.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"
#include "game/rpg/touch_info.hpp"

class UIMainScene;

namespace species {

// Which stick positions give a camera-relative run the full push.
enum class CameraGate : std::uint8_t {
  A,  // run, and max(X, Y) > 0.5 or X < -0.5
  B,  // run, and max(X, Y) > 0.5 or min(X, Y) < -0.5
  C,  // X < -0.5 or X > 0.5 or Y > 0.5, in any locomotion state
};
// The two run gates by what they let through: a stick pulled straight back never runs (A), or every
// direction runs (B).
inline constexpr CameraGate kNotBackward = CameraGate::A;
inline constexpr CameraGate kAnyDirection = CameraGate::B;

struct HarnessRow {
  std::string_view locomotion;  // short state names, space separated
  std::string_view run;
  float off_ground = 0.2f;
  CameraGate gate = CameraGate::A;
  float camera_slow = 0.3f;
  float backward = 0.3f;
  float backward_run = 0.5f;
  float forward_slow = 0.3f;
  bool fills_source = false;  // the creation step takes the object's audio sources when `source` is empty
  // The older form: body-relative pushes only, in every state but the `rest` ones, full forward at
  // Y >= 0.5 without a run test; the body turns in the physics step; fixed camera gains, no zoom and no
  // sensitivity setting. `locomotion`, `run`, `gate` and `camera_slow` are unused there.
  bool older = false;
  std::string_view rest;
  // The swim form: the body-relative push runs along the species' root bone (pitched with the body),
  // and a camera-relative push climbs and dives with it too (Climbing) or stays level (Level).
  enum class SwimForm : std::uint8_t { None, Climbing, Level };
  SwimForm swim = SwimForm::None;
  bool swim_buttons = false;  // shows the swim-up and swim-down buttons (actions 8, 9) while at water
  bool unstuck_guard = false; // GroundUnstuckGuard in the ground and water branch
  float fast = 1.0f;  // the factor of the full pushes (a run, or the stick far forward)
  // The flyer form: in a game scene the heads-up display's glide flag counts the stick's forward axis
  // as full until the stick is touched, keeps the body turning toward the camera and lets a horizontal
  // drag orbit it; and while the species' own flight pushes hold (HoldsPush) the stick adds nothing.
  bool glides = false;
  bool drink_button = true;    // the frame step shows the drink button while at water
  float dry_bonus = 0.0f;      // added to the player's speed unless the body is submerged
};

// The walker states of the theropods' locomotion rows.
inline constexpr std::string_view kWalkerStates =
    "Step1+ Step1- Step2+ Step2- Strafe1+ Strafe1- Strafe2+ Strafe2- StepAtk1 StepAtk2 Walk WalkGrowl WalkAtk1 "
    "WalkAtk2 Run RunGrowl";

}  // namespace species

class PlayerHarness : public SpeciesFrame {
  ZEVO_COMPONENT(PlayerHarness, SpeciesFrame)
  static void describe(engine::TypeBuilder<PlayerHarness>& t);

  // ---- fields, in declaration order ----
  engine::Vec3 MoveVec;
  engine::Handle<engine::Node> CameraTrans;
  engine::Handle<engine::OrbitCamera> freeLookCam;
  float xAxisSpeed = 2.0f;
  float xAxisSpeed2 = 0.3f;
  float yAxisSpeed = 0.002f;
  int bottomRigIndex = 2;
  float minZoomDistance = 1.0f;
  float maxZoomDistance = 10.0f;
  engine::Vec3 targetEuler;
  TouchInfo lastMoveTouch;
  TouchInfo lastMoveTouch2;
  int moveTouchFingerId = -1;
  int moveTouchFingerId2 = -1;
  engine::Vec3 mousePos;
  engine::Vec2 touchDeltaPosition;
  bool CanXValue = false;
  float touchDeltaX = 0.0f;
  float touchDeltaY = 0.0f;
  // The older form's names for the last horizontal orbit step and the last vertical drag delta.
  float _move_value = 0.0f;
  float _move_value2 = 0.0f;
  // The swim buttons of the heads-up display (swim form with buttons), found in the start step.
  engine::Handle<engine::Node> ButtonUp, ButtonDown;
  // GroundUnstuckGuard: a body flagged as swimming below terrain that lies above the water is lifted
  // onto it after this many consecutive steps.
  float groundPriorityEps = 0.2f;
  float belowGroundMargin = 0.15f;
  int unstuckAfterFrames = 6;
  int _groundUnstuckCounter = 0;

  void on_create() override;
  void on_start() override;
  void on_destroy() override;
  void on_frame() override;

  void RefreshCameraValue();
  // The land form; the stick is read from this step's controller layer.
  void MoveFixedUpdate(const engine::StateInfo& CurrAnm);
  // The swim form: `dir` takes the body's forward's place (see HarnessRow::SwimForm).
  void MoveFixedUpdate(const engine::StateInfo& CurrAnm, engine::Vec3 dir);
  void GroundUnstuckGuard();
  void UpdateRotate();
  void TouchBegin();
  void TouchMove(int touchIndex);
  void TouchEnd() {}
  bool IsCanTouch(int fingerId) const;

  // False when the scene lacks the main camera or the orbit rig: the animal is then left uncontrolled.
  bool IsControlled() const { return controlled_; }

 protected:
  PlayerHarness(const species::SpeciesRows* rows = nullptr, const species::HarnessRow* harness = nullptr)
      : SpeciesFrame(rows), harness_(harness) {}

  void MoveStep(const engine::StateInfo& CurrAnm) override;
  bool HandlesTriggers() const override { return false; }
  // The flyer form: true while the species' flight pushes move the body, so the stick pushes nothing.
  virtual bool HoldsPush() const { return false; }
  // The flyer form's glide flag as it counts: set, and read in a game scene only.
  bool GlideActive() const;
  // The factor of the player's speed in a state (a walker's slow swim form walks faster on land).
  virtual float SpeedFactor(const engine::StateInfo& /*CurrAnm*/) const { return 1.0f; }
  void BeforeYPos() override {
    if (harness_ && harness_->unstuck_guard) GroundUnstuckGuard();
  }

 private:
  bool InList(const std::vector<engine::Name>& names, const engine::StateInfo& s) const;
  bool Older() const { return harness_ && harness_->older; }
  // The window build has a mouse; touch screens (and headless runs that drive touches) have none.
  bool MousePlatform();
  engine::Vec2 Stick();
  void MoveImpl(const engine::StateInfo& CurrAnm, const engine::Vec3* dir);
  void SwimButtons(bool atWater);
  // The heads-up display in a game scene, else none.
  UIMainScene* GameSceneHud() const;
  void FindSwimButtons();
  bool swim_buttons_sought_ = false;

  const species::HarnessRow* harness_ = nullptr;
  std::vector<engine::Name> locomotion_, run_, rest_;
  engine::Connection sensitivity_;
  bool controlled_ = false;
};

// A player species class: the harness on the rows and the harness row the two functions return, with
// the fields of FIELDS.
#define ZEVO_SPECIES_PLAYER_CLASS(Name, rows, harness, FIELDS) \
  class Name : public PlayerHarness {                          \
    ZEVO_COMPONENT(Name, PlayerHarness)                        \
    static void describe(engine::TypeBuilder<Name>& t) {       \
      using T = Name;                                          \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                             \
    }                                                          \
    Name() : PlayerHarness(&rows(), &harness()) {}             \
    ZEVO_DECLARE_FIELDS(FIELDS)                                \
  };

// A species' two classes on one field list: `Ai` on AiRows(), `Move` on MoveRows() and MoveHarness().
#define ZEVO_SPECIES_PAIR(Ai, Move, FIELDS)   \
  ZEVO_SPECIES_AI_CLASS(Ai, Ai##Rows, FIELDS) \
  ZEVO_SPECIES_PLAYER_CLASS(Move, Move##Rows, Move##Harness, FIELDS)
