#include "graphics/vulkan/spirv/CodeCost.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/vulkan/spirv/SaturatingCount.h"
#include "graphics/vulkan/spirv/TreeWalk.h"

namespace gfx {
namespace {

/// What the device's compiler makes of each kind of node, in the time that a plain operation takes it. Measured on the
/// software device, whose register allocator takes time that grows faster than the code: about a second each for
/// 35,000 plain operations, 300 branches, 300 calls of `sin`, 1,000 variables or 3,000 calls of `dot`.
namespace weight {
constexpr uint64_t kNode = 3;        ///< an operation, a name or a constant
constexpr uint64_t kBranch = 128;    ///< a choice, a loop, a case, a jump, or an && or || that may skip its right side
constexpr uint64_t kExpensive = 384;  ///< a built-in function that the device writes out as a long series, or a texture
constexpr uint64_t kBuiltIn = 8;      ///< any other built-in function
constexpr uint64_t kLocal = 64;       ///< a variable of a function, a parameter or a copy of an argument
}  // namespace weight

constexpr std::string_view kEntryPoint = "main(";

/// The built-in functions from `radians` to `inversesqrt`, trigonometry, powers and roots among them, and sampling.
bool IsExpensive(const glslang::TIntermOperator& node) {
  const glslang::TOperator op = node.getOp();
  return (op >= glslang::EOpRadians && op <= glslang::EOpInverseSqrt) || node.isTexture() || node.isImage() ||
         node.isSparseTexture();
}

bool IsBuiltIn(const glslang::TIntermOperator& node) {
  const glslang::TOperator op = node.getOp();
  return op >= glslang::EOpRadians && op < glslang::EOpKill;
}

bool IsBranch(TIntermNode& node) {
  if (node.getAsSelectionNode() || node.getAsLoopNode() || node.getAsSwitchNode() || node.getAsBranchNode()) {
    return true;
  }
  const glslang::TIntermBinary* binary = node.getAsBinaryNode();
  return binary && (binary->getOp() == glslang::EOpLogicalAnd || binary->getOp() == glslang::EOpLogicalOr);
}

/// The storage of a function's own variables and parameters.
constexpr glslang::TStorageQualifier kLocalStorage[] = {glslang::EvqTemporary, glslang::EvqIn, glslang::EvqOut,
                                                        glslang::EvqInOut, glslang::EvqConstReadOnly};

bool IsLocal(const glslang::TIntermSymbol& symbol) {
  return std::ranges::find(kLocalStorage, symbol.getQualifier().storage) != std::end(kLocalStorage);
}

struct Call {
  const glslang::TIntermAggregate* site;
  std::string_view callee;
};

/// A function's own code, and, once weighed, with its calls in it.
struct Function {
  enum class State { Unweighed, Weighing, Weighed };

  const glslang::TIntermAggregate* definition = nullptr;
  uint64_t ownCost = 0;
  std::vector<Call> calls;
  State state = State::Unweighed;
  uint64_t cost = 0;
  uint32_t depth = 0;  ///< of the calls below it
};

uint64_t WeighNode(TIntermNode& node) {
  if (IsBranch(node)) return weight::kBranch;
  const glslang::TIntermOperator* operation = node.getAsOperator();
  if (!operation) return weight::kNode;
  if (IsExpensive(*operation)) return weight::kExpensive;
  return IsBuiltIn(*operation) ? weight::kBuiltIn : weight::kNode;
}

Function WeighOwnCode(glslang::TIntermAggregate& definition) {
  Function function{.definition = &definition};
  std::unordered_set<long long> locals;
  std::vector<TIntermNode*> pending{&definition};
  while (!pending.empty()) {
    TIntermNode& node = *pending.back();
    pending.pop_back();
    function.ownCost = SaturatingAdd(function.ownCost, WeighNode(node));
    if (const glslang::TIntermSymbol* symbol = node.getAsSymbolNode(); symbol && IsLocal(*symbol)) {
      locals.insert(symbol->getId());
    }
    if (glslang::TIntermAggregate* aggregate = node.getAsAggregate();
        aggregate && aggregate->getOp() == glslang::EOpFunctionCall) {
      function.calls.push_back({aggregate, aggregate->getName().c_str()});
      function.ownCost = SaturatingAdd(function.ownCost, aggregate->getSequence().size() * weight::kLocal);
    }
    ForEachChild(node, [&](TIntermNode& child) { pending.push_back(&child); });
  }
  function.ownCost = SaturatingAdd(function.ownCost, locals.size() * weight::kLocal);
  return function;
}

class CallGraph {
 public:
  explicit CallGraph(TIntermNode& root) {
    glslang::TIntermAggregate* globals = root.getAsAggregate();
    if (!globals) return;
    for (TIntermNode* node : globals->getSequence()) {
      glslang::TIntermAggregate* definition = node ? node->getAsAggregate() : nullptr;
      if (definition && definition->getOp() == glslang::EOpFunction) {
        m_functions.emplace(definition->getName().c_str(), WeighOwnCode(*definition));
      }
    }
  }

