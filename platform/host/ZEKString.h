#pragma once

#include <string>

// The host layer's texts are UTF-8 throughout.
using ZEKString = std::string;
using ZEKUnicodeString = std::string;
