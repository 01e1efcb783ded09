/*
 * Rewrites a SPIR-V module so that blocks it read from variables are read through 64-bit pointers
 * into a constants buffer. A pointer is the buffer's address, from the push constants, plus a word
 * that tells where the block lies. That word is a push constant too, or, when draws are merged,
 * may come from a table row picked by instance. BlockRewriter's constructor adds what the blocks
 * share, and Rewrite then handles them one by one. New instructions gather in m_emitted and are
 * spliced into a function together.
 */
#include "graphics/vulkan/spirv/BlockAddressing.h"

#include <algorithm>
#include <functional>

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;
using Instructions = SpirvModule::Instructions;

/// The size in bytes of the widest scalar in a type, which is the alignment that a load of it may count on.
uint32_t ScalarAlignment(const SpirvModule& module, SpirvId type) {
  const auto& [op, operands] = module.Definition(type);
  switch (op) {
    case spv::OpTypeInt:
    // Operand 0 is the type's own id, so operand 1 is the width in bits: 32 gives an alignment of
    // 4. For the composite types below, operand 1 is the element type.
    case spv::OpTypeFloat: return operands[1] / 8;
    case spv::OpTypeVector:
    case spv::OpTypeMatrix:
    case spv::OpTypeArray: return ScalarAlignment(module, operands[1]);
    case spv::OpTypeStruct: {
      uint32_t alignment = 1;
      // Skips the struct's own id. An empty struct keeps an alignment of 1.
      for (SpirvId member : std::span(operands).subspan(1))
        alignment = std::max(alignment, ScalarAlignment(module, member));
      return alignment;
    }
    // Does not look at what the reference points to, which also ends the recursion for a struct
    // that refers to itself.
    default: return sizeof(uint64_t);  // a buffer reference
  }
}

/// Where an instruction holds the pointer that it reads through, or null.
uint32_t* SourcePointer(Instruction& instruction) {
  // The three instructions share a layout: result type, result id, then the pointer. The result
  // points into the operand list and is void once the instruction moves.
  const spv::Op op = instruction.op;
  const bool reads = op == spv::OpLoad || op == spv::OpAccessChain || op == spv::OpInBoundsAccessChain;
  return reads ? &instruction.operands[2] : nullptr;
}

constexpr uint32_t kWordSize = sizeof(uint32_t);

// Serves one module. It keeps references to the module and the addressing, so both must outlive
// it.
class BlockRewriter {
 public:
  BlockRewriter(SpirvModule& module, const BlockAddressing& addressing)
      : m_module(module), m_addressing(addressing), m_uint(module.IntegerType(32)), m_ulong(module.IntegerType(64)) {
    module.RequireCapability(spv::CapabilityInt64);
    module.RequireCapability(spv::CapabilityPhysicalStorageBufferAddresses);
    module.SetAddressingModel(spv::AddressingModelPhysicalStorageBuffer64);
    // A push block that the shader already has is extended. It must be settled before the first
    // AddPushMember, which finds the struct through it.
    m_pushBlock = addressing.pushBlock ? addressing.pushBlock : AddPushBlock();
    m_addressMember = AddPushMember(m_ulong, addressing.layout.addressOffset);
    if (addressing.multiview) m_viewIndex = ViewIndexVariable();
    const bool merges = addressing.merging != DrawMerging::None;
    if (merges && addressing.isFragmentStage) {
      // A fragment stage has no instance index, so the vertex stage hands the row's offset over at
      // rowLocation. Without a location m_rowInput stays 0, and Rewrite takes all words from the
      // push constants.
      if (addressing.rowLocation) m_rowInput = RowOffsetVariable(spv::StorageClassInput);
    } else if (merges) {
      // The table's offset takes the place of the first row word, which is free because Rewrite
      // reads words from there on out of the row.
      m_tableMember = AddPushMember(m_uint, addressing.layout.WordOffset(FirstRowWord()));
      m_rowIndex = TakeInstanceIndex();
      if (addressing.countsDraws) m_drawIndex = DrawIndexVariable();
      // Comes last, since the code it emits uses the table member, the instance index and the draw
      // index.
      if (addressing.rowLocation) PassRowOffset();
    }
  }

