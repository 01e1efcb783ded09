/*
 * Enters the names of an effect's resource lists into one table, list by list, and decides for
 * each repeat whether it is merged or a clash. ClashFinder gathers the findings while EnterAll
 * drops the merged records, and Tell logs them at the end, when the use counts are complete. A
 * single clash makes the result false.
 */
#include "effects/NameClashes.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/vLog.h"

namespace {

/// The lists in the order in which the effect enters them, and what messages call their elements.
enum class Kind { ConstantBuffer, SamplerState, Texture, Image, Buffer, UnorderedBuffer };
// Indexed by the value of Kind, so both must keep the same order.
constexpr const char* kKindNames[] = {"a CONSTANT_BUFFER", "a SAMPLER_STATE", "a SAMPLER",
                                      "an IMAGE",          "a BUFFER",        "an UNORDERED_BUFFER"};

struct NameUse {
  Kind first;
  size_t count = 1;
  bool isTold = false;
};

class ClashFinder {
 public:
  explicit ClashFinder(bool isClient) : m_isClient(isClient) {}

  /// Whether the element keeps its place in the description.
  bool Enter(std::string_view name, Kind kind) {
    if (name.empty()) return true;  // a record that takes its name elsewhere, or that has none, which is told apart
    const auto [use, isNew] = m_uses.try_emplace(std::string(name), NameUse{kind});
    if (isNew) return true;
    // True at the second use only, so a name used three times is listed once, with a count of 3.
    if (use->second.count++ == 1) m_repeated.push_back(&*use);
    // Only a constant buffer that repeats a constant buffer can merge, and only for a client; a
    // sampler of the same name still clashes.
    const bool isMerged = m_isClient && kind == Kind::ConstantBuffer && use->second.first == Kind::ConstantBuffer;
    // The exchange marks the name as told and yields the old mark, so later clashes of that name
    // add no message.
    if (!isMerged && !std::exchange(use->second.isTold, true))
      m_clashes.push_back({use->first, use->second.first, kind});
    // A clashing record keeps its place, as the whole description is refused anyway.
    return !isMerged;
  }

  /// Tells each name once. False when the description cannot be built.
  bool Tell(const char* path) const {
    for (const auto* repeated : m_repeated) {
      const NameUse& use = repeated->second;
      // A name that also clashes gets the error below and not this warning as well.
      if (use.isTold) continue;
      ZUN::LogQova(ZUN::kLogWarning,
                   "%s : CONSTANT_BUFFER %s is declared %zu times, those of the effect's model included (a model "
                   "declares the buffers that it reads); it is read once",
                   path, repeated->first.c_str(), use.count);
    }
    for (const Clash& clash : m_clashes) {
      ZUN::LogQova(ZUN::kLogError,
                   "%s : the name %s is given to %s and again to %s, where an effect's buffers, samplers, textures and "
                   "images share one set of names; the effect is not loaded",
                   path, clash.name.c_str(), kKindNames[static_cast<int>(clash.first)],
                   kKindNames[static_cast<int>(clash.again)]);
    }
    return m_clashes.empty();
  }

 private:
  struct Clash {
    std::string name;
    Kind first;
    Kind again;
  };

  const bool m_isClient;
  std::unordered_map<std::string, NameUse> m_uses;
  // These point into m_uses, whose elements stay where they are when the map grows.
  std::vector<const std::pair<const std::string, NameUse>*> m_repeated;  // in the order of their second use
  std::vector<Clash> m_clashes;
};

template <class Element>
void EnterAll(ClashFinder& finder, vArray<Element>& list, Kind kind) {
  // Every name is entered before any record is moved, since `i` must match a record's place in the
  // untouched list.
  std::vector<bool> isKept;
  for (const Element& element : list) isKept.push_back(finder.Enter(element.name.View(), kind));
  if (std::ranges::find(isKept, false) == isKept.end()) return;
  vArray<Element> kept;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (isKept[i]) kept.Append(std::move(list[i]));
  }
  list = std::move(kept);
}

}  // namespace

bool ResolveNameClashes(vEffectDesc& desc, const char* path, bool isClient) {
  ClashFinder finder(isClient);
  // The order of these calls settles which kind a message names first.
  EnterAll(finder, desc.constantBuffers, Kind::ConstantBuffer);
  EnterAll(finder, desc.samplers, Kind::SamplerState);
  EnterAll(finder, desc.textures, Kind::Texture);
  EnterAll(finder, desc.images, Kind::Image);
  EnterAll(finder, desc.buffers, Kind::Buffer);
  EnterAll(finder, desc.unorderedBuffers, Kind::UnorderedBuffer);
  return finder.Tell(path);
}
