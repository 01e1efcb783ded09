/*
 * Turns three kinds of JSON document (filters, layers and a resource set), each given as text or
 * as a file, into the parts of a vPassSystemDesc. Each public entry parses into a Document and
 * hands it to one reader inside ReadWhole, which reports failed allocations. A reader empties its
 * own list and notes the source, then walks the root through vPassReadContext objects, which carry
 * the place that messages name and the keys read so far. Mistakes in a document are told, not
 * returned: the entry's result speaks only of memory. The three parts do not depend on each other,
 * so they can be read in any order.
 */
#include "passes/vPassSystemDesc.h"

#include <bit>
#include <map>
#include <string_view>

#include "core/vTextureFormatNames.h"
#include "graphics/vGraphicsEnumNames.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vFormat.h"
#include "kernel/vJSONParser.h"
#include "passes/description/Reports.h"
#include "passes/resources/ResourceSizes.h"
#include "passes/vPassFactory.h"
#include "passes/vPassReadContext.h"
#include "passes/vPassResourceManager.h"

namespace {

using ZUN::vJSONParser;
using JsonType = vJSONParser::Type;
using ResourceDesc = vPassSystemResourceDesc;

constexpr char kRead[] = "vPassSystem::Read";
/// Of all the layers of one file together. Real pass systems hold tens; past this, a frame of clears of the whole
/// target takes seconds on a software device.
constexpr uint32_t kMaxPasses = 32768;

/// A parsed document, and what messages call it.
struct Document {
  // Contexts hold a pointer to this parser, so the document has to outlive every context made from
  // it.
  vJSONParser parser;
  std::string source;
  bool isParsed = false;  ///< one that is not has been logged by the parser, and reads as empty

  /// A context for the root object, which tells of its mistakes.
  vPassReadContext GetRoot(vPassReadContext::ReadMembers& readMembers) const {
    // The context keeps the address of `readMembers` too, so the caller declares the set first and
    // keeps it alive until unread members have been told.
    return {.parser = &parser, .entry = vJSONParser::kRoot, .where = source, .readMembers = &readMembers};
  }
  /// False, and told, when the root is not an object.
  bool HasRootObject(const char* holding, const char* lost) const {
    if (parser.GetType(vJSONParser::kRoot) == JsonType::Object) return true;
    // Without this test, a document that failed to parse would get a second and misleading message
    // about the type of its root.
    if (isParsed) {
      TellAt(source, "%s : the document is %s where an object of %s belongs; %s", kRead,
             vPassReadContext::DescribeValue(parser, vJSONParser::kRoot), holding, lost);
    }
    return false;
  }
};

// A null text is parsed as an empty one. A failure is kept in isParsed and not returned, so the
// reader still gets a document whose source it can record.
Document ParseText(const char* json, const char* what) {
  Document document{.source = what};
  document.isParsed = Succeeded(document.parser.ReadBuffer(json ? json : ""));
  return document;
}

// Null becomes an empty path in both places, since building a std::string from a null pointer is
// undefined.
Document ParseFile(const char* path) {
  Document document{.source = path ? path : ""};
  document.isParsed = Succeeded(document.parser.ReadFile(path ? path : ""));
  return document;
}

// Packs the names end to end into one buffer and notes where each begins: "ab" and "c" give the
// offsets 0 and 3, as each name brings its terminator. A repeated name is stored again, so the
// positions in the document are kept.
void ReadFilters(vPassSystemDesc& desc, const Document& document) {
  desc.filters = {};
  desc.sources.filters = document.source.c_str();
  desc.sources.isFiltersParsed = document.isParsed;
  if (!document.HasRootObject("filters", "no filter is read")) return;
  vPassReadContext::ReadMembers readMembers;
  const vPassReadContext root = document.GetRoot(readMembers);
  std::vector<std::string> names;
  (void)root.ReadStrings("Filters", names);
  struct Repeats {
    size_t count = 0;  ///< after the first
    size_t first = 0;  ///< of the repeats, by number
    size_t last = 0;
  };
  // The keys are views into the strings of `names`, which must therefore stay unchanged until the
  // last message below.
  std::map<std::string_view, Repeats> repeats;
  std::vector<std::string_view> repeated;  // in the order of their first repeat
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The first sighting only creates the entry, and later ones update it. For A, B, A, A the
    // entry of A ends with count 2, first 3 and last 4.
    if (const auto [entry, isFirst] = repeats.try_emplace(name); !isFirst) {
      Repeats& again = entry->second;
      if (again.count++ == 0) {
        again.first = i + 1;
        repeated.push_back(name);
      }
      again.last = i + 1;
    }
    // Taken before the append, while the size is still the place where this name will start. When
    // an append fails the reading ends, repeats untold, and ReadWhole reports the loss.
    const uint32_t offset = desc.filters.names.Size();
    if (!desc.filters.names.Append(name.c_str(), name.size() + 1) || !desc.filters.offsets.Append(offset)) return;
  }
  // Told once for each name, however often it comes again.
  for (const std::string_view name : repeated) {
    const Repeats& again = repeats[name];
    const std::string numbers = again.count == 1 ? ZUN::Format("as number %zu", again.first)
                                                 : ZUN::Format("%zu times, first as number %zu and last as %zu", again.count,
                                                               again.first, again.last);
    root.Tell("%s : filter \"%.*s\" is given again %s; passes that name it select the last one", kRead,
              static_cast<int>(name.size()), name.data(), numbers.c_str());
  }
  root.TellUnreadMembers();
}

