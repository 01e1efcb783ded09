/*
 * Records a DLSS upscale of the frame from textures named in the pass description, registered
 * under the key "ExecDLSS". _Create copies the header, lists the maps as resources and creates the
 * upscaler, which the pass owns until its destructor. _ExecutePass looks the maps up again on each
 * execution and joins them with the per-frame upscaler parameters from the request options.
 */
#include "passes/types/vPass_EvalDLSS.h"

#include "frame/vRequestOptions.h"
#include "passes/vPassAuthoring.h"

struct vPass_EvalDLSS::Header : vPassHeader {
  // The flag that enables extra sharpening and the HDR flag live in this description, which is
  // used to create the upscaler; the sharpening amount is kept apart in extraSharpen and travels
  // with each command.
  vDLSS::Desc desc;
  Maps maps;
  float extraSharpen = 0;
};

void vPass_EvalDLSS::Register() { vPassFactory::Register<vPass_EvalDLSS>("ExecDLSS"); }

void vPass_EvalDLSS::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.ReadNameId("InputColorMap", header->maps.color);
  context.ReadNameId("InputDepthMap", header->maps.depth);
  context.ReadNameId("InputMotionVectorMap", header->maps.motionVectors);
  context.ReadNameId("InputPrevUpscaledMap", header->maps.previousOutput);
  context.ReadNameId("InputExposureMap", header->maps.exposure);
  context.ReadNameId("OutputUpscaledMap", header->maps.output);
  context.Read("PerfMode", header->desc.performanceMode);
  context.Read("InputWidth", header->desc.inputWidth);
  context.Read("InputHeight", header->desc.inputHeight);
  context.Read("OutputWidth", header->desc.outputWidth);
  context.Read("OutputHeight", header->desc.outputHeight);
  context.Read("ExtraSharpenVal", header->extraSharpen);
  context.Read("ExtraSharpenEnable", header->desc.extraSharpen);
  context.Read("IsHDR", header->desc.isHDR);
  // Without any of these the pass records nothing, every frame.
  for (const char* key : {"InputColorMap", "InputDepthMap", "InputMotionVectorMap", "InputPrevUpscaledMap",
                          "OutputUpscaledMap"}) {
    if (!context.Has(key)) context.Tell("%s : the pass has no \"%s\"; it upscales nothing", "vPassSystem::Read", key);
  }
}

vPass_EvalDLSS::~vPass_EvalDLSS() {
  // The handle is null when _Create did not get as far as making an upscaler, so there is nothing
  // to delete.
  if (m_upscaler) vGraphicsCore::DeleteDLSS(nullptr, m_upscaler);
}

void vPass_EvalDLSS::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateCommon(context, *header);
  m_desc = header->desc;
  m_maps = header->maps;
  m_extraSharpen = header->extraSharpen;
  for (uint32_t map : {m_maps.color, m_maps.depth, m_maps.motionVectors, m_maps.previousOutput, m_maps.output})
    m_resources.AddResource(map);
  // Exposure counts just for HDR input. The same test guards the lookup in _ExecutePass, so the
  // two must change together.
  if (m_desc.isHDR) m_resources.AddResource(m_maps.exposure);
  vGraphicsCore::CreateDLSS(nullptr, m_desc, &m_upscaler);
}

void vPass_EvalDLSS::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  const vRequestOptions* options = frame.options;
  // The parameters and flag of the command come from the options, so without them nothing is
  // recorded.
  if (!options) return;
  const vCommandData_EvalDLSS command = {
      .color = _FindTextureHandle(context, m_maps.color),
      .depth = _FindTextureHandle(context, m_maps.depth),
      .motionVectors = _FindTextureHandle(context, m_maps.motionVectors),
      .previousOutput = _FindTextureHandle(context, m_maps.previousOutput),
      .output = _FindTextureHandle(context, m_maps.output),
      .exposure = m_desc.isHDR ? _FindTextureHandle(context, m_maps.exposure) : handletd<vTexture>(),
      .upscaler = m_upscaler,
      .parameters = {static_cast<float>(options->upscalerParams[0]), static_cast<float>(options->upscalerParams[1])},
      .extraSharpen = m_extraSharpen,
      .flag = options->upscalerFlag};
  // The five maps are required, and one missing handle skips the upscale for this execution.
  // Exposure is left out of the test because it is empty by design when the input is not HDR.
  if (command.color && command.depth && command.motionVectors && command.previousOutput && command.output)
    vGraphicsCore::EvalDLSS(frame.renderBatch, frame.NextCommandId(), command);
}
