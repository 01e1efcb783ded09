#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Descriptions keep only the ids of resource names. These two keep the texts, so that a message can name the resource
// at fault. Any thread.

/// Returns the name's id.
uint32_t RememberResourceName(std::string_view name);
/// The id in hexadecimal when no description has named it.
std::string RecallResourceName(uint32_t id);
