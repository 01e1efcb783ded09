#include "passes/vPassSystemRuntime.h"

#include <algorithm>
#include <new>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/vGraphicsCore.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/description/TargetFit.h"
#include "passes/resources/PassResourceTables.h"
#include "passes/resources/ResourceSizes.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassFactory.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"

namespace {

using ResourceDesc = vPassSystemResourceDesc;

constexpr char kCreateInternal[] = "vPassSystemRuntime::_CreateInternal";

vPassCreationContext::FilterMap MakeFilterMap(const vPassFilters& filters, const char* source) {
  if (filters.Count() > vPassFilters::kMaxCount) {
    ZUN::LogDefault(ZUN::kLogWarning,
                    "You can declare max %d filters\n  in %s, which has %u; the last %u select nothing",
                    vPassFilters::kMaxCount, source, filters.Count(), filters.Count() - vPassFilters::kMaxCount);
  }
  vPassCreationContext::FilterMap map;
  for (uint32_t i = 0; i < std::min(filters.Count(), vPassFilters::kMaxCount); ++i) {
    if (const char* name = filters.GetName(i)) map[name] = i;
  }
  return map;
}

// A frame reports what it cannot find by id only. These two report it once, by name, when the runtime is built.

/// For a message: the name that `name` is near, if one is declared.
std::string DescribeNearName(const std::string& name) {
  const std::string near = vPassResourceManager::FindNearName(name);
  if (near.empty()) return {};
  return ZUN::EqualsIgnoringCase(near, name) ? " (names are case-sensitive: \"" + near + "\")"
                                             : " (one that is near: \"" + near + "\")";
}

/// What a resource's "SizeReference" or "ViewOf" names, when no target can be had of it; empty when it is sound.
std::string DescribeUnusableParent(const ResourceDesc& resource) {
  const uint32_t parent = resource.renderTarget.sizeReference;
  if (resource.type != ResourceDesc::EType::RenderTarget || parent == 0 || vPassResourceManager::IsBackBuffer(parent))
    return {};
  const std::string name = RecallResourceName(parent);
  if (!vPassResourceManager::IsDeclared(parent)) {
    return "refers to the undeclared resource " + name + DescribeNearName(name);
  }
  if (resource.renderTarget.isTextureView) return {};
  const ResourceDesc* desc = vPassResourceManager::GetDesc(parent);
  if (desc && desc->type != ResourceDesc::EType::RenderTarget)
    return "takes its size from " + name + ", which is not a render target";
  return {};
}

void ReportUnusableResources(const vArray<ResourceDesc>& resources, const char* source) {
  std::unordered_set<uint32_t>& told = PassResourceTables::Get().toldUnusable;
  for (const ResourceDesc& resource : resources) {
    if (resource.type == ResourceDesc::EType::Unknown) {
      // Reading a file has told of it, or of an empty entry.
      if (resource.name != 0 && !*source)
        TellAt(source, "%s : resource %s has an unknown type", kCreateInternal,
               RecallResourceName(resource.name).c_str());
      told.insert(resource.name);
    } else if (const std::string fault = DescribeUnusableParent(resource); !fault.empty()) {
      const char* key = resource.renderTarget.isTextureView ? "ViewOf" : "SizeReference";
      TellAt(*source ? WhereDeclared(resource.name) + ", \"" + key + "\"" : "", "%s : resource %s %s; it has no size",
             kCreateInternal, RecallResourceName(resource.name).c_str(), fault.c_str());
      told.insert(resource.name);
    } else if (resource.type == ResourceDesc::EType::RenderTarget && (IsOwnSizeTooLarge(resource.renderTarget) || HasNoTexels(resource.renderTarget))) {
      told.insert(resource.name);  // when its file was read
    }
  }
}

/// The passes that use each undeclared resource, in the order in which they first name one, told once for each
/// resource after the passes are made, with the place of the first pass that uses it; and a declared resource that a
/// pass draws into but cannot, told with that pass.
class UnusableResources {
 public:
  void Add(const vPassBase& pass, const vPassCreationContext& context) {
    if (!context.areResourcesParsed) return;  // the parser has told why nothing is declared
    TellTargetsWithoutTexture(pass, context);
    for (const uint32_t id : pass.GetResources().GetResourceIds()) {
      if (vPassResourceManager::IsDeclared(id)) continue;
      auto [use, isFirst] = m_uses.try_emplace(id);
      if (isFirst) {
        m_order.push_back(id);
        use->second = {pass.GetName().GetString(), context.where};
      } else {
        ++use->second.laterPasses;
      }
    }
  }

