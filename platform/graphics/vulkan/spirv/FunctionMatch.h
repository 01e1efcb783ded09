#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/vulkan/spirv/SpirvReader.h"

namespace gfx {

/// A SPIR-V module read by its grammar (SpirvReader.h), which tells every word that is an id from one that is not, for
/// comparing its functions with those of another module, and for the checks of a client stage, which share what it
/// read. Owns a copy of the words, or views those of its caller.
class ParsedModule {
 public:
  ParsedModule(ParsedModule&&) = default;
  ParsedModule& operator=(ParsedModule&&) = default;

  /// What a module keeps of the words: all of them, or what lies outside its functions.
  enum class Scope : uint8_t { Whole, Globals };

  /// Nothing for words that the reader refuses (ReadSpirvModule: the grammar, and the rules of SPIR-V that the host's
  /// checks and edits of a module take for granted: ids within its bound and each defined once; types, constants and
  /// globals defined before their users, with types and constants where a type takes them; no type as a value of code;
  /// no id used that nothing defines), or whose last function does not end. Every instruction is checked, whatever the
  /// scope.
  static std::optional<ParsedModule> Parse(std::span<const uint32_t> words, Scope scope = Scope::Whole);
  /// The same, viewing `words` rather than copying them: they must outlive the module.
  static std::optional<ParsedModule> View(std::span<const uint32_t> words, Scope scope = Scope::Whole);

  /// One instruction as read: views into the module's words and what each of them is.
  using Instruction = SpirvInstruction;
  /// Those of the scope, in the module's order: the checks of a client stage walk them rather than the words.
  std::span<const Instruction> Instructions() const { return m_instructions; }
  std::span<const uint32_t> Words() const { return m_words; }
  /// Whether it holds the code of its functions (Scope::Whole).
  bool HoldsCode() const { return m_holdsCode; }
  /// The module's bound of ids, which the reader proved no larger than its words.
  uint32_t Bound() const { return static_cast<uint32_t>(m_definitions.size()); }

  /// The ids of the functions whose first debug name is `name`.
  std::vector<uint32_t> FunctionsNamed(std::string_view name) const;

  /// A variable declared outside the functions.
  struct GlobalVariable {
    uint32_t id = 0;
    uint32_t storage = 0;  ///< its spv::StorageClass
    uint32_t type = 0;     ///< what it holds
  };
  const std::vector<GlobalVariable>& GlobalVariables() const { return m_variables; }
  /// The opcode that defines a type, and its words after the result, or nothing for an id that no instruction of the
  /// module's outside its functions defines.
  std::optional<std::pair<uint32_t, std::span<const uint32_t>>> DefineType(uint32_t id) const;
  std::string FirstName(uint32_t id) const;
  /// Whether an OpDecorate gives the id this spv::Decoration.
  bool IsDecorated(uint32_t id, uint32_t decoration) const;

 private:
  friend class FunctionMatcher;
  ParsedModule() = default;

  struct Function {
    uint32_t id = 0;
    size_t begin = 0;  ///< the index of its OpFunction
    size_t end = 0;    ///< past its OpFunctionEnd
  };

  /// Keeps what the module's `index`th instruction, one that the module's shape allows, defines and declares; tracks
  /// the function that it may be in.
  void Add(size_t index, bool& isInFunction, size_t& functionStart);
  /// What a pointer type points to, or 0; types precede their users.
  uint32_t PointeeOf(uint32_t pointer) const;
  const Instruction* Definition(uint32_t id) const;
  /// Of m_annotations, those of one target.
  std::span<const std::pair<uint32_t, size_t>> AnnotationsOf(uint32_t id) const {
    return ByTarget(m_annotations, m_annotationStarts, id);
  }
  /// Of pairs sorted by target, those of `id`, which `starts` gives the first of by target, and past the last target
  /// its end.
  static std::span<const std::pair<uint32_t, size_t>> ByTarget(std::span<const std::pair<uint32_t, size_t>> targeted,
                                                               std::span<const uint32_t> starts, uint32_t id);
  /// What names and decorates an id, by opcode and then by the words after the target: equal lists of two ids say
  /// the same of each. Fills `annotations`, whose room a caller keeps between calls.
  void Annotations(uint32_t id, std::vector<const Instruction*>& annotations) const;
  /// An annotation's words after its target.
  static std::span<const uint32_t> AfterTarget(const Instruction& annotation);
  bool IsOddlyDecorated(uint32_t id) const { return m_oddlyDecorated.contains(id); }
  /// Sorts pairs of a target and an index by target, each target's in their order, and fills `starts` by target with
  /// where its pairs begin, and past the last target with their end; false for a target past `bound`.
  static bool SortByTarget(std::vector<std::pair<uint32_t, size_t>>& targeted, uint32_t bound,
                           std::vector<uint32_t>& starts);

