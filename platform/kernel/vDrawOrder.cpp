/*
 * Keeps the switch in one file-local bool that the setter overwrites and the getter reads.
 */
#include "kernel/vDrawOrder.h"

namespace ZUN {
namespace {

bool s_isDrawOrderActivated = false;

}  // namespace

void ActivateDrawOrder(bool activate) { s_isDrawOrderActivated = activate; }

bool IsDrawOrderActivated() { return s_isDrawOrderActivated; }

}  // namespace ZUN
