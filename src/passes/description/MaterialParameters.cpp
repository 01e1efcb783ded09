// The material parameters of a pass: read into the pool, copied out of it, and applied to the pass's material.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "effects/vEffect.h"
#include "frame/vRequestOptions.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vFormat.h"
#include "kernel/vJSONParser.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassReadContext.h"
#include "passes/description/Reports.h"
#include "passes/vPassSystemUtils.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

namespace {

using Type = vEffectParameter::Type;

// Elements of a 4 by 4 matrix, the largest value kept here. Shorter vectors are read into the
// front of an array of this length.
constexpr size_t kMatrixElements = 16;
constexpr char kRead[] = "vPassSystem::Read";

// The value of such a parameter is the text of a resource's name, not numbers.
// SetMaterialParameters asks this to choose between turning the text into an id and loading the
// bytes as numbers.
bool IsPassResource(Type type) {
  return type == Type::Texture || type == Type::Buffer || type == Type::UnorderedBuffer || type == Type::Image;
}

/// Pads the block first. Gives kNoPoolOffset when storage cannot be had.
uint32_t AppendAligned(vBlob& block, const void* bytes, size_t size) {
  if (!vLayerConfig::AlignPool(block)) return kNoPoolOffset;
  // Taken after the padding, so that it names the first byte of the data itself.
  const uint32_t offset = block.Size();
  return block.Append(bytes, size) ? offset : kNoPoolOffset;
}

// A missing text gives "" instead of a read beyond the block. The pointer leads into the list's
// own block, so use it before anything more is appended there.
const char* GetText(const vMaterialParameterList& list, uint32_t offset) {
  return offset == kNoPoolOffset ? "" : reinterpret_cast<const char*>(list.block.Data() + offset);
}

/// The same object, read without messages of its own.
vPassReadContext Quiet(const vPassReadContext& element) {
  // The copy shares the parser, the layer and the record of read members, so its reads still mark
  // their keys. Only the empty place silences Tell.
  vPassReadContext quiet = element;
  quiet.where.clear();
  return quiet;
}

/// Without a "Type" a parameter is an Int, which suits few uniforms: tell what becomes of its value.
void TellMissingType(const vPassReadContext& element, const char* name) {
  const ZUN::vJSONParser& parser = *element.parser;
  const std::optional<double> number = parser.GetNumber(parser.GetValueForKey(element.entry, "Value"));
  // A value with a fraction gets a tail: 1.5 adds ": 1.5 becomes 1". A whole 2 adds nothing, and
  // neither does a value that is no number.
  const std::string becomes = number && *number != std::trunc(*number)
                                  ? ZUN::Format(": %g becomes %d", *number, static_cast<int32_t>(*number))
                                  : std::string();
  element.Tell("%s : \"%s\" has no \"Type\", so it is read as an Int%s", kRead, name, becomes.c_str());
}

// The result is an offset in `block`, not a pointer. When the read fails it is what a fresh
// vPoolString holds, which the callers compare with kNoPoolOffset.
uint32_t AppendString(const vPassReadContext& element, const char* key, vBlob& block) {
  vPoolString text;
  element.Read(key, text, block);
  return text.offset;
}

/// Appends as much of a `Value` as the type takes; zeros when it cannot be read.
template <class Value>
uint32_t AppendNumbers(const vPassReadContext& element, Type type, vBlob& block) {
  // Zeroed first, because the reads below may fail or fill only the front, and the bytes are
  // appended in either case.
  Value value{};
  if constexpr (std::is_arithmetic_v<Value>) {
    element.Read("Value", value);
  } else {
    // The span is cut to the elements that the type has: a size of 12 bytes with 4-byte floats
    // offers 12 / 4 = 3 of the 16 to the reader.
    element.Read("Value", std::span(value).first(vEffectParameter::GetSize(type) / sizeof(value[0])));
  }
  // Stores the type's own size, not the whole array, so the value must later be loaded as the same
  // type.
  return AppendAligned(block, &value, vEffectParameter::GetSize(type));
}

uint32_t AppendValue(const vPassReadContext& element, Type type, vBlob& block) {
  switch (type) {
    case Type::Int: return AppendNumbers<int32_t>(element, type, block);
    case Type::Bool: return AppendNumbers<bool>(element, type, block);
    case Type::Float: return AppendNumbers<float>(element, type, block);
    case Type::Float2:
    case Type::Float3:
    case Type::Float4:
    case Type::Float4x4: return AppendNumbers<std::array<float, kMatrixElements>>(element, type, block);
    case Type::Double4x4: return AppendNumbers<std::array<double, kMatrixElements>>(element, type, block);
    // The resource types come here: their "Value" is a name, kept as text until
    // SetMaterialParameters makes an id of it.
    default: return AppendString(element, "Value", block);
  }
}

/// Values need not be aligned for their type.
template <class Value>
Value Load(const uint8_t* bytes) {
  Value value;
  // The offsets in a request's data may be any number. Copying the bytes works at each of them,
  // where reading through a cast pointer would need an aligned address.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

/// A parameter that the material's effect lacks is not an error: one description may serve several materials.
void SetNumbers(vMaterial& material, const char* name, Type type, const uint8_t* bytes) {
  using Matrix = ZUN::vTMatrix44<float>;
  switch (type) {
    case Type::Int: material.SetParameterInt(name, Load<int32_t>(bytes)); break;
    // Compared as a byte instead of loaded as a bool, since a byte such as 2 is no valid bool;
    // here it counts as true.
    case Type::Bool: material.SetParameterBool(name, *bytes != 0); break;
    case Type::Float: material.SetParameterFloat(name, Load<float>(bytes)); break;
    case Type::Float2: material.SetParameterFloat2(name, Load<ZUN::vVec2f>(bytes)); break;
    case Type::Float3: material.SetParameterFloat3(name, Load<ZUN::vVec3f>(bytes)); break;
    case Type::Float4: material.SetParameterFloat4(name, Load<ZUN::vVec4f>(bytes)); break;
    case Type::Float4x4: material.SetParameterMatrix(name, Load<Matrix>(bytes)); break;
    // The material takes a matrix of floats, so the doubles are narrowed on the way in.
    case Type::Double4x4: material.SetParameterMatrix(name, Matrix(Load<ZUN::vTMatrix44<double>>(bytes))); break;
    // Resource types have no numbers to set, so the material stays as it is.
    default: break;
  }
}

}  // namespace

void vPassSystemUtils::ReadMaterialParameters(const vPassReadContext& context, vMaterialParameterList::Record& direct,
                                              vMaterialParameterList::Record& fromSource) {
  // Each list has a block of its own, and the offsets in its entries count from the start of that
  // block. The block can therefore be moved into the pool, and out again, as one piece without
  // touching the entries.
  vMaterialParameterList directList;
  vMaterialParameterList sourceList;
  for (const vPassReadContext& element : context.GetElements("MaterialParameters")) {
    vMaterialParameterEntry entry;
    // A "Type" that is present but cannot be read still counts as given, so the message about a
    // missing type is kept for elements that have no such key.
    const bool hasType = element.ReadEnum("Type", entry.type) || element.Has("Type");
    element.ReadNameId("DataSource", entry.dataSource);
    // An id of 0 means that there is no source. The list has to be chosen before the name is
    // appended, because the name must land in the same block that the entry's offsets refer to.
    vMaterialParameterList& list = entry.dataSource != 0 ? sourceList : directList;
    entry.name = AppendString(element, "Name", list.block);
    // A "Name" of the wrong type has already been told by the read, so only an absent one is told
    // here.
    if (entry.name == kNoPoolOffset && !element.Has("Name"))
      element.Tell("%s : the parameter has no \"Name\"; it is not set", kRead);
    // The value comes from the request later on, so neither a missing "Type" nor a missing "Value"
    // is worth a message.
    if (entry.dataSource != 0) {
      list.entries.Append(entry);
      continue;
    }
    if (!hasType) TellMissingType(element, GetText(list, entry.name));
    // Without a name the parameter is not set at all, which has been told above, so nothing is
    // said of its value.
    if (!element.Has("Value") && entry.name != kNoPoolOffset)
      element.Tell("%s : \"%s\" has no \"Value\"; it is set to zero", kRead, GetText(list, entry.name));
    // Without a "Type" the value is read quietly as an Int: TellMissingType has just told what a
    // fraction becomes, and the read would tell it a second time.
    entry.value = AppendValue(hasType ? element : Quiet(element), entry.type, list.block);
    list.entries.Append(entry);
  }
  _StoreParameterList(directList, context.layer->pool, direct);
  _StoreParameterList(sourceList, context.layer->pool, fromSource);
}

void vPassSystemUtils::_StoreParameterList(const vMaterialParameterList& list, vBlob& pool,
                                           vMaterialParameterList::Record& record) {
  // Cleared first, so that each early end below leaves a record of no parameters.
  record = {};
  // An empty block means that no entry has a name or a value, so there is nothing that could be
  // set.
  if (list.entries.IsEmpty() || list.block.IsEmpty()) return;
  // Padded, because CopyParameterList views these bytes in place as entries. The block is padded
  // too, which keeps the alignment that its values were given inside the list.
  const uint32_t entries = AppendAligned(pool, list.entries.Data(), std::span(list.entries).size_bytes());
  const uint32_t block = AppendAligned(pool, list.block.Data(), list.block.Size());
  // Both parts or neither: entries without their block would have offsets that lead nowhere. Bytes
  // already appended for a part that is then dropped stay unused in the pool.
  if (entries != kNoPoolOffset && block != kNoPoolOffset)
    record = {{entries, list.entries.Count()}, {block, list.block.Size()}};
}

vMaterialParameterList vPassSystemUtils::CopyParameterList(const vPassCreationContext& context,
                                                           const vMaterialParameterList::Record& record) {
  vMaterialParameterList list;
  const auto entries = context.GetValues<vMaterialParameterEntry>(record.entries);
  // The block is copied first, and the entries only if that worked. A list that has entries thus
  // has the bytes they refer to, and a failure gives an empty list.
  if (!entries.empty() && list.block.Append(context.pool + record.block.offset, record.block.count))
    list.entries.AppendRange(entries.data(), entries.size());
  return list;
}

void vPassSystemUtils::SetMaterialParameters(vMaterial& material, const vMaterialParameterList& direct,
                                             vArray<uint32_t>& resourceIds) {
  for (const vMaterialParameterEntry& entry : direct.entries) {
    // A value is missing when a resource's name could not be read or storage ran out. Unreadable
    // numbers are not skipped: they were stored as zeros.
    if (entry.name == kNoPoolOffset || entry.value == kNoPoolOffset) continue;
    const char* name = GetText(direct, entry.name);
    if (IsPassResource(entry.type)) {
      const uint32_t id = RememberResourceName(GetText(direct, entry.value));
      // The caller gets one id for each resource parameter, in the order of the entries; a
      // resource named by two parameters appears twice.
      resourceIds.Append(id);
      material.SetPassSystemInput(name, entry.type, id);
    } else {
      SetNumbers(material, name, entry.type, direct.block.Data() + entry.value);
    }
  }
}

namespace {

bool IsDeclared(const vEffect& effect, const char* name) {
  const vEffect::ParametersTable& declared = *effect.GetParametersTable();
  // The effect's tables are keyed by the hash of the name, so the lookup compares hashes, not
  // texts. Numbers and resources are in separate tables, and either one will do.
  const uint32_t hash = ZUN::HashName(name);
  return declared.parameters.Find(hash) || declared.resources.Find(hash);
}

}  // namespace

void vPassSystemUtils::TellUnreadParameters(const vPassCreationContext& context, const vMaterial& material,
                                            std::span<const vMaterialParameterList* const> lists,
                                            const char* subject) {
  const vEffect* effect = material.GetEffect();
  // Without an effect there are no declarations to compare with, so nothing can be called unread.
  if (!effect) return;
  for (const vMaterialParameterList* list : lists) {
    for (const vMaterialParameterEntry& entry : list->entries) {
      // The missing name was told when the description was read.
      if (entry.name == kNoPoolOffset) continue;
      const char* name = GetText(*list, entry.name);
      if (IsDeclared(*effect, name)) continue;
      context.Tell("%s : \"MaterialParameters\" %s names nothing that the effect %s declares; nothing reads it%s",
                   subject, name, effect->GetDesc().name.GetString(),
                   entry.dataSource != 0 ? " or what its \"DataSource\" gives" : "");
    }
  }
}

void vPassSystemUtils::TellUnreadOptions(const std::string& where, handletd<vShaderOptions> options,
                                         std::span<const vEffect* const> effects, const char* subject) {
  // With no effects, every option would look unread, so nothing is told.
  if (!options || effects.empty()) return;
  vArray<vShaderOptionDesc> given;
  vShaderOptions::ListOptions(options, given);
  std::string names;
  for (const vEffect* effect : effects) names += (names.empty() ? "" : ", ") + std::string(effect->GetDesc().name.View());
  for (const vShaderOptionDesc& option : given) {
    // One effect that reads the option is enough. It is told only when none of them does.
    const auto reads = [&](const vEffect* effect) { return effect->ReadsOption(option.name.View()); };
    if (std::ranges::any_of(effects, reads)) continue;
    TellAt(where, "%s : \"ShaderOptions\" %s names an option that nothing of the effect%s %s reads; it changes nothing",
           subject, option.name.GetString(), effects.size() == 1 ? "" : "s", names.c_str());
  }
}

void vPassSystemUtils::TellMissingSources(const std::string& where, const vMaterial& material,
                                          const vMaterialParameterList& fromSource, const vRequestOptions* options,
                                          const char* subject) {
  const vEffect* effect = material.GetEffect();
  if (!effect) return;
  for (const vMaterialParameterEntry& entry : fromSource.entries) {
    // Without request options no source is given, so each named parameter goes on to the checks
    // below.
    if (entry.name == kNoPoolOffset || (options && options->parameters.Find(entry.dataSource))) continue;
    const char* name = GetText(fromSource, entry.name);
    if (!IsDeclared(*effect, name)) continue;  // told as a name that nothing reads
    TellAt(where,
           "%s : \"MaterialParameters\" %s takes its value from the \"DataSource\" %s, which the request does not "
           "give; the parameter keeps the value that the material gives it",
           subject, name, RecallResourceName(entry.dataSource).c_str());
  }
}

void vPassSystemUtils::UpdateMaterialParameters(vMaterial& material, const vMaterialParameterList& fromSource,
                                                const vRequestOptions& options) {
  for (const vMaterialParameterEntry& entry : fromSource.entries) {
    // Runs over the entries that have a "DataSource" and looks each one up anew, so the values
    // follow the request that is passed in.
    if (entry.name != kNoPoolOffset)
      _SetParameterFromSource(options, material, GetText(fromSource, entry.name), entry.dataSource);
  }
}

void vPassSystemUtils::_SetParameterFromSource(const vRequestOptions& options, vMaterial& material, const char* name,
                                               uint32_t dataSource) {
  // The request's type decides, not the one in the pass's description.
  const vRequestOptions::Parameter* source = options.parameters.Find(dataSource);
  // A source that the request lacks leaves the parameter with its present value;
  // TellMissingSources is what reports it.
  if (!source) return;
  // The offset has two meanings: for a texture it is an index into the request's textures,
  // otherwise a byte position in its data. The sum for the data is taken in 64 bits, because in 32
  // bits an offset of 4294967295 plus a size of 4 would wrap to 3 and pass the check. A source out
  // of bounds is skipped.
  if (source->type == Type::Texture) {
    if (source->offset < options.parameterTextures.Count())
      material.SetParameterTexture(name, options.parameterTextures[source->offset].Get());
  } else if (uint64_t{source->offset} + vEffectParameter::GetSize(source->type) <= options.parameterData.Size()) {
    SetNumbers(material, name, source->type, options.parameterData.Data() + source->offset);
  }
}
