// Files with one mistake each: what is told of each, once and naming its subject, and that what remains still draws.

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/vResourceManager.h"
#include "examples/TextureFiles.h"
#include "kernel/vFormat.h"
#include "shaders/vShaderOptions.h"
#include "support/EffectFiles.h"
#include "support/EffectTest.h"
#include "support/HostCost.h"
#include "support/LogCapture.h"
#include "support/MaterialRunner.h"

namespace test {
namespace {

using namespace pixels;
using namespace fx;

// The colour expected where a fragment stage does not compile; where only the vertex stage does
// not, the pass's own fragment colour is still drawn. It differs from kCyan, which is expected
// where the effect "error" draws in place of a whole program, so the drawn pixel tells which of
// the two stood in.
constexpr Pixel kFallbackColor = kYellow;

/// A raster shader whose fragment stage returns `color`, green with the option "Green".
std::string Source(const std::string& vertex, const std::string& color) {
  return "#ifdef VERTEX_SHADER\nvoid main() { gl_Position = vec4(_SBPosition, 1.0)" + vertex +
         "; }\n#else\nvoid main() {\n#ifdef Green\n oColor = vec4(0, 1, 0, 1);\n#else\n oColor = " + color +
         ";\n#endif\n}\n#endif\n";
}

/// One file, one mistake, and the line that tells it; an empty line: nothing is told.
struct MaterialCase {
  // Pasted as it is between the "Effect" member with its comma and the closing brace, so it starts
  // with a key, has no braces of its own round it and ends without a comma.
  const char* json;  // the members of the file after its effect
  std::string message;
  std::optional<Pixel> drawn;  // none: the material has nothing to draw
  size_t lines = 1;            // that are told where there is a message
};

// Gives each test a folder with the effect Tint, a log to count messages in and a runner that
// draws a material to one colour. Tests write a broken file, load it through the resource manager,
// compare the log and often the colour, and end by drawing a sound material, so a mistake that
// harmed anything beyond its own file would show.
class BrokenFiles : public EffectTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base's SetUp only returns from that function. The macro makes this
    // one return too, before a runner is made on a set-up that did not succeed.
    ASSERT_NO_FATAL_FAILURE(EffectTest::SetUp());
    m_runner.emplace();
    // "Tint" draws its constants "r", "g" and "b"; its technique "Blue" draws blue.
    const std::string constants =
        WriteConstants(m_files, "Tints",
                       Uniform("r", "float") + Uniform("g", "float") + Uniform("b", "float") + Uniform("v", "float3") +
                           ColorUniform("c", "float4") + Uniform("TintColor", "float3"));
    // RT holds nothing but a closest-hit stage, so no raster pass can draw with it, which is what
    // the case with "Technique": "RT" needs. Its stage names Blue, yet that case draws green from
    // Tint's constants, which shows that the technique was not taken.
    const std::string hits =
        "<TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><NAME>Default</NAME><CLOSEST_HIT_STAGE>Blue"
        "</CLOSEST_HIT_STAGE></RAYTRACING_PASS></TECHNIQUE>";
    // The order counts: Default comes first, and the messages that end in "the first technique is
    // kept" mean it. Blue is drawn only where a material's choice of technique was obeyed.
    fx::WriteEffect(m_files, "Tint", constants + Technique("Default", "Tint") + Technique("Blue", "Blue") + hits);
    // A material that sets nothing is expected black, so each other colour reads as the parameters
    // that arrived: r alone gives red, g green, b blue, and r with b magenta. The shader does not
    // read v, c and TintColor; they are declared so that materials can set a vector, a colour and
    // a name that sounds like a colour.
    m_files.Write("Tint.glsl", Source("", "vec4(uTints.r, uTints.g, uTints.b, 1)"));
    m_files.Write("Blue.glsl", Source("", "vec4(0, 0, 1, 1)"));
  }

  void TearDown() override {
    // The runner was made after the base's set-up, so it goes before the base takes its own things
    // down.
    m_runner.reset();
    EffectTest::TearDown();
  }

  // Gives null where nothing loads or where the resource is no material, as the cast yields null
  // for both. It is static, so lambdas without a capture can call it.
  static ZUN::vSmartPtr<vMaterial> LoadMaterial(const char* name) {
    return dynamic_cast<vMaterial*>(Resources().Get("Material", name));
  }

  /// What remains after a broken file: a sound material draws as it should.
  void ExpectTheRestDraws() {
    // With g at 1 and r and b untouched, the shader gives green. The file names Tint, the effect
    // that many of the broken materials use, so it also shows that effect unharmed by them.
    m_files.Write("Sound.json",
                  R"({"Effect": "Tint", "UserParameters": [{"Type": "Float", "Name": "g", "Value": 1}]})");
    const auto sound = LoadMaterial("Sound");
    // The draw below dereferences the pointer, so a null has to end the helper here.
    ASSERT_TRUE(sound);
    EXPECT_EQ(m_runner->Draw(*sound), kGreen);
  }

  /// Reads a material of `effect` with the members of `broken`: what is told, and what is drawn.
  void ExpectToldOnce(const char* effect, const MaterialCase& broken) {
    SCOPED_TRACE(broken.json);
    m_log.Clear();
    // Every case writes the same Broken.json, so the cache must be emptied; otherwise the material
    // of the case before could be handed out and the new text never be read.
    Resources().PurgeCache();
    // For "Technique": "Blue" this writes {"Effect": "Tint", "Technique": "Blue"}. The effect
    // stands first, which the case that gives "Effect" a second time relies on: there the first
    // one counts.
    m_files.Write("Broken.json", R"({"Effect": ")" + std::string(effect) + "\", " + broken.json + "}");
    const auto material = LoadMaterial("Broken");
    // A mistake in a member must not cost the whole material. The assertion returns from this
    // helper alone, so the caller's loop still goes on to the next case.
    ASSERT_TRUE(material);
    if (!broken.message.empty()) {
      EXPECT_EQ(m_log.Count(broken.message), 1u) << m_log.Text();
      // Together with the count above, this leaves no room for other lines: with lines at 1, the
      // expected message is the whole log. A case that rightly logs two, such as a name that is
      // unknown and also set repeatedly, says so in its fourth member.
      EXPECT_EQ(m_log.Messages().size(), broken.lines) << m_log.Text();
    } else {
      EXPECT_EQ(m_log.Messages().size(), 0u) << m_log.Text();
    }
    // With an empty log both sides are 0, so this also holds for the cases that expect silence.
    EXPECT_EQ(m_log.Count("Broken.json"), m_log.Messages().size()) << "every line names the file";
    if (broken.drawn) {
      EXPECT_EQ(m_runner->Draw(*material), *broken.drawn);
    } else {
      // Without a pass there is nothing to hand to the runner, so the absence of the pass is
      // checked in place of a colour.
      EXPECT_EQ(material->GetRuntimePass(), nullptr);
    }
  }

  // Made with the fixture, before SetUp runs, so it may already hold lines when a test begins. A
  // test that checks the total number of messages therefore clears it first.
  LogCapture m_log;
  // Empty until the base's SetUp has run, and emptied again before its TearDown.
  std::optional<MaterialRunner> m_runner;
};

