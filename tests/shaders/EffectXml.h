#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Pieces of effect and constant-buffer files.
namespace xml {

inline std::string Tag(const std::string& element, std::string_view content) {
  return "<" + element + ">" + std::string(content) + "</" + element + ">";
}

/// An element with a NAME, followed by `rest`.
inline std::string Named(const std::string& element, std::string_view name, const std::string& rest = "") {
  return Tag(element, Tag("NAME", name) + rest);
}

inline std::string Typed(const std::string& element, std::string_view name, std::string_view type,
                         const std::string& rest = "") {
  return Named(element, name, Tag("TYPE", type) + rest);
}

inline std::string Stream(std::string_view link, std::string_view name, std::string_view type,
                          const std::string& rest = "") {
  return Tag("STREAM", Tag("STAGES", link) + Typed("VARYING", name, type, rest));
}

inline std::string Texture(std::string_view name, std::string_view type, const std::string& rest = "") {
  return Named("SAMPLER", name, Tag("SAMPLER_TYPE", type) + rest);
}

/// A technique with the one pass "Default".
inline std::string Technique(const std::string& passContent, const std::string& passElement = "PASS",
                             std::string_view name = "Default") {
  return Named("TECHNIQUE", name, Named(passElement, "Default", passContent));
}

/// The content of a pass whose vertex and fragment stages are one source, which reads `_SBPosition` and writes `color`.
inline std::string RasterPass(std::string_view source) {
  return Tag("VERTEX_STAGE", source) + Tag("FRAGMENT_STAGE", source) +
         Stream("Application_Vertex", "_SBPosition", "float3") + Stream("Fragment_Render", "color", "float4");
}

}  // namespace xml

/// A source for `xml::RasterPass` whose fragment stage runs the given statements.
inline std::string RasterSource(const std::string& fragmentBody) {
  return "#ifdef VERTEX_SHADER\nvoid main() { gl_Position = vec4(_SBPosition, 1); }\n#else\nvoid main() {\n" +
         fragmentBody + "\n}\n#endif\n";
}
