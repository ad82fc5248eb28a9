#pragma once
// The first two screens of a run: the splash, which records the device's screen facts and moves on to
// the start screen after a second, and the start screen with its name entry, which lowers the
// quality on weak devices at the first runs and leaves for the lobby once a player name is stored.

#include <string>

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type.hpp"

namespace engine {
class Node;
}

class UISplash : public engine::Component {
  ZEVO_COMPONENT(UISplash, engine::Component)
  static void describe(engine::TypeBuilder<UISplash>& t);

  static constexpr const char* kNextScene = "StartScene";
  static constexpr double kDelaySeconds = 1.0;

  // The services object (ads and analytics), kept inactive in the scene until the splash starts.
  engine::Handle<engine::Node> AdsManager;
  bool _sceneLoading = false;

  void on_create() override;
  void on_start() override;

  // Schedules the move to the start screen once, however often it is asked.
  void LoadNextScene();
  void DelayLoad();
};

class UIStart : public engine::Component {
  ZEVO_COMPONENT(UIStart, engine::Component)
  static void describe(engine::TypeBuilder<UIStart>& t);

  static constexpr const char* kNextScene = "LoadingScenePrepare";

  engine::Handle<engine::Node> LoginPanel;
  engine::Handle<engine::Node> CirclePanel;
  engine::Handle<engine::Node> StartButton;

  void on_start() override;

  void StartGame();

  // Whether the device can run the default quality: all of more than 3072 MB of memory, shader
  // level 30 or above and more than 1024 MB of graphics memory.
  static bool IsStrongDevice(int systemMemoryMb, int shaderLevel, int graphicsMemoryMb);
  // At every start while no quality is stored, a weak device stores the lowest level.
  static void ChooseFirstQuality();
};

class UILogin : public engine::Component {
  ZEVO_COMPONENT(UILogin, engine::Component)
  static void describe(engine::TypeBuilder<UILogin>& t);

  static constexpr const char* kDefaultName = "Zevo";

  // Every change of the name field: a non-empty text becomes the stored name, so erasing the field
  // afterwards keeps the last letter typed.
  void OnNameInput(std::string value);
  // The end of editing: a non-empty text is stored and the start goes on; an empty one does nothing.
  void OnCompleteInput(std::string value);
  // Keeps a stored name, else stores the default one, and goes on.
  void Skip();
  void StartGame();
};
