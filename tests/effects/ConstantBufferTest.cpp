/*
 * Feeds small CONSTANT_BUFFER documents through vSAXConstantBufferHandler and checks the
 * vConstantBuffer that comes out: offsets, default bytes, semantics and refusals. Most tests go
 * through the fixture's Read, which replaces m_buffer on success; Desc, Offsets and DataAs then
 * look at that buffer. The semantic registry is static and shared by the whole process, so the
 * fixture empties it around each test, and a test registers its semantics before it reads a
 * document that names them. Registration order matters, because the indices found in a description
 * are positions in that registry.
 */
#include "effects/vConstantBuffer.h"

#include <gmock/gmock.h>

#include <cstring>

#include "effects/ReadXml.h"
#include "effects/vConstantBufferRuntime.h"
#include "effects/xml/vSAXConstantBufferHandler.h"
#include "support/FailingAllocator.h"
#include "support/LogCapture.h"

namespace {

using test::Schema;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Has the same empty body as WriteNothingEither, but a different address. GetFunction can
// therefore show which of two registrations under one name was kept.
void WriteNothing(const vSemanticContext&, void*) {}
void WriteNothingEither(const vSemanticContext&, void*) {}
// Stands in as a non-null factory. These tests register and look up rasterizer semantics by index
// and expect no updater from them.
vConstantBufferUpdater* MakeNoUpdater(const vSemanticContext&, const vDynamicCBDesc&) { return nullptr; }

// The extra elements in rest follow TYPE, so a DEFAULT_VALUE given there is parsed when the type
// is already known. A test that needs the other order has to write the UNIFORM by hand.
std::string Uniform(const std::string& name, const std::string& type, const std::string& rest = "") {
  return "<UNIFORM><NAME>" + name + "</NAME><TYPE>" + type + "</TYPE>" + rest + "</UNIFORM>";
}
std::string Array(uint64_t size) { return "<ARRAY_SIZE>" + std::to_string(size) + "</ARRAY_SIZE>"; }
std::string Default(const std::string& value) { return "<DEFAULT_VALUE>" + value + "</DEFAULT_VALUE>"; }

class ConstantBufferTest : public ::testing::Test {
 protected:
  // Clearing before as well as after keeps indices starting at 0 even if something registered
  // semantics earlier in the process.
  void SetUp() override { vSemanticManager::DestroyRecords(); }
  void TearDown() override { vSemanticManager::DestroyRecords(); }

  // Returns false when parsing fails or when the file name is refused. In that case m_buffer still
  // holds the buffer of the last successful call, so a test must assert success before it looks at
  // Desc.
  bool Read(const std::string& content, Schema schema = Schema::Shipped) {
    const auto handler = ZUN::MakeRefPtr<vSAXConstantBufferHandler>();
    if (!test::ReadXml(*handler, "CONSTANT_BUFFER", content, schema) || Failed(handler->SetFileName("file")))
      return false;
    // Drops the fixture's reference to the previous buffer, so a reference taken from Desc earlier
    // must not be used after another Read.
    m_buffer = handler->CreateConstantBuffer();
    return true;
  }

  const vConstantBufferDesc& Desc() const { return m_buffer->GetDesc(); }

  // Lists the placed parameters in order, those with a registered semantic included;
  // userParameters leaves the latter out.
  std::vector<uint32_t> Offsets() const {
    std::vector<uint32_t> offsets;
    for (const auto& parameter : Desc().parameters) offsets.push_back(parameter.offset);
    return offsets;
  }

  // Copies the default bytes into a typed vector, which avoids reading them through a pointer of
  // another type. Bytes at the end that do not fill a whole Value are dropped; blocks here are
  // multiples of 16, so nothing is lost for float, int32_t or double.
  template <class Value>
  std::vector<Value> DataAs() const {
    std::vector<Value> values(Desc().defaultData.Size() / sizeof(Value));
    std::memcpy(values.data(), Desc().defaultData.Data(), values.size() * sizeof(Value));
    return values;
  }

