// The section that declares a stage's inputs and outputs.

#include "shaders/Text.h"
#include "shaders/glsl/vStageAssembler.h"

namespace {

/// A geometry stage has a varying twice, so its output, and with it the fragment stage's input, takes this suffix.
constexpr std::string_view kGeometrySuffix = "_g";
/// One past the last render target: a stream with this location is declared as a plain global variable.
constexpr uint32_t kGlobalLocation = 8;

std::string WrapInOption(const vEffectStreamDesc& stream, std::string_view line) {
  if (stream.option.IsEmpty()) return std::string(line);
  return JoinText("#if defined ", stream.option, "\n", line, "#endif\n");
}

/// Keeps the plain name usable in the client source.
std::string DefinePlainName(const vEffectStreamDesc& stream) {
  return JoinText("\n#define ", stream.name, " ", stream.name, kGeometrySuffix, "\n");
}

/// Stages that see several vertices at once have their streams as arrays.
std::string_view GetVertexArraySuffix(const vEffectStreamDesc& stream, vShader::Stage stage) {
  using enum vShader::Stage;
  if (stage == Geometry) return stream.isOutput ? "" : "[3]";  // triangles only
  const bool isPerVertex = stage == TessControl || (stage == TessEvaluation && !stream.isOutput);
  return isPerVertex && stream.location != kGlobalLocation && !stream.name.View().ends_with(']') ? "[]" : "";
}

}  // namespace

std::string vStageAssembler::_WriteInputOutputs(std::span<const vEffectStreamDesc> streams) const {
  const bool isGeometry = m_stage == vShader::Stage::Geometry;
  std::string text;
  for (const vEffectStreamDesc& stream : streams) {
    if (stream.geometryPassThrough) continue;
    if (m_stage == vShader::Stage::Fragment) {
      AppendText(text, "\n #ifdef UseGeometryStage\n", _WriteConditionalDeclaration(stream, kGeometrySuffix),
                 DefinePlainName(stream), "#else\n", _WriteConditionalDeclaration(stream), "#endif\n");
    } else if (isGeometry && stream.isOutput) {
      AppendText(text, _WriteConditionalDeclaration(stream, kGeometrySuffix), DefinePlainName(stream));
    } else {
      text += _WriteConditionalDeclaration(stream);
    }
  }
  if (isGeometry) _WritePassThroughStreams(streams, text);
  return text;
}

void vStageAssembler::_WritePassThroughStreams(std::span<const vEffectStreamDesc> streams, std::string& out) const {
  std::string copies;
  for (vEffectStreamDesc stream : streams) {
    if (!stream.geometryPassThrough) continue;
    stream.isOutput = false;
    out += _WriteConditionalDeclaration(stream);
    stream.isOutput = true;
    out += _WriteConditionalDeclaration(stream, kGeometrySuffix);
    copies += _WriteConditionalCopy(stream);
  }
  m_writer.BeginCopyVaryings(out);
  out += copies;
  m_writer.EndCopyVaryings(out);
}

std::string vStageAssembler::_WriteConditionalDeclaration(const vEffectStreamDesc& stream,
                                                          std::string_view suffix) const {
  std::string line;
  if (stream.location != kGlobalLocation) line = m_writer.GetInputOutputDeclaration(stream, m_stage);
  AppendText(line, OrEmpty(m_writer.GetParameterTypeName(stream.dataType)), " ", stream.name, suffix,
             GetVertexArraySuffix(stream, m_stage), ";\n");
  return WrapInOption(stream, line);
}

std::string vStageAssembler::_WriteConditionalCopy(const vEffectStreamDesc& stream) {
  return WrapInOption(stream, JoinText(stream.name, kGeometrySuffix, " = ", stream.name, "[iIndex];\n"));
}