  /// `source` is the file of the resource set.
  void Tell(const std::string& source) const {
    // Each named alone up to this many; a file that names many more tells the rest in one line.
    constexpr size_t kNamed = 16;
    std::unordered_set<uint32_t>& told = PassResourceTables::Get().toldUnusable;
    for (size_t i = kNamed; i < m_order.size(); ++i) told.insert(m_order[i]);
    for (const uint32_t id : std::span(m_order).first(std::min(m_order.size(), kNamed))) {
      const Use& use = m_uses.at(id);
      const std::string name = RecallResourceName(id);
      const std::string others = use.laterPasses == 0   ? ""
                                 : use.laterPasses == 1 ? "; 1 later pass uses it too"
                                                        : ZUN::Format("; %u later passes use it too", use.laterPasses);
      TellAt(use.where + (source.empty() ? "" : "; the resources are those of " + source),
             "%s : pass %s uses the undeclared resource %s%s%s", kCreateInternal, use.pass.c_str(), name.c_str(),
             DescribeNearName(name).c_str(), others.c_str());
      told.insert(id);
    }
    if (m_order.size() > kNamed) {
      const Use& first = m_uses.at(m_order[kNamed]);
      TellAt(first.where, "%s : passes use %zu more undeclared resources, the first of them %s, in pass %s",
             kCreateInternal, m_order.size() - kNamed, RecallResourceName(m_order[kNamed]).c_str(), first.pass.c_str());
    }
  }

 private:
  /// A buffer or an acceleration structure where a pass draws; once for each resource.
  void TellTargetsWithoutTexture(const vPassBase& pass, const vPassCreationContext& context) {
    for (const vAutoFrameBuffer::Desc& framebuffer : pass.GetResources().GetFramebufferDescs()) {
      for (const auto& attachment : std::span(framebuffer.attachments).first(framebuffer.attachmentCount)) {
        if (!vPassResourceManager::IsDeclared(attachment.resource)) continue;  // the back buffer, or told as undeclared
        const ResourceDesc* desc = vPassResourceManager::GetDesc(attachment.resource);
        if (!desc || desc->type == ResourceDesc::EType::RenderTarget || desc->type == ResourceDesc::EType::Texture)
          continue;
        if (!PassResourceTables::Get().toldUnusable.insert(attachment.resource).second) continue;
        const char* key = attachment.slot == vFrameBuffer::kDepthStencilPoint ? "DepthStencilTarget" : "RenderTargets";
        context.Tell(
            "%s : \"%s\" names %s, which is declared as %s (%s); a pass draws only into render targets, and "
            "this one draws nothing",
            kCreateInternal, key, RecallResourceName(attachment.resource).c_str(), QuoteResourceType(desc->type).c_str(),
            WhereDeclared(attachment.resource).c_str());
      }
    }
  }

