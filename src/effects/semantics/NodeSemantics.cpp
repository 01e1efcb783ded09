/*
 * Computes the values that follow from a node's world matrix, one at a time for `Evaluate` or
 * together as the "FullNode" block. `WriteFullNode` works out the matrices that `destinationReads`
 * asks for and shares one world-view product between the two that need it. On x86-64 its body is
 * also built for AVX and AVX2, and `ChooseFullNodeEvaluator` picks a build at run time.
 * `IsNodeEvaluator` knows these functions by address, so a new node evaluator has to join its
 * list.
 */
#include "effects/semantics/NodeSemantics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "effects/vDynamicCBDesc.h"
#include "kernel/vCPUInfos.h"
#include "kernel/vLog.h"
#include "scene/vRenderMatrix.h"

using ZUN::vMatrix44d;
using ZUN::vMatrix44f;

namespace semantics {
namespace {

/// The block of "FullNode", as shaders declare it.
struct FullNode {
  vMatrix44f world;
  vMatrix44f worldInverseTranspose;
  vMatrix44f worldView;
  vMatrix44f worldViewInverseTranspose;
};
static_assert(sizeof(FullNode) == kFullNodeSize);

// Decides what happens when the determinant is within `kZeroTolerance` of zero. Leaving the
// cofactors unscaled avoids the division, while dividing by an exact zero gives infinities or
// NaNs.
enum class IfSingular { KeepCofactors, DivideAnyway };

/// The cofactors over the determinant. Inline, unlike the kernel's inverses, so that each body of "FullNode" gets it
/// in its own instruction set.
template <IfSingular ifSingular, class T>
ZUN::vTMatrix44<T> InverseTranspose(const ZUN::vTMatrix44<T>& matrix) {
  using Vec3 = ZUN::vTVec3<T>;
  const Vec3 a = matrix.GetRow(0).XYZ(), b = matrix.GetRow(1).XYZ(), c = matrix.GetRow(2).XYZ(),
             d = matrix.GetRow(3).XYZ();
  const auto [x, y, z, w] = matrix.GetColumn(3);
  // The rows are taken in pairs: `s` and `t` come from their first three columns, and `u` and `v`
  // bring in the fourth. For an affine matrix, whose fourth column is 0, 0, 0, 1, `u` vanishes,
  // `v` equals `c`, and the determinant shrinks to (a x b) . c.
  const Vec3 s = a.Cross(b), t = c.Cross(d), u = a * y - b * x, v = c * w - d * z;

  const T determinant = s.Dot(v) + t.Dot(u);
  const bool isLeftUnscaled =
      ifSingular == IfSingular::KeepCofactors && std::abs(determinant) <= ZUN::vTConstants<T>::kZeroTolerance;
  // A uniform scaling by 2 has determinant 8 and cofactors of 4 on the first three diagonal
  // places, and 4 / 8 gives the expected 0.5.
  const T scale = isLeftUnscaled ? 1 : 1 / determinant;
  using Row = ZUN::vTVec4<T>;
  // These are the rows of the inverse already transposed, so no transposition follows.
  return {Row(b.Cross(v) + t * y, -b.Dot(t)) * scale, Row(v.Cross(a) - t * x, a.Dot(t)) * scale,
          Row(d.Cross(u) + s * w, -d.Dot(s)) * scale, Row(u.Cross(c) - s * z, c.Dot(s)) * scale};
}

/// Formed in double, so that nodes far from the origin keep their precision near the camera.
vMatrix44f WorldView(const vMatrix44d& world, const vCamera& camera) {
  const vMatrix44d& view = camera.GetViewMatrix();
  return vMatrix44f(vMatrix44d(view.Transform(world.GetRow(0)), view.Transform(world.GetRow(1)),
                               view.Transform(world.GetRow(2)), view.Transform(world.GetRow(3))));
}

/// Whether the program reads any row of the matrix at `offset` in the block.
bool IsRead(const vSemanticContext& context, size_t offset) {
  constexpr uint32_t kRowCount = sizeof(vMatrix44f) / vSemanticWriter::kPartSize;
  constexpr uint64_t kRows = (uint64_t{1} << kRowCount) - 1;
  // The division binds tighter than the shift, and the shift tighter than the mask. If a part is
  // one 16-byte row, `worldView` at byte 128 gives a shift of 8, so bits 8 to 11 are tested.
  return (context.destinationReads >> offset / vSemanticWriter::kPartSize & kRows) != 0;
}

/// Most programs read one or two of the four matrices, and the inverses cost the most.
[[gnu::flatten]] void WriteFullNode(const vSemanticContext& context, void* destination) {
  // Without a camera not even the world matrices are written, although they do not depend on it.
  if (!destination || !context.camera) return;
  const vMatrix44d& world = vRenderMatrix::Get(context.worldMatrix);
  if (IsRead(context, offsetof(FullNode, world))) Write(destination, world, offsetof(FullNode, world));
  // Inverts the double matrix, whereas `WorldInverseTransposeMatrix` inverts the float one, so the
  // two may differ in their last digits.
  if (IsRead(context, offsetof(FullNode, worldInverseTranspose)))
    Write(destination, InverseTranspose<IfSingular::KeepCofactors>(world), offsetof(FullNode, worldInverseTranspose));

  const bool isViewRead = IsRead(context, offsetof(FullNode, worldView)),
             isViewInverseRead = IsRead(context, offsetof(FullNode, worldViewInverseTranspose));
  if (!isViewRead && !isViewInverseRead) return;
  const vMatrix44f worldView = WorldView(world, *context.camera);
  if (isViewRead) Write(destination, worldView, offsetof(FullNode, worldView));
  if (isViewInverseRead)
    Write(destination, InverseTranspose<IfSingular::DivideAnyway>(worldView),
          offsetof(FullNode, worldViewInverseTranspose));
}

#ifdef __x86_64__
// `flatten` draws the whole body into this function, where the target attribute applies. A plain
// call would run the code built for the baseline instruction set.
[[gnu::flatten, gnu::target("avx")]] void WriteFullNodeAVX(const vSemanticContext& context, void* destination) {
  WriteFullNode(context, destination);
}

[[gnu::flatten, gnu::target("avx2")]] void WriteFullNodeAVX2(const vSemanticContext& context, void* destination) {
  WriteFullNode(context, destination);
}
#endif

}  // namespace

vMatrix44f World(const vSemanticContext& context) { return vMatrix44f(vRenderMatrix::Get(context.worldMatrix)); }

// Takes the context and not a camera, so that `Evaluate` still writes the plain world matrix when
// there is no camera.
vMatrix44f WorldMatrix2D(const vSemanticContext& context) {
  if (!context.stereo || !context.camera) return World(context);
  return World(context).Then(vMatrix44f(context.camera->GetScreenSpaceOffsetMatrix()));
}

vMatrix44f WorldViewMatrix(const vSemanticContext& context, const vCamera& camera) {
  return WorldView(vRenderMatrix::Get(context.worldMatrix), camera);
}

vMatrix44f WorldInverseTransposeMatrix(const vSemanticContext& context) {
  return InverseTranspose<IfSingular::KeepCofactors>(World(context));
}

// Divides even by a vanishing determinant, as the "FullNode" block does for its world-view
// inverse, so both treat a singular matrix alike.
vMatrix44f WorldViewInverseTransposeMatrix(const vSemanticContext& context, const vCamera& camera) {
  return InverseTranspose<IfSingular::DivideAnyway>(WorldViewMatrix(context, camera));
}

bool IsNodeEvaluator(vSemanticManager::Function evaluator) {
  static constexpr vSemanticManager::Function kEvaluators[] = {
      Evaluate<World>,
      Evaluate<WorldMatrix2D>,
      Evaluate<WorldViewMatrix>,
      Evaluate<WorldInverseTransposeMatrix>,
      Evaluate<WorldViewInverseTransposeMatrix>,
      WriteFullNode,
#ifdef __x86_64__
      WriteFullNodeAVX,
      WriteFullNodeAVX2,
#endif
  };
  // Comparing pointers is enough, because a template instance has the same address throughout the
  // program.
  return std::ranges::find(kEvaluators, evaluator) != std::end(kEvaluators);
}

vSemanticManager::Function ChooseFullNodeEvaluator() {
#ifdef __x86_64__
  ZUN::vCPUInfos cpu;
  ZUN::GetCPUInfos(cpu);
  // AVX2 is asked for first: a processor that has it has AVX too, so the other order would not get
  // this far.
  if (cpu.Has(ZUN::vCPUInfos::kAVX2)) return WriteFullNodeAVX2;
  if (cpu.Has(ZUN::vCPUInfos::kAVX)) return WriteFullNodeAVX;
  ZUN::LogDefault(ZUN::kLogError,
                  "You workstation does not support AVX. You are not running on certified configurations.");
#endif
  // Reached without AVX, after the message, and on other architectures, where neither the test nor
  // the message is built.
  return WriteFullNode;
}

}  // namespace semantics
