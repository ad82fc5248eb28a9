// What the system's GL, X and D-Bus libraries keep allocated until the process ends is theirs, not
// a leak of ours; the leak checker of the sanitizer builds reads this list.
//
// The leak checker normally also takes thread-local storage as roots. The GL driver's dynamically
// loaded modules leave a stale entry in the main thread's table of such blocks, and walking it
// crashes the checker's tracer at exit (a test that passed then fails). Without thread-local roots
// the check only gets stricter: what is held from there alone shows as a leak, and the loader's and
// the crypto library's own blocks, held that way, are listed below.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "use_tls=0";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:swrast_dri\nleak:libLLVM\nleak:libdbus\nleak:libX11\nleak:libxcb\nleak:libglapi\n"
         "leak:add_to_global_resize\nleak:_dl_map_object_deps\nleak:libcrypto\n";
}
