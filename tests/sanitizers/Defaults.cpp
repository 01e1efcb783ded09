// Linked into every program of a build with the address or the thread sanitizer.

#include "kernel/vExport.h"

extern "C" {

/// The software driver and the validation layer each leak a little. Vulkan objects that the engine fails to destroy are
/// still reported, by the validation layer.
VRENDER_API const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\n"
         "leak:libVkLayer_khronos_validation.so\n";
}

VRENDER_API const char* __lsan_default_options() { return "print_suppressions=0"; }

/// The software driver is not instrumented, so the sanitizer misses the atomic counts that order its own threads.
VRENDER_API const char* __tsan_default_suppressions() { return "race:libvulkan_lvp.so\n"; }

/// Keeps libraries loaded to the end: a leak can only be told from the engine's while its library still has a name.
VRENDER_API int dlclose(void*) { return 0; }
}