// Each case holds a slip in the members of a material of Tint, and its colour says how much of the
// rest survived. With the value 1e39, above a float's largest of about 3.4e38, r stays 0 while the
// entry after it sets g: green. With a Float3 of ones written to the Float r, the 4 bytes that
// both share set r to 1: red. With an entry that is a string, the list ends there, so the sound
// entry behind it is not read: black.
TEST_F(BrokenFiles, MaterialsTellEveryMistakeOnceAndKeepWhatIsSound) {
  // A colour other than black proves that something was still applied, which is why many cases
  // carry a second, sound entry. Repeated names are the subtle part: r given as 1, 1 and 0 is told
  // once, at entry 2, which names the first entry and "1 more" for the one between. The last value
  // leaves r at 0, so only the green of g is seen. A name that is both unknown and repeated is
  // told twice, once for each mistake, hence the 2 after its colour.
  const MaterialCase cases[] = {
      {R"("ShaderOptions": "Green")", R"("ShaderOptions" is a string where an array belongs; no option is set)",
       kBlack},
      {R"("ShaderOptions": ["Green", 3])", "has a number at position 1, where an option's name belongs", kGreen},
      {R"("ShaderOptions": ["green"])",
       "names the option green, which nothing of the effect Tint reads; it changes "
       "nothing",
       kBlack},
      {R"("ShaderOptions": ["Green=1"])",
       R"(names the option Green=1, which nothing of the effect Tint reads (an option is named alone: "Green" sets )"
       "it); it changes nothing",
       kBlack},
      {R"("UserParameters": [{"Type": "Float", "Name": "r ", "Value": 1}])",
       R"(the effect declares no parameter r  (without the blanks around it, "r" is declared); nothing is set)",
       kBlack},
      {R"("InputParameters": [{"Type": "Image", "Name": "Sharp"}])",
       R"("InputParameters" entry 0 (Sharp) : the effect Tint declares no texture, image or buffer Sharp; what the )"
       "pass binds to it does not reach the shader",
       kBlack},
      {R"("Shaderoptions": ["Green"])", R"(keys are case-sensitive, and this one is "ShaderOptions")", kBlack},
      {R"("Colour": 1)", R"("Colour" is no key of a material file; it is ignored)", kBlack},
      {R"("Technique": "Blue", "Effect": "Nowhere")",
       R"(material Broken, "Effect" is given again; only the first counts, and this one is ignored)", kBlue},
      {R"("Technique": "blue")",
       R"("Technique" names no technique of the effect Tint (names are case-sensitive: "Blue"); the material draws)",
       std::nullopt},
      {R"("Technique": "Defualt")",
       R"("Technique" names no technique of the effect Tint (one that is near: "Default"); the material draws nothing)",
       std::nullopt},
      {R"("Technique": ["Blue"])", R"("Technique" is an array where a string belongs; the first technique is kept)",
       kBlack},
      {R"("UserParameters": {"Type": "Float", "Name": "r", "Value": 1})",
       R"("UserParameters" is an object where an array belongs; nothing is read)", kBlack},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "Value": "1"}, {"Type": "Float", "Name": "b", "Value": 1}])",
       R"("UserParameters" entry 0 (r) : "Value" is a string where a number belongs; the parameter keeps its value)",
       kBlue},
      {R"("UserParameters": [{"Type": "float", "Name": "r", "Value": 1}])",
       R"(entry 0 has the type "float", which names no parameter type (names are case-sensitive: "Float"); the )"
       "entry is skipped",
       kBlack},
      {R"("UserParameters": [{"Type": "Flaot", "Name": "r", "Value": 1}])",
       R"(entry 0 has the type "Flaot", which names no parameter type; the entry is skipped)", kBlack},
      {R"("UserParameters": [{"Type": "Float3", "Name": "v", "Value": [1, 1, 1]}, {"Type": "Flaot", "Name": "r", "Value": 1}])",
       R"("UserParameters" entry 1 (r) : has the type "Flaot", which names no parameter type; the type of the entry )"
       R"(before, Float3, is used, and then "Value" is a number where an array of 3 numbers belongs)",
       kBlack},
      {R"("UserParameters": [{"Type": "Float", "Name": "b", "Value": 1}, {"Type": 3, "Name": "r", "Value": 1}])",
       R"("UserParameters" entry 1, "Type" is a number where a string belongs)", kMagenta},
      {R"("UserParameters": [{"Type": "Float3", "Name": "v", "Value": [1, 1]}, {"Type": "Float", "Name": "r", "Value": 1}])",
       R"(entry 0 (v) : "Value" has 2 numbers where 3 belong)", kRed},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "Value": 1e39}, {"Type": "Float", "Name": "g", "Value": 1}])",
       R"(entry 0 (r) : "Value" 1e+39 is beyond what a float holds; the parameter keeps its value)", kGreen},
      {R"("UserParameters": [{"Type": "Int", "Name": "r", "Value": -1e20}])",
       R"(entry 0 (r) : "Value" -1e+20 is beyond what a 32-bit integer holds; the parameter keeps its value)", kBlack},
      {R"("UserParameters": [{"Type": "Float3", "Name": "r", "Value": [1, 1, 1]}])",
       "the effect declares r as Float, not Float3; only the bytes that both share are written", kRed},
      {R"("UserParameters": [{"Type": "Float", "Name": "red", "Value": 1}])",
       "the effect declares no parameter red; nothing is set", kBlack},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "Vaule": 1}])",
       R"(entry 0, "Vaule" is no key of a material file, and is ignored (one that is near: "Value"))", kBlack},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "value": 1}])",
       R"(entry 0, "value" is ignored: keys are case-sensitive, and this one is "Value")", kBlack},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "Value": 1, "Vaule": 1}])",
       R"(entry 0, "Vaule" is no key of a material file; it is ignored)", kRed},
      {R"("UserParameters": ["r", {"Type": "Float", "Name": "r", "Value": 1}])",
       "user parameters : entry 0 is a string, not an object; it and the entries after it are not read", kBlack},
      {R"("InputParameters": [{"Type": "Float", "Name": "r"}])",
       "input parameters : entry 0 has the type Float, which does not belong in this list", kBlack},
      {R"("Technique": "RT", "UserParameters": [{"Type": "Float", "Name": "g", "Value": 1}])",
       R"("Technique" names RT, whose passes hold only hit shaders: rays that hit the material find them by )"
       "themselves, and raster passes cannot draw with them; the first technique is kept",
       kGreen},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "Value": 1}, {"Type": "Float", "Name": "b", "Value": 1},
                             {"Type": "Float", "Name": "r", "Value": 0}])",
       R"("UserParameters" entry 2 (r) : sets r again, after "UserParameters" entry 0; the last value is used)", kBlue},
      {R"("UserParameters": [{"Type": "Float", "Name": "r", "Value": 1}, {"Type": "Float", "Name": "r", "Value": 1},
                             {"Type": "Float", "Name": "r", "Value": 0}, {"Type": "Float", "Name": "g", "Value": 1}])",
       R"("UserParameters" entry 2 (r) : sets r again, after "UserParameters" entry 0 and 1 more; the last value is )"
       "used",
       kGreen},
      {R"("UserParameters": [{"Type": "Float", "Name": "red", "Value": 1}, {"Type": "Float", "Name": "red", "Value": 1},
                             {"Type": "Float", "Name": "red", "Value": 1}])",
       "the effect declares no parameter red; nothing is set", kBlack, 2},  // and that it is set again
      {R"("UserParameters": [{"Type": "Float4", "Name": "c", "Value": [255, 128, 0, 255]},
                             {"Type": "Float", "Name": "g", "Value": 1}])",
       R"("UserParameters" entry 0 (c) : "Value" looks like a colour in 0 to 255, where colours go from 0 to 1)",
       kGreen},
      {R"("UserParameters": [{"Type": "Float3", "Name": "v", "Value": [255, 128, 0]},
                             {"Type": "Float4", "Name": "c", "Value": [1, 0.5, 0, 1]},
                             {"Type": "Float3", "Name": "TintColor", "Value": [2, 0, 300]}])",
       "", kBlack},  // no colour, a colour in range, one above it
  };
  for (const MaterialCase& broken : cases) ExpectToldOnce("Tint", broken);
  ExpectTheRestDraws();
}

/// Files with one mistake among them, the effects to load, and the line that tells the mistake.
struct EffectCase {
  // Name and text of each file, written in this order. For a case made by the lambda buffer, the
  // first must be the constant buffer's file, as the effect's name is made from it.
  std::vector<std::pair<std::string, std::string>> files;
  // Loaded in this order. Whether the earlier ones load is not checked; they count only through
  // what they add to the log.
  std::vector<const char*> effects;  // a material of the last is drawn with `options`
  vArray<vShaderOptionDesc> options;
  // Looked for as a part of what is logged, so it may stop short of an end that varies, as "Shader
  // red does not exist (" does. If it is empty, only maxLines limits what may be told, and a 0
  // there asks for silence.
  std::string message;
  std::optional<Pixel> drawn;  // none: the last effect does not load
  size_t maxLines = 2;         // of everything logged
};

// Puts the content into a root element with the namespace that the loader asks for. The cases Bare
// and Elsewhere write the root by hand, to leave the namespace out or to give another.
std::string Effect(const std::string& content) { return R"(<EFFECT xmlns="urn:qova0">)" + content + "</EFFECT>"; }

/// ASCII text as an editor saves it in "Unicode": UTF-16, little-endian, after a byte-order mark.
std::string Utf16(const std::string& text) {
  std::string wide = "\xFF\xFE";
  // Appending a list of two characters keeps the NUL, which a C string would end at: "<" becomes
  // the bytes 3C 00. Only ASCII can be widened this way, as for other characters neither the
  // single byte nor the 0 behind it would be right.
  for (const char character : text) wide += {character, '\0'};
  return wide;
}

/// A technique of one pass, "Default", whose stages run `shader`; `states` are the pass's state references.
std::string Pass(const std::string& shader, const std::string& states = "", const std::string& technique = "Default") {
  // Both stages name the same shader, since Source tells them apart by VERTEX_SHADER. The two
  // streams declare _SBPosition and oColor, the very names that Source uses, so both places have
  // to change together. The text in states goes into the pass unchecked and ahead of the stages,
  // so cases also use it to slip in further streams, sampler assignments or a tessellation stage.
  return "<TECHNIQUE><NAME>" + technique + "</NAME><PASS><NAME>Default</NAME>" + states + "<VERTEX_STAGE>" + shader +
         "</VERTEX_STAGE><FRAGMENT_STAGE>" + shader +
         "</FRAGMENT_STAGE><STREAMS><STREAM><STAGES>Application_Vertex</STAGES><VARYING><NAME>_SBPosition</NAME>"
         "<TYPE>float3</TYPE></VARYING></STREAM><STREAM><STAGES>Fragment_Render</STAGES><VARYING><NAME>oColor</NAME>"
         "<TYPE>float4</TYPE></VARYING></STREAM></STREAMS></PASS></TECHNIQUE>";
}

/// `text` with its first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The text must contain from: otherwise find gives npos, and replace throws std::out_of_range.
  // So if what Pass writes is changed, the cases that swap pieces of it stop with an exception
  // rather than run on text without the mistake.
  return text.replace(text.find(from), from.size(), to);
}