/// A pass that is not an object, or one past the file's limit, which ends the document.
struct Stop {
  uint32_t number = 0;  ///< 0 when every pass was read
  // The element at fault, kept so that the caller can say what kind of value it is.
  uint32_t entry = vJSONParser::kNone;
  bool isPastLimit = false;
};

/// `budget` is what the file may still hold.
Stop ReadLayer(vLayerConfig& layer, const vPassReadContext& members, uint32_t passes, uint32_t& budget) {
  const vJSONParser& parser = *members.parser;
  uint32_t number = 0;
  for (const uint32_t pass : parser.GetElements(passes)) {
    ++number;
    // Tested before the type, so an element past the limit is reported as that, whatever it is.
    // Each element uses up budget, even a pass that is left out further down.
    if (budget == 0) return {number, pass, true};
    --budget;
    if (parser.GetType(pass) != JsonType::Object) return {number, pass};
    // A fresh set for each pass, or a key read for one pass would hide the same key left unread in
    // the next.
    vPassReadContext::ReadMembers readMembers;
    vPassReadContext context{.parser = &parser,
                             .entry = pass,
                             .layer = &layer,
                             .where = ZUN::Format("%s, pass %u", members.where.c_str(), number),
                             .readMembers = &readMembers};
    // Taken straight from the parser, so that even the first message about the pass can name it.
    // The first character is tested at once, which relies on GetString giving an empty string, not
    // null, when there is no name.
    if (const char* name = parser.GetString(parser.GetValueForKey(pass, "Name")); *name)
      context.where += ZUN::Format(" \"%s\"", name);
    ZUN::vString action;
    // Read fails for a missing key and for an unfit value alike, and Has tells the two apart. Only
    // a missing key skips the pass here; with an unfit one the factory still gets to see `action`.
    if (!context.Read("Action", action) && !context.Has("Action")) {
      context.Tell("%s : the pass has no \"Action\"; it is left out", kRead);
      continue;
    }
    context.where += ZUN::Format(" (%s)", action.GetString());
    // Unread keys are told only for a pass that was read. After a failure, keys that the factory
    // never reached would be listed as if they were unknown.
    if (Succeeded(vPassFactory::ReadPass(action.GetString(), context))) context.TellUnreadMembers();
  }
  return {};
}

/// What a pass that ends the document takes with it: the passes after it, and the later layers.
std::string DescribeUnread(const vJSONParser& parser, uint32_t layer, uint32_t stop) {
  // `stop` is the number of the last pass that is not counted. In a layer of five, a pass 4 that
  // is not an object comes in as 4 and leaves one later pass; a pass 4 past the limit comes in as
  // 3, so it is counted itself and the answer is two.
  uint32_t passes = 0;
  for (uint32_t pass = parser.GetArrayFirstEntry(layer), number = 1; pass != vJSONParser::kNone;
       pass = parser.GetNext(pass), ++number)
    passes += number > stop ? 1 : 0;
  std::string lost = ZUN::Format("%u later pass%s of this layer", passes, passes == 1 ? "" : "es");
  // Names are written for the first eight layers only, but the count goes on: ten later layers
  // give eight names and "and 2 more layers".
  constexpr uint32_t kNamedLayers = 8;
  uint32_t layers = 0;
  for (uint32_t later = parser.GetNext(layer); later != vJSONParser::kNone; later = parser.GetNext(later), ++layers) {
    if (layers < kNamedLayers) lost += ZUN::Format(", layer \"%s\"", parser.GetKey(later));
  }
  if (layers > kNamedLayers) lost += ZUN::Format(" and %u more layers", layers - kNamedLayers);
  return lost;
}