  void Rewrite(const AddressedBlock& block) {
    const SpirvId type = m_module.VariableType(block.variable);
    // Leaves out the struct's own id, which is the first operand.
    const size_t memberCount = m_module.Definition(type).operands.size() - 1;
    for (uint32_t member = 0; member < memberCount; ++member) {
      m_module.DecorateMember(type, member, spv::DecorationNonWritable);
    }
    m_module.RetypeAccesses(block.variable, spv::StorageClassPhysicalStorageBuffer, [&](Instruction& load) {
      // Keeps only type, id and pointer, dropping earlier memory operands. SPIR-V requires an
      // explicit alignment on loads through physical pointers; a vector of three 32-bit floats
      // gets 4, not 16.
      load.operands.resize(3);
      load.operands.push_back(spv::MemoryAccessAlignedMask);
      load.operands.push_back(ScalarAlignment(m_module, load.operands[0]));
    });
    const PushLayout& layout = m_addressing.layout;
    // Words before the first row word are the same for all merged draws and stay push constants.
    // If the first row word is 2, block word 3 is column 1 of the row.
    if ((m_rowIndex || m_rowInput) && block.word >= FirstRowWord()) {
      ReplaceVariable(block.variable, type, [&] { return EmitRowLoad(block.word - FirstRowWord()); });
    } else {
      const uint32_t member = AddPushMember(m_uint, layout.WordOffset(block.word));
      ReplaceVariable(block.variable, type, [&] { return EmitPushLoad(m_uint, member); });
    }
    // Only now, when its uses have been redirected to the computed pointer.
    m_module.RemoveVariable(block.variable);
  }

 private:
  uint32_t FirstRowWord() const { return m_addressing.layout.FirstRowWord(m_addressing.merging); }

  SpirvId AddPushBlock() {
    const SpirvId type = m_module.AddStruct();
    m_module.Decorate(type, spv::DecorationBlock);
    return m_module.AddVariable(spv::StorageClassPushConstant, type);
  }

  uint32_t AddPushMember(SpirvId type, uint32_t offset) {
    const SpirvId blockType = m_module.VariableType(m_pushBlock);
    const uint32_t member = m_module.AddMember(blockType, type);
    m_module.DecorateMember(blockType, member, spv::DecorationOffset, offset);
    return member;
  }

  SpirvId ViewIndexVariable() {
    // Reused because an entry point may not have two inputs with the same built-in.
    if (const auto existing = m_module.FindBuiltIn(spv::BuiltInViewIndex)) return *existing;
    m_module.RequireCapability(spv::CapabilityMultiView);
    const SpirvId variable = m_module.AddVariable(spv::StorageClassInput, m_module.IntegerType(32, true));
    m_module.Decorate(variable, spv::DecorationBuiltIn, spv::BuiltInViewIndex);
    // Vulkan wants integer inputs of a fragment stage to be flat.
    if (m_addressing.isFragmentStage) m_module.Decorate(variable, spv::DecorationFlat);
    return variable;
  }

  /// The real instance index. What the shader knew by that name becomes 0, as in a draw of its own.
  SpirvId TakeInstanceIndex() {
    // Looked up before the new variable is decorated, or the search could find that one instead.
    if (const auto own = m_module.FindBuiltIn(spv::BuiltInInstanceIndex)) {
      m_module.MakePrivate(*own, m_module.Zero(m_module.VariableType(*own)));
    }
    const SpirvId variable = m_module.AddVariable(spv::StorageClassInput, m_uint);
    m_module.Decorate(variable, spv::DecorationBuiltIn, spv::BuiltInInstanceIndex);
    return variable;
  }

  SpirvId DrawIndexVariable() {
    // Unlike the instance index, the shader's own draw index is shared and keeps its value.
    if (const auto existing = m_module.FindBuiltIn(spv::BuiltInDrawIndex)) return *existing;
    m_module.RequireCapability(spv::CapabilityDrawParameters);
    const SpirvId variable = m_module.AddVariable(spv::StorageClassInput, m_uint);
    m_module.Decorate(variable, spv::DecorationBuiltIn, spv::BuiltInDrawIndex);
    return variable;
  }

