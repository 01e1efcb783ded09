#pragma once

#include "kernel/vExport.h"
#include "kernel/vUInt128.h"

#include <span>
#include <string>
#include <vector>

struct vxRenderBatch;
struct vxRenderState;

namespace gfx {

struct RefusalTeller;

/// Logs why a call or command was turned down, and where it came from when the caller has said so
/// (vGraphicsCore::vOriginScope, vGraphicsCore::NameOrigin). Bad input tends to come back every frame, so a text that
/// has been logged already is not logged again. Any thread.
void Refuse(const char* format, ...) VRENDER_PRINTF(1, 2);

/// As Refuse, but a text is logged once whatever draws it, with the first draw's name: for what a file says wrongly,
/// which each group of materials that draws with it would tell again.
void RefuseOnce(const char* format, ...) VRENDER_PRINTF(1, 2);

/// Lets every text be logged again.
void ForgetRefusals();

/// Where what is refused now comes from; null when nobody has said.
const char* FindOrigin();
/// What the draw that is refused now draws; "" when nobody has said.
std::string NameDraw();

/// What the hit groups at `indices` of the ray-tracing program that is being made trace, as the host names them
/// (vGraphicsCore::vHitGroupNamesScope); "" when nobody has said.
std::string NameHitGroups(std::span<const uint32_t> indices);

/// "`prefix`: the first; the second" of texts that were refused while something was tried, or the texts alone where
/// they start with `prefix` already.
std::string JoinRefusals(const std::string& prefix, std::span<const std::string> refused);

/// While one lives on a thread, what is refused there is said to trace `traced` (see NameHitGroups), after its origin.
class TracingScope {
 public:
  explicit TracingScope(std::string traced);
  ~TracingScope();
  TracingScope(const TracingScope&) = delete;
  TracingScope& operator=(const TracingScope&) = delete;

 private:
  const TracingScope* m_previous;
  std::string m_traced;

  friend struct RefusalTeller;
};

/// While one lives on a thread, what is refused there is kept in it, as Refuse was given it, rather than logged: the
/// caller then tells it as the outcome calls for, once, or as it stands with Refuse.
class RefusalCapture {
 public:
  RefusalCapture();
  ~RefusalCapture();
  RefusalCapture(const RefusalCapture&) = delete;
  RefusalCapture& operator=(const RefusalCapture&) = delete;

  const std::vector<std::string>& GetTexts() const { return m_texts; }

 private:
  RefusalCapture* m_previous;
  std::vector<std::string> m_texts;

  friend struct RefusalTeller;
};

/// While a batch runs, what is refused on this thread comes from the origin of the command at `*key`, which the
/// runner keeps pointing at the command it executes; and of a draw, from what the namers of the batch say `*state`
/// draws. The runner keeps `state` at the state of the draws it sets up, null between them.
class CommandOriginScope {
 public:
  CommandOriginScope(const vxRenderBatch& batch, const ZUN::vUInt128* const& key, const vxRenderState* const& state);
  ~CommandOriginScope();
  CommandOriginScope(const CommandOriginScope&) = delete;
  CommandOriginScope& operator=(const CommandOriginScope&) = delete;

 private:
  const CommandOriginScope* m_previous;
  const vxRenderBatch& m_batch;
  const ZUN::vUInt128* const& m_key;
  const vxRenderState* const& m_state;

  friend const char* FindOrigin();
  friend std::string NameDraw();
};

}  // namespace gfx
