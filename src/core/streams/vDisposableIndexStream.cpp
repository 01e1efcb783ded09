/*
 * Allocates a disposable index stream, or gives null without memory.
 */
#include "core/vDisposableIndexStream.h"

#include <new>

vDisposableIndexStream* vDisposableIndexStream::CreateInstance() { return new (std::nothrow) vDisposableIndexStream; }