  /// A flat word that the vertex stage writes and the fragment stage reads.
  SpirvId RowOffsetVariable(spv::StorageClass storage) {
    const SpirvId variable = m_module.AddVariable(storage, m_uint);
    m_module.Decorate(variable, spv::DecorationLocation, *m_addressing.rowLocation);
    m_module.Decorate(variable, spv::DecorationFlat);
    return variable;
  }

  /// Writes the row's offset first thing in the entry point.
  void PassRowOffset() {
    const SpirvId output = RowOffsetVariable(spv::StorageClassOutput);
    const SpirvId offset = EmitRowOffset();
    // Stored at the start of the entry point, so the output is written whichever way the function
    // returns.
    m_emitted.push_back({spv::OpStore, {output, offset}});
    Instructions& code = m_module.Code();
    const SpirvId entry = m_module.EntryFunction();
    const auto function = std::ranges::find_if(code, [&](const Instruction& instruction) {
      return instruction.op == spv::OpFunction && instruction.operands[1] == entry;
    });
    size_t bodyStart = function - code.begin();
    while (code[bodyStart].op != spv::OpLabel) ++bodyStart;
    // SPIR-V wants a function's variables ahead of other instructions in its first block, so the
    // new code goes after them. The loop's condition does the stepping.
    while (code[++bodyStart].op == spv::OpVariable) {
    }
    code.insert(code.begin() + static_cast<std::ptrdiff_t>(bodyStart), m_emitted.begin(), m_emitted.end());
    // Must be emptied after each splice, or the next one would insert these instructions again.
    m_emitted.clear();
  }

  /// Each function that uses the variable computes the block's pointer once, right after its local variables.
  void ReplaceVariable(SpirvId variable, SpirvId type, const std::function<SpirvId()>& emitWord) {
    Instructions& code = m_module.Code();
    size_t bodyStart = 0;
    SpirvId pointer = 0;
    for (size_t i = 0; i < code.size(); ++i) {
      // Ids computed in one function cannot be used in another, so each starts without a pointer.
      if (code[i].op == spv::OpFunction) pointer = bodyStart = 0;
      // Stops after the first label and any variables that follow it. Later labels do not move it,
      // so the pointer is computed in the first block, which comes before every use on all paths.
      if ((code[i].op == spv::OpLabel && bodyStart == 0) || code[i].op == spv::OpVariable) bodyStart = i + 1;

      const uint32_t* source = SourcePointer(code[i]);
      if (!source || *source != variable) continue;
      if (!pointer) {
        pointer = EmitBlockPointer(type, emitWord());
        code.insert(code.begin() + bodyStart, m_emitted.begin(), m_emitted.end());
        // The insertion lies before the current instruction, so the index moves along with it. It
        // also makes `source` invalid, which is why the operand is looked up afresh below.
        i += m_emitted.size();
        m_emitted.clear();
      }
      *SourcePointer(code[i]) = pointer;
    }
  }

  SpirvId EmitBlockPointer(SpirvId type, SpirvId word) {
    return EmitPointer(type, m_viewIndex ? EmitSelectView(word) : word);
  }

  /// Where this instance's row lies in the constants buffer.
  SpirvId EmitRowOffset() {
    if (m_rowInput) return Emit(spv::OpLoad, m_uint, {m_rowInput});
    // In bytes. With 3 words per row and the table at 256, row 5 starts at 256 + 5 * 12 = 316.
    const SpirvId rowSize = m_module.Constant(m_addressing.layout.WordsPerRow(m_addressing.merging) * kWordSize);
    SpirvId rowIndex = Emit(spv::OpLoad, m_uint, {m_rowIndex});
    // In a multi-draw the row is the instance index plus the draw index.
    if (m_drawIndex) rowIndex = Emit(spv::OpIAdd, m_uint, {rowIndex, Emit(spv::OpLoad, m_uint, {m_drawIndex})});
    const SpirvId row = Emit(spv::OpIMul, m_uint, {rowIndex, rowSize});
    return Emit(spv::OpIAdd, m_uint, {EmitPushLoad(m_uint, m_tableMember), row});
  }

