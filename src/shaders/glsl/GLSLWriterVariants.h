#pragma once

#include "shaders/Text.h"
#include "shaders/glsl/vGLSLDesktopWriter.h"

// The OpenGL levels below desktop OpenGL with uniform blocks.

/// A level without uniform blocks: a constant buffer is a structure and a plain uniform of that type.
template <class Writer>
class vGLSLNoUBOWriter : public Writer {
 public:
  std::string BeginConstantBuffer(const vGLSLBindingDesc&) const override { return "struct NoUBO_"; }

  void EndConstantBuffer(const vGLSLBindingDesc&, std::string_view block, std::string_view instance,
                         std::string& out) const override {
    AppendText(out, "};\nuniform NoUBO_", block, " ", block, ";\n");
    if (!instance.empty()) AppendText(out, "#define ", instance, " ", block, "\n");
  }
};

/// Older desktop OpenGL, with fewer sampler types and interpolation qualifiers.
class vGLSLReducedWriter : public vGLSLDesktopWriter {
 public:
  const char* GetSamplerTypeName(vEffectSamplerType type) const override {
    using enum vEffectSamplerType;
    return _NameIfAmong(type, {Sampler2D, Sampler2DArray, ISampler2D, ISampler2DArray, Sampler2DArrayShadow,
                               Sampler2DShadow, Sampler3D, SamplerCube});
  }

 protected:
  bool _HasStreamQualifier(vEffectStreamQualifier qualifier) const override {
    return qualifier == vEffectStreamQualifier::Flat || qualifier == vEffectStreamQualifier::Invariant;
  }
};

using vGLSLDesktopNoUBOWriter = vGLSLNoUBOWriter<vGLSLDesktopWriter>;
using vGLSLReducedNoUBOWriter = vGLSLNoUBOWriter<vGLSLReducedWriter>;

/// OpenGL ES: no uniform blocks, attributes and varyings, and no fragment outputs.
class vGLSLESWriter : public vGLSLDesktopNoUBOWriter {
 public:
  const char* GetSamplerTypeName(vEffectSamplerType type) const override {
    using enum vEffectSamplerType;
    return _NameIfAmong(type, {Sampler2D, Sampler2DShadow, SamplerCube});
  }

  std::string GetInputOutputDeclaration(const vEffectStreamDesc& stream, vShader::Stage stage) const override {
    if (stage == vShader::Stage::Vertex && !stream.isOutput) return "attribute ";
    if (stage == vShader::Stage::Fragment && stream.isOutput) {
      return "//No support for MRT on GLSLES : output commented ----> out ";
    }
    return "varying ";
  }
};