  struct Use {
    std::string pass;
    std::string where;
    uint32_t laterPasses = 0;
  };
  std::unordered_map<uint32_t, Use> m_uses;
  std::vector<uint32_t> m_order;
};

const vPassHeader* GetHeader(const vLayerConfig& layer, const vLayerConfig::Record& record) {
  if (record.headerOffset >= layer.headers.Size()) return nullptr;
  return reinterpret_cast<const vPassHeader*>(layer.headers.Data() + record.headerOffset);
}

/// By index. Of two layers with one name, the earlier has none.
std::vector<std::string> GetLayerNames(const vPassSystemDesc& desc) {
  std::vector<std::string> names(desc.layers.Count());
  for (const auto& entry : desc.layerNames)
    if (entry.value < names.size()) names[entry.value] = entry.key.GetString();
  return names;
}

/// For messages: the file, the layer and the pass's name, or its place among the passes that were read.
std::string DescribePass(const vPassSystemDesc& desc, const std::string& layer, const vPassCreationContext& context,
                         uint32_t index) {
  std::string where = ZUN::Format("%s, layer \"%s\", ", desc.sources.layers.GetString(), layer.c_str());
  if (context.header && context.header->name)
    return where + ZUN::Format("pass \"%s\"", context.GetString(context.header->name));
  return where + ZUN::Format("unnamed pass %u", index + 1);
}

}  // namespace

vPassSystemRuntime* vPassSystemRuntime::CreateInstance(const vPassSystemDesc& desc,
                                                       handletd<vRenderBuffer> renderBuffer) {
  // A runtime built short of memory may lack passes or resources, and is not handed out.
  const ZUN::vAllocationWatch watch;
  vPassSystemRuntime* runtime = nullptr;
  {
    const vPassResourceManager::ScopedLock lock;
    runtime = new (std::nothrow) vPassSystemRuntime(renderBuffer);
    if (runtime) runtime->_CreateInternal(desc);
  }
  if (runtime && watch.HasFailed()) {
    ZUN::DestroyUnheld(runtime);
    return nullptr;
  }
  return runtime;
}

vPassSystemRuntime::~vPassSystemRuntime() {
  const vPassResourceManager::ScopedLock lock;
  vPassResourceManager::RemoveUsingPassSystemRuntime(m_renderBuffer, this);
  _DestroyInternal();
}

void vPassSystemRuntime::Update(const vPassSystemDesc& desc, handletd<vRenderBuffer> renderBuffer) {
  const vPassResourceManager::ScopedLock lock;
  // The old passes outlive the rebuild, so that the materials and effects which both use are not loaded again. They go
  // before the lock does, as a frame must not run while their materials are destroyed.
  const vArray<LayersConfig> oldLayers = m_layers;
  // Leaving a render buffer may delete it, so a runtime that keeps its buffer stays registered.
  if (renderBuffer != m_renderBuffer) vPassResourceManager::RemoveUsingPassSystemRuntime(m_renderBuffer, this);
  _DestroyInternal();
  m_renderBuffer = renderBuffer;
  _CreateInternal(desc);
}

void vPassSystemRuntime::_CreateInternal(const vPassSystemDesc& desc) {
  vPassResourceManager::AddUsingPassSystemRuntime(m_renderBuffer, this);
  // What was told of the last descriptions may be sound in these.
  PassResourceTables::Get().toldUnusable.clear();
  // A conflict has been logged.
  (void)vPassResourceManager::DeclareResourcesSet(desc.resources, m_declaredResources,
                                                  desc.sources.resources.GetString());
  ReportUnusableResources(desc.resources, desc.sources.resources.GetString());
  ForgetToldMessages();  // the faults of frames to come may be told again
  _ReadSizes();
  m_passSlots = desc.passSlots;
  m_resourceSetSource = desc.sources.resources;
  m_isResourceSetParsed = desc.sources.isResourcesParsed;
  m_filters = desc.filters;
  _CreatePasses(desc);
}