// Covers effects, constant buffers and shaders, each case in a small set of files. The expected
// result sorts the mistakes: red where one is only warned of and the rest is used, the fallback's
// yellow or the error effect's cyan where a program is not built as written, and no value where
// the effect is refused.
TEST_F(BrokenFiles, EffectsAndConstantBuffersTellTheirMistakesByFileAndPlace) {
  const std::string red = Source("", "vec4(1, 0, 0, 1)");
  // Must equal what Pass writes for the fragment output, letter for letter, so that FarOutput can
  // find it and put its LOCATION behind it.
  const std::string output = "<NAME>oColor</NAME><TYPE>float4</TYPE>";
  // The block has the name of its file, Same, and that is the mistake. The lambda buffer avoids it
  // by putting a u in front, as in uTypo for Typo.xml.
  const std::string sameName =
      R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Same</NAME>)" + Uniform("x", "float") + "</CONSTANT_BUFFER>";
  // A buffer of one uniform, declared by an effect that draws red, of the buffer's name with "Uses" in front.
  const auto buffer = [&](const std::string& name, const std::string& uniforms) -> EffectCase {
    return {{{name + ".xml",
              R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>u)" + name + "</NAME>" + uniforms + "</CONSTANT_BUFFER>"},
             {"Uses" + name + ".xml", Effect(Named("CONSTANT_BUFFER", name) + Pass("Red"))},
             {"Red.glsl", red}}};
  };
  // Takes the case by value, fills in what the buffer cases share and hands it back. Its default
  // of 1 line is stricter than the struct's 2, as a warning about a buffer should stand alone. The
  // cases whose buffer is refused allow 3 or 6, since more than the expected line is logged then.
  const auto withMessage = [](EffectCase broken, const std::string& message, std::optional<Pixel> drawn,
                              size_t maxLines = 1) {
    // Only the front part of a name: the loop over the cases adds the name of the first file to
    // it.
    broken.effects = {"Uses"};
    broken.message = message;
    broken.drawn = drawn;
    broken.maxLines = maxLines;
    return broken;
  };
  // Where a limit is found decides what is drawn. Maps[1000000000] is over 256 by its own text, so
  // it is not declared and the shader that reads it does not compile: the fallback's colour.
  // Maps[Count] gets its size only from the option Count = 1000, so the effect loads, its program
  // is refused, and the effect "error" draws cyan. In Same, one faulty buffer stops two effects,
  // yet its message may come only once: 3 lines in all, one for the buffer and one for each
  // effect.
  const EffectCase cases[] = {
      withMessage(
          buffer("Typo", Named("UNIFORM", "x", "<TYPE>flaot</TYPE>")),
          "Typo.xml:1: warning: TYPE 'flaot' is no type of a uniform (one that is near: \"float\"); the uniform "
          "is read as int",
          kRed),
      withMessage(buffer("Colour", Named("UNIFORM", "x", "<TYPE>float</TYPE><SECONDARY_TYPE>colour</SECONDARY_TYPE>")),
                  "Colour.xml:1: warning: SECONDARY_TYPE 'colour' is none of the names that it takes (one that is "
                  "near: \"color\"); the uniform is no colour",
                  kRed),
      withMessage(buffer("Short", Named("UNIFORM", "x", "<TYPE>float3</TYPE><DEFAULT_VALUE>1 2</DEFAULT_VALUE>")),
                  "Short.xml:1: warning: the DEFAULT_VALUE of x has 2 values where its type takes 3; the others are 0",
                  kRed),
      withMessage(buffer("Infinite", Named("UNIFORM", "x", "<TYPE>float</TYPE><DEFAULT_VALUE>1e999</DEFAULT_VALUE>")),
                  "Infinite.xml:1: warning: the DEFAULT_VALUE of x holds 1e999, beyond what its type holds; its "
                  "default is 0",
                  kRed),
      withMessage(buffer("Nameless", Uniform("x", "float") + "<UNIFORM><TYPE>float</TYPE></UNIFORM>"),
                  "Nameless.xml:1: warning: a UNIFORM has no NAME; no shader that declares the block compiles",
                  kFallbackColor, 5),
      withMessage(buffer("Twice", Uniform("x", "float") + Uniform("x", "float")),
                  "Twice.xml: warning: the uniform x is declared twice, again on line 1", kRed),
      withMessage(buffer("Unknown", Named("UNIFORM", "x", "<TYPE>mat4x4</TYPE><SEMANTIC>ViewMatrx</SEMANTIC>")),
                  "Unknown.xml:1: warning: the SEMANTIC ViewMatrx of x is no semantic that the host registered (one "
                  "that is near: ViewMatrix); x is left out of the block, so shaders that read it do not compile",
                  kRed),
      withMessage(buffer("Wordy", Named("UNIFORM", "x", "<TYPE>float</TYPE><ARRAY_SIZE>two</ARRAY_SIZE>")),
                  "Wordy.xml:1: error: value 'two' does not match", std::nullopt, 6),
      withMessage(buffer("Slip", Named("UNIFORM", "x", "<TYPE>float</TYPE><ARRAY_SZIE>2</ARRAY_SZIE>")),
                  R"((one that is near: "ARRAY_SIZE"))", std::nullopt, 6),
      withMessage(buffer("Listed", Named("UNIFORM", "x", "<TYPE>float3</TYPE><DEFAULT_VALUE>1, 2, 3</DEFAULT_VALUE>")),
                  "Listed.xml:1: error: value '1,' does not match any member types of the union; the values of a list "
                  "are parted by blanks alone",
                  std::nullopt, 6),
      withMessage(buffer("Decimal", Named("UNIFORM", "x", "<TYPE>float</TYPE><DEFAULT_VALUE>0,5</DEFAULT_VALUE>")),
                  "Decimal.xml:1: error: value '0,5' does not match any member types of the union; a number with a "
                  "decimal point is written 0.5",
                  std::nullopt, 6),
      withMessage(buffer("Huge", Named("UNIFORM", "x", "<TYPE>float</TYPE><ARRAY_SIZE>2000000000</ARRAY_SIZE>")),
                  "Huge.xml:1: error: UNIFORM 'x': its ARRAY_SIZE 2000000000 takes more than the 16368 bytes that a "
                  "constants block holds",
                  std::nullopt, 3),
      // A structure's SIZE past what the block's layout counts in was told only as a misplaced element.
      withMessage(buffer("Vast", Named("STRUCT", "W", "<SIZE>4294967280</SIZE>" + Uniform("r", "float4")) +
                                     Named("UNIFORM", "w", "<TYPE>struct</TYPE><USER_TYPE>W</USER_TYPE>")),
                  "Vast.xml:1: error: UNIFORM 'w': its STRUCT 'W' takes 4294967280 bytes, more than the 16368 that a "
                  "constants block holds",
                  std::nullopt, 3),
      {{{"Same.xml", sameName},
        {"Red.glsl", red},
        {"UsesSame.xml", Effect(Named("CONSTANT_BUFFER", "Same") + Pass("Red"))},
        {"AlsoSame.xml", Effect(Named("CONSTANT_BUFFER", "Same") + Pass("Red"))}},
       {"UsesSame", "AlsoSame"},
       {},
       "Same.xml : NAME: The name specified in the xml file must be different from the file name (both are Same); "
       "no effect that declares the buffer loads",
       std::nullopt,
       3},  // and each effect that is not loaded
      {{{"Empty.xml", "\r\n"}}, {"Empty"}, {}, "Empty.xml:1: error: the file is empty", std::nullopt, 3},
      {{{"Unicode.xml", Utf16(R"(<?xml version="1.0" encoding="UTF-8"?>)" + Effect(Pass("Red")))}, {"Red.glsl", red}},
       {"Unicode"},
       {},
       R"(Unicode.xml:1: error: the text is UTF-16 (it starts with a UTF-16 byte-order mark), and its XML )"
       R"(declaration says encoding="UTF-8"; save the file as UTF-8)",
       std::nullopt,
       3},
      {{{"Latin.xml", "<!-- caf\xE9 -->" + Effect(Pass("Red"))}, {"Red.glsl", red}},
       {"Latin"},
       {},
       "Latin.xml:1: error: the byte 0xE9 is not UTF-8, as which the file is read: it seems saved in another encoding, "
       "such as ISO-8859-1; save it as UTF-8, or name its encoding in an XML declaration",
       std::nullopt,
       3},
      {{{"Named.xml", R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" "\n<!-- caf\xE9 -->" + Effect(Pass("Red"))},
        {"Red.glsl", red}},
       {"Named"},
       {},
       "",
       kRed,
       0},  // as it says it is
      {{{"Declared.xml", Utf16(R"(<?xml version="1.0" encoding="UTF-16"?>)" + Effect(Pass("Red")))}, {"Red.glsl", red}},
       {"Declared"},
       {},
       "",
       kRed,
       0},  // UTF-16 that says so is XML as well
      {{{"TwinGroups.xml", Effect(Named("RAST_STATE_GROUP", "Sides", Element("CULL_MODE", "None")) +
                                  Named("RAST_STATE_GROUP", "Sides", Element("CULL_MODE", "Back")) +
                                  Pass("Red", Element("RASTERIZER_STATE", "Sides")))},
        {"Red.glsl", red}},
       {"TwinGroups"},
       {},
       "TwinGroups.xml : the RAST_STATE_GROUP Sides is declared again; only the first is ever used",
       kRed},
      {{{"Twins.xml", Effect(Pass("Red") + Pass("Red"))}, {"Red.glsl", red}},
       {"Twins"},
       {},
       "Twins.xml : the technique Default is declared again; only the first is ever used",
       kRed},
      {{{"CaseTwins.xml", Effect(Pass("Red") + Pass("Red", "", "DEFAULT"))}, {"Red.glsl", red}},
       {"CaseTwins"},
       {},
       "CaseTwins.xml : the technique Default is declared again as DEFAULT; only the first is ever used",
       kRed},
      {{{"Clash.xml", Effect(Named("SAMPLER_STATE", "Map", Element("MIN_FILTER", "Nearest")) +
                             Named("SAMPLER", "Map", Element("SAMPLER_TYPE", "sampler2D")) + Pass("Red"))},
        {"Red.glsl", red}},
       {"Clash"},
       {},
       "Clash.xml : the name Map is given to a SAMPLER_STATE and again to a SAMPLER, where an effect's buffers, "
       "samplers, textures and images share one set of names; the effect is not loaded",
       std::nullopt},
      {{{"HalfTess.xml", Effect(Pass("Red", Element("TESS_CONTROL_STAGE", "Red")))}, {"Red.glsl", red}},
       {"HalfTess"},
       {},
       "HalfTess.xml, technique Default, pass Default : the pass has a TESS_CONTROL_SHADER and no "
       "TESS_EVALUATION_SHADER, and a program tessellates with both or neither",
       std::nullopt,
       3},
      {{{"NoShader.xml", Effect(Pass("Nowhere"))}},
       {"NoShader"},
       {},
       "NoShader.xml, technique Default, pass Default, VERTEX_SHADER : Shader Nowhere does not exist",
       std::nullopt,
       3},
      {{{"Slip.xml", Effect(Pass("Reed"))}, {"Red.glsl", red}},
       {"Slip"},
       {},
       "Slip.xml, technique Default, pass Default, VERTEX_SHADER : Shader Reed does not exist (" +
           m_files.PathOf("Red.glsl") + " is near)",
       std::nullopt,
       3},
      {{{"Commas.xml", Effect(Pass("Red,"))}, {"Red.glsl", red}},
       {"Commas"},
       {},
       "Commas.xml, technique Default, pass Default, VERTEX_SHADER : Shader Red, does not exist (the names of a list "
       "are parted by blanks alone: \"Red\" is one)",
       std::nullopt,
       3},
      {{{"GlslType.xml", Effect(Pass("Red",
                                     "<STREAM><STAGES>Vertex_Fragment</STAGES><VARYING><NAME>Shade</NAME><TYPE>"
                                     "vec3</TYPE></VARYING></STREAM>"))},
        {"Red.glsl", red}},
       {"GlslType"},
       {},
       "GlslType.xml:1: warning: TYPE 'vec3' is none of the names that it takes (the GLSL vec3 is float3 here); it "
       "is float",
       kRed,
       1},
      {{{"Qualifier.xml", Effect(Pass("Red",
                                      "<STREAM><STAGES>Vertex_Fragment</STAGES><VARYING><NAME>Shade</NAME><TYPE>"
                                      "float3</TYPE><QUALIFIER>Flat</QUALIFIER></VARYING></STREAM>"))},
        {"Red.glsl", red}},
       {"Qualifier"},
       {},
       R"(Qualifier.xml:1: warning: QUALIFIER 'Flat' is none of the names that it takes (names are case-sensitive: )"
       R"("flat"); it is left out)",
       kRed,
       1},
      // What a fragment output is given that reaches no target leaves the pass drawing nothing.
      {{{"FarOutput.xml", Effect(Replaced(Pass("Red"), output, output + "<LOCATION>9</LOCATION>"))},
        {"Red.glsl", red}},
       {"FarOutput"},
       {},
       "FarOutput.xml, technique Default, pass Default : the fragment output oColor has the LOCATION 9, and a pass "
       "draws into 8 colour targets at most, at 0 to 7; what it is given reaches no target",
       Pixel{0, 0, 0, 0},
       1},
      {{{"NoFragment.xml", Effect(Replaced(Pass("Red"), "<FRAGMENT_STAGE>Red</FRAGMENT_STAGE>", ""))},
        {"Red.glsl", red}},
       {"NoFragment"},
       {},
       "NoFragment.xml, technique Default, pass Default : a STREAM's STAGES give the FRAGMENT_SHADER outputs, which "
       "the pass does not have; its values oColor are written by no stage",
       Pixel{0, 0, 0, 0},
       1},
      {{{"NoBuffer.xml", Effect(Named("CONSTANT_BUFFER", "Gone") + Pass("Red"))}, {"Red.glsl", red}},
       {"NoBuffer"},
       {},
       "NoBuffer.xml : Constant buffer Gone does not exist",
       std::nullopt},
      // Two blocks of one name in a stage, which glslang would refuse without naming either file.
      {{{"SameBlock.xml", Effect(Named("CONSTANT_BUFFER", "First") + Named("CONSTANT_BUFFER", "Second") + Pass("Red"))},
        {"First.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Shared</NAME></CONSTANT_BUFFER>)"},
        {"Second.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Shared</NAME></CONSTANT_BUFFER>)"},
        {"Red.glsl", red}},
       {"SameBlock"},
       {},
       "SameBlock.xml : CONSTANT_BUFFER Second: its file ",
       std::nullopt},
      {{{"CasedShader.xml", Effect(Pass("red"))}, {"Red.glsl", red}},
       {"CasedShader"},
       {},
       "CasedShader.xml, technique Default, pass Default, VERTEX_SHADER : Shader red does not exist (",
       std::nullopt,
       3},
      {{{"CasedBuffer.xml", Effect(Named("CONSTANT_BUFFER", "gone") + Pass("Red"))},
        {"Gone.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>uGone</NAME></CONSTANT_BUFFER>)"},
        {"Red.glsl", red}},
       {"CasedBuffer"},
       {},
       "CasedBuffer.xml : Constant buffer gone does not exist (",
       std::nullopt},
      {{{"Bare.xml", "<EFFECT>" + Pass("Red") + "</EFFECT>"}, {"Red.glsl", red}},
       {"Bare"},
       {},
       R"(Bare.xml:1: error: the root element 'EFFECT' has no namespace: it needs xmlns="urn:qova0")",
       std::nullopt,
       6},
      {{{"Elsewhere.xml", R"(<EFFECT xmlns="urn:other">)" + Pass("Red") + "</EFFECT>"}, {"Red.glsl", red}},
       {"Elsewhere"},
       {},
       R"(Elsewhere.xml:1: error: the root element 'EFFECT' is in the namespace urn:other: it needs xmlns="urn:qova0")",
       std::nullopt,
       6},
      {{{"Astray.xml", Effect(Pass("Red",
                                   "<STREAM><STAGES>Vertex_Geometry</STAGES><VARYING><NAME>Shade</NAME><TYPE>"
                                   "float3</TYPE></VARYING></STREAM>"))},
        {"Red.glsl", red}},
       {"Astray"},
       {},
       "Astray.xml, technique Default, pass Default : a STREAM's STAGES name the GEOMETRY_SHADER, which the pass does "
       "not have; its values Shade reach no stage",
       kRed,
       1},
      {{{"Twice.xml", Effect(Pass("Red",
                                  "<STREAM><STAGES>Fragment_Render</STAGES><VARYING><NAME>oColor</NAME><TYPE>"
                                  "float4</TYPE></VARYING></STREAM>"))},
        {"Red.glsl", red}},
       {"Twice"},
       {},
       "Twice.xml, technique Default, pass Default : the VARYING oColor is declared twice for the FRAGMENT_SHADER, "
       "which then does not compile",
       kFallbackColor,
       4},
      {{{"Cased.xml", Effect(Named("SAMPLER", "Map", Element("SAMPLER_TYPE", "Sampler2D")) + Pass("Red"))},
        {"Red.glsl", red}},
       {"Cased"},
       {},
       R"(Cased.xml:1: warning: SAMPLER_TYPE 'Sampler2D' is no sampler type (names are case-sensitive: "sampler2D"); )"
       "the texture is not declared",
       kRed,
       1},
      {{{"Billion.xml",
         Effect(Named("SAMPLER", "Maps[1000000000]", Element("SAMPLER_TYPE", "sampler2D")) + Pass("Maps"))},
        {"Maps.glsl", Source("", "texture(Maps[int(gl_FragCoord.x) % 2], vec2(0.5))")}},
       {"Billion"},
       {},
       "Billion.xml : SAMPLER Maps[1000000000] has 1000000000 elements, more than the 256 that an array of textures, "
       "images, buffers or acceleration structures may have; it is not declared, so the shaders that read it do not "
       "compile",
       kFallbackColor},
      {{{"Counted.xml", Effect(Named("SAMPLER", "Maps[Count]", Element("SAMPLER_TYPE", "sampler2D")) + Pass("Maps"))},
        {"Maps.glsl", Source("", "texture(Maps[int(gl_FragCoord.x) % 2], vec2(0.5))")}},
       {"Counted"},
       {{"Count", 1000}},
       "\"Maps\" is an array of 1000 resources, more than the 256 that one binding of this program may hold",
       kCyan},  // the effect "error", in place of the program
      {{{"Hits.xml",
         Effect(Pass("Red") + "<TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><NAME>Default</NAME><CLOSEST_HIT_STAGE>Red"
                              "</CLOSEST_HIT_STAGE><INTERSECTION_STAGE>Nowhere</INTERSECTION_STAGE></RAYTRACING_PASS>"
                              "</TECHNIQUE>")},
        {"Red.glsl", red}},
       {"Hits"},
       {},
       "Hits.xml:1: warning: technique RT, pass Default: INTERSECTION_SHADER 'Nowhere' is not compiled: rays hit only "
       "triangles, which run no intersection shader",
       kRed,
       1},
      {{{"NoState.xml", Effect(Pass("Red", Element("RASTERIZER_STATE", "Nope")))}, {"Red.glsl", red}},
       {"NoState"},
       {},
       "NoState.xml: warning: technique Default, pass Default: RASTERIZER_STATE Nope names no RAST_STATE_GROUP; the "
       "pass keeps the default state",
       kRed,
       1},
      // A name of a value in the wrong letter case, or misspelt, keeps the default, and says so.
      {{{"CullCase.xml", Effect(Named("RAST_STATE_GROUP", "Both", Element("CULL_MODE", "none")) +
                                Pass("Red", Element("RASTERIZER_STATE", "Both")))},
        {"Red.glsl", red}},
       {"CullCase"},
       {},
       R"(CullCase.xml:1: warning: CULL_MODE 'none' is none of the names that it takes (names are case-sensitive: )"
       R"("None"); it is None)",
       kRed,
       1},
      {{{"Wrap.xml", Effect(Named("SAMPLER_STATE", "Tiled", Element("WRAP_U", "repaet")) + Pass("Red"))},
        {"Red.glsl", red}},
       {"Wrap"},
       {},
       R"(Wrap.xml:1: warning: WRAP_U 'repaet' is none of the names that it takes (one that is near: "Repeat"); it )"
       "is ClampToEdge",
       kRed,
       1},
      {{{"Stages.xml",
         Effect(Named("CONSTANT_BUFFER", "Tints", Element("STAGES", "VertexStage FragmnetStage")) + Pass("Tint"))}},
       {"Stages"},
       {},
       R"(Stages.xml:1: warning: STAGES 'FragmnetStage' is none of the names that it takes (one that is near: )"
       R"("FragmentStage"); the list ends before it)",
       kFallbackColor,
       5},  // and the fragment stage, which then has no such block, does not compile
      // Either would keep every program of the pass from being built.
      {{{"Assigned.xml", Effect(Named("SAMPLER", "Map", Element("SAMPLER_TYPE", "sampler2D")) +
                                Named("SAMPLER_STATE", "Tiled", Element("WRAP_U", "Repeat")) +
                                Pass("Red",
                                     "<SAMPLER_ASSIGNMENT><SAMPLER>Map</SAMPLER><STATES>Tield</STATES>"
                                     "</SAMPLER_ASSIGNMENT>"))},
        {"Red.glsl", red}},
       {"Assigned"},
       {},
       R"(Assigned.xml: warning: technique Default, pass Default: SAMPLER_ASSIGNMENT of Map names the SAMPLER_STATE )"
       R"(Tield, which the effect does not declare (one that is near: "Tiled"); no program of the pass is built, and )"
       "the error effect draws in its place",
       kCyan,
       3},  // and once for each stage that the program builds

      {{{"Unassigned.xml", Effect(Named("SAMPLER", "Map", Element("SAMPLER_TYPE", "sampler2D")) +
                                  Named("SAMPLER_STATE", "Tiled", Element("WRAP_U", "Repeat")) +
                                  Pass("Red",
                                       "<SAMPLER_ASSIGNMENT><SAMPLER>map</SAMPLER><STATES>Tiled</STATES>"
                                       "</SAMPLER_ASSIGNMENT>"))},
        {"Red.glsl", red}},
       {"Unassigned"},
       {},
       R"(Unassigned.xml: warning: technique Default, pass Default: SAMPLER_ASSIGNMENT names the SAMPLER map, which )"
       R"(the effect does not declare (names are case-sensitive: "Map"); no program of the pass is built, and the )"
       "error effect draws in its place",
       kCyan,
       3},
      {{{"StatePrefix.xml", Effect(Named("RAST_STATE_GROUP", "BaseTwoSided", Element("CULL_MODE", "None")) +
                                   Pass("Red", Element("RASTERIZER_STATE", "TwoSided")))},
        {"Red.glsl", red}},
       {"StatePrefix"},
       {},
       R"(StatePrefix.xml: warning: technique Default, pass Default: RASTERIZER_STATE TwoSided names no )"
       R"(RAST_STATE_GROUP (one that is near: "BaseTwoSided"); the pass keeps the default state)",
       kRed,
       1},
      {{{"StateCase.xml", Effect(Named("BLEND_STATE_GROUP", "Opaque") + Pass("Red", Element("BLEND_STATE", "opaque")))},
        {"Red.glsl", red}},
       {"StateCase"},
       {},
       R"(StateCase.xml: warning: technique Default, pass Default: BLEND_STATE opaque names no BLEND_STATE_GROUP )"
       R"((names are case-sensitive: "Opaque"); the pass keeps the default state)",
       kRed,
       1},
      {{{"StatePart.xml", Effect(Named("DST_STATE_GROUP", "TestOnly", "<DEPTH_WRITE>false</DEPTH_WRITE>") +
                                 Pass("Red", Element("DEPTH_STENCIL_STATE", "TestOnly")) +
                                 Pass("Red", Element("DEPTH_STENCIL_STATE", "Gone"), "Over") +
                                 "<TECHNIQUE><NAME>Default.Over</NAME></TECHNIQUE>")},
        {"Red.glsl", red}},
       {"StatePart"},
       {},
       R"(StatePart.xml: warning: technique Default.Over, pass Default: DEPTH_STENCIL_STATE TestOnly.Gone has the )"
       R"(part "Gone", which names no DST_STATE_GROUP; that part is left out)",
       kRed,
       2},
      {{{"Marked.xml", Effect(Pass("Marked"))}, {"Marked.glsl", "\xEF\xBB\xBF" + red}},
       {"Marked"},
       {},
       "Marked.glsl : the text starts with a UTF-8 byte-order mark, which GLSL does not have; it is read without it",
       kRed,
       1},
      {{{"Cut.xml", Effect(Pass("Cut"))}, {"Cut.glsl", red + "\n" + std::string(1, '\0') + "misspelt"}},
       {"Cut"},
       {},
       "Cut.glsl : the text ends at a NUL byte on line " + std::to_string(std::ranges::count(red, '\n') + 2) +
           "; what follows it is not read",
       kRed,
       1},
      {{{"Wide.xml", Effect(Pass("Wide"))}, {"Wide.glsl", std::string("\xFF\xFE#\0i\0f\0", 8)}},
       {"Wide"},
       {},
       "Wide.glsl : the text is UTF-16 with a byte-order mark, where shaders are read as UTF-8; save it as UTF-8",
       kFallbackColor,
       5},
      {{{"BadVertex.xml", Effect(Pass("BadVertex"))}, {"BadVertex.glsl", Source(" + misspelt", "vec4(0, 0, 1, 1)")}},
       {"BadVertex"},
       {},
       "BadVertex.glsl:2: 'misspelt' : undeclared identifier \n  in the effect BadVertex (options: none)",
       kBlue},  // through the fallback's vertex stage
      {{{"BadFragment.xml", Effect(Pass("BadFragment"))}, {"BadFragment.glsl", Source("", "misspelt")}},
       {"BadFragment"},
       {{"Rim", 3}},
       "\n  in the effect BadFragment (options: Rim=3)",
       kFallbackColor},
  };
  // The loop itself never empties the cache, so each case has to name its effects as no other case
  // does; a repeated name could be answered with what is already loaded.
  for (const EffectCase& broken : cases) {
    SCOPED_TRACE(broken.message);
    m_log.Clear();
    // Files of earlier cases stay in the folder, and messages that suggest a near name may choose
    // among them. A new case should not bring a file whose name is nearer to another case's
    // misspelling than the one expected there.
    for (const auto& [name, content] : broken.files) m_files.Write(name, content);
    vEffect* last = nullptr;
    // A copy, so that completing the name below leaves the table as it is.
    for (std::string effect : broken.effects) {
      // Drops the 4 characters of ".xml": with Typo.xml as the first file, Uses becomes UsesTypo.
      // Names other than Uses are loaded as they stand.
      if (effect == "Uses") effect += broken.files[0].first.substr(0, broken.files[0].first.size() - 4);
      last = LoadEffect(effect.c_str());
    }
    // Checks both ways at once: an effect that should be refused must give null, and one that
    // should survive must not. As this stands in the test's own body, a failure ends the whole
    // test and leaves the cases behind it unrun.
    ASSERT_EQ(last != nullptr, broken.drawn.has_value()) << m_log.Text();
    if (last) {
      // Made straight from the effect, without a JSON file, so the log holds no mistakes of a
      // material beside those of the effect, its buffers and its shaders.
      const ZUN::vSmartPtr material = vMaterial::CreateInstance(last);
      // Set before the draw, as the options take part in building the program: Count gives Maps
      // its size, and Rim=3 has to show in the message of BadFragment.
      material->SetOptions(vShaderOptions::Create(broken.options));
      EXPECT_EQ(m_runner->Draw(*material), *broken.drawn);
    }
    if (!broken.message.empty()) {
      // Read after the draw and not straight after the load, because a shader's errors name the
      // material's options, which are set only once the effect is there.
      EXPECT_EQ(m_log.Count(broken.message), 1u) << m_log.Text();
    }
    // A shader text that is cut off too early would lack its last #endif, and the compiler would
    // complain of that. In Cut, the text before the NUL is whole, so the complaint must not come
    // there either.
    EXPECT_EQ(m_log.Count("missing #endif"), 0u);
    // An upper bound, where materials are held to an exact count. A maxLines of 0 still asks for
    // silence, as for the files whose declared encoding matches their bytes.
    EXPECT_LE(m_log.Messages().size(), broken.maxLines) << m_log.Text();
  }
  ExpectTheRestDraws();
}

