/*
 * Runs a world in an SDL window with an OpenGL 3.3 context until it is closed, told to quit, or
 * has played a set number of seconds. run_window() opens the parts in turn and hands them to the
 * world; Session undoes what was opened. The loop reads events, steps and draws a frame, takes
 * screenshots and swaps buffers. Events pass the inspector first, then the window's own keys and
 * the video overlay, then SdlInput, so one taken early goes no further. Timed runs use a constant
 * step and ignore focus; others follow the clock and pause while unfocused.
 */
#include "engine/window/window.hpp"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/window/sdl_audio.hpp"
#include "engine/window/sdl_input.hpp"
#include "engine/window/inspector.hpp"
#include "engine/window/video_overlay.hpp"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Longest step handed to the world, in seconds: a stall of 2 seconds counts as 0.25, so the game
// does not leap ahead after it.
constexpr double kMaxFrameDelta = 0.25;

// Marks a world whose controller layer already has the window's action keys.
class WindowBindings : public WorldSystem {
 public:
  bool keys_bound = false;
};

// A variable set to an empty string counts as unset.
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Everything the window opened, closed in the right order whatever way the run ends: the world's
// backends go back to their headless forms first, the GL objects go while the context is current.
struct Session {
  World& world;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::shared_ptr<GlRenderer> renderer;
  bool audio_installed = false;
  std::vector<SDL_GameController*> pads;
  // Flags of the optional subsystems that did start, so just those are shut down.
  Uint32 subsystems = 0;

  explicit Session(World& w) : world(w) {}
  // Each step checks that its part exists, so this works after a failure at any point of the
  // setup. The audio backend is replaced while SDL's audio is still up, and the context is deleted
  // before its window.
  ~Session() {
    if (audio_installed) {
      if (auto* audio = world.system<AudioSystem>()) audio->set_backend(std::make_unique<RecordingAudioBackend>());
    }
    if (renderer) {
      if (auto* rs = world.system<RenderSystem>()) rs->set_backend(nullptr);
      renderer.reset();
    }
    for (SDL_GameController* p : pads) SDL_GameControllerClose(p);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (subsystems) SDL_QuitSubSystem(subsystems);
    SDL_Quit();
  }
};

// Input needs both sizes to scale mouse points to pixels, while the application's screen size and
// safe area are in drawable pixels. Has to run again after each size or fullscreen change.
void update_sizes(SDL_Window* window, SdlInput& input) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  input.set_window_size(ww, wh, dw, dh);
  app().set_screen_size(dw, dh);
  app().set_safe_area({0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh)});
}

// The window's place before it went fullscreen, put back when it leaves (not every window manager
// does, and without one nothing would).
struct WindowedPlace {
  // A width and height of 0 mean that no place was recorded, as when the run began in fullscreen.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 0, h = 0;
};

void toggle_fullscreen(SDL_Window* window, WindowedPlace& windowed) {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    // Read before the switch, since afterwards SDL would report the fullscreen geometry.
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowFullscreen(window, 0);
  if (windowed.w > 0 && windowed.h > 0) {
    SDL_SetWindowSize(window, windowed.w, windowed.h);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
  }
}

bool write_screenshot(GlRenderer& renderer, Image& scratch, const std::filesystem::path& path, std::string& error) {
  if (!renderer.read_screen(scratch)) {
    error = "the screen could not be read";
    return false;
  }
  std::error_code ec;
  // A bare file name has no folder to create. The error code keeps create_directories() from
  // throwing; a folder that could not be made shows up as a failed save.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!save_png_file(path, scratch, &error)) return false;
  log_info("screenshot written to {}", path.string());
  return true;
}

}  // namespace

const char* to_string(WindowStatus status) {
  switch (status) {
    case WindowStatus::Closed: return "closed";
    case WindowStatus::Finished: return "finished";
    case WindowStatus::Unavailable: return "unavailable";
    case WindowStatus::Failed: return "failed";
  }
  return "?";
}

