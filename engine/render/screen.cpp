/*
 * Forwards size reads and writes to the application object, keeping no copy here.
 */
#include "engine/render/screen.hpp"

#include "engine/platform/application.hpp"

namespace engine {

int Screen::width() { return app().screen_width(); }
int Screen::height() { return app().screen_height(); }
void Screen::set_size(int width, int height) { app().set_screen_size(width, height); }

}  // namespace engine
