/*
 * Allocates an empty custom index stream, or gives null when memory runs out.
 */
#include "core/vCustomIndexStream.h"

#include <new>

vCustomIndexStream* vCustomIndexStream::CreateInstance() { return new (std::nothrow) vCustomIndexStream; }