bool display_available() { return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"); }

std::filesystem::path next_screenshot_path(const std::filesystem::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("screenshot-") + stamp;
  std::filesystem::path p = folder / (base + ".png");
  // Two shots within one second would share a name, so later ones get -2, -3 and so on until a
  // name is free.
  for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (base + "-" + std::to_string(n) + ".png");
  return p;
}

// Blocks until the run ends. A setup step the window cannot do without returns Unavailable with
// the reason, and a failed final screenshot of a timed run gives Failed.
WindowRun run_window(World& world, const WindowOptions& options) {
  WindowRun run;
  const auto wall_start = Clock::now();
  if (!display_available()) {
    run.status = WindowStatus::Unavailable;
    run.error = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return run;
  }
  // Touches stay touches: the mouse events SDL would make up from them are dropped by the input
  // translation, and the mouse never turns into touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Buttons go by position, not by printed label, so action 1 is the bottom face button however
  // the pad is lettered.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    run.status = WindowStatus::Unavailable;
    run.error = std::string("SDL video: ") + SDL_GetError();
    // No Session exists yet, so this path has to shut SDL down itself.
    SDL_Quit();
    return run;
  }
  Session session(world);
  // Gamepads and audio are optional: if either fails to start, the run goes on without it.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) session.subsystems |= SDL_INIT_GAMECONTROLLER;
  const bool audio_ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (audio_ok) session.subsystems |= SDL_INIT_AUDIO;

  // These have to be set before the window is created, because SDL picks the window's pixel format
  // then.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
#ifndef NDEBUG
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  session.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, options.width), std::max(1, options.height), flags);
  if (!session.window) {
    run.status = WindowStatus::Unavailable;
    run.error = std::string("window: ") + SDL_GetError();
    return run;
  }
  session.context = SDL_GL_CreateContext(session.window);
  if (!session.context || SDL_GL_MakeCurrent(session.window, session.context) != 0) {
    run.status = WindowStatus::Unavailable;
    run.error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
    return run;
  }
  // Has GLEW look up entry points that a core profile does not announce through the old extension
  // string.
  glewExperimental = GL_TRUE;
  if (const GLenum e = glewInit(); e != GLEW_OK) {
    run.status = WindowStatus::Unavailable;
    run.error = std::string("GLEW: ") + reinterpret_cast<const char*>(glewGetErrorString(e));
    return run;
  }
  while (glGetError() != GL_NO_ERROR) {
  }  // GLEW's core-profile probing leaves an error behind
  session.renderer = std::make_shared<GlRenderer>();
  if (std::string err; !session.renderer->init(&err)) {
    // Dropped here so that the destructor does not clear a backend that was never installed.
    session.renderer.reset();
    run.status = WindowStatus::Unavailable;
    run.error = "renderer: " + err;
    return run;
  }
  session.renderer->set_debug_view(options.debug_view);
  log_info("window: {} on {}, {} bone matrices a frame", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)), session.renderer->bone_limit());
  app().set_graphics_version(graphics_version_text(reinterpret_cast<const char*>(glGetString(GL_VERSION))));

  // --- the world's backends ---
  RenderSystem::of(world).set_backend(session.renderer);
  world.ensure_system<GlUiPass>().renderer = session.renderer;
  InputSystem& input = InputSystem::of(world);
  VideoOverlay& video = world.ensure_system<VideoOverlay>();
  bool video_took_press = false;  // its release is taken too, so the game never sees half a click
  // The marker stays with the world, so a second run on the same world does not bind the digit
  // keys again.
  if (auto& marker = world.ensure_system<WindowBindings>(); !marker.keys_bound) {
    SdlInput::bind_action_keys(input.controller());
    marker.keys_bound = true;
  }
  if (audio_ok) {
    std::string err;
    if (auto backend = SdlAudioBackend::open(&err)) {
      world.ensure_system<AudioSystem>().set_backend(std::move(backend));
      session.audio_installed = true;
    } else {
      log_info("window: no audio device ({}); sounds are only recorded", err);
    }
  }

  // Declared after session and so destroyed before it, while the window and context still exist.
  Inspector inspector(session.window, session.context);
  SdlInput translate;
  update_sizes(session.window, translate);
  std::vector<InputEvent> events;
  events.reserve(128);
  std::string text;
  Image shot;

  const bool timed = options.seconds > 0.0;
  const double frame_dt = options.frame_dt > 0.0 ? options.frame_dt : 1.0 / 60.0;
  // Rounded, so 2 seconds at 1/60 make 120 frames despite floating-point error. A timed run plays
  // at least one frame; -1 stands for no limit.
  const std::int64_t total_frames = timed ? std::max<std::int64_t>(1, std::llround(options.seconds / frame_dt)) : -1;
  // The world may have run before, so the results are differences from these starting values.
  const std::int64_t frames0 = world.time().frame_count;
  const std::int64_t steps0 = world.time().fixed_step_count;
  const double time0 = world.time().time;
  // Lies outside the 0..2 asked for below, so the first frame sets the interval.
  int swap_interval = -100;  // not set yet
  int refused_interval = -100;
  bool vsync_reported = false;
  bool focused = true;
  bool screenshot_key = false;
  WindowedPlace windowed;
  SDL_Event waited_event{};
  bool waited = false;
  auto last = Clock::now();
  std::int64_t frame = 0;
  run.status = WindowStatus::Closed;

  while (true) {
    if (timed && frame >= total_frames) {
      run.status = WindowStatus::Finished;
      break;
    }
    if (options.on_frame) options.on_frame(world, frame);

    // --- events ---
    bool close = false;
    events.clear();
    text.clear();
    SDL_Event e;
    // Gives out the event caught by the unfocused wait before polling for more, which keeps events
    // in order.
    auto next_event = [&](SDL_Event& ev) {
      if (!waited) return SDL_PollEvent(&ev) != 0;
      ev = waited_event;
      waited = false;
      return true;
    };
    while (next_event(e)) {
      if (inspector.handle_event(e, world)) continue;
      // In this switch, continue keeps an event from the game and break lets it go on to
      // translate().
      switch (e.type) {
        case SDL_QUIT:
          close = true;
          continue;
        case SDL_KEYDOWN:
          // Repeats go on to translate(), which drops them, so holding the key toggles once.
          if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) {
            toggle_fullscreen(session.window, windowed);
            update_sizes(session.window, translate);
            continue;
          }
          if (!e.key.repeat && e.key.keysym.sym == SDLK_F12) {
            screenshot_key = true;
            continue;
          }
          if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) {
            session.renderer->set_debug_view(!session.renderer->debug_view());
            continue;
          }
          break;
        case SDL_KEYUP:
          // The presses of these keys never reached the game, so their releases are held back too.
          if (e.key.keysym.sym == SDLK_F3 || e.key.keysym.sym == SDLK_F11 || e.key.keysym.sym == SDLK_F12) continue;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            update_sizes(session.window, translate);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !timed && focused) {
            // The flag makes each change of focus reach the world once, even if SDL reports it
            // twice.
            focused = false;
            world.notify_focus(false);
            report_window_focus(false);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !timed && !focused) {
            focused = true;
            world.notify_focus(true);
            report_window_focus(true);
            last = Clock::now();  // the pause is not a frame
          } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            close = true;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
          if (video.press()) {
            video_took_press = true;
            continue;
          }
          break;
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERUP:
          if (video_took_press) {
            video_took_press = false;
            continue;
          }
          break;
        case SDL_CONTROLLERDEVICEADDED:
          // For an added device, which is a device index; for a removed one it is the instance id,
          // the same number that button and axis events carry.
          if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) session.pads.push_back(p);
          continue;
        case SDL_CONTROLLERDEVICEREMOVED:
          // Called directly because the continue below skips translate(). It queues the releases,
          // so nothing the pad held stays pressed.
          translate.gamepad_removed(e.cdevice.which, events);
          if (SDL_GameController* p = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
            SDL_GameControllerClose(p);
            std::erase(session.pads, p);
          }
          continue;
        default:
          break;
      }
      translate.translate(e, events, text);
    }
    // Handed over in one batch before the step, so this frame's step already has it.
    if (!events.empty()) input.push(std::span<const InputEvent>(events));
    if (!text.empty()) UiEvents::of(world).type_text(text);
    // Acted on after the queue is drained and its input delivered; no further frame is stepped.
    if (close) {
      app().quit();
      run.status = WindowStatus::Closed;
      break;
    }
    if (!focused) {
      // Sleeps until something happens; the event is handled with the next ones.
      waited = SDL_WaitEventTimeout(&waited_event, 100) == 1;
      // Skips the step and the drawing, so world time stands still while the window is unfocused.
      // The wait's 100 ms limit keeps the loop turning even without events.
      continue;
    }

    // --- pacing ---
    const int want_interval = options.paced ? std::clamp(GraphicsQuality::instance().vsync_count, 0, 2) : 0;
    // An interval the driver refused is not asked for again every frame (nor reported again).
    if (want_interval != swap_interval && want_interval != refused_interval) {
      swap_interval = want_interval;
      // A refused interval of 1 or 2 falls back to 0. Both values are remembered, so the test
      // above stays false until a different interval is wanted.
      if (SDL_GL_SetSwapInterval(want_interval) != 0 && want_interval != 0) {
        SDL_GL_SetSwapInterval(0);
        swap_interval = 0;
        refused_interval = want_interval;
        if (!vsync_reported) log_info("window: vsync is not available; the frame-rate target caps the loop");
        vsync_reported = true;
      }
    }
    const auto frame_start = Clock::now();
    double dt = frame_dt;
    // Timed runs keep the constant step whatever the machine's speed. Otherwise the step is the
    // time since the last frame began, except on the first frame, where it would include setup.
    if (!timed) {
      dt = std::chrono::duration<double>(frame_start - last).count();
      if (frame == 0 || dt <= 0.0) dt = frame_dt;
      dt = std::min(dt, kMaxFrameDelta);
    }
    last = frame_start;

    // --- one frame ---
    int dw = 0, dh = 0;
    // Read afresh each frame, so the renderer starts with the drawable's current size.
    SDL_GL_GetDrawableSize(session.window, &dw, &dh);
    session.renderer->begin_frame(dw, dh);
    world.step_frame(dt);
    inspector.draw(world);

    // Screenshots are taken after drawing and before the swap, because the back buffer's contents
    // are undefined once it has been swapped.
    if (screenshot_key) {
      screenshot_key = false;
      std::string err;
      const auto path = next_screenshot_path(app().data_folder());
      if (write_screenshot(*session.renderer, shot, path, err)) {
        run.screenshot = path;
      } else {
        log_warning("screenshot {} failed: {}", path.string(), err);
      }
    }
    // Frames count from 0, so in a run of 120 the final picture is taken while frame is 119.
    if (timed && frame + 1 == total_frames && !options.screenshot.empty()) {
      std::string err;
      if (write_screenshot(*session.renderer, shot, options.screenshot, err)) {
        run.screenshot = options.screenshot;
      } else {
        run.status = WindowStatus::Failed;
        run.error = "screenshot " + options.screenshot.string() + ": " + err;
      }
    }
    SDL_GL_SwapWindow(session.window);
    ++frame;

    // Without vsync the loop sleeps instead. The deadline counts from the frame's start, so at 60
    // a second a frame that took 10 ms sleeps about 6.7 ms more, and a late one does not sleep.
    if (options.paced && swap_interval == 0 && app().target_frame_rate() > 0) {
      std::this_thread::sleep_until(frame_start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / app().target_frame_rate())));
    }
    // Tested before the quit request, which would replace Failed with Closed.
    if (run.status == WindowStatus::Failed) break;
    if (app().quit_requested()) {
      run.status = WindowStatus::Closed;
      break;
    }
  }

  app().flush_store();
  run.frames = world.time().frame_count - frames0;
  run.fixed_steps = world.time().fixed_step_count - steps0;
  run.game_seconds = world.time().time - time0;
  // Wall time includes the setup, unlike the game time above, which counts what this run stepped.
  run.wall_seconds = std::chrono::duration<double>(Clock::now() - wall_start).count();
  return run;
}

}  // namespace engine