  test::LogCapture m_log;
  ZUN::vSmartPtr<vConstantBuffer> m_buffer;
};

// Ordinary and rasterizer semantics are separate tables: B is index 1 in the first, after A, and
// index 0 in the second. A repeated name is logged and ignored. A null factory is reported as
// invalid even though its name is taken too, so that check comes first.
TEST_F(ConstantBufferTest, TheRegistryKeepsTheFirstRegistrationOfAName) {
  vSemanticManager::RegisterSemantic("A", WriteNothing, vSemanticManager::kPerView);
  // The string is a temporary that dies at the end of this statement. The later GetSemanticName(1)
  // still expects "B", so the registry has to keep its own copy of the name.
  vSemanticManager::RegisterSemantic(std::string("B").c_str(), WriteNothing, vSemanticManager::kPerNode);
  vSemanticManager::RegisterSemantic("B", WriteNothingEither, vSemanticManager::kPerView);
  vSemanticManager::RegisterRasterizerSemantic("B", MakeNoUpdater);
  vSemanticManager::RegisterRasterizerSemantic("B", MakeNoUpdater);
  vSemanticManager::RegisterRasterizerSemantic("B", nullptr);
  EXPECT_EQ(m_log.Text(),
            "Semantic B is already registered\nRasterizer semantic B is already registered\n"
            "Invalid factory function for rasterizer semantic B\n");

  uint16_t index = 0;
  uint32_t frequency = 0;
  EXPECT_EQ(vSemanticManager::GetSemantic("B", index, frequency), kStatusOk);
  // Names are case-sensitive, and a failed lookup must leave its output arguments alone. The two
  // checks below rely on that: they still expect the 1 and kPerNode that the lookup of "B" wrote.
  EXPECT_EQ(vSemanticManager::GetSemantic("a", index, frequency), kStatusFail);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(frequency, vSemanticManager::kPerNode);
  EXPECT_EQ(vSemanticManager::GetFunction(1), &WriteNothing);
  EXPECT_STREQ(vSemanticManager::GetSemanticName(1), "B");
  EXPECT_EQ(vSemanticManager::GetRasterizerSemantic("B"), 0);

  vSemanticManager::DestroyRecords();
  EXPECT_EQ(vSemanticManager::GetSemanticName(0), nullptr);
  EXPECT_EQ(vSemanticManager::GetRasterizerSemantic("B"), -1);
}

// Covers the alignment rules in one block: packing behind a float3, array strides of 16 bytes,
// 32-byte alignment for double matrices, and struct sizes that are rounded up.
TEST_F(ConstantBufferTest, UniformsArePlacedByStd140) {
  ASSERT_TRUE(Read("<STRUCT><NAME>S</NAME><SIZE>20</SIZE>" + Uniform("v", "float4") + Uniform("w", "float") +
                   "</STRUCT>" + "<STRUCT><NAME>D</NAME><SIZE>132</SIZE>" + Uniform("m", "mat4x4d") +
                   Uniform("w", "float") + "</STRUCT>" + Uniform("a", "float3") + Uniform("b", "bool") +
                   Uniform("c", "bool") + Uniform("d", "float2") + Uniform("e", "int") + Uniform("f", "mat4x4d") +
                   Uniform("g", "float", Array(3)) + Uniform("h", "mat4x4d", Array(2)) + Uniform("i", "float") +
                   Uniform("j", "struct", "<USER_TYPE>S</USER_TYPE>" + Array(2)) + Uniform("k", "mat4x4") +
                   Uniform("l", "struct", "<USER_TYPE>D</USER_TYPE>") + Uniform("m", "int")));
  // b fits behind the float3 at 12, and d moves from 20 to 24. The double matrix f moves from 36
  // to 64 and ends at 192. g takes 3 * 16 bytes up to 240, so h starts at 256 and ends at 512. S
  // has SIZE 20, rounded to 32, so j covers 528 to 592. k ends at 656, l aligns to 672, and D's
  // 132 bytes become 160, which puts m at 832.
  EXPECT_THAT(Offsets(), ElementsAre(0, 12, 16, 24, 32, 64, 192, 256, 512, 528, 592, 672, 832));
  // m ends at 836, and the block is rounded up to the next multiple of 16.
  EXPECT_EQ(Desc().defaultData.Size(), 848u);
  // -1 marks a parameter that is no struct. Otherwise userType is the struct's position among the
  // declarations, so D, declared after S, gives 1.
  EXPECT_EQ(Desc().parameters[0].userType, -1);
  EXPECT_EQ(Desc().parameters[11].userType, 1);
  EXPECT_THAT(test::NamesOf(Desc().userTypes[0].members), ElementsAre("v", "w"));
}

// Checks which defaults reach the block. A short value is padded with zeros, the second "a" is
// dropped without taking any space, and the default of an array is not applied.
TEST_F(ConstantBufferTest, DefaultsFillTheBlockAndEveryCopyOfTheRuntime) {
  ASSERT_TRUE(Read(
      Uniform("a", "float3", Default("1 2") + "<SECONDARY_TYPE>color</SECONDARY_TYPE><UI_MAX_VALUE>4</UI_MAX_VALUE>") +
      Uniform("b", "float", Default("4")) + Uniform("a", "float", Default("9")) +
      Uniform("c", "float", Array(2) + Default("9")) + Uniform("d", "float", Default("5"))));
  // "1 2" fills two of a's three floats and b lands at byte 12. c takes two 16-byte slots that
  // stay zero, so d is at byte 48, the 13th float. Its end at 52 is rounded up to 64 bytes, or 16
  // floats.
  EXPECT_THAT(DataAs<float>(), ElementsAre(1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0));
  EXPECT_THAT(test::NamesOf(Desc().parameters), ElementsAre("a", "b", "c", "d"));
  EXPECT_EQ(Desc().parameters[0].uiRange.y, 4);
  EXPECT_EQ(Desc().userParameters.Find("a")->secondaryType, vEffectParameter::SecondaryType::Color);
  EXPECT_EQ(Desc().userParameters.Find("b")->secondaryType, vEffectParameter::SecondaryType::Value);

  const vBlob defaults = Desc().defaultData;
  const ZUN::vSmartPtr<vConstantBufferRuntime> runtime = vConstantBufferRuntime::CreateInstance(m_buffer.Get());
  // One reference is m_buffer's; the other is held by the runtime, which keeps the buffer alive.
  EXPECT_EQ(m_buffer->GetReferenceCount(), 2u);
  ASSERT_EQ(runtime->GetSize(), 64u);
  // The runtime holds eight copies back to back, GetSize() bytes apart, and each must start out
  // with the defaults.
  for (size_t copy = 0; copy < 8; ++copy)
    EXPECT_EQ(std::memcmp(runtime->GetData() + copy * 64, defaults.Data(), 64), 0);

  // A bool takes four bytes and is stored as the integer 1 or 0. Three values end at byte 12, and
  // the fourth integer is padding.
  ASSERT_TRUE(Read(Uniform("a", "bool", Default("true")) + Uniform("b", "bool", Default("false")) +
                   Uniform("c", "int", Default("-3"))));
  EXPECT_THAT(DataAs<int32_t>(), ElementsAre(1, 0, -3, 0));
  // 0.1 must be parsed in double precision; a value that passed through float would not compare
  // equal to the double 0.1.
  ASSERT_TRUE(Read(Uniform("a", "mat4x4d", Default("0.1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 16"))));
  EXPECT_THAT(DataAs<double>(), ElementsAre(0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16));
}

// The type is still unknown when the 7 is read, so it is stored as a four-byte integer. The block
// later grows to two float4, 32 bytes, and the 28 bytes behind the value must be zero. The schema
// refuses this order of elements, so the reader's own behaviour shows only with Schema::None.
TEST_F(ConstantBufferTest, ADefaultAheadOfItsTypeGivesOnlyTheBytesThatWereRead) {
  const std::string early = "<UNIFORM>" + Default("7") + "<TYPE>float4</TYPE>" + Array(2) + "</UNIFORM>";
  EXPECT_FALSE(Read(early));
  ASSERT_TRUE(Read(early, Schema::None));
  EXPECT_THAT(DataAs<int32_t>(), ElementsAre(7, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(ConstantBufferTest, SemanticsMakeABufferAutomaticAndLargeEnoughForTheirValues) {
  // The last argument is the size in bytes of the value that the semantic writes. It can exceed
  // the size of the declared type, as with Node below.
  vSemanticManager::RegisterSemantic("View", WriteNothing, vSemanticManager::kPerView, 4);
  vSemanticManager::RegisterSemantic("Node", WriteNothing, vSemanticManager::kPerNode, 64);
  vSemanticManager::RegisterRasterizerSemantic("Updater", MakeNoUpdater);

  ASSERT_TRUE(Read("<RASTERIZER_UPDATE>Updater</RASTERIZER_UPDATE>" +
                   Uniform("a", "float", "<SEMANTIC>View</SEMANTIC>" + Default("3")) +
                   Uniform("b", "float4", "<SEMANTIC>Absent</SEMANTIC>") +
                   Uniform("c", "float", "<SEMANTIC>Node</SEMANTIC>")));
  // b would be at 16 and take 16 bytes. It is left out of the parameters, but c still starts at
  // 32, as the shader's layout expects.
  EXPECT_THAT(Offsets(), ElementsAre(0, 32)) << "the unregistered one keeps its bytes";
  // c is declared as a float, yet Node writes 64 bytes at offset 32, so the block has 96 bytes or
  // 24 floats. The default 3 of a is not stored, because its semantic supplies the value.
  EXPECT_THAT(DataAs<float>(), ::testing::AllOf(::testing::SizeIs((32 + 64) / 4), Each(0)));
  EXPECT_EQ(Desc().updateFrequency, 5);
  EXPECT_EQ(Desc().rasterizerSemantic, 0);
  EXPECT_TRUE(Desc().userParameters.IsEmpty());
  // Entry 1 belongs to c, since b has none. Its semantic is the registry index of Node, which was
  // registered after View.
  EXPECT_EQ(Desc().autoSemantics[1].offset, 32);
  EXPECT_EQ(Desc().autoSemantics[1].semantic, 1);

  // FULL_SEMANTIC lets a semantic write the block as a whole, so the four bytes of a grow to
  // Node's 64. The empty element adds no entry and no message.
  ASSERT_TRUE(Read("<FULL_SEMANTIC>Node</FULL_SEMANTIC><FULL_SEMANTIC/>" + Uniform("a", "float")));
  ASSERT_EQ(Desc().autoSemantics.Count(), 1u);
  EXPECT_EQ(Desc().defaultData.Size(), 64u);
  EXPECT_EQ(Desc().autoSemantics[0].size, 64u);
  EXPECT_EQ(m_log.Count("the SEMANTIC Absent of b is no semantic that the host registered; b is left out of the block"),
            1u);
  EXPECT_EQ(m_log.Messages().size(), 1u) << m_log.Text();
}

// Fails one allocation at a time while a buffer is created from a description. The result must be
// null or equal to the whole buffer, never a partly copied one.
TEST_F(ConstantBufferTest, IsWholeOrNullWhenMemoryRunsOut) {
  using Type = vEffectParameter::Type;
  vSemanticManager::RegisterSemantic("Node", WriteNothing, vSemanticManager::kPerNode, 64);
  vConstantBufferDesc desc;
  desc.name = "Block";
  const float value = 3;
  ASSERT_TRUE(desc.AddUserParameter("a", Type::Float, 0, 4, &value, 0, vConstantBufferDesc::kNoUserType, {},
                                    vEffectParameter::SecondaryType::Value));
  ASSERT_TRUE(desc.AddAutoParameter(Type::Float, 16, 4, "Node", "b", 0, vConstantBufferDesc::kNoUserType,
                                    vEffectParameter::SecondaryType::Value));
  // What a buffer holds of its description: its name, data, parameters and semantics.
  const auto contents = [](const vConstantBufferDesc& held) {
    std::string text = std::string(held.name.GetString()) + ":";
    for (const uint8_t byte : held.defaultData) text += std::to_string(byte) + ",";
    for (const auto& parameter : held.parameters) text += std::string(" ") + parameter.name.GetString();
    for (const auto& semantic : held.autoSemantics)
      text += " @" + std::to_string(semantic.offset) + "+" + std::to_string(semantic.size);
    return text + " " + std::to_string(held.userParameters.Count());
  };
  const ZUN::vSmartPtr<vConstantBuffer> whole = vConstantBuffer::CreateInstance(desc);
  ASSERT_TRUE(whole);
  // The automatic parameter starts at 16 with a declared size of 4, but Node's 64 bytes decide the
  // end.
  ASSERT_EQ(whole->GetDesc().defaultData.Size(), 16u + 64u);
  const std::string wholeContents = contents(whole->GetDesc());

  // Each round lets a later allocation fail. The loop ends at the first round in which that
  // allocation was never reached, so every allocation of a creation has had its turn.
  for (uint64_t failing = 0;; ++failing) {
    ZUN::vSmartPtr<vConstantBuffer> buffer;
    bool hasFailed = false;
    {
      // Lives only for the creation, so the checks below run without it. Its result has to be read
      // before the scope ends.
      const test::FailingAllocator allocator(failing);
      buffer = vConstantBuffer::CreateInstance(desc);
      hasFailed = allocator.HasFailed();
    }
    // Null is acceptable only when an allocation really failed. A buffer may still come back after
    // a failure, and then it must be complete.
    ASSERT_TRUE(buffer || hasFailed);
    if (buffer) {
      EXPECT_EQ(contents(buffer->GetDesc()), wholeContents) << "allocation " << failing;
    }
    if (!hasFailed) break;
  }
  EXPECT_TRUE(m_log.Contains("Out of memory"));
  m_log.Clear();
}

// The engine allocates a block by what the file says, and a shader reads it by its GLSL layout.
TEST_F(ConstantBufferTest, ABlockThatAShaderWouldReadPastIsRefused) {
  // The % is replaced by a SIZE for each case. The four float4 rows need 64 bytes whatever the
  // SIZE says.
  const std::string window = "<STRUCT><NAME>W</NAME><SIZE>%</SIZE>" + Uniform("rows", "float4", Array(4)) +
                             "</STRUCT>" + Uniform("w", "struct", "<USER_TYPE>W</USER_TYPE>");
  const auto sized = [&](const char* size) { return std::string(window).replace(window.find('%'), 1, size); };
  const struct {
    std::string content;
    const char* message;  ///< null for a block that fits
  } kCases[] = {
      {sized("16"), "STRUCT 'W': its SIZE 16 is smaller than its members, which take 64 bytes"},
      {sized("49"), nullptr},  // rounded up to 64
      {sized("48"), "STRUCT 'W': its SIZE 48 is smaller than its members, which take 64 bytes"},
      {Uniform("rows", "float4", Array(1023)), nullptr},
      {Uniform("rows", "float4", Array(1024)), "takes 16384 bytes, and a constants block holds at most 16368"},
      {Uniform("rows", "float4", Array(65536)), "takes 1048576 bytes, and a constants block holds at most 16368"},
  };
  for (const auto& [content, message] : kCases) {
    m_log.Clear();
    EXPECT_EQ(Read(content), message == nullptr) << content;
    if (message) {
      EXPECT_TRUE(m_log.Contains(message)) << m_log.Text();
    }
  }
}

// Covers types without a constant layout, an unknown struct, elements out of place and sizes that
// would wrap. 2^28 elements of 16 bytes make 2^32, which is 0 in 32 bits, so the size must be
// checked before it is narrowed.
TEST_F(ConstantBufferTest, WhatHasNoPlaceInABlockIsRefused) {
  vSemanticManager::RegisterSemantic("View", WriteNothing, vSemanticManager::kPerView);
  for (const std::string& content :
       {Uniform("a", "texture"), Uniform("a", "struct", "<USER_TYPE>Absent</USER_TYPE>"),
        Uniform("a", "float4", Array(1u << 28)), Uniform("a", "mat4x4d", Array(UINT32_MAX)),
        Uniform("a", "float4", Array(4096)) + Uniform("b", "float", "<SEMANTIC>View</SEMANTIC>"),
        "<STRUCT>" + Uniform("a", "sampler") + "</STRUCT>", std::string("<SIZE>4</SIZE>"),
        "<STRUCT><STRUCT/>" + Uniform("a", "int") + "</STRUCT>", std::string("<SAMPLER/>")}) {
    m_log.Clear();
    // Without the schema the handler itself has to object.
    EXPECT_FALSE(Read(content, Schema::None)) << content;
    EXPECT_TRUE(m_log.Contains("file.xml:1: error")) << content;
  }
  // This document parses, but its NAME equals the name that Read passes to SetFileName, and that
  // call refuses it.
  EXPECT_FALSE(Read("<NAME>file</NAME>"));
  EXPECT_TRUE(m_log.Contains("The name specified in the xml file must be different from the file name"));
}

}  // namespace