// The colour tells three states apart: green where a texture is sampled, red where the option is
// off and no texture is looked at, and zeros where the option is on but nothing is bound. The
// names in the cases vary in separator, letter case, extension and spelling, to see which of them
// still find a file.
TEST_F(BrokenFiles, ATextureThatNoSamplerOfTheMaterialDrawsIsTold) {
  // "Map" is sampled, and drawn, only with the option "Textured"; without it the effect draws red.
  const std::string sampler = Named("SAMPLER", "Map",
                                    Element("SAMPLER_DECLARATION", Element("SAMPLER_TYPE", "sampler2D") +
                                                                       Element("SAMPLER_OPTION_GRAMMAR", "Textured")));
  const std::string state = Named("SAMPLER_STATE", "Nearest", Element("MIN_FILTER", "Nearest"));
  fx::WriteEffect(m_files, "Mapped", sampler + state + Technique("Default", "Mapped", Assignment("Map", "Nearest")));
  // The #ifdef has to name the same option as the sampler's grammar; with another one, the shader
  // could read a Map that is not declared. The colour is sampled at the middle of the texture.
  m_files.Write("Mapped.glsl",
                "#ifdef VERTEX_SHADER\nvoid main() { gl_Position = vec4(_SBPosition, 1.0); }\n#else\nvoid main() {\n"
                "#ifdef Textured\n oColor = texture(Map, vec2(0.5));\n#else\n oColor = vec4(1, 0, 0, 1);\n#endif\n}\n"
                "#endif\n");
  // The bytes are passed as a view with its length, since a DDS file holds zeros, at which a C
  // string would end.
  const auto write = [&](const char* name, const std::vector<uint8_t>& file) {
    m_files.Write(name, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  };
  // Red and blue are both 0, so the texel is green in either order of the channels.
  write("Green.dds", DDS{}.Encode({0, 255, 0, 255}));
  write("maps/Lime.dds", DDS{}.Encode({0, 255, 0, 255}));
  // Six faces of one texel with 4 bytes each, 24 bytes in all. Zeroing bytes 0 and 2 turns the
  // first face into 0, 255, 0, 255. A green pixel then proves that the first face was sampled and
  // not one of the other five.
  std::vector<uint8_t> faces(6 * 4, 255);  // the first green, the others white
  faces[0] = faces[2] = 0;
  write("Sky.dds", DDS{.caps2 = DDS::kCube}.Encode(faces));

  // In the raw string, maps\\Lime reaches the JSON parser with two backslashes, which it reads as
  // one, and the name still finds maps/Lime.dds. The names maps/lime.DDS and Green.png find
  // nothing, although a file differs from them only in letter case or extension: that file is
  // named as a hint but not loaded, so the draw stays at zeros. Gren, a misspelling, gets its hint
  // in other words, and the empty name gets none.
  const MaterialCase cases[] = {
      {R"("ShaderOptions": ["Textured"], "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "Green"}])", "",
       kGreen},
      // A path written on Windows.
      {R"("ShaderOptions": ["Textured"],
          "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "maps\\Lime"}])",
       "", kGreen},
      {R"("UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "Green"}])",
       R"("UserParameters" entry 0 (Map) : Green: the effect samples Map only with the options Textured, which the )"
       R"(material's "ShaderOptions" do not give; the texture is bound, and not drawn unless a pass sets them)",
       kRed},
      {R"("ShaderOptions": ["Textured"], "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "Sky"}])",
       R"("UserParameters" entry 0 (Map) : Sky: the texture is a cube map, and the effect samples Map as a 2D texture; )"
       "only its first face is drawn",
       kGreen},
      {R"("ShaderOptions": ["Textured"], "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "maps/lime.DDS"}])",
       R"("UserParameters" entry 0 (Map) : the texture maps/lime.DDS does not load, and there is no default texture; )"
       "nothing is bound (a file of its name has another extension or letter case: " +
           m_files.PathOf("maps/Lime.dds") + ")",
       Pixel{0, 0, 0, 0}},
      {R"("ShaderOptions": ["Textured"], "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "Gren"}])",
       R"("UserParameters" entry 0 (Map) : the texture Gren does not load, and there is no default texture; )"
       "nothing is bound (" +
           m_files.PathOf("Green.dds") + " is near)",
       Pixel{0, 0, 0, 0}},
      {R"("ShaderOptions": ["Textured"], "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": ""}])",
       R"("UserParameters" entry 0 (Map) : the texture of an empty name does not load, and there is no default )"
       "texture; nothing is bound",
       Pixel{0, 0, 0, 0}},
      {R"("ShaderOptions": ["Textured"], "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "Green.png"}])",
       R"("UserParameters" entry 0 (Map) : the texture Green.png does not load, and there is no default texture; )"
       "nothing is bound (a file of its name has another extension or letter case: " +
           m_files.PathOf("Green.dds") + ")",
       Pixel{0, 0, 0, 0}},
  };
  for (const MaterialCase& broken : cases) ExpectToldOnce("Mapped", broken);

  // A damaged file that the name finds is told by its loader, and is no file of another name.
  using namespace std::string_literals;  // some hold a NUL
  // Each pair is a file's bytes and what its loader says of them. The suffix s keeps the whole
  // length of a literal; without it the conversion to std::string would end at the first NUL, and
  // the start of the JPEG would be 4 bytes long where it is now 10.
  const std::pair<std::string, std::string> damaged[] = {
      {"not a picture", "the file is neither PNG nor DDS: it does not start as either does"},
      {"", "the file is empty"},
      {"RIFF\xdb\x22\xb7", "the file is neither PNG nor DDS: it does not start as either does"},  // shorter than WebP's start
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "the file is a JPEG image, which is not read: save it as PNG or DDS"},
      {"\x89PNG\r\n\x1a\n\0\0\0\x0DIHDR"s, "the PNG is damaged: "},
  };
  for (const auto& [contents, told] : damaged) {
    SCOPED_TRACE(told);
    m_log.Clear();
    Resources().PurgeCache();
    m_files.Write("Damaged.png", contents);
    m_files.Write("Broken.json", R"({"Effect": "Mapped", "ShaderOptions": ["Textured"],
                                     "UserParameters": [{"Type": "Texture", "Name": "Map", "Value": "Damaged"}]})");
    // The material itself loads; only its texture is missing.
    ASSERT_TRUE(LoadMaterial("Broken"));
    EXPECT_EQ(m_log.Count(m_files.PathOf("Damaged.png") + " : " + told), 1u) << m_log.Text();
    EXPECT_EQ(m_log.Count("the texture Damaged does not load"), 1u) << m_log.Text();
    // The hint at other files belongs to names that find nothing. Here Damaged does find
    // Damaged.png, so a hint would lead away from the file that has to be replaced.
    EXPECT_EQ(m_log.Count("a file of its name"), 0u) << m_log.Text();
    // The loader's line about the bytes and the material's line about the texture, and no third.
    EXPECT_EQ(m_log.Messages().size(), 2u) << m_log.Text();
  }
  ExpectTheRestDraws();
}

