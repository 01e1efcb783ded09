/*
 * Composes effect XML from the inside out and writes it together with a matching shader. Element
 * wraps text in a tag and Named puts a NAME in front; the helpers for uniforms, textures and
 * techniques nest these and return fragments, which a caller joins and passes on as content.
 * WriteConstants and WriteEffect add the root element and put the result on disk. Nothing is
 * escaped on the way, which is what lets fragments nest.
 */
#include "support/EffectFiles.h"

namespace test::fx {

namespace {

std::string Document(const std::string& root, const std::string& content) {
  return "<" + root + R"( xmlns="urn:qova0">)" + content + "</" + root + ">";
}

std::string Optional(const std::string& tag, const std::string& content) {
  // Empty text leaves the element out, so a uniform without a default gets no DEFAULT_VALUE at
  // all.
  return content.empty() ? "" : Element(tag, content);
}

std::string Stream(const std::string& stages, const std::string& name, const std::string& type) {
  return Element("STREAM", Element("STAGES", stages) + Named("VARYING", name, Element("TYPE", type)));
}

}  // namespace

std::string Element(const std::string& tag, const std::string& content) {
  return "<" + tag + ">" + content + "</" + tag + ">";
}

std::string Named(const std::string& tag, const std::string& name, const std::string& content) {
  return Element(tag, Element("NAME", name) + content);
}

std::string Uniform(const std::string& name, const std::string& type, const std::string& defaultValue) {
  return Named("UNIFORM", name, Element("TYPE", type) + Optional("DEFAULT_VALUE", defaultValue));
}

std::string ColorUniform(const std::string& name, const std::string& type, const std::string& defaultValue) {
  return Named("UNIFORM", name,
               Element("TYPE", type) + Element("SECONDARY_TYPE", "color") + Optional("DEFAULT_VALUE", defaultValue));
}

std::string ArrayUniform(const std::string& name, const std::string& type, int count) {
  return Named("UNIFORM", name, Element("TYPE", type) + Element("ARRAY_SIZE", std::to_string(count)));
}

std::string SemanticUniform(const std::string& name, const std::string& type, const std::string& semantic) {
  return Named("UNIFORM", name, Element("TYPE", type) + Element("SEMANTIC", semantic));
}

std::string WriteConstants(const TempDir& files, const std::string& name, const std::string& uniforms) {
  // For "Tint" the file is Tint.xml and the buffer inside is named uTint, while the returned
  // reference says Tint, like the file.
  files.Write(name + ".xml", Document("CONSTANT_BUFFER", Element("NAME", "u" + name) + uniforms));
  return Named("CONSTANT_BUFFER", name);
}

std::string Texture(const std::string& name, const std::string& secondaryType, const std::string& more) {
  return Named("SAMPLER", name,
               Element("SAMPLER_TYPE", "sampler2D") + Element("SAMPLER_SECONDARY_TYPE", secondaryType) + more);
}

std::string Assignment(const std::string& texture, const std::string& samplerState) {
  return Element("SAMPLER_ASSIGNMENT", Element("SAMPLER", texture) + Element("STATES", samplerState));
}

std::string Technique(const std::string& name, const std::string& effect, const std::string& passContent) {
  // Both stages name the same effect because one shader file holds both, parted by VERTEX_SHADER.
  // The streams declare _SBPosition and oColor, which the source in WriteEffect uses without
  // declaring them, so the names must change in both places together.
  const std::string stages = Element("VERTEX_STAGE", effect) + Element("FRAGMENT_STAGE", effect) +
                             Stream("Application_Vertex", "_SBPosition", "float3") +
                             Stream("Fragment_Render", "oColor", "float4");
  return Named("TECHNIQUE", name, Named("PASS", "Default", stages + passContent));
}

std::string WriteEffect(const TempDir& files, const std::string& name, const std::string& content,
                        const std::string& color) {
  files.Write(name + ".glsl",
              "#ifdef VERTEX_SHADER\nvoid main() { gl_Position = vec4(_SBPosition, 1.0); }\n"
              "#else\nvoid main() { oColor = " +
                  color + "; }\n#endif\n");
  // The search is for the bare opening tag, as Technique produces it. Content that has one is
  // written unchanged, and otherwise the default technique follows the content.
  const bool hasTechnique = content.find("<TECHNIQUE>") != std::string::npos;
  return files.Write(name + ".xml", Document("EFFECT", content + (hasTechnique ? "" : Technique("Default", name))));
}

}  // namespace test::fx
