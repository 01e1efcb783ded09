#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "effects/client/ClientConfig.h"
#include "effects/client/vSAXPQOVA0Handler.h"

class vShaderBuilder;

/// Reads a client effect of version 1: it may inherit from a model, its macros and shader sources are checked against
/// "PQOVA1Config", and the entry points that its sources implement become defines.
class vSAXPQOVA1Handler final : public vSAXPQOVA0Handler {
 public:
  struct InheritanceModel {
    const char* name;
    const char* effectName;  ///< Of a "PQOVA_1" resource.
  };
  /// In order of preloading; a model may inherit from an earlier one.
  static constexpr InheritanceModel kInheritanceModels[] = {
      {"None", "HOBLook0"}, {"Basic", "BaseShaded"}, {"EKomuPBR", "EKomuPBR"}};

  /// Lets the files read from now on inherit from `desc`. Not while a file is being read.
  static void SetPreloadedModel(const char* name, const vEffectDesc& desc);

  /// The first one in the process reads the configuration. Without a shader builder, INHERITANCE is ignored and no
  /// source is checked.
  explicit vSAXPQOVA1Handler(const vEffectDesc* baseDesc);

 private:
  using EntryStage = PQOVA1Config::EntryStage;
  using Options = std::vector<std::string>;

  /// What is collected while a pass is open.
  struct PassNotes {
    struct Stage {
      std::vector<std::string> sources;  // without comments
      Options manualEntryPoints;
    };
    std::array<Stage, PQOVA1Config::kEntryStageCount> stages;
    std::optional<EntryStage> entryStage;  // of the entry list that started last
    std::unordered_set<std::string> macroNames;
  };

  vStatus _OnStartElement(std::string_view name, std::string_view enclosing, ZEKSAXAttributes attributes) override;
  vStatus _OnEndElement(std::string_view name, std::string_view enclosing) override;
  void _InitPass(vEffectPass& pass, bool isRayTracing) override;
  bool _ValidatePass(const vEffectPass& pass) override;
  void _UpdateStageUsage(vEffectPass& pass) override;
  VersionRange GetSupportedVersionRange() const override { return {1, 1}; }
  uint32_t _SelectBasePass(bool isRayTracing) const override;
  client_names::DefineRules _GetDefineRules() const override;
  bool _IsEntryPointName(std::string_view name) const;

  bool _Inherit();
  bool _StartMacro();
  bool _ReadMacroName();
  bool _ReadMacroContent();
  bool _ReadEntryPoint();
  /// The source without its comments; nothing, and a message, when it is missing or has a black-listed word.
  /// `element` names where the source is given: a stage's element, or COMMONS.
  std::optional<std::string> _FetchCheckedSource(const ZUN::vString& name, const char* element,
                                                 const char* forbiddenFormat);
  Options _FindEntryPoints() const;
  /// Tells a function that is one slip from an entry point that no source of its stage has.
  void _TellNearEntryPoints();
  Options _TakeEntryPointDefines(vEffectPass& pass) const;

  const PQOVA1Config& m_config;
  vShaderBuilder* m_shaderBuilder;
  const vEffectDesc* m_defaultBaseDesc;
  std::string m_inheritedEffectName;
  PassNotes m_notes;
  vEffectNamePair* m_macro = nullptr;
  bool m_hasInheritance = false;
};
