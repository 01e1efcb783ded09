/*
 * Reads a pass system from three JSON files, creates a render buffer and a runtime for it, and
 * draws frames of the stage with them. The constructor fills a request that serves as the template
 * for each frame. DrawFrame copies it, lets the showcase adjust the copy, then renders and
 * executes it. The request points into the stage, and the renderer holds references to stage and
 * showcase, so both must outlive it.
 */
#include "demo/Renderer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/vRenderManager.h"
#include "graphics/vDeviceManager.h"
#include "kernel/vNearName.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"
#include "passes/vPassSystemRuntime.h"

namespace example {
namespace {

std::string FindFile(const Folders& folders, const char* name) {
  // The order of the folders is their priority: the first one that has the file wins, whatever the
  // later ones hold.
  for (const std::filesystem::path& folder : folders)
    if (std::filesystem::exists(folder / name)) return folder / name;
  throw std::runtime_error(std::string("cannot find ") + name);
}

/// "; its layers are: main (which differs from Main in letter case, and names are case-sensitive)", or "; it has no
/// layers at all".
std::string DescribeLayers(const vPassSystemDesc& passSystem, std::string_view wanted) {
  std::vector<std::string> names;
  for (const auto& entry : passSystem.layerNames) names.emplace_back(entry.key.View());
  if (names.empty()) return "; it has no layers at all";
  // Sorting makes the message, and the choice of the one name that is remarked on, independent of
  // the order in the table.
  std::ranges::sort(names);
  std::string list;
  std::string near;
  for (const std::string& name : names) {
    list += (list.empty() ? "" : ", ") + name;
    // Only the first near name gets a remark, but the loop goes on because the list must still be
    // completed.
    if (!near.empty()) continue;
    if (ZUN::EqualsIgnoringCase(name, wanted))
      near = " (" + name + " differs from it in letter case, and names are case-sensitive)";
    else if (ZUN::IsOneSlipApart(name, wanted) || ZUN::IsPartOf(wanted, name) || ZUN::IsPartOf(name, wanted))
      near = " (" + name + " is near)";
  }
  return "; its layers are: " + list + near;
}

}  // namespace

Renderer::Renderer(const Folders& folders, Stage& stage, Showcase& showcase, HWND window)
    : m_stage(stage), m_showcase(showcase) {
  vPassSystemDesc passSystem;
  // The path is kept because the message about a missing layer names it.
  const std::string layersFile = FindFile(folders, "layers.json");
  vPassSystemDesc::ReadFiltersFromFile(passSystem, FindFile(folders, "filters.json").c_str());
  vPassSystemDesc::ReadResourceSetFromFile(passSystem, FindFile(folders, "resources.json").c_str());
  vPassSystemDesc::ReadLayersConfigFromFile(passSystem, layersFile.c_str());
  // What the parser has told is enough; a frame without the file would draw nothing that means anything.
  if (!passSystem.IsParsed()) throw std::runtime_error("a file of the pass system does not parse");
  const uint32_t* layer = passSystem.layerNames.Find("Main");
  if (!layer) throw std::runtime_error(layersFile + " has no layer Main" + DescribeLayers(passSystem, "Main"));

  vRenderBuffer::Desc target;
  m_request.device = vDeviceManager::GetInstance()->GetDevice();
  vRenderBuffer::FillOffscreenBufferDesc(target, EColorFormat::RGBA8, vTextureFormat::D32_FLOAT, 1, m_request.device,
                                         stage.width, stage.height);
  // Set after the call that fills in the description for an offscreen target; a null window leaves
  // it offscreen.
  target.window = window;
  vPassResourceManager::CreateRenderBuffer(target, &m_renderBuffer);

  m_request.passSystemRuntime = vPassSystemRuntime::CreateInstance(passSystem, m_renderBuffer);
  m_request.layerConfig = *layer;
  m_request.scene = stage.scene;
  m_request.cameras = {stage.camera};
  // A pointer, not a copy: lights added and frame numbers raised on the stage later show up in the
  // request.
  m_request.options = &stage.options;
}

Renderer::~Renderer() { vPassResourceManager::DeleteRenderBuffer(m_renderBuffer); }

void Renderer::DrawFrame(vCapturedImage* picture) {
  // What PrepareFrame changes in the copy lasts for this frame only, while its changes to the
  // stage stay.
  vRenderRequest request = m_request;
  ++m_stage.options.frameId;
  m_showcase.PrepareFrame(m_stage, request);
  vRenderManager::Render(request);

  vSyncedCaptureDescription capture;
  // The description lives on the stack, so it must be filled before ExecuteRequests and is of use
  // only during that call.
  capture.destination = picture;
  vRenderManager::ExecuteRequests(nullptr, picture ? &capture : nullptr);
}

}  // namespace example
