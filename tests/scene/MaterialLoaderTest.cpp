/*
 * Loads materials from JSON text and checks which entries reach the material, which are logged and
 * skipped, and which end their list. SetUp makes the effect that the files name, Load writes the
 * text to one sample file and fetches it as a resource, and Apply wraps a list of user parameters
 * in such a file and reads four values back. The log is the second result: it tells why an entry
 * or a whole file was refused.
 */
#include "scene/MaterialFixture.h"

namespace {

using namespace test;
using namespace test::fx;

class MaterialLoaderTest : public MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    // The float parameters default to -1, a value the test files do not give them, so reading -1
    // back means that no entry reached the parameter.
    MakeEffect(Constants("Values", Uniform("a", "float", "-1") + Uniform("b", "float", "-1") +
                                       Uniform("c", "float", "-1") + Uniform("v", "float3", "-1 -1 -1") +
                                       Uniform("count", "int") + Uniform("on", "bool") + Uniform("single", "mat4x4") +
                                       Uniform("precise", "mat4x4d")) +
               Texture("map") +
               "<STORAGE_IMAGE><NAME>target</NAME><STAGES>FragmentStage</STAGES><DECLARATION><TYPE>image2D</TYPE>"
               "<FORMAT>rgba8</FORMAT></DECLARATION></STORAGE_IMAGE>" +
               Technique("First", "probe") + Technique("Second", "probe"));
  }

  MaterialPtr Load(const std::string& json) {
    m_files.Write("sample.json", json);
    // A failed load gives null, which the cast keeps, so the caller gets an empty pointer.
    return static_cast<vMaterial*>(Resources().Get("Material", "sample"));
  }

  /// The values of "a", "b", "c" and the start of "v" after a list of user parameters.
  std::array<float, 4> Apply(const std::string& entries) {
    const MaterialPtr material = Load(R"({"Effect": "probe", "UserParameters": [)" + entries + "]}");
    std::array<float, 4> values{};
    for (size_t index = 0; const char* name : {"a", "b", "c", "v"}) material->GetParameterFloat(name, values[index++]);
    return values;
  }
};

TEST_F(MaterialLoaderTest, ReadsEveryKey) {
  const MaterialPtr material = Load(R"({
    "Effect": "probe", "Technique": "Second", "ShaderOptions": ["Fog", "Capping"],
    "UserParameters": [
      {"Type": "Int", "Name": "count", "Value": -3},
      {"Type": "Bool", "Name": "on", "Value": true},
      {"Type": "Sampler", "Name": "ignored"},
      {"Type": "Float3", "Name": "v", "Value": [1, 2, 3]},
      {"Type": "Double4x4", "Name": "single", "Value": [0,0,0,0, 0,0,0,0, 0,0,0,0, 0.1,0,0,1]},
      {"Type": "Double4x4", "Name": "precise", "Value": [0,0,0,0, 0,0,0,0, 0,0,0,0, 0.1,0,0,1]}],
    "InputParameters": [{"Type": "Image", "Name": "target"}, {"Type": "Texture", "Name": "map"}]})");
  ASSERT_TRUE(material);
  EXPECT_EQ(m_log.Text(), "");
  EXPECT_STREQ(material->GetTechnique(), "Second");
  EXPECT_TRUE(material->IsOptionEnabled("Fog") && material->IsOptionEnabled("Capping"));

  int count = 0;
  bool on = false;
  ZUN::vVec3f v;
  ZUN::vTMatrix44<float> single;
  ZUN::vTMatrix44<double> precise;
  material->GetParameterInt("count", count);
  material->GetParameterBool("on", on);
  material->GetParameterFloat3("v", v);
  material->GetParameterMatrix("single", single);
  material->GetParameterMatrixd("precise", precise);
  EXPECT_EQ(count, -3);
  EXPECT_TRUE(on);
  EXPECT_EQ(v, ZUN::vVec3f(1, 2, 3));
  // The 0.1 is the thirteenth of 16 numbers given row by row, so it lands at (3, 0). The double
  // matrix must hold exactly 0.1, which would fail if the number passed through a float on its
  // way.
  EXPECT_EQ(single(3, 0), 0.1f);
  EXPECT_EQ(precise(3, 0), 0.1);

  vEffectParameter::Type type{};
  ZUN::vString name;
  ASSERT_EQ(material->GetInputParametersCount(), 2u);
  material->GetInputParameter(0, type, name);
  EXPECT_EQ(type, vEffectParameter::Type::Image);
  EXPECT_EQ(name, "target");
}