  Function* Find(std::string_view name) {
    const auto found = m_functions.find(name);
    return found == m_functions.end() ? nullptr : &found->second;
  }

  /// Weighs `entry` and all that it calls, each function after those it calls. A call that glslang left in a cycle,
  /// or of a function defined nowhere, weighs as an expensive built-in one.
  void Weigh(Function& entry) {
    std::vector<Function*> pending{&entry};
    while (!pending.empty()) {
      Function& function = *pending.back();
      if (function.state == Function::State::Unweighed) {
        function.state = Function::State::Weighing;
        for (const Call& call : function.calls) {
          Function* callee = Find(call.callee);
          if (callee && callee->state == Function::State::Unweighed) pending.push_back(callee);
        }
        continue;
      }
      pending.pop_back();
      if (function.state == Function::State::Weighed) continue;
      function.cost = function.ownCost;
      for (const Call& call : function.calls) {
        const Function* callee = Find(call.callee);
        if (!callee || callee->state != Function::State::Weighed) {
          function.cost = SaturatingAdd(function.cost, weight::kExpensive);
          continue;
        }
        function.cost = SaturatingAdd(function.cost, callee->cost);
        function.depth = std::max(function.depth, callee->depth + 1);
      }
      function.state = Function::State::Weighed;
    }
  }

  /// The weighed function that `function` calls for which `rank` is greatest, with the call.
  template <class Rank>
  std::pair<Function*, const Call*> FindGreatestCallee(const Function& function, const Rank& rank) {
    std::pair<Function*, const Call*> greatest{nullptr, nullptr};
    for (const Call& call : function.calls) {
      Function* callee = Find(call.callee);
      if (!callee || callee->state != Function::State::Weighed) continue;
      if (!greatest.first || rank(*callee) > rank(*greatest.first)) greatest = {callee, &call};
    }
    return greatest;
  }

 private:
  std::unordered_map<std::string_view, Function> m_functions;
};

}  // namespace

std::optional<CodeCostExcess> FindCodeCostPast(TIntermNode& root, const CodeCostLimits& limits) {
  CallGraph graph(root);
  Function* function = graph.Find(kEntryPoint);
  if (!function) return std::nullopt;
  graph.Weigh(*function);

  if (function->depth > limits.callDepth) {
    // Down the deepest calls, to the first that is one too deep.
    for (uint32_t level = 1;; ++level) {
      const auto [callee, call] = graph.FindGreatestCallee(*function, [](const Function& f) { return f.depth; });
      if (level > limits.callDepth) return CodeCostExcess{CodeCostExcess::Limit::CallDepth, 0, call->site->getLoc()};
      function = callee;
    }
  }
  if (function->cost <= limits.cost) return std::nullopt;
  // Down the costliest calls, to the last function that passes the limit.
  for (;;) {
    const auto [callee, call] = graph.FindGreatestCallee(*function, [](const Function& f) { return f.cost; });
    if (!callee || callee->cost <= limits.cost) {
      return CodeCostExcess{CodeCostExcess::Limit::Cost, function->cost, function->definition->getLoc()};
    }
    function = callee;
  }
}

}  // namespace gfx
