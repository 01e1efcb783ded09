/*
 * Tells whether an effect may react to a shader option of a given name. Common options and builder
 * defines count as read for every effect. Other names are looked up in a set of words from the
 * effect's conditions, option lists and shader sources, which is made on first use and kept until
 * _BuildFromDesc resets it.
 */
#include <set>
#include <string>

#include "effects/Identifiers.h"
#include "effects/vEffect.h"
#include "shaders/permutation/vPermutationBuilder.h"
#include "shaders/vShaderBuilder.h"
#include "shaders/vShaderOptions.h"

/// The names that the effect's conditions and shader sources hold.
struct vEffect::OptionWords {
  // The transparent comparison allows a lookup by string_view without making a string.
  std::set<std::string, std::less<>> names;
};

namespace {

using Words = std::set<std::string, std::less<>>;

/// A source's comments and strings give a few more names than it reads, which only makes the check kinder.
void AddIdentifiers(std::string_view text, Words& words) {
  ForEachIdentifier(text, [&](std::string_view name, size_t) { words.emplace(name); });
}

void AddConditions(const vEffectConditionList& groups, Words& words) {
  for (const vEffectConditionGroup& group : groups) {
    for (const ZUN::vString& condition : group) AddIdentifiers(condition.View(), words);
  }
}

template <class List>
void AddConditionsOf(const List& records, Words& words) {
  for (const auto& record : records) AddConditions(record.conditions, words);
}

void AddSources(const vArray<ZUN::vString>& names, Words& words) {
  vShaderBuilder* const builder = vShaderBuilder::Instance();
  ZUN::vString text;
  for (const ZUN::vString& name : names) {
    // Without a builder, or for a source it cannot supply, no words are added.
    if (builder && builder->GetShaderSource(name.GetString(), text)) AddIdentifiers(text.View(), words);
  }
}

}  // namespace

bool vEffect::ReadsOption(std::string_view name) const {
  // These checks need neither the lock nor the word set, so they come first.
  for (uint16_t index = 0; index < vShaderOptions::kCommonOptionCount; ++index) {
    if (name == vShaderOptions::GetCommonOptionString(static_cast<vShaderOptions::ECommonShaderOption>(index))) return true;
  }
  if (IsBuilderDefine(name)) return true;

  // This second owner keeps the set alive after the lock is released, even if a rebuild resets
  // m_optionWords during the lookup.
  std::shared_ptr<const OptionWords> words;
  {
    const std::lock_guard lock(m_optionWordsMutex);
    if (!m_optionWords) {
      auto made = std::make_shared<OptionWords>();
      for (const TextureDesc& texture : m_desc.textures) AddConditionsOf(texture.declarations, made->names);
      for (const ImageDesc& image : m_desc.images) AddConditionsOf(image.declarations, made->names);
      AddConditionsOf(m_desc.buffers, made->names);
      AddConditionsOf(m_desc.unorderedBuffers, made->names);
      AddConditionsOf(m_desc.accelerationStructures, made->names);
      for (const vEffectConstantBufferDecl& buffer : m_desc.constantBuffers) {
        // Needed options and stream options are whole names, so they go in as they are; conditions
        // and sources have to be split into identifiers.
        for (const ZUN::vString& option : buffer.neededOptions) made->names.emplace(option.View());
      }
      for (const Technique& technique : m_desc.techniques) {
        for (const Pass& pass : technique.passes) {
          for (const auto& stream : pass.streams) {
            for (const vEffectStreamDesc& value : stream) made->names.emplace(value.option.View());
          }
          for (const auto& sources : pass.stageShaders) AddSources(sources, made->names);
          AddSources(pass.commonShaders, made->names);
        }
      }
      // The set is published only when complete and is not changed afterwards, which is why it can
      // be read without the lock.
      m_optionWords = std::move(made);
    }
    words = m_optionWords;
  }
  return words->names.contains(name);
}
