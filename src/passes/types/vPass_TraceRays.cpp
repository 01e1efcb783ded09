/*
 * Traces rays through an acceleration structure into a render target, using a ray tracing
 * material. _Create sets up the material only if rays can be traced, and the frame methods take a
 * missing material as the sign to do nothing. _Prepare refreshes the material and gives the shader
 * options to the structure's binding table. _ExecutePass then sets the scene's parameters, has the
 * table prepare a runtime material, and records a trace as large as the target.
 */
#include "passes/types/vPass_TraceRays.h"

#include <sstream>

#include "frame/vStateContext.h"
#include "host/ZEKFile.h"
#include "passes/types/RayTracingPass.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassResourceManager.h"
#include "vShaderBindingTable.h"

namespace {

constexpr char kCreate[] = "vPass_TraceRays::_Create";
constexpr char kDumpFile[] = "E:\\dumpAS.txt";

struct TraceRaysHeader : vPassHeader {
  vPassMaterial::Header material;
  uint32_t cameraIndex = 0;
  uint32_t output = 0;
  uint32_t structure = 0;
  bool partialPrepare = false;
  bool dump = false;
};

// Builds the whole text in memory and writes it in one call.
void Dump(const vAccelerationStructure& structure) {
  std::ostringstream text;
  text << structure << '\n';
  (void)ZEKWriteFile(kDumpFile, text.str());  // a dump that cannot be written is skipped
}

}  // namespace

void vPass_TraceRays::Register() { vPassFactory::Register<vPass_TraceRays>("TraceRays"); }

void vPass_TraceRays::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<TraceRaysHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  vPassMaterial::Read(context, header->material);
  context.Read("CameraIndex", header->cameraIndex);
  context.ReadNameId("RaytraceOutput", header->output);
  context.ReadNameId("AS", header->structure);
  context.Read("PartialPrepare", header->partialPrepare);
  context.Read("Dump", header->dump);
}

void vPass_TraceRays::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<TraceRaysHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  // Past the common parts nothing is set up when rays cannot be traced, so m_material is not
  // created and the pass stays idle.
  if (!CanTraceRays(*this, kCreate)) return;

  m_partialPrepare = header->partialPrepare;
  m_dump = header->dump;
  m_cameraIndex = header->cameraIndex;
  m_structure = header->structure;
  m_output = header->output;
  for (const uint32_t id : {m_structure, m_output}) {
    // An id of 0 means that the description gave no name, so there is no resource to register.
    if (id != 0) m_resources.AddResource(id);
  }
  const vPassSystemResourceDesc* output =
      vPassResourceManager::GetDesc(m_output, vPassSystemResourceDesc::EType::RenderTarget);
  // Told at creation, once, instead of in each frame. It is a message only, and creation goes on.
  if (output && output->renderTarget.access == vImage::Desc::Access::Disabled) {
    context.Tell("%s : \"RaytraceOutput\" \"%s\" has no \"Access\" in %s, so rays cannot write it; they write "
                 "nothing until it has \"Access\": \"WRITE_ONLY\"",
                 kCreate, RecallResourceName(m_output).c_str(), context.runtime->GetResourceSetSource());
  }

  // The header is const, so the options are taken out of a copy. After the exchange
  // m_material.Create sees empty shader options, and m_shaderOptions is the one place that holds
  // them. Building them must therefore come before Create.
  vPassMaterial::Header material = header->material;
  m_shaderOptions = _BuildShaderOptions(context, std::exchange(material.shaderOptions, {}));
  m_material.Create(context, material, m_resources, kCreate);
}

void vPass_TraceRays::_Prepare(vExecuteContext& context) const {
  if (!m_material.Get()) return;
  m_material.UpdateFromSource(*context.pushContext);
  if (const vAccelerationStructure* structure = StructureOf(_FindResource(context, m_structure))) {
    // The table belongs to the structure and not to the pass, so passes that share a structure
    // write the same field. _ExecutePass hands its own options to the table again.
    structure->GetSBT()->shaderOptions = m_shaderOptions;
  }
}

void vPass_TraceRays::_ExecutePass(const vExecuteContext& context) const {
  vMaterial* material = m_material.Get();
  if (!material) return;
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  const vAccelerationStructure* structure = StructureOf(_FindResource(context, m_structure));
  // An empty structure gives rays nothing to hit, so no trace is recorded.
  if (!structure || structure->IsEmpty()) return;

  frame.camera = _GetCamera(frame, m_cameraIndex);
  const handletd<vPassParameters> passParameters = frame.passSystemRuntime->GetPassSlots();
  // Sets parameters on the source material, and has to come before Prepare, which is given that
  // same material.
  _BindScene(*structure, passParameters);

  const vTextureResource* output = _FindTexture(context, m_output);
  ZUN::vTVec2<int> size;
  // The target is looked up as a texture for its description and as a resource for its size. If
  // either fails, there are no dimensions for a trace.
  if (!output || Failed(_FindResource(context, m_output)->GetSize(size))) return;
  const auto [runtimeMaterial, table] =
      structure->GetSBT()->Prepare(material, m_shaderOptions, context.resources, passParameters, vColorMode::SRGB);
  // Returns before the material is bound, so there is no binding to undo.
  if (!runtimeMaterial) return;

  vPushContext::BindMaterial(frame, *runtimeMaterial);
  // The trace takes its width and height from the target: one of 1920 by 1080 pixels gives 1920
  // and 1080. It must stay between the bind and the unbind.
  frame.stateContext->TraceRays(
      frame, {table.value, static_cast<uint32_t>(size.x), static_cast<uint32_t>(size.y), output->GetDesc().traceDepth});
  vPushContext::UnbindMaterial(frame);
  // Comes after all the early returns, so only a frame that recorded a trace writes the dump. The
  // flag is not cleared, so the next such frame writes it again.
  if (m_dump) Dump(*structure);
}

/// An effect need not declare all of these.
void vPass_TraceRays::_BindScene(const vAccelerationStructure& structure,
                                 handletd<vPassParameters> passParameters) const {
  // Dereferenced without a test: the caller must have checked that the material exists, as
  // _ExecutePass does first of all.
  vMaterial& material = *m_material.Get();
  (void)material.SetParameterAccelerationStructure("", structure.GetTLAS());
  if (!m_partialPrepare) return;  // despite its name, "PartialPrepare" asks for all that follows

  vShaderBindingTable& table = *structure.GetSBT();
  // Must run before the lines below, which fetch the record buffer, offsets, textures and samplers
  // from the table and would otherwise hand over those of an earlier update.
  table.UpdateMaterialRecords(&material, m_shaderOptions, passParameters);
  (void)material.SetParameterUnorderedBuffer("ObjectDesc", structure.GetObjectDescBuffer());
  (void)material.SetParameterUnorderedBuffer("ObjectFormat", structure.GetObjectFormatBuffer());
  (void)material.SetParameterUnorderedBuffer("MaterialBuffer", table.GetMaterialRecordBuffer());
  (void)material.SetParameterUnorderedBuffer("PerMatrixCbOffsets", table.GetPerMatrixOffsetBuffer());
  (void)material.SetParameterTextureArray("GlobalTextures2D", table.GetTextures(), table.GetSamplers());
}
