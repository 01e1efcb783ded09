/*
 * Builds oversized or deeply nested client files in memory, writes them to the test's folder, and
 * checks that reading them ends within bounds of time and memory. Small text helpers compose the
 * documents; MakeAttacks lists those that must be refused with a given message, MakeCostlyFiles
 * those that need only finish. Both tables go through Write, then a load on a thread with a small
 * stack, then a drawn quad. Two further tests cover a macro chain exactly at the limit and a
 * deeply nested JSON document.
 */
#include <gmock/gmock.h>

#include <pthread.h>

#include <functional>

#include "effects/ClientEffectTest.h"
#include "kernel/vJSONParser.h"
#include "support/HostCost.h"

// Client files written to make their readers recurse, loop or allocate without end: each is refused with the limit
// that it passes, once, draws as the error effect, and costs the host less than 10 seconds and 512 MB.

namespace {

using namespace test::pixels;

/// Runs `work` on a thread with the stack that a host's worker thread may have, and waits for it.
void RunOnSmallStack(const std::function<void()>& work) {
  // 1 << 20 is 1048576 bytes. Spread over the 36000 nested elements of one file, that is about 29
  // bytes a level, so a reader that called itself per element would overflow here.
  constexpr size_t kStackBytes = 1 << 20;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  // Captures nothing, so that it converts to the plain function pointer that pthread_create takes;
  // the work arrives through the argument instead.
  const auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // The address of the caller's function is enough because the join below outlasts its use. The
  // fatal check returns at once on failure, so that no thread that was never started is joined.
  // While the work runs, the calling thread waits, so the fixture is used by one thread at a time.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Passes the index from 0 to count - 1 to make, which lets a caller number its names; a count of
// zero gives an empty text.
std::string Repeat(int count, const std::function<std::string(int)>& make) {
  std::string text;
  for (int i = 0; i < count; ++i) text += make(i);
  return text;
}

// Writes the XML of one macro. The texts go in unescaped, and the tags alone take 51 characters,
// which matters for the file size limit.
std::string Macro(const std::string& name, const std::string& content) {
  return "<MACRO><DEFINE>" + name + "</DEFINE><CONTENT>" + content + "</CONTENT></MACRO>";
}

/// Each macro names the next; the last stands for a number.
std::string MacroChain(int links) {
  // MacroChain(3) makes M0 stand for M1, M1 for M2, and M2 for 1. Resolving M0 therefore walks the
  // whole chain.
  return "<MACRO_LIST>" +
         Repeat(
             links,
             [&](int i) { return Macro("M" + std::to_string(i), i + 1 < links ? "M" + std::to_string(i + 1) : "1"); }) +
         "</MACRO_LIST>";
}

constexpr const char* kSource = "Attack";
// Write looks for this exact text to tell which source file an effect uses, so entries should
// insert it rather than spell the element out.
const std::string kFragmentStage = std::string("<FRAGMENT_STAGE>") + kSource + "</FRAGMENT_STAGE>";
const std::string kHead = "<VERSION>1</VERSION>";
const std::string kPlainSource = "void ClientMain() { }\n";

// The name is fixed because the expected messages quote technique 'Default'.
std::string Technique(const std::string& passes) { return "<TECHNIQUE><NAME>Default</NAME>" + passes + "</TECHNIQUE>"; }

struct Attack {
  std::string name;
  /// The whole of the root element.
  std::string body;
  // Entries that use kFragmentStage share one source file, and sources are cached by name, so they
  // should keep this default: another text might never be read.
  std::string source = kPlainSource;
  /// What the refusal says.
  std::string message;
  /// How many messages name the file: the refusal's and the loader's, and those of the schema when it objects too.
  size_t mentions = 2;
};

// Sizes are chosen so that the intended limit answers first. 70000 macros pass 262144 bytes by
// far, while 250 stay below both that size and the 256 macros of a pass, which leaves the nesting
// to object. Likewise 30000 long list elements take 51 * 30000 = 1530000 bytes, but 4500 take
// 229500 and 36000 short ones 252000. The source's 10485782 bytes are 10 << 20 spaces plus the 22
// of kPlainSource. The 102 mentions are 100 errors and the usual two.
std::vector<Attack> MakeAttacks() {
  // Leaves out the size in front of it, which differs from file to file.
  const std::string tooLarge = "bytes, more than the 262144 that such a file may have";
  return {
      {"macro-chain-past-the-file-size", kHead + Technique("<PASS>" + kFragmentStage + MacroChain(70000) + "</PASS>"),
       kPlainSource, tooLarge},
      {"macro-chain-past-the-nesting", kHead + Technique("<PASS>" + kFragmentStage + MacroChain(250) + "</PASS>"),
       kPlainSource, "MACRO 'M0': it names macros that name macros more than 64 deep"},
      {"macros-past-their-number",
       kHead +
           Technique("<PASS>" + kFragmentStage + "<MACRO_LIST>" +
                     Repeat(300, [](int i) { return Macro("M" + std::to_string(i), "1"); }) + "</MACRO_LIST></PASS>"),
       kPlainSource, "a pass has at most 256 macros (technique 'Default', pass 1 'Default')"},
      {"passes-past-their-number",
       kHead + Technique(Repeat(100, [](int) { return "<PASS>" + kFragmentStage + "</PASS>"; })), kPlainSource,
       "a client effect has at most 64 passes (technique 'Default', pass 65)"},
      {"elements-nested-deep",
       kHead + Technique("<PASS>" + kFragmentStage + Repeat(30000, [](int) { return "<SAMPLER_ASSIGNMENT_LIST>"; }) +
                         Repeat(30000, [](int) { return "</SAMPLER_ASSIGNMENT_LIST>"; }) + "</PASS>"),
       kPlainSource, tooLarge},
      {"short-elements-nested-deep-within-the-file-size",
       kHead + Technique("<PASS>" + kFragmentStage + Repeat(36000, [](int) { return "<a>"; }) +
                         Repeat(36000, [](int) { return "</a>"; }) + "</PASS>"),
       kPlainSource, "elements are nested more than 64 deep", 4},
      {"elements-nested-deep-within-the-file-size",
       kHead + Technique("<PASS>" + kFragmentStage + Repeat(4500, [](int) { return "<SAMPLER_ASSIGNMENT_LIST>"; }) +
                         Repeat(4500, [](int) { return "</SAMPLER_ASSIGNMENT_LIST>"; }) + "</PASS>"),
       kPlainSource, "elements are nested more than 64 deep", 3},
      // Sources are cached by name, so this one has its own.
      {"source-of-ten-megabytes", kHead + Technique("<PASS><FRAGMENT_STAGE>Large</FRAGMENT_STAGE></PASS>"),
       kPlainSource + std::string(10 << 20, ' '),
       "Shader Large has 10485782 bytes, more than the 262144 that a client's shader source may have"},
      {"techniques-past-their-number",
       kHead + Repeat(2000, [](int) { return Technique("<PASS>" + kFragmentStage + "</PASS>"); }), kPlainSource,
       "a client effect has at most 16 techniques"},
      {"inheritance-again-and-again",
       Repeat(6000, [](int) { return std::string("<INHERITANCE>EKomuPBR</INHERITANCE>"); }) + kHead +
           Technique("<PASS>" + kFragmentStage + "</PASS>"),
       kPlainSource, "a client effect has one INHERITANCE at most, before anything else"},
      {"attributes-by-the-thousand",
       kHead + "<TECHNIQUE " + Repeat(20000, [](int i) { return "a" + std::to_string(i) + "=\"1\" "; }) +
           "><NAME>Default</NAME><PASS>" + kFragmentStage + "</PASS></TECHNIQUE>",
       kPlainSource, "after 100 errors, the rest of the file is not read", 102},
      {"entities-that-expand",
       "<!DOCTYPE PQOVA [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>",
       kPlainSource, "a DOCTYPE is not allowed"},
  };
}

/// Files that the readers accept, or refuse only once they have read them, but that repeat what costs the most.
std::vector<Attack> MakeCostlyFiles() {
  // No entry gives a message, since the test asks for none. The counts keep the files below 262144
  // bytes, so that their content is read and not just their size refused: 6000 stages of 39
  // characters, for instance, make 234000.
  return {
      {"one-constant-buffer-declared-again-and-again",
       kHead +
           Repeat(
               3500,
               [](int) { return std::string("<CONSTANT_BUFFER><NAME>EKomuPBRConstants</NAME></CONSTANT_BUFFER>"); }) +
           Technique("<PASS>" + kFragmentStage + "</PASS>")},
      {"options-by-the-thousand", kHead + Technique("<PASS>" + kFragmentStage + "<SHADER_OPTIONS>" +
                                                    Repeat(4500,
                                                           [](int i) {
                                                             // The index gives 4500 different names, O0 to O4499,
                                                             // so the file is not one option repeated.
                                                             return "<SHADER_OPTION><NAME>O" + std::to_string(i) +
                                                                    "</NAME></SHADER_OPTION>";
                                                           }) +
                                                    "</SHADER_OPTIONS></PASS>")},
      {"one-source-named-again-and-again",
       kHead + Technique("<PASS>" + Repeat(6000, [](int) { return kFragmentStage; }) + "</PASS>")},
      {"namespaces-by-the-thousand",
       kHead + "<TECHNIQUE " + Repeat(12000, [](int i) { return "xmlns:p" + std::to_string(i) + "=\"u\" "; }) +
           "><NAME>Default</NAME><PASS>" + kFragmentStage + Repeat(2000, [](int) { return std::string("<p1:a/>"); }) +
           "</PASS></TECHNIQUE>"},
      {"a-name-of-200-thousand-characters",
       kHead + Technique("<PASS>" + kFragmentStage + "<" + std::string(200000, 'N') + "/></PASS>")},
      {"a-macro-name-of-character-references",
       kHead + Technique("<PASS>" + kFragmentStage + "<MACRO_LIST><MACRO><DEFINE>" +
                         Repeat(40000, [](int) { return std::string("&#65;"); }) +
                         "</DEFINE><CONTENT>1</CONTENT></MACRO></MACRO_LIST></PASS>")},
      {"instructions-and-comments-by-the-thousand",
       kHead + Technique("<PASS>" + kFragmentStage + Repeat(15000, [](int) { return std::string("<?p x?><!--c-->"); }) +
                         "</PASS>")},
      {"samplers-by-the-thousand",
       kHead + Repeat(5000, [](int i) { return "<SAMPLER><NAME>S" + std::to_string(i) + "</NAME></SAMPLER>"; }) +
           Technique("<PASS>" + kFragmentStage + "</PASS>")},
  };
}

class ReaderAttackTest : public test::ClientEffectTest {
 protected:
  /// Writes the effect and its source, and returns the effect's path.
  std::string Write(const Attack& attack) {
    // True for the entry that names the source Large, and also for the document type, whose body
    // names no source at all. An entry with any other source name would need a case of its own
    // here.
    const bool hasOwnSource = attack.body.find(kFragmentStage) == std::string::npos;
    m_files.Write(hasOwnSource ? "Large.glsl" : std::string(kSource) + ".glsl", attack.source);
    const std::string file = "client-effects/" + attack.name + ".xml";
    // A document type comes before the root element.
    if (attack.body.starts_with("<!DOCTYPE")) {
      // Inside the root, where Document would put it, a document type is not well-formed XML. The
      // root is therefore written by hand after it, with the least content.
      return m_files.Write(file, attack.body + "<PQOVA xmlns=\"urn:qova0\">" + kHead + "</PQOVA>");
    }
    return m_files.Write(file, test::Document("PQOVA", attack.body));
  }
};

// The load runs on the small stack and the drawing on the test's own thread, both within the
// measured cost. Each entry must leave its message once, the stated number of lines that name the
// file, and a red quad.
TEST_F(ReaderAttackTest, EachIsRefusedOnceWithItsLimitAndDrawsAsTheErrorEffectSoon) {
  for (const Attack& attack : MakeAttacks()) {
    SCOPED_TRACE(attack.name);
    const std::string path = Write(attack);
    test::ExpectBoundedCost([&] {
      RunOnSmallStack([&] { EXPECT_FALSE(Load(path)); });
      // The text after << is evaluated on failure only. It then prints the log and empties it, so
      // a failure of the next count may be no more than its consequence.
      EXPECT_EQ(m_log.Count(attack.message), 1u) << TakeLog();
      EXPECT_EQ(m_log.Count(path), attack.mentions) << TakeLog();
      TakeLog();
      vNode3D* const node = AddQuad(ClientMaterial(attack.name.c_str()));
      EXPECT_TRUE(Render().IsFilledWith(kRed));
      RemoveNode(node);
    });
    // Drops what drawing the refused effect has logged, so that the next entry counts from zero.
    TakeLog();
  }
}

// Checks cost alone: the result of the load and the picture are ignored, because some of these
// files are accepted and others refused after they have been read.
TEST_F(ReaderAttackTest, WhatTheLimitsLetThroughIsReadAndDrawnSoon) {
  for (const Attack& file : MakeCostlyFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = Write(file);
    test::ExpectBoundedCost([&] {
      RunOnSmallStack([&] { Load(path); });
      vNode3D* const node = AddQuad(ClientMaterial(file.name.c_str()));
      Render();
      RemoveNode(node);
    });
    TakeLog();
  }
}

// The near side of the nesting limit: 64 links, M0 to M63, pass, where the chain of 250 in
// MakeAttacks is refused. A limit that is off by one shows up here.
TEST_F(ReaderAttackTest, AMacroChainAsDeepAsTheLimitIsAccepted) {
  m_files.Write(std::string(kSource) + ".glsl", kPlainSource);
  const std::string path =
      m_files.Write("client-effects/Chain.xml",
                    test::Document("PQOVA", kHead + Technique("<PASS>" + kFragmentStage + MacroChain(64) + "</PASS>")));
  test::ExpectBoundedCost([&] { EXPECT_TRUE(Load(path)) << TakeLog(); });
}

// Two million brackets make a million open arrays at once, far more levels than a usual thread
// stack has room for if each takes a call.
TEST_F(ReaderAttackTest, AJsonDocumentNestedAMillionDeepIsReadWithoutRecursion) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  test::ExpectBoundedCost([&] {
    // Local to the measured work, so that the parser's destruction counts towards the cost and
    // must cope with the same depth.
    ZUN::vJSONParser parser;
    EXPECT_EQ(parser.ReadBuffer(deep), kStatusOk);
  });
}

}  // namespace
