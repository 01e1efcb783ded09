/*
 * Fills the feature mask from the compiler's CPU probe; off x86-64 it stays 0.
 */
#include "kernel/vCPUInfos.h"

void ZUN::GetCPUInfos(vCPUInfos& infos) {
  infos.features = 0;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) infos.features |= vCPUInfos::kAVX;
  if (__builtin_cpu_supports("avx2")) infos.features |= vCPUInfos::kAVX2;
#endif
}