// A folder and a named pipe can both stand under a file's name, but neither can be read as a file
// here. The pipe is the harder one: opening it for reading blocks until something opens it for
// writing, and in this test nothing does. A loader therefore has to find out what the path is
// before a plain open.
TEST_F(BrokenFiles, AFolderOrAPipeWhereAFileBelongsIsToldWithoutWaitingForAWriter) {
  // Three ways to reach the odd path: as an effect, as the constant buffer of an effect that is
  // itself sound, and as a material. The name serves for the trace and for telling JSON from XML.
  // With UsesGone.xml, what is replaced is still Gone.xml, the buffer.
  const std::pair<const char*, std::function<bool()>> kinds[] = {
      {"Gone.xml", [] { return LoadEffect("Gone") != nullptr; }},
      {"UsesGone.xml", [] { return LoadEffect("UsesGone") != nullptr; }},
      {"Gone.json", [] { return LoadMaterial("Gone") != nullptr; }},
  };
  m_files.Write("UsesGone.xml", Effect(Named("CONSTANT_BUFFER", "Gone") + Pass("Red")));
  m_files.Write("Red.glsl", Source("", "vec4(1, 0, 0, 1)"));
  for (const bool isPipe : {false, true}) {
    for (const auto& [file, load] : kinds) {
      SCOPED_TRACE(std::string(file) + (isPipe ? " as a pipe" : " as a folder"));
      m_log.Clear();
      // The same three names are loaded first as folders and then as pipes, so nothing kept from
      // the first round may answer in the second.
      Resources().PurgeCache();
      const bool isJson = std::string_view(file).ends_with(".json");
      const std::string path = m_files.PathOf(isJson ? "Gone.json" : "Gone.xml");
      // Clears away the folder or pipe of the turn before: mkfifo fails on a name that is taken.
      std::filesystem::remove_all(path);
      if (isPipe)
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      else
        std::filesystem::create_directory(path);
      // The bound matters most for the pipe, where a plain open would never return.
      ExpectBoundedCost([&] { EXPECT_FALSE(load()); });
      // Effects and constant buffers share one wording, and materials have another. The path must
      // be that of the odd file, which for UsesGone is the buffer's and not the effect's.
      EXPECT_EQ(m_log.Count(path + (isJson ? " : cannot be read" : ": error: the file cannot be read")), 1u)
          << m_log.Text();
    }
  }
  ExpectTheRestDraws();
}

