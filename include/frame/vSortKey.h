#pragma once

#include <cstdint>

#include "core/vSortOrder.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vUInt128.h"

class vMaterial;
class vRenderMatrix;

/// The 128-bit key that places a run of packets among the commands of a frame, and the functions that build such keys.
///
/// The back-end runs commands in ascending key order. From the top a key holds the pass stage, the blend class, the
/// priority and the group; the pass's sort order decides the rest.
struct VRENDER_API vSortKey {
  /// The three steps of a pass, in the order in which they run.
  enum class Stage : uint32_t {
    Execute = 0,      ///< what the pass itself records: clears, quads, dispatches
    DisplayList = 1,  ///< the draws of its display list
    After = 2,
  };

  static constexpr uint32_t kStagesPerPass = 3;
  static constexpr uint32_t kStageShift = 54;  ///< in the high word

  /// The bits of the high word that put a command in a stage of the pass at `layerIndex`.
  static constexpr uint64_t StageBits(uint32_t layerIndex, Stage stage) {
    return (uint64_t{layerIndex} * kStagesPerPass + static_cast<uint32_t>(stage)) << kStageShift;
  }

  /// Builds a key whose stage bits are 0. Every order but BackToFront and None needs a material.
  static ZUN::vUInt128 Generate(uint16_t priority, uint32_t group, vSortOrder::Type order, const vMaterial* material,
                                handletd<vRenderMatrix> matrix, float depth, uint32_t drawIndex, uint8_t subPriority,
                                uint32_t meshKey, bool firstPacket, bool unifiedVolume, uint16_t blendClass,
                                uint32_t drawOrder);

  /// `Generate`, writing into `key`.
  static void GenerateUnifiedVolDirect(ZUN::vUInt128& key, uint16_t priority, uint32_t group, vSortOrder::Type order,
                                       const vMaterial* material, handletd<vRenderMatrix> matrix, float depth,
                                       uint32_t drawIndex, uint8_t subPriority, uint32_t meshKey, bool firstPacket,
                                       bool unifiedVolume, uint16_t blendClass, uint32_t drawOrder, bool = false);

  /// The earlier form: no priority or draw order, and the low 12 bits of `top` become the stage and blend class.
  static void GenerateDirect(ZUN::vUInt128& key, uint32_t group, vSortOrder::Type order, const vMaterial* material,
                             handletd<vRenderMatrix> matrix, float depth, uint32_t drawIndex, uint8_t subPriority,
                             uint32_t meshKey, uint16_t top);

  /// ORs a depth into a key of a depth order; the key is expected to hold zeros there.
  static ZUN::vUInt128 PatchSortKey(const ZUN::vUInt128& key, vSortOrder::Type order, float depth);

  /// Maps floats to integers that sort in the same order, negative values included.
  static uint32_t _DepthToBits(float depth);
  static constexpr uint32_t _FloatFlip(uint32_t bits) {
    constexpr uint32_t kSign = 0x80000000;
    return (bits & kSign) ? ~bits : bits | kSign;
  }

  bool operator<=(const vSortKey& other) const { return key <= other.key; }

  ZUN::vUInt128 key{};
  uint32_t firstPacket = 0;  ///< in the display list's packet array
  uint32_t packetCount = 0;
};
