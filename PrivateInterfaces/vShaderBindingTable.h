#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "graphics/vDrawNamer.h"
#include "graphics/vRayTracing.h"
#include "graphics/vShader.h"
#include "kernel/vHash.h"
#include "scene/vMaterial.h"
#include "scene/vRuntimeMaterial.h"
#include "shaders/vResourcesGenerationDescription.h"

class vMaterialTable;

/// Says which shaders a ray runs: one ray-generation record, one miss record, and a hit record for each material of
/// the traced scene. Beside it, it keeps the buffer of material records through which hit shaders find their constants
/// and textures. The GPU objects are rebuilt only when something changed.
///
/// Owned by a `vAccelerationStructure`. One material table at a time fills it, and the ray-tracing pass calls
/// `UpdateMaterialRecords` and then `Prepare` before each trace. Frame thread only.
class vShaderBindingTable final : private vGraphicsCore::vHitGroupNamer {
 public:
  struct ShaderRecord {
    std::vector<std::byte> payload;  ///< What shaders read as their `shaderRecordEXT` block.
    uint32_t group = 0;              ///< The number of its shader group in the program.
    std::variant<vHitGroupShaders, handletd<vShader>> shaders;
  };

  struct RecordGroup {
    std::vector<ShaderRecord> records;
    vSBT::Section section;
  };

  struct MaterialEntry {
    const vMaterial* material = nullptr;
    uint32_t slot = 0;      ///< In the material table.
    uint32_t hitGroup = 0;  ///< Written by `AddHitGroup`.
  };

  /// An element of the "MaterialBuffer" of shaders, by material slot.
  struct MaterialRecord {
    static constexpr uint32_t kNoTexture = 0xFFFFFFFF;

    std::array<uint32_t, 16> constants{};  ///< Offsets in the constants buffer, by the hit program's block index.
    std::array<uint32_t, 64> textures{};   ///< Indices into `GetTextures`.

    bool operator==(const MaterialRecord&) const = default;
  };
  static_assert(sizeof(MaterialRecord) == 320);

  /// What a trace binds. Both are null when nothing can be traced.
  struct Prepared {
    const vRuntimeMaterial* runtimeMaterial = nullptr;
    handletd<vSBT> sbt;
  };

  /// Asks the running back-end for its alignments.
  vShaderBindingTable();
  vShaderBindingTable(const vShaderBindingTable&) = delete;
  vShaderBindingTable& operator=(const vShaderBindingTable&) = delete;
  ~vShaderBindingTable();

  /// @name For the material table
  /// @{

  /// Returns the index of a new hit record, which has no shaders until `UpdateMaterialRecords`.
  uint32_t AddHitGroup(MaterialEntry& entry);
  /// The last hit group takes the place, and so the index, of the removed one. Returns the slot of its material.
  std::optional<uint32_t> RemoveHitGroup(uint32_t index);
  void ClearMaterials();
  ShaderRecord& GetHitRecord(uint32_t index) { return m_hitGroups.records[index]; }

  void SetMaterialConstants(uint32_t slot, const ZUN::vString& constantBuffer, uint32_t reference);
  /// `bindingKey` is the hash of the texture parameter's name.
  void SetMaterialTexture(uint32_t slot, uint32_t bindingKey, vTextureResource* texture);
  void SetMaterialSampler(uint32_t slot, uint32_t bindingKey, handletd<vSampler> sampler);
  /// Forgets the slot's constants and textures.
  void ClearMaterialSlot(uint32_t slot);

  /// The table that fills this one; kept by `vMaterialTable::SetSBT`.
  vMaterialTable* materialTable = nullptr;
  /// @}

  /// @name For the ray-tracing pass
  /// @{

  /// Gives the hit records their shaders, and brings the material records and the list of textures up to date. A
  /// texture takes one place in the list however many materials sample it with one sampler. The host's materials
  /// (of effects that are not a client's) get their places first, so that a client's cannot take them; a texture that
  /// finds no place in the program's array reads as none, and its material is told once.
  void UpdateMaterialRecords(const ZUN::vSmartPtr<vMaterial>& rayGenMaterial, handletd<vShaderOptions> options,
                             handletd<vPassParameters> passParameters);
  /// Hit records run only the shaders that `UpdateMaterialRecords` made for this ray-generation material; a record
  /// made for another runs none here. A failure is tried again by the next call.
  Prepared Prepare(const ZUN::vSmartPtr<vMaterial>& rayGenMaterial, handletd<vShaderOptions> options,
                   const vMaterial::PassResources& resources, handletd<vPassParameters> passParameters,
                   vColorMode::Type colorMode);