/// `count` copies of `text`.
std::string Repeat(int count, const std::string& text) {
  // A count of 0 or less gives an empty text.
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Faulty files of a size at which work that grows with the square of the entries, or a log line
// for each of them, would be felt. Reading runs inside ExpectBoundedCost, and the log may not
// exceed the few lines that a case allows, in which a number stands for the repeats.
TEST_F(BrokenFiles, AMistakeRepeatedByTheThousandOrStretchedToMegabytesIsToldOnceAndSoon) {
  struct Case {
    std::string file, contents;
    std::function<void()> read;
    std::string message;
    size_t maxLines = 1;  ///< of everything logged
  };
  // Gives back a function that runs later, inside the cost check. The inner lambda keeps only the
  // pointer, which stays valid because the names passed in are string literals.
  const auto effect = [](const char* name) { return [name] { LoadEffect(name); }; };
  const auto material = [](const char* name) { return [name] { LoadMaterial(name); }; };
  std::string uniforms;
  // Names u0 to u59999, floats of 4 bytes each: 60000 * 4 = 240000 bytes, the number that the
  // message for Wide.xml sets against the 16368 that a block may have.
  for (int i = 0; i < 60000; ++i) uniforms += Uniform("u" + std::to_string(i), "float");
  std::string textures;
  // The names are distinct, so the limit on their number is what is met, and not the check for
  // repeated names.
  for (int i = 0; i < 60000; ++i) textures += Named("SAMPLER", "t" + std::to_string(i));
  std::string unknowns;
  // Entries P0 to P99999, none of which the effect declares. P0 to P31 are told singly; then one
  // line stands for the other 100000 - 32 = 99968 and names the first of them, P32. That makes the
  // 33 lines that the case allows. The separator goes before each entry but the first, as JSON
  // takes no comma at the end of a list.
  for (int i = 0; i < 100000; ++i)
    unknowns += ZUN::Format(R"(%s{"Name": "P%d", "Type": "Float", "Value": 1})", i == 0 ? "" : ", ", i);
  m_files.Write("Red.glsl", Source("", "vec4(1, 0, 0, 1)"));
  // A constant buffer is read through an effect that declares it. These effects are written first;
  // the faulty buffers follow in the loop, just before they are read.
  m_files.Write("UsesRepeats.xml", Effect(Named("CONSTANT_BUFFER", "Repeats") + Pass("Red")));
  m_files.Write("UsesWide.xml", Effect(Named("CONSTANT_BUFFER", "Wide") + Pass("Red")));
  m_files.Write("UsesLong.xml", Effect(Named("CONSTANT_BUFFER", "Long") + Pass("Red")));
  // The counts are worded in two ways. Copies counts what comes after the first, so 60000
  // techniques give 59999, while Repeats counts them all, 20000. Streams has 20000 in its own
  // stream and one more from Pass, so 20001. Options has "Green" once ahead of 70000 copies, so
  // 70001. Keys repeats two keys, 99999 times "Technique" and once "Effect", and is allowed two
  // lines for it. The name in Long has 20 << 20 = 20971520 bytes, 20 times the 1048576 that are
  // allowed.
  const Case cases[] = {
      // Each end of a technique tried every technique without passes again (19.7 s), and each copy was told.
      {"Copies.xml", Effect(Repeat(60000, "<TECHNIQUE><NAME>X</NAME></TECHNIQUE>") + Pass("Red")), effect("Copies"),
       "Copies.xml : the technique X is declared again 59999 times; only the first is ever used"},
      {"Repeats.xml",
       R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>uRepeats</NAME>)" + Repeat(20000, Uniform("x", "float")) +
           "</CONSTANT_BUFFER>",
       effect("UsesRepeats"), "Repeats.xml: warning: the uniform x is declared 20000 times, again on line 1"},
      // Each uniform was looked for among all before it (9.8 s).
      {"Wide.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>uWide</NAME>)" + uniforms + "</CONSTANT_BUFFER>",
       effect("UsesWide"), "the block 'uWide' takes 240000 bytes, and a constants block holds at most 16368", 3},
      // The schema's check of a name of 20 MB took 700 MB.
      {"Long.xml",
       R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>uLong</NAME>)" + Uniform(std::string(20 << 20, 'L'), "float") +
           "</CONSTANT_BUFFER>",
       effect("UsesLong"),
       "Long.xml:1: error: the text of NAME has more than the 1048576 bytes that the text of an element may have", 3},
      {"Streams.xml",
       Effect(Pass("Red", "<STREAMS><STREAM><STAGES>Fragment_Render</STAGES>" +
                              Repeat(20000, "<VARYING><NAME>oColor</NAME><TYPE>float4</TYPE></VARYING>") +
                              "</STREAM></STREAMS>")),
       effect("Streams"),
       "Streams.xml, technique Default, pass Default : the VARYING oColor is declared 20001 times for the "
       "FRAGMENT_SHADER, which then does not compile"},
      {"Keys.json", R"({"Effect": "Tint", )" + Repeat(100000, R"("Technique": "Default", )") + R"("Effect": "Tint"})",
       material("Keys"),
       R"(material Keys, "Technique" is given again 99999 times; only the first counts, and these are ignored)", 2},
      // Each texture was declared again in each stage of each program, which took seconds and 500 MB to compile.
      {"Textures.xml", Effect(textures + Pass("Red")), effect("Textures"),
       "Textures.xml:1: error: this SAMPLER is past the 1024 textures, images, buffers and acceleration structures "
       "that "
       "an effect may declare",
       2},
      // Each unknown name was told on a line of its own.
      {"Unknowns.json", R"({"Effect": "Tint", "UserParameters": [)" + unknowns + "]}", material("Unknowns"),
       R"(material Unknowns, mistakes past the first 32: 99968 more are not told, the first of them: )"
       R"("UserParameters" entry 32 (P32) : the effect declares no parameter P32; nothing is set)",
       33},
      // Each name would have taken a place in the process's registry of options, until none was left.
      {"Options.json", R"({"Effect": "Tint", "ShaderOptions": ["Green")" + Repeat(70000, R"(, "Green")") + "]}",
       material("Options"),
       R"(material Options, "ShaderOptions" has 70001 elements, more than the 1024 that a material sets; those from )"
       "position 1024 on are passed over"},
  };
  for (const Case& repeated : cases) {
    SCOPED_TRACE(repeated.file);
    m_log.Clear();
    m_files.Write(repeated.file, repeated.contents);
    // The file is written before the measured call, so only the reading counts.
    ExpectBoundedCost(repeated.read);
    // The report is cut to 2000 characters, since a log that failed this check could hold a line
    // for each of a hundred thousand entries.
    EXPECT_EQ(m_log.Count(repeated.message), 1u) << m_log.Text().substr(0, 2000);
    EXPECT_LE(m_log.Messages().size(), repeated.maxLines) << m_log.Text().substr(0, 2000);
  }
  ExpectTheRestDraws();
}

