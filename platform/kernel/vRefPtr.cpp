/*
 * Ends a counted object's life: the last Release reaches `delete this` here.
 */
#include "kernel/vRefPtr.h"

namespace ZUN {

vRefPtrObject::~vRefPtrObject() = default;

void vRefPtrObject::_Destroy() { delete this; }

}  // namespace ZUN