  static std::optional<ParsedModule> Read(std::span<const uint32_t> words, Scope scope, bool isCopied);

  // Moved, never copied: the instructions view the words and their kinds.
  std::vector<uint32_t> m_ownWords;    // empty where the module views its caller's
  std::span<const uint32_t> m_words;  // its own or its caller's
  std::vector<SpirvWord> m_kinds;
  std::vector<Instruction> m_instructions;
  std::vector<uint32_t> m_definitions;  // by id: the index of its instruction plus 1, or 0
  /// Of each annotation and each debug name, its target and the index of its instruction, by target and then in order;
  /// and by target, where its own begin.
  std::vector<std::pair<uint32_t, size_t>> m_annotations;
  std::vector<std::pair<uint32_t, size_t>> m_names;
  std::vector<uint32_t> m_annotationStarts;
  std::vector<uint32_t> m_nameStarts;
  /// Targets of decorations that name ids or groups, which glslang does not write and this does not compare.
  std::set<uint32_t> m_oddlyDecorated;
  std::vector<Function> m_functions;
  std::vector<GlobalVariable> m_variables;
  bool m_holdsCode = false;
};

/// Pairs of an id of one module and an id of another, as a set of them: by the first module's id, the first id of the
/// other that it was paired with, and in a set those after it, which only modules that are not alike in every type
/// and constant give. Ids past `bound` go to the set too, as does the largest number as the other.
class IdPairs {
 public:
  explicit IdPairs(uint32_t bound) : m_first(bound) {}
  /// False where the pair was there already; otherwise it is from now on.
  bool Insert(uint32_t id, uint32_t other);

 private:
  std::vector<uint32_t> m_first;  // by id: the other plus 1, or 0
  std::set<std::pair<uint32_t, uint32_t>> m_more;
};

/// Tells whether a function of one module is instruction for instruction a function of another: the results of the one
/// mapped one to one onto those of the other, in order; the types and constants that they use the same by their
/// definitions, decorations and debug names; global variables and called functions mapped one to one between the
/// modules, variables by what they are and functions by name and type. The code of a called function is not compared:
/// a caller compares it on its own. Every pair that one matcher compares shares its map of variables and functions.
class FunctionMatcher {
 public:
  FunctionMatcher(const ParsedModule& reference, const ParsedModule& other) : m_reference(reference), m_other(other) {}

  bool Matches(uint32_t referenceFunction, uint32_t otherFunction);
  /// The same of two global variables: what they hold, where, and how they are decorated and named.
  bool MatchesVariable(uint32_t referenceVariable, uint32_t otherVariable);

 private:
  using Instruction = ParsedModule::Instruction;

  bool MatchInstructions(const Instruction& reference, const Instruction& other, uint32_t depth);
  bool MatchId(uint32_t reference, uint32_t other, uint32_t depth);
  bool MatchLocal(uint32_t reference, uint32_t other);
  bool MatchGlobal(uint32_t reference, uint32_t other, uint32_t depth);
  bool MatchAnnotations(uint32_t reference, uint32_t other);
  /// Whether two annotations say the same after their targets.
  static bool IsSameAnnotation(const Instruction& reference, const Instruction& other);
  static bool MapOneToOne(std::unordered_map<uint32_t, uint32_t>& forth, std::unordered_map<uint32_t, uint32_t>& back,
                          uint32_t reference, uint32_t other, bool& isNew);

  const ParsedModule& m_reference;
  const ParsedModule& m_other;
  std::unordered_map<uint32_t, uint32_t> m_globals, m_globalsBack;  // variables and functions
  IdPairs m_sameValues{m_reference.Bound()};                        // types and constants, proven or being proven
  std::unordered_map<uint32_t, uint32_t> m_locals, m_localsBack;    // of the pair being compared
  std::set<uint32_t> m_referenceLocals, m_otherLocals;
  std::vector<const Instruction*> m_referenceAnnotations, m_otherAnnotations;  // room for MatchAnnotations
};

}  // namespace gfx
