// What the system's GL, X and D-Bus libraries keep allocated until the process ends is theirs, not
// a leak of ours; the leak checker of the sanitizer builds reads this list.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:swrast_dri\nleak:libLLVM\nleak:libdbus\nleak:libX11\nleak:libxcb\nleak:libglapi\n";
}
