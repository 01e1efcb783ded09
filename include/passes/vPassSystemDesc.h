#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHash.h"
#include "kernel/vString.h"
#include "passes/vLayerConfig.h"
#include "passes/vPassFilters.h"
#include "passes/vPassParameters.h"
#include "passes/vPassSystemResourceDesc.h"

/// A pass system as read from its three JSON documents (docs/pass-systems.md), ready for vPassSystemRuntime.
///
/// Each reader empties its own part and stores what it can read; no status is given. Every mistake in a document is
/// logged once, with the file, the layer and pass or the resource, and the key, and what was done instead.
/// A plain value that the host owns. The pass types must be registered before layers are read.
struct VRENDER_API vPassSystemDesc {
  vArray<vPassSystemResourceDesc> resources;
  vArray<vLayerConfig> layers;
  vPassFilters filters;
  ZUN::vHash<ZUN::vString, uint32_t> layerNames;  ///< gives the index for a render request
  vPassParameters::Handle passSlots;
  /// What each part was read from, a path or a word for text, so that messages can name the file.
  struct Sources {
    ZUN::vString filters;
    ZUN::vString layers;
    ZUN::vString resources;
    /// False for a document that could not be parsed, which reads as empty. The parser has told why, so what the
    /// missing part would bring is not told again.
    bool isFiltersParsed = true;
    bool isLayersParsed = true;
    bool isResourcesParsed = true;
  } sources;

  /// Whether every document read could be parsed.
  bool IsParsed() const { return sources.isFiltersParsed && sources.isLayersParsed && sources.isResourcesParsed; }

  /// The reading operations return false when memory ran out, and the description may then lack parts of the document.
  static bool ReadFiltersFromBuffer(vPassSystemDesc& desc, const char* json);
  static bool ReadFiltersFromFile(vPassSystemDesc& desc, const char* path);

  /// A pass that is not an object ends the document. A pass of an unknown type is left out.
  static bool ReadLayersConfigFromBuffer(vPassSystemDesc& desc, const char* json);
  static bool ReadLayersConfigFromFile(vPassSystemDesc& desc, const char* path);

  /// "Resources" must be the document's first member; otherwise nothing is read and the pass slots stay as they were.
  static bool ReadResourceSetFromBuffer(vPassSystemDesc& desc, const char* json);
  static bool ReadResourceSetFromFile(vPassSystemDesc& desc, const char* path);
};