  /// A word of this instance's row.
  SpirvId EmitRowLoad(uint32_t column) {
    const SpirvId offset = Emit(spv::OpIAdd, m_uint, {EmitRowOffset(), m_module.Constant(column * kWordSize)});
    // The row holds 32-bit words, hence the alignment of 4.
    return Emit(spv::OpLoad, m_uint, {EmitPointer(m_uint, offset), spv::MemoryAccessAlignedMask, kWordSize});
  }

  /// Into the constants buffer.
  SpirvId EmitPointer(SpirvId type, SpirvId offset) {
    const SpirvId base = EmitPushLoad(m_ulong, m_addressMember);
    // The offset is widened first so that the sum is made in 64 bits and keeps the upper half of
    // the address.
    const SpirvId address = Emit(spv::OpIAdd, m_ulong, {base, Emit(spv::OpUConvert, m_ulong, {offset})});
    return Emit(spv::OpConvertUToPtr, m_module.PointerType(spv::StorageClassPhysicalStorageBuffer, type), {address});
  }

  /// BlockWord::SelectView with the low bit of gl_ViewIndex.
  SpirvId EmitSelectView(SpirvId word) {
    const auto apply = [&](spv::Op op, SpirvId value, uint32_t constant) {
      return Emit(op, m_uint, {value, m_module.Constant(constant)});
    };
    // Loaded by the variable's own type, because one that the shader declared may be signed or
    // unsigned.
    const SpirvId viewIndex = Emit(spv::OpLoad, m_module.VariableType(m_viewIndex), {m_viewIndex});
    const SpirvId view = apply(spv::OpBitwiseAnd, viewIndex, 1);
    // The word packs two values: the bits of the mask hold the distance between the views in
    // units, and the rest is the first view's offset. View 0 adds nothing and view 1 one stride;
    // by the low bit, view index 2 reads as view 0 again.
    const SpirvId strideUnits = apply(spv::OpBitwiseAnd, word, BlockWord::kViewStrideMask);
    const SpirvId stride = apply(spv::OpIMul, strideUnits, BlockWord::kViewStrideUnit);
    const SpirvId firstView = apply(spv::OpBitwiseAnd, word, ~BlockWord::kViewStrideMask);
    return Emit(spv::OpIAdd, m_uint, {firstView, Emit(spv::OpIMul, m_uint, {view, stride})});
  }

  SpirvId EmitPushLoad(SpirvId type, uint32_t member) {
    const SpirvId pointerType = m_module.PointerType(spv::StorageClassPushConstant, type);
    return Emit(spv::OpLoad, type, {Emit(spv::OpAccessChain, pointerType, {m_pushBlock, m_module.Constant(member)})});
  }

  // Queues one instruction and returns its new result id. Calls nested in the arguments run first,
  // so operands are queued ahead of the instruction that uses them.
  SpirvId Emit(spv::Op op, SpirvId type, std::initializer_list<SpirvId> arguments) {
    Instruction& instruction = m_emitted.emplace_back(Instruction{op, {type, m_module.NewId()}});
    instruction.operands.insert(instruction.operands.end(), arguments);
    return instruction.operands[1];
  }

  SpirvModule& m_module;
  const BlockAddressing& m_addressing;
  const SpirvId m_uint;
  const SpirvId m_ulong;
  SpirvId m_pushBlock = 0;
  uint32_t m_addressMember = 0;
  SpirvId m_viewIndex = 0;
  // Set only along with m_rowIndex.
  uint32_t m_tableMember = 0;
  SpirvId m_rowIndex = 0;   // 0 unless draws are merged, in a vertex stage
  SpirvId m_drawIndex = 0;  // 0 unless they may be multi-draws too
  SpirvId m_rowInput = 0;   // 0 unless draws are merged, in a fragment stage that reads blocks of the row
  // Waiting to be spliced in; empty between splices.
  Instructions m_emitted;
};

}  // namespace

void AddressBlocks(SpirvModule& module, const BlockAddressing& addressing) {
  // A vertex stage without blocks still has work if there is a row location: the constructor makes
  // it pass the offset that the fragment stage reads.
  if (addressing.blocks.empty() && !addressing.rowLocation) return;
  BlockRewriter rewriter(module, addressing);
  for (const AddressedBlock& block : addressing.blocks) rewriter.Rewrite(block);
}

}  // namespace gfx