void ReadLayers(vPassSystemDesc& desc, const Document& document) {
  desc.layers.Clear();
  desc.layerNames.Clear();
  desc.sources.layers = document.source.c_str();
  desc.sources.isLayersParsed = document.isParsed;
  if (!document.HasRootObject("layers", "no layer is read")) return;
  const vJSONParser& parser = document.parser;
  // Has neither an entry nor a set of read members, as it serves only to tell of the document as a
  // whole.
  const vPassReadContext root{.parser = &parser, .where = document.source};

  // Shared by all layers, as ReadLayer lowers it through the reference. If the first layer holds
  // 32000 passes, 768 are left, and pass 769 of the second layer ends the reading.
  uint32_t budget = kMaxPasses;
  for (const uint32_t member : parser.GetMembers(vJSONParser::kRoot)) {
    const vPassReadContext layerContext{
        .parser = &parser, .where = ZUN::Format("%s, layer \"%s\"", document.source.c_str(), parser.GetKey(member))};
    // A first member of the wrong type rejects the whole document, while a later one still makes a
    // layer, which stays empty. So {"A": 1, "B": []} gives no layer, and {"A": [], "B": 1} gives
    // two.
    const bool isFirst = member == parser.GetObjectFirstEntry(vJSONParser::kRoot);
    if (parser.GetType(member) != JsonType::Array) {
      layerContext.Tell("%s : the layer is %s where an array of passes belongs; %s", kRead,
                        vPassReadContext::DescribeValue(parser, member),
                        isFirst ? "no layer is read" : "it has no pass");
      if (isFirst) return;
    }
    vLayerConfig* layer = desc.layers.Emplace();
    if (!layer) return;
    // Has to come before the assignment below, which adds the name. Both layers of a repeated name
    // stay in the list: for A, B, A the name A ends up at index 2, and the layer at index 0 can be
    // reached only by its index.
    if (desc.layerNames.Contains(parser.GetKey(member)))
      root.Tell("%s : layer \"%s\" is given twice; its name stands for the later one", kRead, parser.GetKey(member));
    desc.layerNames[parser.GetKey(member)] = desc.layers.Count() - 1;
    // The limit is tested first because its Stop has a nonzero number as well. In either case the
    // layer keeps the passes read before the stop.
    if (const Stop stop = ReadLayer(*layer, layerContext, member, budget); stop.isPastLimit) {
      layerContext.Tell(
          "%s : pass %u is past the %u passes that the layers of one file may hold; reading ends here: %s "
          "are not read",
          kRead, stop.number, kMaxPasses, DescribeUnread(parser, member, stop.number - 1).c_str());
      return;
    } else if (stop.number != 0) {
      layerContext.Tell("%s : pass %u is %s where an object belongs; reading ends here: %s are not read", kRead,
                        stop.number, vPassReadContext::DescribeValue(parser, stop.entry),
                        DescribeUnread(parser, member, stop.number).c_str());
      return;
    }
  }
}

// The results are not looked at because these keys are optional: a field whose key is absent keeps
// its default.
void ReadTexture(const vPassReadContext& json, ResourceDesc::Texture& texture) {
  json.Read("File", texture.file);
  json.ReadEnum("Access", texture.access);
  json.Read("GenerateMips", texture.generateMips);
}