void vPassSystemRuntime::_CreatePasses(const vPassSystemDesc& desc) {
  vPassCreationContext context{.filters = MakeFilterMap(desc.filters, desc.sources.filters.GetString()),
                               .runtime = this,
                               .filtersSource = desc.sources.filters.GetString(),
                               .areFiltersParsed = desc.sources.isFiltersParsed,
                               .areResourcesParsed = desc.sources.isResourcesParsed};
  const std::vector<std::string> layerNames = GetLayerNames(desc);
  UnusableResources unusable;
  for (const vLayerConfig& layer : desc.layers) {
    LayersConfig* passes = m_layers.Emplace();
    if (!passes) return;
    passes->Resize(layer.records.Count());
    context.pool = layer.pool.Data();
    for (uint32_t i = 0; i < passes->Count(); ++i) {
      const ZUN::vRefPtr<vPassBase> pass = vPassFactory::CreatePass(layer.records[i].typeIndex);
      if (!pass) return;
      context.header = GetHeader(layer, layer.records[i]);
      context.where = DescribePass(desc, layerNames[m_layers.Count() - 1], context, i);
      pass->Create(context);
      pass->Resize(GetSize());
      unusable.Add(*pass, context);
      (*passes)[i] = pass;
    }
  }
  unusable.Tell(desc.sources.resources.GetString());
  if (!desc.sources.isResourcesParsed) return;  // nothing is declared, which the parser has told
  std::vector<std::span<const ZUN::vRefPtr<vPassBase>>> layers;
  for (const LayersConfig& passes : m_layers) layers.emplace_back(passes.begin(), passes.end());
  TellTargetsThatDoNotFit(layers, GetSize());
}

void vPassSystemRuntime::_DestroyInternal() {
  (void)vPassResourceManager::UndeclareResourcesSet(m_declaredResources);  // an unknown id has been logged
  m_declaredResources.Clear();
  m_layers.Clear();
  m_resources.Clear();
  m_materialTables.Clear();
  vGraphicsCore::FlushAndRefreshMemory();
}

void vPassSystemRuntime::_ReadSizes() {
  for (uint8_t i = 0; i < kMaxSwapchain; ++i) vPassResourceManager::GetSize(m_renderBuffer, m_sizes[i], i);
}

void vPassSystemRuntime::Resize() {
  ZUN::vTVec2<int> size;
  vPassResourceManager::GetSize(m_renderBuffer, size, 0);
  if (size == m_sizes[0]) return;
  _ReadSizes();
  for (const auto& entry : m_resources) {
    if (entry.value) entry.value->ComputeSize(m_sizes);
  }
}

const vPassSystemRuntime::LayersConfig& vPassSystemRuntime::GetLayerConfig(uint32_t index) const {
  static const LayersConfig s_empty;
  return index < m_layers.Count() ? m_layers[index] : s_empty;
}

handletd<vFrameBuffer> vPassSystemRuntime::GetBackBuffer() const {
  return vPassResourceManager::GetFramebuffer(m_renderBuffer);
}

vPassRuntimeResource* vPassSystemRuntime::GetPassRuntimeResource(uint32_t id) {
  return vPassRuntimeResource::FindOrCreate(m_resources, id, m_sizes);
}

vPassRuntimeResource* vPassSystemRuntime::ResolveResource(uint32_t id) {
  // Without its resource set, which the parser has told of, nothing is declared.
  if (!m_isResourceSetParsed && !vPassResourceManager::IsDeclared(id)) return nullptr;
  const ResourceDesc* desc = vPassResourceManager::GetDesc(id);
  if (!desc) return nullptr;
  switch (desc->context) {
    using enum ResourceDesc::EContext;
    case Global: return vPassResourceManager::GetPassResourceGlobal(id);
    case PassSystemRuntimePersistent: return GetPassRuntimeResource(id);
    case BackBufferPersistent: return vPassResourceManager::GetPassResourceLocal(id, m_renderBuffer);
    case BackBufferTemporary: return vPassResourceManager::GetPassResourceTempRenderBuffer(id, m_renderBuffer);
    case SharedTemporary: return vPassResourceManager::GetPassResourceTemp(id, m_renderBuffer);
  }
  return nullptr;
}
