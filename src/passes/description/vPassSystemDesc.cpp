#include "passes/vPassSystemDesc.h"

#include "core/vTextureFormatNames.h"
#include "graphics/vGraphicsEnumNames.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vJSONParser.h"
#include "passes/vPassFactory.h"
#include "passes/vPassReadContext.h"

namespace {

using ZUN::vJSONParser;
using JsonType = vJSONParser::Type;
using ResourceDesc = vPassSystemResourceDesc;

// A document that does not parse has been logged by the parser, and reads as empty.

vJSONParser ParseText(const char* json) {
  vJSONParser parser;
  (void)parser.ReadBuffer(json ? json : "");
  return parser;
}

vJSONParser ParseFile(const char* path) {
  vJSONParser parser;
  (void)parser.ReadFile(path ? path : "");
  return parser;
}

void ReadFilters(vPassSystemDesc& desc, const vJSONParser& parser) {
  desc.filters = {};
  (void)parser.ReadStringArray(vJSONParser::kRoot, "Filters", desc.filters.offsets, desc.filters.names);
}

/// False when the rest of the document is not to be read.
bool ReadLayer(vLayerConfig& layer, const vJSONParser& parser, uint32_t passes) {
  for (const uint32_t pass : parser.GetElements(passes)) {
    if (parser.GetType(pass) != JsonType::Object) return false;
    vPassReadContext context{.parser = &parser, .entry = pass, .layer = &layer};
    ZUN::vString action;
    context.Read("Action", action);
    (void)vPassFactory::ReadPass(action.GetString(), context);  // an unknown type has been logged
  }
  return true;
}

void ReadLayers(vPassSystemDesc& desc, const vJSONParser& parser) {
  desc.layers.Clear();
  desc.layerNames.Clear();
  if (parser.GetType(parser.GetObjectFirstEntry(vJSONParser::kRoot)) != JsonType::Array) return;

  for (const uint32_t member : parser.GetMembers(vJSONParser::kRoot)) {
    vLayerConfig* layer = desc.layers.Emplace();
    if (!layer) return;
    desc.layerNames[parser.GetKey(member)] = desc.layers.Count() - 1;
    if (!ReadLayer(*layer, parser, member)) return;
  }
}

void ReadTexture(const vPassReadContext& json, ResourceDesc::Texture& texture) {
  json.Read("File", texture.file);
  json.ReadEnum("Access", texture.access);
  json.Read("GenerateMips", texture.generateMips);
}

void ReadRenderTarget(const vPassReadContext& json, ResourceDesc::RenderTarget& target) {
  json.Read("TextureView", target.isTextureView);
  if (target.isTextureView) {
    json.ReadNameId("ViewOf", target.sizeReference);
    json.Read("ViewFirstSlice", target.viewFirstSlice);
    json.Read("ViewFirstMip", target.viewFirstMip);
    json.Read("ViewSliceCount", target.viewSliceCount);
    json.Read("ViewMipCount", target.viewMipCount);
  } else {
    json.ReadNameId("SizeReference", target.sizeReference);
  }
  json.ReadEnum("SizeMode", target.sizeMode);
  json.ReadEnum("Target", target.target);
  json.ReadEnum("Format", target.format);
  json.Read("Width", target.width);
  json.Read("Height", target.height);
  json.Read("Depth", target.depth);
  json.Read("MipLevels", target.mipLevels);
  json.Read("SampleCount", target.sampleCount);
  json.ReadEnum("DepthStencilTextureMode", target.depthStencilTextureMode);
  json.Read("SwapchainID", target.swapchainId);
  json.ReadEnum("Access", target.access);
  json.Read("D3DInterop", target.d3dInterop);
}

void ReadUnorderedBuffer(const vPassReadContext& json, ResourceDesc::UnorderedBuffer& buffer) {
  json.ReadNameId("SizeReference", buffer.sizeReference);
  json.Read("TileWidth", buffer.tileWidth);
  json.Read("TileHeight", buffer.tileHeight);
  json.Read("StructureByteStride", buffer.structureByteStride);
  json.Read("FixedSize", buffer.fixedSize);
  json.Read("SwapchainID", buffer.swapchainId);
}

ResourceDesc ReadResource(const vPassReadContext& json) {
  ResourceDesc resource;
  json.ReadEnum("Type", resource.type);
  json.ReadNameId("Name", resource.name);
  json.ReadEnum("Context", resource.context);
  switch (resource.type) {
    case ResourceDesc::EType::Texture: ReadTexture(json, resource.texture); break;
    case ResourceDesc::EType::RenderTarget: ReadRenderTarget(json, resource.renderTarget); break;
    case ResourceDesc::EType::UnorderedBuffer: ReadUnorderedBuffer(json, resource.unorderedBuffer); break;
    case ResourceDesc::EType::TextureBuffer: json.Read("Size", resource.textureBuffer.size); break;
    default: break;
  }
  return resource;
}

vPassParameters::Handle ReadPassSlots(const vPassReadContext& root) {
  GlobalParametersTable2 table;
  for (const vPassReadContext& element : root.GetElements("PassSlots")) {
    ZUN::vString name;
    uint32_t slot = 0;
    element.Read("Name", name);
    element.Read("Slot", slot);
    table.slots.Insert(name, slot);
  }
  return vPassParameters::CreatePassParameters(table);
}

void ReadResourceSet(vPassSystemDesc& desc, const vJSONParser& parser) {
  desc.resources.Clear();
  if (!parser.CheckItem(parser.GetObjectFirstEntry(vJSONParser::kRoot), JsonType::Array, "Resources")) return;

  const vPassReadContext root{.parser = &parser, .entry = vJSONParser::kRoot};
  for (const vPassReadContext& element : root.GetElements("Resources")) desc.resources.Append(ReadResource(element));
  desc.passSlots = ReadPassSlots(root);
}

/// Whether memory lasted while `read` ran. Containers that run short stay as they were, so a description read without
/// it lacks parts.
template <class Read>
bool ReadWhole(const Read& read) {
  const ZUN::vAllocationWatch watch;
  read();
  return !watch.HasFailed();
}

}  // namespace

bool vPassSystemDesc::ReadFiltersFromBuffer(vPassSystemDesc& desc, const char* json) {
  return ReadWhole([&] { ReadFilters(desc, ParseText(json)); });
}

bool vPassSystemDesc::ReadFiltersFromFile(vPassSystemDesc& desc, const char* path) {
  return ReadWhole([&] { ReadFilters(desc, ParseFile(path)); });
}

bool vPassSystemDesc::ReadLayersConfigFromBuffer(vPassSystemDesc& desc, const char* json) {
  return ReadWhole([&] { ReadLayers(desc, ParseText(json)); });
}

bool vPassSystemDesc::ReadLayersConfigFromFile(vPassSystemDesc& desc, const char* path) {
  return ReadWhole([&] { ReadLayers(desc, ParseFile(path)); });
}

bool vPassSystemDesc::ReadResourceSetFromBuffer(vPassSystemDesc& desc, const char* json) {
  return ReadWhole([&] { ReadResourceSet(desc, ParseText(json)); });
}

bool vPassSystemDesc::ReadResourceSetFromFile(vPassSystemDesc& desc, const char* path) {
  return ReadWhole([&] { ReadResourceSet(desc, ParseFile(path)); });
}