/// A size of its own that no target can have, or a size in pixels where a factor of the parent's size belongs.
void TellSizeMistakes(const vPassReadContext& json, const ResourceDesc::RenderTarget& target) {
  // Far more than any supersampling asks for.
  constexpr float kMaxFactor = 16;
  if (target.isTextureView) return;
  const bool hasNoSlices = ToExtent(target.depth + 0.5f) == 0;  // then it has one, as without "Depth"
  // A "Depth" of 0.3 passes silently, as if it were left out. A negative one is caught by the
  // first test, and one of 0.5 or more that still comes to no extent by the second.
  if (target.depth < 0 || (hasNoSlices && target.depth >= 0.5f)) {
    json.Tell("%s : \"Depth\" %g is not a count of slices from 0 to %d; the target has one", kRead, target.depth,
              kMaxTargetExtent);
  }
  // Each side over the limit gets its own message. The return keeps the checks below from telling
  // of the same size again.
  if (IsOwnSizeTooLarge(target)) {
    for (const auto& [key, extent] : {std::pair{"Width", target.width}, std::pair{"Height", target.height}}) {
      if (extent > static_cast<float>(kMaxTargetExtent))
        json.Tell("%s : \"%s\" %g is more than the %d texels a side that a target can have; it has no size", kRead,
                  key, extent, kMaxTargetExtent);
    }
    return;
  }
  if (HasNoTexels(target)) {
    const bool isFactor = HasParent(target);
    for (const auto& [key, extent] : {std::pair{"Width", target.width}, std::pair{"Height", target.height}}) {
      // Any factor above 0 will do, while a size in pixels needs at least 1: 0.5 is half of the
      // parent's side, but no texel. Sides that pass are skipped, so only those at fault are told.
      if (isFactor ? extent > 0 : extent >= 1) continue;
      if (!json.Has(key))
        json.Tell("%s : the render target has no \"%s\", and so no size", kRead, key);
      else
        json.Tell("%s : \"%s\" %g gives the target no texels%s; it has no size", kRead, key, extent,
                  isFactor ? " (it is a factor of its parent's size, and 1 gives that size)" : "");
    }
    return;
  }
  if (target.sizeMode != ResourceDesc::ESize::ScaleParent) return;
  // Both sides have to be within the bound, so 20 by 1 is told as well as 1920 by 1080. The size
  // is only reported; the target keeps it.
  if (target.width <= kMaxFactor && target.height <= kMaxFactor) return;
  json.Tell("%s : \"Width\" %g and \"Height\" %g are factors of the parent's size under \"SizeMode\" \"ScaleParent\", "
            "so the target is %g by %g times as large as its parent; a size in pixels needs \"SizeMode\": \"FixedSize\"",
            kRead, target.width, target.height, target.width, target.height);
}

/// A device offers counts of samples that are powers of two, up to 64; a target takes the next that it offers at or
/// above the count asked for, or the most that it offers.
void TellSampleCount(const vPassReadContext& json, uint32_t count) {
  // A count of 6 is told as no power of two, and 128 is told although it is one. Zero needs its
  // own test below, since std::has_single_bit is false for it.
  constexpr uint32_t kMostSamples = 64;
  if (count > kMostSamples) {
    json.Tell("%s : \"SampleCount\" %u is more than the %u samples that any device offers; the target takes the most "
              "that this one does",
              kRead, count, kMostSamples);
  } else if (count != 0 && !std::has_single_bit(count)) {
    json.Tell("%s : \"SampleCount\" %u is not a power of two; the target takes the next count above it that the "
              "device offers",
              kRead, count);
  }
}

void ReadRenderTarget(const vPassReadContext& json, ResourceDesc::RenderTarget& target) {
  // Read first, because it decides which key fills sizeReference: "ViewOf" for a view,
  // "SizeReference" for a target of its own. The key of the other kind is not read here, so it is
  // left to be told as unread.
  json.Read("TextureView", target.isTextureView);
  if (target.isTextureView) {
    if (!json.ReadNameId("ViewOf", target.sizeReference) && !json.Has("ViewOf"))
      json.Tell("%s : the view has no \"ViewOf\"; it shows nothing", kRead);
    json.Read("ViewFirstSlice", target.viewFirstSlice);
    json.Read("ViewFirstMip", target.viewFirstMip);
    json.Read("ViewSliceCount", target.viewSliceCount);
    json.Read("ViewMipCount", target.viewMipCount);
  } else {
    json.ReadNameId("SizeReference", target.sizeReference);
  }
  json.ReadEnum("SizeMode", target.sizeMode);
  json.ReadEnum("Target", target.target);
  if (!json.ReadEnum("Format", target.format) && !json.Has("Format"))
    json.Tell("%s : the render target has no \"Format\"; no texture can be made of it", kRead);
  json.Read("Width", target.width);
  json.Read("Height", target.height);
  json.Read("Depth", target.depth);
  json.Read("MipLevels", target.mipLevels);
  // Judged only when the document gives a count, so the default never causes a message.
  if (json.Read("SampleCount", target.sampleCount)) TellSampleCount(json, target.sampleCount);
  json.ReadEnum("DepthStencilTextureMode", target.depthStencilTextureMode);
  json.Read("SwapchainID", target.swapchainId);
  json.ReadEnum("Access", target.access);
  json.Read("D3DInterop", target.d3dInterop);
  // Has to come after the reads above, as it judges the sizes together with the size mode and the
  // view flag.
  TellSizeMistakes(json, target);
}

