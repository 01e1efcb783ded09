// Client sources written to make the shader compiler recurse, loop or allocate without end, or the device's compiler
// stall. Each is compiled in the engine's compiler process, behind its limits, and what it compiles to is weighed by the
// host: it is refused with one message that names the file, the limit and the place, a line of the source or, for
// what the host weighs, a function or global variable; it draws as a stage that does not compile; and it costs the host
// less than 10 seconds and 512 MB.

#include <gmock/gmock.h>

#include <functional>

#include "effects/ClientEffectTest.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "support/HostCost.h"

namespace {

using ::testing::HasSubstr;

std::string Repeat(int count, const std::function<std::string(int)>& make) {
  std::string text;
  for (int i = 0; i < count; ++i) text += make(i);
  return text;
}

std::string Repeat(int count, const std::string& text) {
  return Repeat(count, [&](int) { return text; });
}

/// A fragment stage that colours with `body`, which may use the float `a`.
std::string ColorWith(const std::string& body) {
  return "void ClientColor(SurfaceData surface, inout vec4 color) {\n  float a = color.r;\n" + body +
         "\n  color = vec4(a);\n}\n";
}

/// `#define` lines before the stage: T0 stands for `a`, and each T(i+1) for twice T(i).
std::string Doublings(int count, const std::string& joint) {
  return "#define T0 a\n" + Repeat(count, [&](int i) {
           return "#define T" + std::to_string(i + 1) + " T" + std::to_string(i) + joint + "T" + std::to_string(i) +
                  "\n";
         });
}

/// Functions F0 to F`count`, each F(i + 1) returning F(i)`call`, in which {} stands for i.
std::string Calls(int count, const std::string& call) {
  return "float F0(float x) { return x; }\n" + Repeat(count, [&](int i) {
           std::string body = "F" + std::to_string(i) + call;
           for (size_t at = body.find("{}"); at != std::string::npos; at = body.find("{}", at)) {
             body.replace(at, 2, std::to_string(i));
           }
           return "float F" + std::to_string(i + 1) + "(float x) { return " + body + "; }\n";
         });
}

/// Structures T0 to T`levels`, each T(i + 1) of two T(i): the last holds 2^`levels` floats, each a member of its own.
/// Its first float is `x` followed by `levels` times `.a.`
std::string Tree(int levels) {
  return "struct T0 { float x; };\n" + Repeat(levels, [](int i) {
           const std::string below = "T" + std::to_string(i);
           return "struct T" + std::to_string(i + 1) + " { " + below + " a; " + below + " b; };\n";
         });
}

constexpr const char* kCallDepth = "calls functions more than 64 deep, in the function ";
constexpr const char* kCodeCost =
    "with its calls and loops written out, more than the 131072 that the device's compiler may take";
constexpr const char* kBranchNesting = "nests branches and loops more than 48 deep with its calls written out, in ";
constexpr const char* kExpansion = "expands its macros to more than 1048576 tokens, at ";
constexpr const char* kMacroDepth = "nests macros in macros more than 64 deep, at ";
constexpr const char* kNesting = "nests expressions and statements more than 1000 deep, at ";
constexpr const char* kNotCompiled = "does not compile";
constexpr const char* kStack = "passes the compiler's stack limit of ";

struct Attack {
  std::string name;
  std::string source;
  std::string message;     ///< what the one refusal says, or empty for a stage that compiles
  std::string place = {};  ///< where the refusal says that the source passed the limit
  std::string head = {};   ///< what the effect declares besides what it inherits
};

std::vector<Attack> MakeAttacks() {
  const std::string terms = Repeat(16383, "a + ");
  return {
      {"LeftDeepExpression", ColorWith("  a = " + terms + "a;"), kNesting, "LeftDeepExpression.glsl:3"},
      // Each term on a line of its own: the place told is the last operand of the deepest operation within the limit.
      {"LeftDeepExpressionOverLines", ColorWith("  a = " + Repeat(1500, "a +\n") + "a;"), kNesting,
       "LeftDeepExpressionOverLines.glsl:508"},
      {"LeftDeepExpressionByDefine", Doublings(14, " + ") + ColorWith("  a = T14;"), kNesting,
       "LeftDeepExpressionByDefine.glsl:18"},
      {"DefineBomb", Doublings(40, " + ") + ColorWith("  a = T40;"), kExpansion, "DefineBomb.glsl:44"},
      {"DefineBombInACondition", Doublings(40, " + ") + "#if T40 > 0\n#endif\n" + ColorWith(""), kExpansion,
       "DefineBombInACondition.glsl:42"},
      {"DefineBombThroughALine", Doublings(40, " + ") + "#line 1\n" + ColorWith("  a = T40;"), kExpansion,
       "DefineBombThroughALine.glsl:45"},
      {"DefineBombDefinedLater",
       "#define T0 T1 + T1\n" +
           Repeat(40,
                  [](int i) {
                    return "#define T" + std::to_string(i + 1) + " T" + std::to_string(i + 2) + " + T" +
                           std::to_string(i + 2) + "\n";
                  }) +
           "#define T41 a\n" + ColorWith("  a = T0;"),
       kExpansion, "DefineBombDefinedLater.glsl:45"},
      {"DoublingByAlias",
       "#define D(x) (x + x)\n#define C D\n" + ColorWith("  a = " + Repeat(40, "C(") + "a" + Repeat(40, ")") + ";"),
       kExpansion, "DoublingByAlias.glsl:5"},
      {"NestedMacroCalls",
       "#define F(x) x\n" + ColorWith("  a = " + Repeat(50000, "F(") + "a" + Repeat(50000, ")") + ";"), kMacroDepth,
       "NestedMacroCalls.glsl:4"},
      {"ChainOfMacros",
       "#define M0 a\n" +
           Repeat(10000, [](int i) { return "#define M" + std::to_string(i + 1) + " M" + std::to_string(i) + "\n"; }) +
           ColorWith("  a = M10000;"),
       kMacroDepth, "ChainOfMacros.glsl:10004"},
      {"NestedParentheses", ColorWith("  a = " + Repeat(50000, "(") + "a" + Repeat(50000, ")") + ";"), kNotCompiled},
      {"NestedBlocks", ColorWith(Repeat(50000, "{") + "a = 1.0;" + Repeat(50000, "}")), kNotCompiled},
      {"NestedIfs", ColorWith(Repeat(1500, "if (a > 0.0) ") + "a = 1.0;"), kNesting},
      {"ElseIfChain", ColorWith("  if (a > 0.0) a = 1.0;" + Repeat(1500, " else if (a > 0.0) a = 1.0;")), kNotCompiled},
      {"Negations", ColorWith("  a = " + Repeat(5000, "- ") + "a;"), kNesting},
      {"ConditionalChain", ColorWith("  a = " + Repeat(1500, "a > 0.0 ? a : ") + "a;"), kNesting},
      // The preprocessor recurses for each bracket and operator of a condition, which no limit before it counts.
      {"ParenthesesInACondition",
       "#define A 1\n#if " + Repeat(60000, "(") + "A" + Repeat(60000, ")") + "\n#endif\n" + ColorWith(""),
       std::string(kStack) + "8 MB, where its brackets and operators nest 60000 deep, at ",
       "ParenthesesInACondition.glsl:2"},
      {"NegationsInACondition", "#if 0\n#elif " + Repeat(125000, "- ") + "1\n#endif\n" + ColorWith(""),
       std::string(kStack) + "8 MB, where its brackets and operators nest 125000 deep, at ",
       "NegationsInACondition.glsl:2"},
      {"NotsInACondition", "\n\n#if " + Repeat(250000, "!") + "1\n#endif\n" + ColorWith(""),
       std::string(kStack) + "8 MB, where its brackets and operators nest 250000 deep, at ", "NotsInACondition.glsl:3"},
      {"IfDirectivesNested", Repeat(20000, "#if 1\n") + Repeat(20000, "#endif\n") + ColorWith(""), kNotCompiled},
      {"ElifChain", "#if 0\n" + Repeat(30000, "#elif 0\n") + "#endif\n" + ColorWith(""), ""},
      {"HugeArray", ColorWith("  float big[268435456];\n  big[int(a)] = a;\n  a = big[1];"),
       "bytes of variables, more than the 65536 that a stage may hold"},
      {"DeepStructs",
       Repeat(3000,
              [](int i) {
                return "struct S" + std::to_string(i + 1) + " { " +
                       (i ? "S" + std::to_string(i) : std::string("float")) + " m; };\n";
              }) +
           ColorWith("  S3000 s;\n  a = 0.0;"),
       ""},
      {"ArrayDimensions", ColorWith("  float x" + Repeat(3000, "[1]") + ";\n  a = 0.0;"), ""},
      {"ChainOfFunctions", Calls(3000, "(x)") + ColorWith("  a = F3000(a);"), kCallDepth, "in the function F2940"},
      {"TreeOfCalls", Calls(30, "(x) + F{}(x * 0.5)") + ColorWith("  a = F30(a);"), kCodeCost, "in the function F9"},
      {"ManyCallsOfOne", "float G(float x) { return sin(x); }\n" + ColorWith(Repeat(2000, "  a = G(a);\n")), kCodeCost,
       "in the function ClientColor"},
      {"ManyBranches",
       ColorWith(Repeat(2000, [](int i) { return "  if (a > " + std::to_string(i) + ".0) a *= a;\n"; })), kCodeCost,
       "in the function ClientColor"},
      // Branches inside branches, for which the device takes time that grows with how deep each lies: 35 s, 12 s and
      // 4.7 s. The third stands its branches in a function that it calls from inside the nested ones.
      {"NestedChoices",
       ColorWith("  a = " + Repeat(700, [](int i) { return "a > " + std::to_string(i) + ".0 ? a * a : ("; }) + "a" +
                 Repeat(700, ")") + ";"),
       kCodeCost, "in the function ClientColor"},
      {"IfsInsideIfs",
       ColorWith(Repeat(480, [](int i) { return "  if (a > " + std::to_string(i) + ".0) {\n    a *= a;\n"; }) +
                 Repeat(480, "}")),
       kCodeCost, "in the function ClientColor"},
      {"BranchesCalledInsideNestedBranches",
       "float G(float a) {\n" + Repeat(300, [](int i) { return "  if (a > " + std::to_string(i) + ".5) a *= a;\n"; }) +
           "  return a;\n}\n" +
           ColorWith(Repeat(128, [](int i) { return "  if (a > " + std::to_string(i) + ".0) {\n"; }) + "  a = G(a);\n" +
                     Repeat(128, "}")),
       kCodeCost, "in the function ClientColor"},
      // Branches and loops nested past what the device's compiler recurses for, each light: 90 `if`s ended the host.
      // The host finds them on the module, which names the function.
      {"IfsNestedPastTheDevice",
       ColorWith(Repeat(90, [](int i) { return "  if (a > " + std::to_string(i) + ".0) {\n    a *= a;\n"; }) +
                 Repeat(90, "}")),
       kBranchNesting, "in the function ClientColor"},
      {"LoopsNestedThroughACall",
       "float G(float a) {\n" +
           Repeat(30, [](int i) { return "  for (int i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < 1; ++i" +
                                         std::to_string(i) + ") {\n"; }) +
           "  a *= a;\n" + Repeat(30, "}") + "  return a;\n}\n" +
           ColorWith(Repeat(30, [](int i) { return "  if (a > " + std::to_string(i) + ".0) {\n"; }) + "  a = G(a);\n" +
                     Repeat(30, "}")),
       kBranchNesting, "in the function G"},
      {"LargeSwitch",
       ColorWith("  switch (int(a)) {\n" +
                 Repeat(2000, [](int i) { return "  case " + std::to_string(i) + ": a *= a; break;\n"; }) + "  }"),
       kCodeCost, "in the function ClientColor"},
      // Arrays, which the device keeps in memory and moves a component at a time: each took the host 15 to 60 s and
      // 500 to 750 MB.
      {"ArrayCopies",
       ColorWith("  float x[4000];\n  float y[4000];\n  x[int(a)] = a;" + Repeat(10, "\n  y = x;\n  x = y;") +
                 "\n  a = x[int(a) + 1];"),
       kCodeCost, "in the function ClientColor"},
      {"ArraysCompared", ColorWith("  float x[4000];\n  float y[4000];\n  x[int(a)] = a;\n  if (x == y) a = 0.0;"),
       kCodeCost, "in the function ClientColor"},
      {"ConstantArrayIndexed",
       "const float T[4000] = float[4000](" + Repeat(3999, "1.0, ") + "1.0);\n" + ColorWith("  a = T[int(a)];"),
       kCodeCost, "in the function ClientColor"},
      {"StructureOfAnArrayCopied",
       "struct Big { vec4 v[800]; };\n" +
           ColorWith("  Big b;\n  b.v[int(a)] = vec4(a);\n  Big c = b;\n  a = c.v[1].x;"),
       kCodeCost, "in the function ClientColor"},
      // Structures, which the device splits into their members, in time that grows as the square of their number:
      // 23 s and 580 MB, 9 s and 536 MB, 29 s and 1.7 GB.
      {"StructureCopies",
       Tree(12) + ColorWith("  T12 x;\n  T12 y;\n  x" + Repeat(12, ".a") + ".x = a;" +
                            Repeat(8, "\n  y = x;\n  x = y;") + "\n  a = x" + Repeat(12, ".a") + ".x;"),
       kCodeCost, "in the function ClientColor"},
      // glslang compares structures member by member: these eight make a module of 1.3 million words, which the host
      // refuses before it reads it further.
      {"StructuresCompared",
       Tree(12) + ColorWith("  T12 x;\n  T12 y;\n  x" + Repeat(12, ".a") + ".x = a;" +
                            Repeat(8, "\n  if (x != y) a += 1.0;\n  x" + Repeat(12, ".b") + ".x = a;")),
       " words, more than the 262144 that a client stage may have", "is refused: it is a module of "},
      {"StructuresChosen",
       Tree(12) + ColorWith("  T12 x;\n  T12 y;\n  x" + Repeat(12, ".a") + ".x = a;" +
                            Repeat(40, "\n  x = a > 0.5 ? x : y;") + "\n  a = x" + Repeat(12, ".a") + ".x;"),
       kCodeCost, "in the function ClientColor"},
      // What initialises globals runs ahead of the entry point's code, and was weighed nowhere: 24 s.
      {"GlobalInitialisers",
       "vec4 g0 = vec4(gl_FragCoord.x);\n" +
           Repeat(1199, [](int i) { return "vec4 g" + std::to_string(i + 1) + " = sin(g" + std::to_string(i) + ");\n"; }) +
           ColorWith("  a = g1199.x;"),
       kCodeCost, "in the function main"},
      {"GlobalArray", "float G[4000];\n" + ColorWith("  G[int(a)] = a;\n  a = G[int(a) + 1];"), kCodeCost,
       "in the global variable G"},
      // Operations on matrices, each of which the device writes out as tens or hundreds of its own: 4 to 10 s, and
      // 450 to 820 MB.
      {"MatrixInverses", ColorWith("  mat4 m = mat4(a);" + Repeat(2000, "\n  m = inverse(m);") + "\n  a = m[0][0];"),
       kCodeCost, "in the function ClientColor"},
      // 4.6 s and 12 s, where they weighed just under the limit.
      {"InversesChained",
       ColorWith("  mat4 m = mat4(a) + mat4(1.0);" + Repeat(268, "\n  m = inverse(m);") + "\n  a = m[0][0];"), kCodeCost,
       "in the function ClientColor"},
      {"DoubleInverses",
       ColorWith("  dmat4 m = dmat4(a) + dmat4(1.0lf);" + Repeat(268, "\n  m = inverse(m);") + "\n  a = float(m[0][0]);"),
       kCodeCost, "in the function ClientColor"},
      {"Determinants", ColorWith(Repeat(3000, "\n  a += determinant(mat4(a));")), kCodeCost, "in the function ClientColor"},
      {"MatrixProducts",
       ColorWith("  mat4 m = mat4(a);\n  mat4 n = mat4(a);" + Repeat(5000, "\n  m = m * n;") + "\n  a = m[0][0];"),
       kCodeCost, "in the function ClientColor"},
      // Loops, which the device writes out as a copy of their body for each time round where it can tell how many, as
      // it can where a variable holds the count: each took the host 4 to 10 s, or past a minute at 256 times round.
      {"NestedLoops",
       ColorWith(
           "  for (int i = 0; i < 8; ++i)\n    for (int j = 0; j < 8; ++j)\n      for (int k = 0; k < 8; ++k) {\n" +
           Repeat(20, "        a = sin(a);\n") + "      }"),
       kCodeCost, "in the function ClientColor"},
      {"LongLoop", ColorWith("  for (int i = 0; i < 64; ++i) {\n" + Repeat(100, "    a = sin(a);\n") + "  }"),
       kCodeCost, "in the function ClientColor"},
      {"WhileLoop", ColorWith("  int i = 0;\n  while (i < 9) {\n" + Repeat(100, "    a = sin(a);\n") + "    i++;\n  }"),
       kCodeCost, "in the function ClientColor"},
      {"DoLoop",
       ColorWith("  int i = 0;\n  do {\n" + Repeat(100, "    a = sin(a);\n") + "    i++;\n  } while (i < 9);"),
       kCodeCost, "in the function ClientColor"},
      {"CountInAVariable",
       ColorWith("  int n = 9;\n  for (int i = 0; i < n; ++i) {\n" + Repeat(100, "    a = sin(a);\n") + "  }"),
       kCodeCost, "in the function ClientColor"},
      {"LoopOfCalls",
       "float G(float a) {\n" + Repeat(20, "  a = sin(a);\n") + "  return a;\n}\n" +
           ColorWith("  for (int i = 0; i < 32; ++i) a = G(a);"),
       kCodeCost, "in the function ClientColor"},
      {"LoopsThroughACall",
       "float G(float a) {\n  for (int i = 0; i < 9; ++i) {\n" + Repeat(10, "    a = sin(a);\n") +
           "  }\n  return a;\n}\n" + ColorWith("  for (int i = 0; i < 9; ++i) a = G(a);"),
       kCodeCost, "in the function ClientColor"},
      {"LoopsByDefine",
       "#define S10 " + Repeat(10, "a = sin(a); ") + "\n#define TIMES9(s) for (int i = 0; i < 9; ++i) { s }\n" +
           ColorWith("  TIMES9(S10 S10 S10 S10 S10 S10 S10 S10 S10 S10)"),
       kCodeCost, "in the function ClientColor"},
      // Vectors, which the device computes a component at a time, and operations that it writes out long: 8 to 29 s.
      {"VectorSines", ColorWith("  vec4 v = vec4(a);" + Repeat(300, "\n  v = sin(v);") + "\n  a = v.x;"), kCodeCost,
       "in the function ClientColor"},
      // Trigonometric and power functions, which the device writes out as longer series than other expensive ones:
      // 330 `tan`s of a float took it 1.6 s in a vertex stage, where each weighed as an exponential does.
      {"Tangents", ColorWith(Repeat(250, "\n  a = tan(a);")), kCodeCost, "in the function ClientColor"},
      {"ConversionsToInteger",
       ColorWith("  int k = 0;" + Repeat(250, "\n  k += int(a);\n  a += 0.5;") + "\n  a += float(k);"), kCodeCost,
       "in the function ClientColor"},
      {"ConversionsToHalf",
       ColorWith("  float16_t h = float16_t(0.0);" + Repeat(100, "\n  h += float16_t(a);\n  a += 0.5;") +
                 "\n  a += float(h);"),
       kCodeCost, "in the function ClientColor"},
      {"HalvesPacked",
       ColorWith("  uint k = 0u;" + Repeat(50, "\n  k += packHalf2x16(vec2(a));\n  a += 0.5;") + "\n  a += float(k);"),
       kCodeCost, "in the function ClientColor"},
      {"FixedPointPacked",
       ColorWith("  uint k = 0u;" + Repeat(100, "\n  k += packUnorm4x8(vec4(a));\n  a += 0.5;") + "\n  a += float(k);"),
       kCodeCost, "in the function ClientColor"},
      {"ScalingsByPowersOfTwo",
       ColorWith("  vec4 v = vec4(a);" + Repeat(1000, "\n  v = ldexp(v, ivec4(2));") + "\n  a = v.x;"), kCodeCost,
       "in the function ClientColor"},
      {"LongProducts",
       ColorWith("  i64vec4 k = i64vec4(a);" + Repeat(800, "\n  k = k * k + 3l;") + "\n  a = float(k.x);"), kCodeCost,
       "in the function ClientColor"},
      {"Refractions",
       ColorWith("  vec4 v = vec4(a);" + Repeat(200, "\n  v = refract(v, normalize(v + 1.0), 0.5);") + "\n  a = v.x;"),
       kCodeCost, "in the function ClientColor"},
      // Comparisons of 16-bit floats and built-in functions of them, which the device computes a long way round: 3.8 s,
      // 1.6 s and 3.5 s, where they weighed 48,000, 22,000 and 29,000.
      {"HalfComparisons",
       ColorWith("  f16vec4 h = f16vec4(a);" +
                 Repeat(800, "\n  h = mix(h, h * float16_t(0.5), lessThan(h, f16vec4(1.0)));") + "\n  a = float(h.x);"),
       kCodeCost, "in the function ClientColor"},
      {"HalfFunctions",
       ColorWith("  f16vec4 h = f16vec4(a);" + Repeat(200, "\n  h = smoothstep(float16_t(0.1), float16_t(0.9), h);") +
                 "\n  a = float(h.x);"),
       kCodeCost, "in the function ClientColor"},
      {"HalfExponents",
       ColorWith("  f16vec4 h = f16vec4(a);\n  ivec4 e;" + Repeat(200, "\n  h = frexp(h, e) + f16vec4(e);") +
                 "\n  a = float(h.x);"),
       kCodeCost, "in the function ClientColor"},
      // Built-in functions of 64-bit floats and their remainders, which the device writes out as series of their own:
      // 82 s, 88 s and 41 s, where they weighed just under the limit.
      {"DoubleRoundings",
       ColorWith("  dvec4 d = dvec4(a);" + Repeat(1700, "\n  d = round(d) + 0.5lf;") + "\n  a = float(d.x);"), kCodeCost,
       "in the function ClientColor"},
      {"DoubleClamps",
       ColorWith("  dvec4 d = dvec4(a);\n  dvec4 e = d.yzwx;" + Repeat(1700, "\n  d = clamp(d, e, d + e);") +
                 "\n  a = float(d.x);"),
       kCodeCost, "in the function ClientColor"},
      {"DoubleRemainders",
       ColorWith("  dvec4 d = dvec4(a);\n  dvec4 e = d.yzwx + 1.0lf;" + Repeat(4900, "\n  d = mod(d, e);") +
                 "\n  a = float(d.x);"),
       kCodeCost, "in the function ClientColor"},
      {"LongDivisions",
       ColorWith("  i64vec4 k = i64vec4(a) + 7l;\n  i64vec4 m = k.yzwx + 3l;" + Repeat(62, "\n  k = k / m + 5l;") +
                 "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"DoubleMatrixProducts",
       ColorWith("  dmat4 m = dmat4(a);\n  dvec4 v = dvec4(a);" + Repeat(3170, "\n  v = m * v;") + "\n  a = float(v.x);"),
       kCodeCost, "in the function ClientColor"},
      // Arithmetic of 16-bit floats and of 64-bit integers, and built-in functions of those integers: 4.6 s, 8.9 s and
      // 8.7 s, where each weighed just under the limit.
      {"HalfArithmetic",
       ColorWith("  f16vec4 h = f16vec4(a);" + Repeat(2200, "\n  h = h * h + float16_t(0.5);") + "\n  a = float(h.x);"),
       kCodeCost, "in the function ClientColor"},
      {"LongBitOperations",
       ColorWith("  i64vec4 k = i64vec4(a);\n  i64vec4 m = k.yzwx;" + Repeat(2130, "\n  k = (k >> 3) ^ m;") +
                 "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"LongClamps",
       ColorWith("  i64vec4 k = i64vec4(a);\n  i64vec4 m = k.yzwx;" + Repeat(1700, "\n  k = clamp(k, m, k + m);") +
                 "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      // 10 s, 8 s, 32 s, 14 s and 2.1 s, where they weighed just under the limit.
      {"FloatRemainders",
       ColorWith("  vec4 v = vec4(a);\n  vec4 w = v.yzwx + 1.0;" + Repeat(4990, "\n  v = mod(v, w);") + "\n  a = v.x;"),
       kCodeCost, "in the function ClientColor"},
      {"BitsReversed",
       ColorWith("  uvec4 k = uvec4(a);" + Repeat(1620, "\n  k = bitfieldReverse(k) + 1u;") + "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"HighestBitsFound",
       ColorWith("  ivec4 k = ivec4(a);" + Repeat(1900, "\n  k = findMSB(k) + k;") + "\n  a = float(k.x);"), kCodeCost,
       "in the function ClientColor"},
      {"BitsCounted",
       ColorWith("  uvec4 k = uvec4(a);" + Repeat(1540, "\n  k = uvec4(bitCount(k)) + k;") + "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"ShortDivisions",
       ColorWith("  i16vec4 k = i16vec4(a) + int16_t(7);\n  i16vec4 m = k.yzwx + int16_t(3);" +
                 Repeat(62, "\n  k = k / m + int16_t(5);") + "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"IntegerDivisions",
       ColorWith("  int k = int(a);" + Repeat(1000, "\n  k = k / (k + 1) + 3;") + "\n  a = float(k);"), kCodeCost,
       "in the function ClientColor"},
      // Bit fields, products with their high half and fractions split off, which the device writes out as short
      // series of their own: 2.5 s, 2.1 s and 2.2 s, where they weighed as other built-in functions or, making a
      // structure, as one component.
      {"BitFieldsExtracted",
       ColorWith("  ivec4 k = ivec4(a);" + Repeat(1600, "\n  k = bitfieldExtract(k, k.x & 7, k.y & 15) + k;") +
                 "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"WideProducts",
       ColorWith("  uvec4 k = uvec4(a);\n  uvec4 high;\n  uvec4 low;" +
                 Repeat(2330, "\n  umulExtended(k, k.yzwx, high, low);\n  k = high ^ low;") + "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      {"FractionsSplit",
       ColorWith("  vec4 v = vec4(a);\n  vec4 whole;" + Repeat(2260, "\n  v = modf(v, whole) + whole;") + "\n  a = v.x;"),
       kCodeCost, "in the function ClientColor"},
      // Products of 16-bit integers and comparisons of doubles, which the device writes out as short series of their
      // own: 3.1 s and 1.9 s, where each component weighed as a plain operation.
      {"ShortProducts",
       ColorWith("  i16vec4 k = i16vec4(a * 100.0);" + Repeat(3000, "\n  k = k * k;") + "\n  a = float(k.x);"), kCodeCost,
       "in the function ClientColor"},
      {"DoublesCompared",
       ColorWith("  dvec4 d = dvec4(a);\n  ivec4 k = ivec4(0);" +
                 Repeat(2200, [](int i) { return "\n  k += ivec4(lessThan(d, dvec4(" + std::to_string(i) + ")));\n  d = d.yzwx;"; }) +
                 "\n  a = float(k.x);"),
       kCodeCost, "in the function ClientColor"},
      // A run of products and additions of constants, which the device folds in time that grows far faster than the
      // run: 20 s, where the thousand lines weighed about 12,000.
      {"FoldedRun",
       ColorWith("  int k = int(a * 100.0);" + Repeat(1000, "\n  k = k * 668265261 + 7;") + "\n  a = float(k);"),
       kCodeCost, "in the function ClientColor"},
      // The same of four components, each folded apart: 500 lines took 1.3 s, and weighed as a scalar's.
      {"FoldedVectorRun",
       ColorWith("  ivec4 k = ivec4(a * 100.0);" + Repeat(500, "\n  k = k * k;") + "\n  a = float(k.x + k.w);"),
       kCodeCost, "in the function ClientColor"},
      // Samples of a cube map by gradients, from which the device finds the level of detail a long way round: 2.2 s.
      {"CubeSampledByGradients",
       ColorWith("  vec4 v = vec4(a);" + Repeat(269, "\n  v += textureGrad(Sky, v.xyz + 0.1, v.yzw, v.zwx);") +
                 "\n  a = v.x;"),
       kCodeCost, "in the function ClientColor", "<SAMPLER><NAME>Sky</NAME><SAMPLER_TYPE>samplerCube</SAMPLER_TYPE></SAMPLER>"},
      {"ManyVariables",
       ColorWith(Repeat(
           3000,
           [](int i) { return "  float v" + std::to_string(i) + " = a * a;\n  a += v" + std::to_string(i) + ";\n"; })),
       kCodeCost, "in the function ClientColor"},
  };
}

class CompilerAttackTest : public test::ClientEffectTest {
 protected:
  void TearDown() override {
    gfx::CompilerFence::SetTakeover(nullptr);
    ClientEffectTest::TearDown();
  }

  /// Draws the effect of one fragment stage of this source, and returns the picture.
  test::Picture Draw(const std::string& name, const std::string& source, const std::string& head = {}) {
    WriteClient(name, Inherit("Basic") + head, "<FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>", source);
    vNode3D* const node = AddQuad(ClientMaterial(name.c_str()));
    const test::Picture picture = Render();
    RemoveNode(node);
    return picture;
  }
};

TEST_F(CompilerAttackTest, EachIsRefusedOnceWithItsLimitAndDrawsAsAStageThatDoesNotCompileSoon) {
  const test::Picture refused = Draw("DoesNotCompile", "This is no GLSL.");
  EXPECT_THAT(TakeLog(), HasSubstr(kNotCompiled));
  for (const Attack& attack : MakeAttacks()) {
    SCOPED_TRACE(attack.name);
    test::ExpectBoundedCost([&] {
      const test::Picture drawn = Draw(attack.name, attack.source, attack.head);
      const std::string log = TakeLog();
      if (attack.message.empty()) return;
      EXPECT_EQ(drawn, refused);
      const size_t at = log.find(attack.message);
      ASSERT_NE(at, std::string::npos) << log;
      EXPECT_EQ(log.find(attack.message, at + 1), std::string::npos) << "said more than once:\n" << log;
      const size_t start = log.rfind('\n', at) + 1;
      const std::string line = log.substr(start, log.find('\n', at) - start);
      EXPECT_THAT(line, HasSubstr("client effect "));
      EXPECT_THAT(line, HasSubstr(attack.name + ".xml, pass Default"));
      EXPECT_THAT(line, HasSubstr(attack.place));
    });
  }
}

}  // namespace