// Without a default effect, a material whose effect does not load has nothing to be made of, so
// null is the right answer and the message must name the material's file. Once a default is
// registered, near the end, the same file gives a material.
TEST_F(BrokenFiles, AMaterialOfAnEffectThatDoesNotLoadNamesItsFile) {
  m_files.Write("Orphan.json", R"({"Effect": "Nowhere"})");
  EXPECT_FALSE(LoadMaterial("Orphan"));
  EXPECT_EQ(m_log.Count("Orphan.json : Unable to create material of effect Nowhere"), 1u) << m_log.Text();

  // A material named as its effect is, whose effect's file has a mistake, is pointed at that file.
  m_files.Write("Halo.json", R"({"Effect": "Halo"})");
  // The TECHNIQUE is never closed, so the XML does not parse. Write gives back the file's path,
  // which the message has to repeat.
  const std::string effect = m_files.Write("Halo.xml", R"(<EFFECT xmlns="urn:qova0"><TECHNIQUE></EFFECT>)");
  m_log.Clear();
  EXPECT_FALSE(LoadMaterial("Halo"));
  EXPECT_EQ(m_log.Count("Halo.json : Unable to create material of effect Halo (its file " + effect +
                        " does not load; what it holds amiss is told above)"),
            1u)
      << m_log.Text();
  m_log.Clear();

  // With a default, the material is made of it.
  Resources().RegisterDefaultResource("Effect", "Tint");
  // The same name failed above and the test does not empty the cache in between, so this also
  // shows that a failed load is tried again.
  const auto adopted = LoadMaterial("Orphan");
  ASSERT_TRUE(adopted);
  EXPECT_EQ(m_log.Count(R"(Orphan.json : material Orphan, "Effect" names the effect Nowhere, which does not load; )"
                        "the default effect Tint is used"),
            1u)
      << m_log.Text();
  // Black is Tint with nothing set, as the file holds no parameters.
  EXPECT_EQ(m_runner->Draw(*adopted), kBlack);
  ExpectTheRestDraws();
}

