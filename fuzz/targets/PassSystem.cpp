#include <algorithm>

#include "Harness.h"
#include "Target.h"

namespace fuzz {
namespace {

struct Documents {
  std::string resources, layers, filters;
};

/// The input is one document, or else a resource set, layers and filters in that order, with form feeds between them.
/// The showcases supply those that it lacks.
Documents Split(std::string_view input) {
  static const Documents s_defaults = {ReadInputs("examples/showcases/common/resources.json").at(0).bytes,
                                       ReadInputs("examples/showcases/forward/layers.json").at(0).bytes,
                                       ReadInputs("examples/showcases/common/filters.json").at(0).bytes};
  Documents documents = s_defaults;
  if (input.find('\f') == input.npos) {
    const bool hasPasses = input.find("\"Action\"") != input.npos;
    const bool hasResources = input.find("\"Resources\"") != input.npos;
    (hasPasses ? documents.layers : hasResources ? documents.resources : documents.filters) = input;
    return documents;
  }
  for (std::string* document : {&documents.resources, &documents.layers, &documents.filters}) {
    if (input.empty()) break;
    *document = input.substr(0, input.find('\f'));
    input.remove_prefix(std::min(input.size(), document->size() + 1));
  }
  return documents;
}

bool RenderPassSystem(Harness& harness, std::string_view input) {
  const Documents documents = Split(input);
  vPassSystemDesc desc;
  vPassSystemDesc::ReadFiltersFromBuffer(desc, documents.filters.c_str());
  vPassSystemDesc::ReadResourceSetFromBuffer(desc, documents.resources.c_str());
  vPassSystemDesc::ReadLayersConfigFromBuffer(desc, documents.layers.c_str());

  const size_t messageCount = harness.CountMessages();
  const bool drawn = harness.Scene().SetPasses(desc) && harness.Scene().Draw();
  harness.Scene().DropPasses();
  return drawn && !desc.layers.IsEmpty() && harness.CountMessages() == messageCount;
}

}  // namespace

const Target kPassSystem = {"pass-system", Target::Syntax::JSON, {"examples/showcases/*/*.json"}, RenderPassSystem};

}  // namespace fuzz