TEST_F(MaterialLoaderTest, ABadEntryIsLoggedAndSkippedOrEndsItsList) {
  const std::string a = R"({"Type": "Float", "Name": "a", "Value": 1})";
  const std::string c = R"({"Type": "Float", "Name": "c", "Value": 3})";
  // An entry without a type takes the one before it, so "b" becomes 2 after a Float but has
  // nothing to take when it comes first. A wrong value, name or length costs just that entry: two
  // numbers for "v" leave it at -1, and "c" is still read. A bare 7 or an Image ends the list, so
  // "c" stays at -1.
  const struct {
    std::string entries;
    std::array<float, 4> expected;
    const char* message;
  } cases[] = {
      {a + R"(, {"Name": "b", "Value": 2})", {1, 2, -1, -1}, ""},
      {R"({"Name": "b", "Value": 2}, )" + c, {-1, -1, 3, -1}, "no usable type or name"},
      {a + R"(, {"Type": "Float", "Value": 2}, )" + c, {1, -1, 3, -1}, "no usable type or name"},
      {a + R"(, {"Type": "Float", "Name": "b", "Value": "2"}, )" + c,
       {1, -1, 3, -1},
       "entry 1 (b) : \"Value\" is a string"},
      {R"({"Type": "Float3", "Name": "v", "Value": [5, 5]}, )" + c,
       {-1, -1, 3, -1},
       "entry 0 (v) : \"Value\" has 2 numbers"},
      {R"({"Type": "Float", "Name": "typo", "Value": 2}, )" + c, {-1, -1, 3, -1}, "declares no parameter typo"},
      {R"({"Type": "Texture", "Name": "map", "Value": "missing"}, )" + c,
       {-1, -1, 3, -1},
       "the texture missing does not load"},
      {a + ", 7, " + c, {1, -1, -1, -1}, "sample.json user parameters"},
      {a + R"(, {"Type": "Image", "Name": "i"}, )" + c, {1, -1, -1, -1}, "sample.json user parameters"},
  };
  for (const auto& [entries, expected, message] : cases) {
    SCOPED_TRACE(entries);
    // Without this, the message of an earlier case could satisfy a later one.
    m_log.Clear();
    EXPECT_EQ(Apply(entries), expected);
    EXPECT_THAT(m_log.Text(), testing::HasSubstr(message));
  }

  // A broken user list spoils neither the material nor its input list. Of the four inputs just
  // "map" gets in: the one without a name and the Float are refused, and "late" after them is not
  // taken either.
  const MaterialPtr material = Load(R"({"Effect": "probe", "UserParameters": [7], "InputParameters": [
    {"Type": "Texture", "Name": "map"}, {"Type": "Texture"}, {"Type": "Float", "Name": "a"}, {"Name": "late"}]})");
  EXPECT_EQ(material->GetInputParametersCount(), 1u);
  EXPECT_TRUE(m_log.Contains("sample.json input parameters"));
}

TEST_F(MaterialLoaderTest, ABadFileGivesNoMaterial) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"Effect": )", "Unable to load material at path : "},
      {"[]", "Error while loading material "},
      {R"({"Effect": "missing"})", "Unable to create material of effect missing"},
      {R"({"UserParameters": []})", R"(effect (the file has no "Effect", and no default effect is registered))"},
  };
  // The log is not cleared between these cases, so their messages have to differ for a check to
  // mean something.
  for (const auto& [json, message] : cases) {
    EXPECT_FALSE(Load(json)) << json;
    EXPECT_TRUE(m_log.Contains(message)) << message;
  }
}

}  // namespace