void ReadUnorderedBuffer(const vPassReadContext& json, ResourceDesc::UnorderedBuffer& buffer) {
  json.ReadNameId("SizeReference", buffer.sizeReference);
  json.Read("TileWidth", buffer.tileWidth);
  json.Read("TileHeight", buffer.tileHeight);
  json.Read("StructureByteStride", buffer.structureByteStride);
  json.Read("FixedSize", buffer.fixedSize);
  json.Read("SwapchainID", buffer.swapchainId);
}

// Gives back a description whatever is wrong with the JSON. The type is read before the switch
// because it selects the one part to fill; the other parts keep their defaults, and a type without
// a case, such as Image, takes only its name and context.
ResourceDesc ReadResource(const vPassReadContext& json) {
  ResourceDesc resource;
  if (!json.ReadEnum("Type", resource.type, "nothing is made of it") && !json.Has("Type"))
    json.Tell("%s : the resource has no \"Type\"; nothing is made of it", kRead);
  if (!json.ReadNameId("Name", resource.name) && !json.Has("Name"))
    json.Tell("%s : the resource has no \"Name\"; no pass can use it", kRead);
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

// Here the first entry of a name wins, unlike layers and filters, where the last one does: "A"
// with slot 2 and then with slot 5 stays at 2. An entry without a name or a slot is told but still
// goes into the table.
vPassParameters::Handle ReadPassSlots(const vPassReadContext& root) {
  GlobalParametersTable2 table;
  for (const vPassReadContext& element : root.GetElements("PassSlots")) {
    ZUN::vString name;
    uint32_t slot = 0;
    if (!element.Read("Name", name) && !element.Has("Name"))
      element.Tell("%s : the slot has no \"Name\"; it stands for the empty name", kRead);
    if (!element.Read("Slot", slot) && !element.Has("Slot"))
      element.Tell("%s : \"%s\" has no \"Slot\"; slot 0 is used", kRead, name.GetString());
    const auto [entry, isInserted] = table.slots.Insert(name, slot);
    // Only an entry that was already there makes this a repeat. A null entry means that there is
    // no stored slot to report.
    if (!isInserted && entry) {
      element.Tell("%s : \"%s\" is given twice; its first slot, %u, is kept", kRead, name.GetString(), entry->value);
    }
    element.TellUnreadMembers();
  }
  return vPassParameters::CreatePassParameters(table);
}

/// The contexts of the resources, each named by its number and "Name".
std::vector<vPassReadContext> GetResources(const vPassReadContext& root) {
  std::vector<vPassReadContext> resources = root.GetElements("Resources");
  for (uint32_t i = 0; i < resources.size(); ++i) {
    vPassReadContext& resource = resources[i];
    if (resource.where.empty()) continue;  // not an object, which has been told
    // The number is the position in the array, and elements that are not objects count too, so the
    // third element is always resource 3.
    resource.where = ZUN::Format("%s, resource %u", root.where.c_str(), i + 1);
    if (const char* name = resource.parser->GetString(resource.parser->GetValueForKey(resource.entry, "Name")); *name)
      resource.where += ZUN::Format(" \"%s\"", name);
  }
  return resources;
}

void ReadResourceSet(vPassSystemDesc& desc, const Document& document) {
  // The pass slots are not cleared along with the resources. They are replaced only at the end, so
  // each early return below leaves the old ones in place, as kLost says.
  desc.resources.Clear();
  desc.sources.resources = document.source.c_str();
  desc.sources.isResourcesParsed = document.isParsed;
  constexpr char kLost[] = "no resource is read, and the pass slots stay as they were";
  if (!document.HasRootObject("resources", kLost)) return;
  const vJSONParser& parser = document.parser;
  const uint32_t first = parser.GetObjectFirstEntry(vJSONParser::kRoot);
  vPassReadContext::ReadMembers readMembers;
  const vPassReadContext root = document.GetRoot(readMembers);
  // "Resources" has to be the first key: {"PassSlots": [], "Resources": []} is refused. The
  // branches below only find out which message fits: an empty root, a wrong type or another key in
  // its place.
  if (!parser.CheckItem(first, JsonType::Array, "Resources")) {
    if (first == vJSONParser::kNone)
      root.Tell("%s : the document has no \"Resources\"; %s", kRead, kLost);
    else if (std::string_view(parser.GetKey(first)) == "Resources")
      root.Tell("%s : \"Resources\" is %s where an array of resources belongs; %s", kRead,
                vPassReadContext::DescribeValue(parser, first), kLost);
    else
      root.Tell("%s : the first key is \"%s\" where \"Resources\" belongs; %s", kRead, parser.GetKey(first), kLost);
    return;
  }

  for (const vPassReadContext& element : GetResources(root)) {
    const ResourceDesc resource = ReadResource(element);
    // Can be tested only once the name has been read. Skipping the rest also means that the unread
    // keys of an ignored declaration are not told.
    if (vPassResourceManager::IsBackBuffer(resource.name)) {
      element.Tell("%s : the back buffer is not declared: passes reach it by its name whatever is declared, so this "
                   "declaration is ignored", kRead);
      continue;
    }
    // The keys of an unknown type are not read, and need no word of their own.
    if (resource.type != ResourceDesc::EType::Unknown) element.TellUnreadMembers();
    // A resource of unknown type is appended too, although nothing is made of it.
    desc.resources.Append(resource);
  }
  // Comes before the root's unread members are told, or "PassSlots" would be listed among them.
  desc.passSlots = ReadPassSlots(root);
  root.TellUnreadMembers(vPassReadContext::Depth::Members);
}

/// Whether memory lasted while `read` ran. Containers that run short stay as they were, so a description read without
/// it lacks parts.
template <class Read>
bool ReadWhole(const Read& read) {
  // Has to exist before `read` runs. The callers parse inside `read`, so memory that runs short
  // during parsing counts as well.
  const ZUN::vAllocationWatch watch;
  read();
  return !watch.HasFailed();
}

}  // namespace

