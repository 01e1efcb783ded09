#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/vHandles.h"
#include "graphics/vRayTracing.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"

class vRenderMatrix;
struct vExecuteContext;
struct vPushContext;

/// Gathers the ray-tracing instances of a scene into one top-level acceleration structure, and publishes the two
/// buffers through which hit shaders reach an instance's geometry. It rebuilds when an instance has come, gone, changed
/// or moved, and compacts a structure that has stood for five frames.
///
/// Instances are of two kinds. Plain descriptions are added anew for each rebuild. Observed ones live under an
/// `OTIHandle`, until that handle changes or dies. Frame thread only.
class VRENDER_API vBVH {
  struct ObservedEntry;

 public:
  struct TLASDesc {
    handletd<vRenderMatrix> matrix;
    handletd<vBLAS> blas;
    uint32_t hitGroup = 0;  ///< In the shader binding table.
    uint32_t material = 0;  ///< The slot in the material table.

    bool operator==(const TLASDesc&) const = default;
  };

  /// Keeps one instance in a structure for as long as it lives. The structure may die first.
  class VRENDER_API OTIHandle {
   public:
    OTIHandle() = default;
    OTIHandle(OTIHandle&&) noexcept = default;
    OTIHandle& operator=(OTIHandle&& other) noexcept;
    ~OTIHandle() { Reset(); }

    bool IsEmpty() const { return m_entry.expired(); }
    void Reset();

   private:
    friend class vBVH;

    std::weak_ptr<ObservedEntry> m_entry;
  };

  /// The "ObjectDesc" buffer holds 64-bit addresses: that of the constants buffer, then for each instance that of its
  /// indices and those of its attributes. What is absent has address 0.
  static constexpr uint32_t kAttributePlaces = 16;
  static constexpr uint32_t kAddressesPerInstance = 1 + kAttributePlaces;

  /// An element of the "ObjectFormat" buffer, by instance.
  struct ObjectFormat {
    static constexpr uint16_t kAbsent = 0xFFFF;

    /// The attribute's place, for position, normal, tangent, binormal, texture coordinates, legacy UV and light-map
    /// coordinates. The last is unused.
    std::array<uint16_t, 8> slots{};
    std::array<uint16_t, kAttributePlaces> strides{};
    uint16_t indexSize = 0;
    uint16_t hasPackedNormal = 0;
    uint32_t material = 0;
  };
  static_assert(sizeof(ObjectFormat) == 56);

  vBVH() = default;
  /// A copy has the same instances but no GPU objects until it is executed. No handle observes its entries.
  vBVH(const vBVH& other);
  vBVH& operator=(const vBVH& other);
  ~vBVH();

  /// Bottom-level structures to build at the next `Execute`. Repeats, and those built before, cost next to nothing.
  void AddBlasDesc(handletd<vBLAS> blas);
  void AddBlasDescArray(const vArray<handletd<vBLAS>>& structures);
  void SetBlasDesc(const vArray<handletd<vBLAS>>& structures);

  /// Plain descriptions, which together replace the earlier ones at the next `Execute`.
  void AddTlasDesc(const TLASDesc& desc);
  void AddTlasDescArray(const vArray<TLASDesc>& descs);
  void SetTlasDesc(const vArray<TLASDesc>& descs);
  /// Makes `desc` the instance that the handle observes, in place of the one before, in whichever structure that was.
  void AddTlasDesc(OTIHandle& handle, const TLASDesc& desc);

  /// Records what has to be built. Without a push context it only brings its lists up to date.
  void Execute(const vExecuteContext& context);

  handletd<vTLAS> GetTLAS() const { return m_tlas; }
  handletd<vBuffer> GetObjectDescBuffer() const { return m_objectDescBuffer; }
  handletd<vBuffer> GetObjectFormatBuffer() const { return m_objectFormatBuffer; }
  bool IsEmpty() const { return m_instances.empty(); }
  /// The plain descriptions of the current structure.
  const vArray<TLASDesc>& GetBuiltDescs() const { return m_builtDescs; }

 private:
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
  static constexpr uint32_t kFramesUntilCompaction = 5;

  /// Calls `visit` with each description, in the order of the instances.
  template <class Visit>
  void _ForEachInstance(Visit visit) const;
  std::shared_ptr<ObservedEntry> _Observe(const TLASDesc& desc);
  void _StopObserving(ObservedEntry& entry);
  bool _HasMoved() const;
  void RebuildTLAS();
  void _AddBufferEntry(const TLASDesc& desc);
  void _Build(vPushContext& context, bool compact);
  void _CreateObjectBuffers();
  void _Release();

  vArray<handletd<vBLAS>> m_pendingBLAS;
  vArray<TLASDesc> m_addedDescs;
  vArray<TLASDesc> m_builtDescs;
  std::vector<std::shared_ptr<ObservedEntry>> m_observed;
  uint32_t m_firstFreeEntry = kNoEntry;

  handletd<vTLAS> m_tlas;
  std::vector<vTLAS::Instance> m_instances;  // as of the last rebuild
  uint32_t m_compactionCountdown = kFramesUntilCompaction;
  std::vector<handletd<vBuffer>> m_bufferHandles;  // with the offsets, what the addresses are made from
  std::vector<uint32_t> m_bufferOffsets;
  std::vector<ObjectFormat> m_objectFormats;
  handletd<vBuffer> m_objectDescBuffer;
  handletd<vBuffer> m_objectFormatBuffer;
  bool m_isDirty = false;
  bool m_addedChanged = false;
};