  handletd<vBuffer> GetMaterialRecordBuffer() const { return m_materialRecordBuffer; }
  /// Always 0: per-node constants are not made for ray tracing.
  handletd<vBuffer> GetPerMatrixOffsetBuffer() const { return {}; }
  const vMaterial::TextureList& GetTextures() const { return m_textures; }
  const vArray<handletd<vSampler>>& GetSamplers() const { return m_samplers; }

  /// Those of the pass that traced last.
  handletd<vShaderOptions> shaderOptions;
  /// @}

  const RecordGroup& GetHitGroups() const { return m_hitGroups; }
  handletd<vSBT> GetTable() const { return m_sbt; }
  /// The size asked of the back-end for the current table.
  uint32_t GetCapacity() const { return m_capacity; }

  /// The table as a node of a Graphviz graph.
  friend std::ostream& operator<<(std::ostream& stream, const vShaderBindingTable& table);

 private:
  enum Dirty : uint32_t { kRayGenDirty = 1, kHitGroupsDirty = 2, kMissDirty = 4 };

  /// What decides a material's hit shaders.
  struct HitProgramKey {
    uint64_t material = 0;  // serials, as is the next
    uint64_t rayGenMaterial = 0;
    uint16_t revision = 0;  // shader revisions, as is the next
    uint16_t rayGenRevision = 0;
    handletd<vShaderOptions> options;
    handletd<vPassParameters> passParameters;

    bool operator==(const HitProgramKey&) const = default;
  };

  struct HitMaterial {
    MaterialEntry entry;
    HitProgramKey key;
    vResourcesGenerationDescription declarations;  // what its hit shaders declare
  };

  struct MaterialSlot {
    struct Texture {
      ZUN::vSmartPtr<vTextureResource> texture;
      handletd<vSampler> sampler;
    };

    ZUN::vHash<ZUN::vString, uint32_t> constants;
    ZUN::vHash<uint32_t, Texture> textures;
  };

  /// The material of the hit record.
  std::string NameHitGroup(uint32_t index) const override;
  MaterialSlot& _EnsureSlot(uint32_t slot);
  void _UpdateHitShaders(HitMaterial& hit, vMaterial& rayGenMaterial, handletd<vShaderOptions> options,
                         handletd<vPassParameters> passParameters);
  MaterialRecord _GatherMaterialRecord(const HitMaterial& hit);
  /// The place of a texture in `GetTextures`, which it takes where it has none; nothing where the list is full.
  std::optional<uint32_t> _PlaceTexture(const MaterialSlot::Texture& texture);
  void _TellTexturesFull(const vMaterial& material, const ZUN::vString& texture);
  bool _RefreshRayGen(const ZUN::vSmartPtr<vMaterial>& material, handletd<vShaderOptions> options,
                      const vMaterial::PassResources& resources, handletd<vPassParameters> passParameters,
                      vColorMode::Type colorMode);
  uint32_t _LayOut();
  bool _Rebuild();

  RecordGroup m_rayGen;
  RecordGroup m_miss;
  RecordGroup m_hitGroups;
  uint32_t m_dirty = 0;
  vRayTracingProperties m_device;
  uint32_t m_groupAlignment = 0;
  uint32_t m_capacity = 0;
  handletd<vSBT> m_sbt;

  ZUN::vSmartPtr<vMaterial> m_rayGenMaterial;
  vRuntimeMaterial m_runtimeMaterial;
  vMaterialRevision m_rayGenRevision;

  std::vector<HitMaterial> m_hitMaterials;  // in the order of the hit records
  std::vector<MaterialSlot> m_materialSlots;
  std::vector<MaterialRecord> m_materialRecords;
  handletd<vBuffer> m_materialRecordBuffer;
  vMaterial::TextureList m_textures;
  vArray<handletd<vSampler>> m_samplers;
  /// An element of the program's array of textures.
  struct TextureElement {
    const vTextureResource* texture = nullptr;
    handletd<vSampler> sampler;

    bool operator==(const TextureElement&) const = default;
  };
  struct TextureElementHash {
    size_t operator()(const TextureElement& element) const noexcept;
  };
  /// The place of each element of `m_textures`.
  std::unordered_map<TextureElement, uint32_t, TextureElementHash> m_texturePlaces;
  std::unordered_set<uint64_t> m_toldTexturesFull;  // serials of the materials told
};
