/*
 * Makes vertex declarations and keeps them in a registry that owns one for each distinct
 * description. CreateInstance normalizes a description, looks it up and builds a declaration only
 * when none matches, so equal descriptions share one pointer. The common declarations pack their
 * attributes, go through CreateInstance as well and are remembered in an array of bare pointers,
 * which has to be emptied along with the registry. Each new declaration works out its vertex sizes
 * and stream count, then asks the graphics core for a layout.
 */
#include "core/vVertexDeclaration.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRstMesh.h"
#include "kernel/vFormat.h"
#include "kernel/vHash.h"
#include "kernel/vImmortal.h"
#include "kernel/vLog.h"

using namespace vVertexSemantic;

namespace {

// Hashes the raw bytes of the used attributes only. A semantic enters as its address, not its
// text, so the same name stored elsewhere hashes differently.
struct DescHash {
  uint32_t operator()(const vLayout::Desc& desc) const {
    return ZUN::MurmurHash3_x86_32(desc.attributes.data(), desc.attributeCount * sizeof(vLayout::Attribute), 0);
  }
};

auto& Declarations() {
  static ZUN::vImmortal<ZUN::vHash<vLayout::Desc, ZUN::vRefPtr<vVertexDeclaration>, DescHash>> s_Declarations;
  return *s_Declarations;
}

// One past the attribute's last byte within a vertex, in 64 bits so that a large offset cannot
// wrap. A Float2 at offset 24 ends at 32.
uint64_t GetEnd(const vLayout::Attribute& attribute) {
  return uint64_t{attribute.offset} + vAttribFormat::GetSize(attribute.format);
}

/// The description without whatever the caller left in its unused parts; empty if no declaration can hold it.
std::optional<vLayout::Desc> Normalize(const vLayout::Desc& desc) {
  constexpr const char* kRefusal = "vVertexDeclaration::CreateInstance : no declaration is made, as %s";
  if (desc.attributeCount > vLayout::kMaxAttributes) {
    ZUN::LogDefault(ZUN::kLogWarning, kRefusal,
                    ZUN::Format("there are more than %u attributes", vLayout::kMaxAttributes).c_str());
    return std::nullopt;
  }

  // Entries past attributeCount keep their defaults, whatever the caller had there.
  vLayout::Desc normalized{.attributeCount = desc.attributeCount};
  for (uint32_t i = 0; i < desc.attributeCount; ++i) {
    const vLayout::Attribute& attribute = desc.attributes[i];
    // Serves the warnings only; an attribute with a null semantic is still accepted.
    const std::string name = attribute.semantic ? attribute.semantic : "without a name";
    if (attribute.stream >= vLayout::kMaxStreams) {
      ZUN::LogDefault(ZUN::kLogWarning, kRefusal,
                      ZUN::Format("the attribute %s is in stream %u", name.c_str(), attribute.stream).c_str());
      return std::nullopt;
    }
    // A vertex-buffer binding holds its stride in 16 bits.
    if (!std::in_range<decltype(vCommandData_VertexBuffer::stride)>(GetEnd(attribute))) {
      ZUN::LogDefault(ZUN::kLogWarning, kRefusal,
                      ZUN::Format("the attribute %s ends at byte %llu, past what a vertex's stride can hold",
                                  name.c_str(), static_cast<unsigned long long>(GetEnd(attribute)))
                          .c_str());
      return std::nullopt;
    }
    normalized.attributes[i] = {.semantic = attribute.semantic,
                                .format = attribute.format,
                                .offset = attribute.offset,
                                .stream = attribute.stream,
                                .perInstance = attribute.perInstance,
                                .userValue = attribute.userValue};
  }
  return normalized;
}

enum class Common { Position, PositionNormal, PositionColor, PositionUV, PositionNormalColor, PositionNormalUV, Count };

/// The common declarations that have been made, which hosts may ask for with every mesh. The registry owns them, and
/// they go with it.
std::array<vVertexDeclaration*, static_cast<size_t>(Common::Count)>& CommonDeclarations() {
  static std::array<vVertexDeclaration*, static_cast<size_t>(Common::Count)> s_common{};
  return s_common;
}

/// The attributes back to back in stream 0. The registry is what keeps a default declaration.
vVertexDeclaration* Packed(Common common, std::initializer_list<vLayout::Attribute> attributes) {
  // A reference into the array, so the assignment at the end fills the slot. A refused declaration
  // leaves it null, and the next call tries again.
  vVertexDeclaration*& known = CommonDeclarations()[static_cast<size_t>(common)];
  if (known) return known;
  vLayout::Desc desc;
  uint32_t offset = 0;
  for (vLayout::Attribute attribute : attributes) {
    // Float3, Float3 and Float2 get the offsets 0, 12 and 24, for a vertex of 32 bytes.
    attribute.offset = offset;
    offset += vAttribFormat::GetSize(attribute.format);
    desc.attributes[desc.attributeCount++] = attribute;
  }
  known = vVertexDeclaration::CreateInstance(desc);
  return known;
}

constexpr vLayout::Attribute kPositionAttribute{kPosition, vAttribFormat::Float3};
constexpr vLayout::Attribute kNormalAttribute{kNormal, vAttribFormat::Float3};
constexpr vLayout::Attribute kUVAttribute{kTexCoord0, vAttribFormat::Float2};

}  // namespace

