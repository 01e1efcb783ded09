#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "effects/client/ClientDescCheck.h"
#include "effects/xml/vSAXFxCommonHandler.h"

/// What the readers of the two client formats share.
///
/// The description starts as a copy of a base description, and each pass as a copy of one of the base's passes, whose
/// sources end up in front of the client's. Feature elements inside a pass become its defines.
///
/// Every name that reaches generated GLSL is checked, at the end of its pass or of the file, whether or not the
/// schema has checked it already. A refusal is logged once, with the file, the line and the pass.
class vSAXPQOVAHandler : public vSAXFxCommonHandler {
 protected:
  struct VersionRange {
    uint32_t min = 0;
    uint32_t max = 0;
  };

  /// `baseDesc` may be null, and must outlive the reading.
  explicit vSAXPQOVAHandler(const vEffectDesc* baseDesc);

  vStatus _OnStartElement(std::string_view name, std::string_view enclosing, ZEKSAXAttributes attributes) override;
  vStatus _OnEndElement(std::string_view name, std::string_view enclosing) override;
  void _InitPass(vEffectPass& pass, bool isRayTracing) override;
  bool _ValidatePass(const vEffectPass& pass) override;
  void _UpdateStageUsage(vEffectPass& pass) override;
  std::string _InOpenPass(const std::string& message) const override;
  void _OnSamplerDeclared() override;

  virtual VersionRange GetSupportedVersionRange() const = 0;
  /// The index of the base's technique whose first pass a new pass starts from.
  virtual uint32_t _SelectBasePass(bool isRayTracing) const = 0;

  /// What a define or macro may not be named; here, anything that the engine defines itself.
  virtual client_names::DefineRules _GetDefineRules() const;

  /// Starts the description over from `m_baseDesc`, without its techniques.
  void _CopyBaseDesc(bool clearNameLists);

  /// Logs why the element that ends is refused, and in which pass, and returns false.
  bool _Refuse(const std::string& message);
  /// The same for what the whole file declares.
  bool _RefuseFile(const std::string& message);
  /// Logs which limit the file passes, and where, and stops reading it. Returns false.
  bool _RefuseLimit(const std::string& limit);

  const vEffectDesc* m_baseDesc;

  /// " (technique 'T', pass 2 'P')" for the open pass, or empty.
  std::string _DescribePass() const;

 private:
  struct Feature;

  static std::span<const Feature> _GetFeatures();
  static const Feature* _FindFeature(std::string_view name);
  const vEffectPass* _FindBasePass(bool isRayTracing) const;
  /// Tells a SAMPLER_TYPE that no client code could sample, which the writer of raster stages would leave undeclared.
  bool _CheckSamplerType();
  /// Reads VERSION, and tells once where it is no number.
  bool _ReadVersion();
  bool _CheckVersion();
  bool _ApplyFeature(const Feature& feature);
  bool _ApplyPolygonOffset();
  bool _ApplyManualDepthTest();
  bool _AddDefine(const char* name, uint16_t value = 1);
  void _CloseManualDepthState();

  uint32_t m_version = 0;
  bool m_isVersionRefused = false;
  bool m_isVersionUnreadable = false;  ///< VERSION is no number, which is told once, where it stands
  bool m_isManualDepthStateOpen = false;
};
