/*
 * Creates disposable vertex streams, null without memory, and uploads them as Disposable.
 */
#include "core/vDisposableVertexStream.h"

#include <new>

vDisposableVertexStream* vDisposableVertexStream::CreateInstance() {
  return new (std::nothrow) vDisposableVertexStream;
}

bool vDisposableVertexStream::_Prepare() { return _Upload(EMemoryType::Disposable); }