// Whether the text could be parsed is found in desc.sources.isFiltersParsed, not in the result.
bool vPassSystemDesc::ReadFiltersFromBuffer(vPassSystemDesc& desc, const char* json) {
  return ReadWhole([&] { ReadFilters(desc, ParseText(json, "the filters text")); });
}

bool vPassSystemDesc::ReadFiltersFromFile(vPassSystemDesc& desc, const char* path) {
  return ReadWhole([&] { ReadFilters(desc, ParseFile(path)); });
}

// After false, desc.layers can hold just the part that was read before memory ran short.
bool vPassSystemDesc::ReadLayersConfigFromBuffer(vPassSystemDesc& desc, const char* json) {
  return ReadWhole([&] { ReadLayers(desc, ParseText(json, "the layers text")); });
}

bool vPassSystemDesc::ReadLayersConfigFromFile(vPassSystemDesc& desc, const char* path) {
  return ReadWhole([&] { ReadLayers(desc, ParseFile(path)); });
}

// True can also mean that the document was refused and the old pass slots are still in place, so
// isResourcesParsed alone does not show that resources were read.
bool vPassSystemDesc::ReadResourceSetFromBuffer(vPassSystemDesc& desc, const char* json) {
  return ReadWhole([&] { ReadResourceSet(desc, ParseText(json, "the resource-set text")); });
}

bool vPassSystemDesc::ReadResourceSetFromFile(vPassSystemDesc& desc, const char* path) {
  return ReadWhole([&] { ReadResourceSet(desc, ParseFile(path)); });
}
