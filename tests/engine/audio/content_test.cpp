// Animals from content: a species controller made from its family by the asset loader, a state
// behaviour whose clips are asset references, and a source routed to a mixer asset.

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/animation_types.hpp"
#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"

namespace {

using engine::AudioSource;

// Follows an animal loaded from content files all the way to a recorded sound. The fixture
// registers the types and points the shared asset store at the test content; a template is then
// instantiated, and its animator's parameter brings on a state whose behaviour plays through the
// animal's own source and mixer. Registration comes before any load, since the files refer to
// types by name. A second test loads a faulty controller and checks that the error leads back to
// its cause.
class VoiceBehaviour : public engine::StateBehaviour {
 public:
  ZEVO_RECORD_BASE(VoiceBehaviour, engine::StateBehaviour)
  static void describe(engine::TypeBuilder<VoiceBehaviour>& t) {
    t.field("sounds", &VoiceBehaviour::sounds);
    t.field("pitch", &VoiceBehaviour::pitch);
  }
  // Filled from the controller's file through describe, as references to clip assets. The enter
  // step uses the first one, and an empty list plays nothing.
  std::vector<engine::AssetRef<engine::AudioClip>> sounds;
  float pitch = 1.0f;
  void on_state_enter(const engine::StateContext& c) override {
    auto* source = c.get_component<AudioSource>();
    if (!source || sounds.empty()) return;
    // Clip and pitch are set before play, so the play record carries both. This is the source's
    // main clip and not a one-shot.
    source->set_clip(sounds.front().asset);
    source->set_pitch(pitch);
    source->play();
  }
};

class AnimalContent : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_animation_types();
    engine::register_audio_types();
    (void)engine::type_of<VoiceBehaviour>();
    engine::assets().set_root(ZEVO_AUDIO_TEST_CONTENT_DIR);
  }
  // The asset store is shared by the whole process, so it is cleared after each test.
  void TearDown() override { engine::assets().clear(); }
};

TEST_F(AnimalContent, ATemplateAnimalRoarsThroughItsControllerBehaviourAndMixer) {
  engine::World world;
  engine::Node* carn = engine::instantiate(world, *engine::assets().load<engine::Template>("Dinos/Carn"));
  ASSERT_NE(carn, nullptr);
  auto* animator = carn->get_component<engine::Animator>();
  auto* source = carn->get_component<AudioSource>();
  // Checks the whole chain from template to controller to mixer, because the lines below
  // dereference each link.
  ASSERT_TRUE(animator && animator->controller() && source && source->output());
  EXPECT_EQ(animator->controller()->name(), "Controllers/Carn");
  EXPECT_TRUE(animator->current_state().is_name("Carn|Idle"));
  EXPECT_FLOAT_EQ(animator->clip_length("Roar"), 3.0f);
  EXPECT_EQ(animator->skeleton().bone_count(), 2);  // recorded once the copy was built
  EXPECT_EQ(animator->skeleton().find("Spine0/Head"), 1);
  EXPECT_FLOAT_EQ(source->max_distance(), 300.0f);

  // Set on the mixer and not on the source, before anything plays: the recorded gain of 0.5 shows
  // that the source is routed through it.
  source->output()->set_float("AudioValue", -6.0206f);
  world.step_frame(1.0 / 45.0);
  animator->set_int("Idle", 2);
  // One frame is enough for the transition, the enter step and the play.
  world.step_frame(1.0 / 45.0);
  EXPECT_TRUE(animator->current_state().is_name("Carn|Roar"));
  EXPECT_TRUE(source->is_playing());
  auto* rec = world.system<engine::AudioSystem>()->recording();
  ASSERT_EQ(rec->plays().size(), 1u);
  EXPECT_EQ(rec->plays()[0].clip_name(), "Roar");
  EXPECT_FLOAT_EQ(rec->plays()[0].pitch, 2.0f);
  EXPECT_NEAR(rec->plays()[0].gain, 0.5f, 1e-4f);
  // The animation clip lasts 3 s, but the sound runs at pitch 2 and is over within 0.52 s, so its
  // end does not depend on the state's.
  world.run_for(0.52, 1.0 / 45.0);
  EXPECT_FALSE(source->is_playing());
  // Puts the level back, since it was changed on the mixer asset itself.
  source->output()->set_float("AudioValue", 0.0f);
}

TEST_F(AnimalContent, ABadSpeciesControllerFailsWithItsFileAndState) {
  engine::LogCapture quiet;
  auto bad = engine::assets().try_load<engine::AnimationGraph>("Controllers/BadRex");
  // try_load hands the failure back as a result. The message has to name the controller's file,
  // the family it was made from, the clip at fault and the rule it broke.
  ASSERT_FALSE(bad);
  const std::string m = bad.error().message();
  EXPECT_NE(m.find("assets/Controllers/BadRex.json"), std::string::npos) << m;
  EXPECT_NE(m.find("family 'Controllers/Families/Roarer'"), std::string::npos) << m;
  EXPECT_NE(m.find("clip 'Roar'"), std::string::npos) << m;
  EXPECT_NE(m.find("above 0"), std::string::npos) << m;
}

}  // namespace