// The name of an effect may lead to a file that is sound but of another kind. Tints.xml comes from
// SetUp as a constant buffer, so there is nothing in its text to complain of; the message has to
// say what the file is instead.
TEST_F(BrokenFiles, AnEffectNameOfAFileOfAnotherKindSaysWhatTheFileIs) {
  m_files.Write("OfBuffer.json", R"({"Effect": "Tints"})");
  EXPECT_FALSE(LoadMaterial("OfBuffer"));
  const std::string buffer = (m_files.Path() / "Tints.xml").string();
  EXPECT_EQ(m_log.Count(buffer + " holds a constant buffer (its root element is CONSTANT_BUFFER), not an effect"), 1u)
      << m_log.Text();
  // The material's line is worded as for an effect with a mistake in it and points up to the line
  // about the buffer, so both have to be there.
  EXPECT_EQ(m_log.Count("OfBuffer.json : Unable to create material of effect Tints (its file " + buffer +
                        " does not load; what it holds amiss is told above)"),
            1u)
      << m_log.Text();

  // Where effects and constant buffers share a folder, the buffer is found as an effect, and is not read as one.
  m_log.Clear();
  // The declaration and the comment stand before the root element, so looking at the first tag
  // alone would not tell what the file holds; the root has to be found behind them.
  const std::string path = m_files.Write("effects/Shared.xml", R"(<?xml version="1.0"?>
<!-- a constant buffer among the effects -->
<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>uShared</NAME>)" + Uniform("x", "float") +
                                                                   "</CONSTANT_BUFFER>");
  // Joining an empty part ends the path in a separator. From here on the folder is searched for
  // effects, which puts the buffer where the name of an effect finds it.
  Resources().RegisterPath("Effect", (m_files.Path() / "effects" / "").c_str());
  EXPECT_EQ(LoadEffect("Shared"), nullptr);
  EXPECT_EQ(m_log.Count(path + " holds a constant buffer (its root element is CONSTANT_BUFFER), not an effect; it is "
                               "not read as one"),
            1u)
      << m_log.Text();
  // One line alone: if the buffer were read as an effect after all, complaints about its elements
  // could follow.
  EXPECT_EQ(m_log.Messages().size(), 1u) << m_log.Text();

  // A name that only a material has.
  m_log.Clear();
  // Plain is written as a material and never as an effect, so the hint can come only from looking
  // the name up among the materials.
  m_files.Write("Gloss.json", R"({"Effect": "Plain"})");
  m_files.Write("Plain.json", R"({"Effect": "Tint"})");
  EXPECT_FALSE(LoadMaterial("Gloss"));
  EXPECT_EQ(m_log.Count("Gloss.json : Unable to create material of effect Plain (Plain is a material's name, not an "
                        "effect's)"),
            1u)
      << m_log.Text();
  m_log.Clear();
  ExpectTheRestDraws();
}

// Several folders can hold one name, or nearly so. The parts below check one rule: the folder
// searched first wins if it has the exact name, while a name in another letter case or a link to
// nothing is passed over for the exact one in a later folder. The file that is not taken is named
// in the log. The test needs a file system that tells letter case apart.
TEST_F(BrokenFiles, FilesThatOneNameCouldMeanAreToldOnceWithTheOneThatIsRead) {
  const std::string material = R"({"Effect": "Tint", "UserParameters": [{"Type": "Float", "Name": "g", "Value": 1}]})";
  const std::string unused = m_files.Write("Twice.json", material);
  // Both files have the same content, so only the log can show which of them was read.
  const std::string used = m_files.Write("materials/Twice.json", material);
  Resources().RegisterPath("Material", (m_files.Path() / "materials" / "").c_str());  // searched first
  ASSERT_TRUE(LoadMaterial("Twice"));
  EXPECT_EQ(m_log.Count("Material Twice is read from " + used + ", and not from " + unused), 1u) << m_log.Text();

  // A data folder searched first that holds the name in another case does not replace the file.
  m_log.Clear();
  // This folder will be searched first, but its grid.json matches Grid only if case is ignored.
  // The exact name in the later folder has to win.
  const std::string first = m_files.Write("first/grid.json", material);
  const std::string later = m_files.Write("Grid.json", material);
  Resources().RegisterPath("Material", (m_files.Path() / "first" / "").c_str());
  ASSERT_TRUE(LoadMaterial("Grid"));
  EXPECT_EQ(m_log.Count("Material Grid is read from " + later + ", and not from " + first +
                        " (its name differs only in letter case)"),
            1u)
      << m_log.Text();

  // A link to nothing in a folder searched first is passed over, and says so.
  m_log.Clear();
  const std::string linked = m_files.Write("Linked.json", material);
  const std::filesystem::path dangling = m_files.Path() / "first" / "Linked.json";
  // The target is never made, which creating a link does not mind. A plain test for existence
  // follows the link and answers no, so without a special look the link would be passed over in
  // silence.
  std::filesystem::create_symlink(m_files.Path() / "gone" / "Linked.json", dangling);
  ASSERT_TRUE(LoadMaterial("Linked"));
  EXPECT_EQ(
      m_log.Count("Material Linked is read from " + linked + ", and not from " + dangling.string() + " (a link to " +
                  (m_files.Path() / "gone" / "Linked.json").string() + ", which does not exist)"),
      1u)
      << m_log.Text();

  m_log.Clear();
  const std::string cased = m_files.Write("steel.json", material);
  // No folder has this exact name, so nothing loads, although steel.json is there and is named in
  // the message.
  EXPECT_FALSE(LoadMaterial("Steel"));
  EXPECT_EQ(m_log.Count("Material Steel is found nowhere; " + cased +
                        " names it but for letter case, and names are case-sensitive"),
            1u)
      << m_log.Text();
  // The cache is emptied but the log is not, so the count below covers both failed loads: if the
  // second told it again, it would be 2.
  Resources().PurgeCache();
  EXPECT_FALSE(LoadMaterial("Steel"));
  EXPECT_EQ(m_log.Count("Material Steel is found nowhere"), 1u) << "told once";
  ExpectTheRestDraws();
}

TEST_F(BrokenFiles, AMaterialThatDoesNotParseIsToldWhereItsMistakeIs) {
  const std::pair<std::string, const char*> cases[] = {
      {"{\"Effect\": \"Tint\",\n \"ShaderOptions\": [\"Green\",],\n}",
       "Broken.json(2,27) : a comma ends the array, where no element follows it; remove the comma"},
      {"{\"Effect\": \"Tint\"\n \"Technique\": \"Blue\"}",
       "Broken.json(1,18) : Missing a comma or '}' after an object member."},
      {std::string("\xFF\xFE{\0}\0", 6), "Broken.json : the text is UTF-16 with a byte-order mark"},
      {R"({"Effect": "Tint\u0000../Other"})",
       R"(Broken.json(1,17) : the value of "Effect" holds an escaped NUL character (\u0000))"},
      {"// steel\n{\"Effect\": \"Tint\"}", "Broken.json(1,1) : a comment, which JSON does not have; remove it"},
      // What other languages write, each told at its own start.
      {R"({"Effect": "Tint", "Opacity": .5})",
       "Broken.json(1,31) : a number that starts with its decimal point, where JSON writes a 0 before it"},
      {R"({"Effect": "Tint", "Opacity": 1.})",
       "Broken.json(1,31) : a number that ends with its decimal point, where JSON writes a digit after it"},
      {R"({"Effect": "Tint", "Opacity": [1, 0x10]})",
       "Broken.json(1,35) : a number that starts with 0 and goes on, where JSON writes neither leading zeros nor "
       "hexadecimal numbers"},
      {R"({"Effect": "Tint", "Opacity": NaN})", "Broken.json(1,31) : a number that is not finite"},
      {R"({"Effect": 'Tint'})", "Broken.json(1,12) : a text in single quotes, where JSON writes texts in double quotes"},
      {R"({"Effect": Tint})", "Broken.json(1,12) : a word without double quotes, where JSON writes a text in them"},
      {R"({"Effect": "Tint", "Opaque": True})",
       "Broken.json(1,30) : a word that JSON writes in lower case as true, false or null"},
      {R"({Effect: "Tint"})", "Broken.json(1,2) : a key without double quotes, where JSON writes every key in them"},
      // It would have been copied into each message that names it.
      {R"({"Effect": "Tint", "Technique": ")" + std::string(70000, 'T') + R"("})",
       R"(Broken.json(1,33) : the value of "Technique" has 70000 bytes, more than the 65536 that a name or text of )"
       "this file may have; the document is not read"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    m_log.Clear();
    Resources().PurgeCache();
    m_files.Write("Broken.json", text);
    // A wrong member leaves a material with what is sound in it, but text that does not parse
    // gives no material at all.
    EXPECT_FALSE(LoadMaterial("Broken"));
    EXPECT_EQ(m_log.Count(message), 1u) << m_log.Text();
    // One line alone, so a reader that went on after the first mistake and told what follows from
    // it would fail here.
    EXPECT_EQ(m_log.Messages().size(), 1u) << m_log.Text();
  }

  // A byte-order mark, as editors on Windows save one, is passed over with a word.
  m_log.Clear();
  Resources().PurgeCache();
  m_files.Write("Marked.json",
                "\xEF\xBB\xBF"
                R"({"Effect": "Tint", "UserParameters": [{"Type": "Float", "Name": "g", "Value": 1}]})");
  const auto marked = LoadMaterial("Marked");
  ASSERT_TRUE(marked);
  // Green needs the effect and the parameter g, so the text behind the three bytes of the mark was
  // read as usual.
  EXPECT_EQ(m_runner->Draw(*marked), kGreen);
  EXPECT_EQ(m_log.Count("Marked.json : the text starts with a UTF-8 byte-order mark"), 1u) << m_log.Text();
  // The line about the mark is only a notice. The wording of a failed load beside it would
  // contradict the material that was just drawn.
  EXPECT_EQ(m_log.Count("Unable to load"), 0u) << "the material loads";
  EXPECT_EQ(m_log.Messages().size(), 1u) << m_log.Text();
  ExpectTheRestDraws();
}

}  // namespace
}  // namespace test