vVertexDeclaration* vVertexDeclaration::CreateInstance(const vLayout::Desc& desc) {
  const std::optional<vLayout::Desc> normalized = Normalize(desc);
  if (!normalized) return nullptr;
  // The registry keeps the reference; the caller gets a bare pointer that lasts until the registry
  // is cleared, unless it takes a reference.
  if (const auto* known = Declarations().Find(*normalized)) return known->Get();

  ZUN::vRefPtr declaration = new vVertexDeclaration(*normalized);
  // One that the running back-end refused (it said why) could feed no draw.
  const vRasterizerManager* backEnd = vRasterizerManager::GetInstance();
  // With no back-end ready, the declaration is kept even though it has no layout.
  if (!declaration->m_layout && backEnd && backEnd->IsReady()) return nullptr;
  const auto* entry = Declarations().Insert(*normalized, std::move(declaration)).entry;
  return entry ? entry->value.Get() : nullptr;
}

vVertexDeclaration* vVertexDeclaration::Position() { return Packed(Common::Position, {kPositionAttribute}); }

vVertexDeclaration* vVertexDeclaration::PositionNormal() {
  return Packed(Common::PositionNormal, {kPositionAttribute, kNormalAttribute});
}

vVertexDeclaration* vVertexDeclaration::PositionColor() {
  return Packed(Common::PositionColor, {kPositionAttribute, {kColor, vAttribFormat::Float3}});
}

vVertexDeclaration* vVertexDeclaration::PositionUV() {
  return Packed(Common::PositionUV, {kPositionAttribute, kUVAttribute});
}

// The colour is UByte4N here, not the Float3 of PositionColor, so a vertex takes 12 + 12 + 4 = 28
// bytes.
vVertexDeclaration* vVertexDeclaration::PositionNormalColor() {
  return Packed(Common::PositionNormalColor, {kPositionAttribute, kNormalAttribute, {kColor, vAttribFormat::UByte4N}});
}

vVertexDeclaration* vVertexDeclaration::PositionNormalUV() {
  return Packed(Common::PositionNormalUV, {kPositionAttribute, kNormalAttribute, kUVAttribute});
}

bool vVertexDeclaration::DeleteDefaultDeclarations() {
  // Emptied too, since its bare pointers would outlive the declarations that Clear releases.
  CommonDeclarations() = {};
  Declarations().Clear();
  return true;
}

vVertexDeclaration::vVertexDeclaration(const vLayout::Desc& desc) : m_desc(desc) {
  for (const vLayout::Attribute& attribute : GetAttributes()) {
    uint32_t& vertexSize = m_vertexSizes[attribute.stream];
    // The furthest end counts, so gaps are included and the order of attributes does not matter:
    // ends at 12 and 32 give 32. Normalize has bounded the end, so the cast loses nothing.
    vertexSize = std::max(vertexSize, static_cast<uint32_t>(GetEnd(attribute)));
    // Highest stream plus one: attributes in streams 0 and 2 give 3, though stream 1 is unused.
    m_streamCount = std::max(m_streamCount, attribute.stream + 1);
  }
  vGraphicsCore::CreateLayout(nullptr, m_desc, &m_layout);
}

vVertexDeclaration::~vVertexDeclaration() {
  if (m_layout) vGraphicsCore::DeleteLayout(nullptr, m_layout);
}

void vVertexDeclaration::Record(vCommandData_Layout& layout) const { layout.layout = m_layout; }
