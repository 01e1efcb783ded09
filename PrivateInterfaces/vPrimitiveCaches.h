#pragma once

#include "graphics/vRTMesh.h"
#include "graphics/vRstMesh.h"
#include "kernel/vHandle.h"

// Primitives with equal descriptions share one mesh and one bottom-level acceleration structure. Both caches count
// references, and delete the back-end object with the last. Handle 0 is ignored everywhere. Any thread may call them.

/// Takes a reference to the mesh of that description if there is one; otherwise 0.
handletd<vRstMesh> FindMesh(const vRstMesh::Desc& desc);
/// Takes a reference, creating the mesh if need be. 0 if the back-end refuses it.
handletd<vRstMesh> AcquireMesh(const vRstMesh::Desc& desc);
/// FindMesh, or AcquireMesh when `create` is true: one look-up either way.
handletd<vRstMesh> AcquireMesh(const vRstMesh::Desc& desc, bool create);
/// A mesh that the cache did not make is deleted, unless the cache is empty.
void ReleaseMesh(handletd<vRstMesh> mesh);

/// As AcquireMesh and ReleaseMesh. The structure is created but not built.
handletd<vBLAS> AcquireBLAS(const vRTMesh::Desc& desc);
void AddRefBLAS(handletd<vBLAS> blas);
void ReleaseBLAS(handletd<vBLAS> blas);
/// Valid while the structure is. The default description for a handle that the cache does not hold.
const vRTMesh::Desc& GetBLASDesc(handletd<vBLAS> blas);

/// Deletes whatever is still cached, at tear-down. Releasing those handles later does nothing.
void DestroyPrimitiveCaches();
