#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "graphics/vAttribFormat.h"
#include "graphics/vHandles.h"

/// Says where the attributes of a vertex lie. Descriptions have no padding, so they may be hashed as bytes.
struct vLayout {
  static constexpr uint32_t kMaxAttributes = 16;
  static constexpr uint32_t kMaxStreams = 16;

  struct Attribute {
    const char* semantic = nullptr;  ///< The name of the vertex-shader input that it feeds. The layout copies the text.
    vAttribFormat::Type format = vAttribFormat::Float1;
    uint32_t offset = 0;
    uint32_t stream = 0;
    uint8_t perInstance = 0;  ///< Non-zero: the attribute's stream advances with the instance, not the vertex.
    std::array<uint8_t, 3> reserved0{};
    uint32_t userValue = 0;  ///< Only tells descriptions apart.
    uint32_t reserved1 = 0;

    bool operator==(const Attribute&) const = default;
  };

  struct Desc {
    uint32_t attributeCount = 0;
    uint32_t reserved = 0;
    std::array<Attribute, kMaxAttributes> attributes{};

    bool operator==(const Desc&) const = default;
  };
};
static_assert(sizeof(vLayout::Attribute) == 32 && std::has_unique_object_representations_v<vLayout::Desc>);
