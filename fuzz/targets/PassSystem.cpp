/*
 * Splits the input into resources, layers and filters, reads them into one pass system description
 * and draws it while a simulated headset and display system are connected. What the input lacks
 * comes from the showcases, so one mutated document still meets the other two. The seeds join
 * their documents in the order and with the separator that Split expects, so the two must change
 * together.
 */
#include <algorithm>
#include <filesystem>
#include <memory>

#include "Harness.h"
#include "Target.h"
#include "graphics/simulated/vSimulatedDisplaySystem.h"
#include "graphics/simulated/vSimulatedHeadset.h"
#include "kernel/vReadFile.h"
#include "support/Paths.h"

namespace fuzz {
namespace {

constexpr char kSeparator = '\f';

struct Documents {
  std::string resources, layers, filters;
};

/// A headset and a display system for the passes that drive them, for as long as it lives. Between frames only.
class OutsideDevices {
 public:
  OutsideDevices() {
    vHeadsetDriver::Connect(
        std::make_shared<vSimulatedHeadset>(vSimulatedHeadset::Desc{.hasHighResolutionViews = true}));
    vTechViz::Connect(std::make_shared<vSimulatedDisplaySystem>());
  }
  ~OutsideDevices() {
    vHeadsetDriver::Connect(nullptr);
    vTechViz::Connect(nullptr);
  }
  OutsideDevices(const OutsideDevices&) = delete;
  OutsideDevices& operator=(const OutsideDevices&) = delete;
};

/// The input is one document, or else a resource set, layers and filters in that order, with form feeds between them.
/// The showcases supply those that it lacks.
Documents Split(std::string_view input) {
  static const Documents s_defaults = {ReadInputs("examples/showcases/common/resources.json").at(0).bytes,
                                       ReadInputs("examples/showcases/forward/layers.json").at(0).bytes,
                                       ReadInputs("examples/showcases/common/filters.json").at(0).bytes};
  Documents documents = s_defaults;
  if (input.find(kSeparator) == input.npos) {
    // A lone document is told by its text: "Action" makes it the layers, even if "Resources"
    // occurs too, and one with neither is taken for filters.
    const bool hasPasses = input.find("\"Action\"") != input.npos;
    const bool hasResources = input.find("\"Resources\"") != input.npos;
    (hasPasses ? documents.layers : hasResources ? documents.resources : documents.filters) = input;
    return documents;
  }
  // "A\fB" gives resources "A" and layers "B", and filters keep their default. "\fB" makes the
  // resources empty instead of the default, because input was still left when their turn came.
  for (std::string* document : {&documents.resources, &documents.layers, &documents.filters}) {
    if (input.empty()) break;
    *document = input.substr(0, input.find(kSeparator));
    // The last document has no separator after it, and remove_prefix must not be given more than
    // the view holds.
    input.remove_prefix(std::min(input.size(), document->size() + 1));
  }
  return documents;
}

/// Each showcase's pass system, whole: its own documents, and the common ones where it has none.
std::vector<Input> ComposeShowcases() {
  const std::filesystem::path showcases = test::SourceDir() / "examples/showcases";
  const auto readDocument = [&](const std::filesystem::path& folder, const char* name) {
    const bool isOwn = std::filesystem::exists(folder / name);
    return ZUN::ReadWholeFile(((isOwn ? folder : showcases / "common") / name).c_str()).value_or("");
  };
  std::vector<std::filesystem::path> folders(std::filesystem::directory_iterator(showcases), {});
  // A directory is listed in no set order; sorting keeps the seeds' order, and so their numbers,
  // the same between runs.
  std::ranges::sort(folders);
  std::vector<Input> inputs;
  for (const std::filesystem::path& folder : folders) {
    if (!std::filesystem::exists(folder / "layers.json")) continue;
    inputs.push_back({folder, readDocument(folder, "resources.json") + kSeparator +
                                  readDocument(folder, "layers.json") + kSeparator +
                                  readDocument(folder, "filters.json")});
  }
  return inputs;
}

bool RenderPassSystem(Harness& harness, std::string_view input) {
  const OutsideDevices devices;
  const Documents documents = Split(input);
  vPassSystemDesc desc;
  vPassSystemDesc::ReadFiltersFromBuffer(desc, documents.filters.c_str());
  vPassSystemDesc::ReadResourceSetFromBuffer(desc, documents.resources.c_str());
  vPassSystemDesc::ReadLayersConfigFromBuffer(desc, documents.layers.c_str());

  // Taken after the documents are read, so only messages that come while the passes are set, drawn
  // or dropped turn an input down.
  const size_t messageCount = harness.CountMessages();
  const bool drawn = harness.Scene().SetPasses(desc) && harness.Scene().Draw();
  // Runs even when setting or drawing failed, and before `devices` disconnects the headset and the
  // display system.
  harness.Scene().DropPasses();
  return drawn && !desc.layers.IsEmpty() && harness.CountMessages() == messageCount;
}

}  // namespace

const Target kPassSystem = {
    "pass-system", Target::Syntax::JSON, {"examples/showcases/*/*.json"}, RenderPassSystem, ComposeShowcases};

}  // namespace fuzz
