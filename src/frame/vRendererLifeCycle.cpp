/*
 * Starts and stops the services that the renderer shares, in an order that lets each rely on those
 * before it. Initialize sets up timing and profiling, creates the shader builder and the effect
 * loader, and registers callbacks for device and backend events. Terminate empties the caches and
 * pools first, then destroys the loader and the builder, and clears the display lists last but
 * one. Both carry on after a failure and report it in their result.
 */
#include "frame/vRendererLifeCycle.h"

#include "core/vBlendStateResource.h"
#include "core/vDepthStencilStateResource.h"
#include "core/vRasterizerStateResource.h"
#include "core/vStateGroup.h"
#include "core/vVertexDeclaration.h"
#include "effects/vQOVALoader.h"
#include "effects/vSemanticManager.h"
#include "frame/vDisplayList.h"
#include "frame/vExecuteContextRing.h"
#include "frame/vOcclusionSystem.h"
#include "frame/vRenderManager.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vProfiler.h"
#include "passes/vPassResourceManager.h"
#include "scene/vGeometry.h"
#include "shaders/vShaderBuilder.h"
#include "vPrimitiveCaches.h"

namespace {

void OnDeviceEvent(handletd<vDevice>, vRasterizerManager::DeviceEvent event) {
  using enum vRasterizerManager::DeviceEvent;
  // Recorded lists are dropped on loss and on reset alike, so none recorded before either event is
  // used after it.
  if (event == Lost || event == Reset) vGraphicsCore::ClearDisplayLists();
}

/// Stays registered after Terminate, when there is no builder.
void OnBackendStarted() {
  if (vShaderBuilder* builder = vShaderBuilder::Instance()) builder->RebuildInternals();
}

}  // namespace

bool vRendererLifeCycle::Initialize() {
  ZUN::InitTimer();
  ZUN::Profiler::InitProfiler();

  // Both results are taken before they are tested, so the loader is created even if the builder
  // fails. The startup cache is built only when both exist.
  const bool hasBuilder = vShaderBuilder::CreateInstance();
  const bool hasLoader = vQOVALoader::CreateInstance();
  if (hasBuilder && hasLoader) vShaderBuilder::Instance()->PrebuildStartupCache();
  vOcclusionSystem::CreateDeclarations();

  if (vRasterizerManager* rasterizer = vRasterizerManager::GetInstance()) rasterizer->RegisterCallback(OnDeviceEvent);
  vBackendManager::RegisterCallback(OnBackendStarted);
  // A false result does not mean that nothing was set up: the declarations and callbacks above are
  // in place all the same.
  return hasBuilder && hasLoader;
}

bool vRendererLifeCycle::Terminate() {
  vGeometry::DeleteEmptyGeometry();
  vPassResourceManager::Terminate();
  DestroyPrimitiveCaches();
  vOcclusionSystem::ReleaseDeclarations();

  vStateGroup::ClearStateGroups();
  vBlendStateResource::ClearMap();
  vRasterizerStateResource::ClearMap();
  vDepthStencilStateResource::ClearMap();

  vExecuteContextRing::Terminate();
  vRenderManager::Destroy();

  // The three results are stored first and combined at the end. Calls joined directly by && would
  // stop at the first false one and leave the rest undestroyed.
  const bool hadLoader = vQOVALoader::DestroyInstance();
  const bool hadBuilder = vShaderBuilder::DestroyInstance();
  const bool hadDeclarations = vVertexDeclaration::DeleteDefaultDeclarations();

  ZUN::Profiler::TerminateProfiler();
  // Waits for a commit still under way, which may be reading the display lists that the next line
  // clears.
  vGraphicsCore::EnsureCommitEnd();
  vGraphicsCore::ClearDisplayLists();
  vSemanticManager::DestroyRecords();
  return hadLoader && hadBuilder && hadDeclarations;
}
