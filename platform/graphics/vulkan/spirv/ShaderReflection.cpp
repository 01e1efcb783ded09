/*
 * Reads a SPIR-V module through SPIRV-Cross's C interface and describes what its one entry point
 * binds, takes in and puts out. Reflect parses the words and has the library list the resources
 * twice, once as declared and once as the entry point uses them. Reflector then walks the declared
 * lists and marks an entry as used where its id is in the matching list of the other. Sizes,
 * locations and shapes come from recursive walks over the types. All the library's handles belong
 * to one context, which lives until Reflect returns.
 */
#include "graphics/vulkan/spirv/ShaderReflection.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>

#include <spirv_cross_c.h>

#include "kernel/vSaturatingCount.h"

namespace gfx {
namespace {

using Stage = vShader::Stage;
using Resources = std::span<const spvc_reflected_resource>;

// Reflect casts an entry's index to Stage, so the entries must stand in the order of Stage's
// enumerators: a module for GLCompute, at index 5, becomes the stage of value 5.
constexpr SpvExecutionModel kExecutionModels[vShader::kStageCount] = {SpvExecutionModelVertex,
                                                                      SpvExecutionModelFragment,
                                                                      SpvExecutionModelGeometry,
                                                                      SpvExecutionModelTessellationControl,
                                                                      SpvExecutionModelTessellationEvaluation,
                                                                      SpvExecutionModelGLCompute,
                                                                      SpvExecutionModelRayGenerationKHR,
                                                                      SpvExecutionModelAnyHitKHR,
                                                                      SpvExecutionModelClosestHitKHR,
                                                                      SpvExecutionModelMissKHR,
                                                                      SpvExecutionModelIntersectionKHR,
                                                                      SpvExecutionModelCallableKHR};

// The order here is also the order of the reflected resources. Texel buffers have no list of their
// own: they come among the images, and Describe tells them apart.
constexpr std::pair<spvc_resource_type, ResourceType> kResourceLists[] = {
    {SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, ResourceType::UniformBlock},
    {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, ResourceType::SampledTexture},
    {SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, ResourceType::Texture},
    {SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, ResourceType::Sampler},
    {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, ResourceType::Image},
    {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, ResourceType::StorageBuffer},
    {SPVC_RESOURCE_TYPE_ACCELERATION_STRUCTURE, ResourceType::AccelerationStructure}};

// How many vertices a geometry shader gets for each primitive: a triangle with adjacency has its
// own 3 and 3 neighbouring ones, so 6.
constexpr std::pair<SpvExecutionMode, uint32_t> kInputVertexCounts[] = {{SpvExecutionModeInputPoints, 1},
                                                                        {SpvExecutionModeInputLines, 2},
                                                                        {SpvExecutionModeTriangles, 3},
                                                                        {SpvExecutionModeInputLinesAdjacency, 4},
                                                                        {SpvExecutionModeInputTrianglesAdjacency, 6}};

// 16-bit numbers count as their 32-bit kind. Whatever is not listed, such as a structure, a bool
// or a 64-bit integer, comes out as Aggregate.
NumericType NumericTypeOf(spvc_type type) {
  switch (spvc_type_get_basetype(type)) {
    case SPVC_BASETYPE_FP16:
    case SPVC_BASETYPE_FP32: return NumericType::Float;
    case SPVC_BASETYPE_FP64: return NumericType::Double;
    case SPVC_BASETYPE_INT16:
    case SPVC_BASETYPE_INT32: return NumericType::Int;
    case SPVC_BASETYPE_UINT16:
    case SPVC_BASETYPE_UINT32: return NumericType::Uint;
    default: return NumericType::Aggregate;
  }
}

// Plane takes in all the rest, buffers too; for those Describe changes the resource's type, which
// tells them from real 2D images.
TextureShape::Dimension DimensionOf(SpvDim dimension) {
  switch (dimension) {
    case SpvDim1D: return TextureShape::Dimension::Line;
    case SpvDim3D: return TextureShape::Dimension::Volume;
    case SpvDimCube: return TextureShape::Dimension::Cube;
    default: return TextureShape::Dimension::Plane;
  }
}

// Borrows its handles and frees none, so it must not outlive the context that they come from. Both
// resource lists must be of the same compiler, as their entries are matched by id.
class Reflector {
 public:
  Reflector(spvc_compiler compiler, spvc_resources declared, spvc_resources used, Stage stage)
      : m_compiler(compiler), m_declared(declared), m_used(used), m_stage(stage) {}

  ShaderReflection Run() const {
    ShaderReflection reflection{.stage = m_stage};
    for (const auto& [list, type] : kResourceLists) {
      for (const auto& resource : List(m_declared, list))
        reflection.resources.push_back(Describe(resource, list, type));
    }
    // Ray tracing stages keep both lists empty: they pass data in payloads and attributes and have
    // no inputs and outputs matched by location.
    if (!vShader::IsRayTracing(m_stage)) {
      reflection.inputs = Variables(SPVC_RESOURCE_TYPE_STAGE_INPUT);
      reflection.outputs = Variables(SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
    }
    for (const auto& block : List(m_declared, SPVC_RESOURCE_TYPE_PUSH_CONSTANT)) {
      reflection.pushBlockId = block.id;
      reflection.pushConstants = Members(block.base_type_id);
    }
    // OutputPoints is a geometry shader's mode and PointMode a tessellation shader's; either makes
    // the stage emit points.
    reflection.emitsPoints = HasMode(SpvExecutionModeOutputPoints) || HasMode(SpvExecutionModePointMode);
    for (const auto& [mode, count] : kInputVertexCounts) {
      // The stage is asked too because tessellation shaders also declare Triangles, there for the
      // patch's domain.
      if (m_stage == Stage::Geometry && HasMode(mode)) reflection.inputVertexCount = count;
    }
    return reflection;
  }

 private:
  static Resources List(spvc_resources resources, spvc_resource_type list) {
    const spvc_reflected_resource* first = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, list, &first, &count);
    return {first, count};
  }

  spvc_type Type(spvc_type_id id) const { return spvc_compiler_get_type_handle(m_compiler, id); }
  bool Has(SpvId id, SpvDecoration decoration) const {
    return spvc_compiler_has_decoration(m_compiler, id, decoration);
  }
  // Gives 0 where the decoration is absent, which looks the same as a decoration of 0; ask Has
  // first where the two must differ, as Variables does for locations.
  uint32_t Get(SpvId id, SpvDecoration decoration) const {
    return spvc_compiler_get_decoration(m_compiler, id, decoration);
  }

  bool HasMode(SpvExecutionMode mode) const {
    const SpvExecutionMode* modes = nullptr;
    size_t count = 0;
    spvc_compiler_get_execution_modes(m_compiler, &modes, &count);
    return std::count(modes, modes + count, mode) != 0;
  }

  bool IsUsed(SpvId id, spvc_resource_type list) const {
    return std::ranges::count(List(m_used, list), id, &spvc_reflected_resource::id) != 0;
  }

  /// The product of the array dimensions, of which the outermost `skipped` do not count.
  /// Past what 32 bits hold, the largest count: a product that wrapped could read as small, or as no size at all.
  uint32_t ElementCount(spvc_type type, uint32_t skipped = 0) const {
    uint64_t count = 1;
    // Dimensions are stored innermost first, so stopping early leaves out the outermost. Written
    // as a sum because `dimensions - skipped` would wrap for a type with fewer dimensions than are
    // skipped.
    for (uint32_t i = 0; i + skipped < spvc_type_get_num_array_dimensions(type); ++i) {
      // The count is held to 32 bits after each step, so its product with another 32-bit length
      // always fits in 64: 65536 by 65536 gives 2^32 and is kept as 4294967295. A run-time
      // dimension makes the whole count 0.
      count = std::min<uint64_t>(count * Length(type, i), std::numeric_limits<uint32_t>::max());
    }
    return static_cast<uint32_t>(count);
  }

  /// The length of one of the type's array dimensions, of which the outermost is the last; 0 for a run-time one.
  uint32_t Length(spvc_type type, uint32_t dimension) const {
    const SpvId size = spvc_type_get_array_dimension(type, dimension);
    // A dimension that is no literal holds the id of a constant, such as a specialization
    // constant, and the length is the value that the module gives it.
    return spvc_type_array_dimension_is_literal(type, dimension)
               ? size
               : spvc_constant_get_scalar_u32(spvc_compiler_get_constant_handle(m_compiler, size), 0, 0);
  }

  // The interface locations that a type takes: a structure the sum of its members, anything else
  // one for each column, and arrays that many times over. An array of 2 structures of a vec4 and a
  // mat3 takes (1 + 3) * 2 = 8.
  uint32_t LocationCount(spvc_type type, uint32_t skippedDimensions = 0) const {
    uint32_t element = 0;
    if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
      for (uint32_t i = 0; i < spvc_type_get_num_member_types(type); ++i) {
        element += LocationCount(Type(spvc_type_get_member_type(type, i)));
      }
    } else {
      // A location holds 128 bits, so a column of three or four 64-bit components needs two.
      const bool wide = spvc_type_get_bit_width(type) == 64 && spvc_type_get_vector_size(type) > 2;
      element = spvc_type_get_columns(type) * (wide ? 2 : 1);
    }
    return element * ElementCount(type, skippedDimensions);
  }

  /// The structure of a type, down to its scalars: what an output must share with the input that it feeds.
  std::string Shape(spvc_type type, uint32_t skippedDimensions = 0) const {
    // Names stay out of the string, so two structures of the same members in the same order
    // compare equal whatever they are called.
    std::string shape;
    for (uint32_t i = 0; i + skippedDimensions < spvc_type_get_num_array_dimensions(type); ++i) {
      shape += "[" + std::to_string(Length(type, i)) + "]";
    }
    if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
      shape += "{";
      for (uint32_t i = 0; i < spvc_type_get_num_member_types(type); ++i) {
        shape += Shape(Type(spvc_type_get_member_type(type, i))) + ";";
      }
      return shape + "}";
    }
    // The base type goes in as its enumerator's number, fit for comparing but not for showing. A
    // `vec3 v[2]` reads "[2]", that number, then "/32/1x3": 32 bits, one column, three components.
    return shape + std::to_string(spvc_type_get_basetype(type)) + "/" + std::to_string(spvc_type_get_bit_width(type)) +
           "/" + std::to_string(spvc_type_get_columns(type)) + "x" + std::to_string(spvc_type_get_vector_size(type));
  }

  bool IsReadOnlyBlock(SpvId id) const {
    const SpvDecoration* decorations = nullptr;
    size_t count = 0;
    // glslang marks the members of a `readonly` block, not its variable. This call joins the
    // variable's decorations with those that all the members share, so one writable member makes
    // the block writable.
    spvc_compiler_get_buffer_block_decorations(m_compiler, id, &decorations, &count);
    return std::count(decorations, decorations + count, SpvDecorationNonWritable) != 0;
  }

  TextureShape ShapeOf(spvc_type type) const {
    return {.dimension = DimensionOf(spvc_type_get_image_dimension(type)),
            .numeric = NumericTypeOf(Type(spvc_type_get_image_sampled_type(type))),
            .arrayed = spvc_type_get_image_arrayed(type) != 0,
            .multisampled = spvc_type_get_image_multisampled(type) != 0,
            .shadow = spvc_type_get_image_is_depth(type) != 0,
            .storageFormat = static_cast<uint8_t>(spvc_type_get_image_storage_format(type))};
  }

  ShaderReflection::Resource Describe(const spvc_reflected_resource& reflected, spvc_resource_type list,
                                      ResourceType type) const {
    // `type_id` keeps the array dimensions and `base_type_id` drops them. The array size must come
    // from the first: 4 for `tex[4]`, 1 for a single resource and 0 for a run-time array.
    ShaderReflection::Resource resource{.id = reflected.id,
                                        .name = reflected.name,
                                        .type = type,
                                        .binding = Get(reflected.id, SpvDecorationBinding),
                                        .arraySize = ElementCount(Type(reflected.type_id)),
                                        .used = IsUsed(reflected.id, list)};
    const spvc_type element = Type(reflected.base_type_id);
    if (type == ResourceType::UniformBlock) {
      resource.reads = Reads(reflected.id);
    } else if (type == ResourceType::StorageBuffer) {
      resource.writable = !IsReadOnlyBlock(reflected.id);
      MeasureStorageBlock(reflected.base_type_id, resource);
    } else if (type == ResourceType::SampledTexture || type == ResourceType::Texture || type == ResourceType::Image) {
      resource.shape = ShapeOf(element);
      // Sampled textures are never writable; a storage image is, unless it is marked NonWritable.
      resource.writable = type == ResourceType::Image && !Has(reflected.id, SpvDecorationNonWritable);
      // Uses `type`, not `resource.type`, so the choice rests on the list that the resource came
      // from.
      if (spvc_type_get_image_dimension(element) == SpvDimBuffer) {
        resource.type = type == ResourceType::Image ? ResourceType::ImageBuffer : ResourceType::TextureBuffer;
      }
    }
    return resource;
  }

  /// SPIRV-Cross's own sizes multiply in 32 bits, which a client's array of 2^28 vectors wraps to nothing.
  void MeasureStorageBlock(spvc_type_id block, ShaderReflection::Resource& resource) const {
    const spvc_type type = Type(block);
    for (uint32_t member = 0; member < spvc_type_get_num_member_types(type); ++member) {
      const spvc_type memberType = Type(spvc_type_get_member_type(type, member));
      const uint32_t dimensions = spvc_type_get_num_array_dimensions(memberType);
      // Only a literal 0 in the outermost dimension means a run-time array; a length given by a
      // constant is a fixed size, even if its value is 0.
      const bool isRuntimeArray = dimensions != 0 && spvc_type_array_dimension_is_literal(memberType, dimensions - 1) &&
                                  Length(memberType, dimensions - 1) == 0;
      unsigned offset = 0;
      spvc_compiler_type_struct_member_offset(m_compiler, type, member, &offset);
      if (isRuntimeArray) {
        unsigned stride = 0;
        spvc_compiler_type_struct_member_array_stride(m_compiler, type, member, &stride);
        resource.elementBytes = stride;
        // The fixed part reaches at least to where the run-time array starts. For `uint n; vec4
        // items[];` with the array at offset 16, it grows from 4 to 16, and `elementBytes` is 16.
        resource.fixedBytes = std::max<uint64_t>(resource.fixedBytes, offset);
      } else {
        // The largest end counts, not the last member's, since explicit offsets need not rise in
        // the order of declaration.
        resource.fixedBytes =
            std::max(resource.fixedBytes, ZUN::SaturatingAdd(offset, MemberBytes(type, block, member)));
      }
    }
  }

  /// What a member of a structure takes, by its layout: an array its stride for each element, a matrix its stride
  /// for each column, or row where it is row-major, and a structure up to the end of its last member.
  uint64_t MemberBytes(spvc_type structure, spvc_type_id structureId, uint32_t member) const {
    // `structure` and `structureId` must name the same type: the layout calls take the handle,
    // while the row-major decoration is looked up by id.
    const spvc_type type = Type(spvc_type_get_member_type(structure, member));
    if (const uint32_t dimensions = spvc_type_get_num_array_dimensions(type); dimensions != 0) {
      unsigned stride = 0;
      spvc_compiler_type_struct_member_array_stride(m_compiler, structure, member, &stride);
      // The stride is that of the outermost dimension and already spans the inner ones: `float
      // a[3][2]` with a stride of 8 takes 3 * 8 = 24 bytes. Multiplied in 64 bits, 2^28 elements
      // of 16 bytes come to 2^32.
      return ZUN::SaturatingMultiply(stride, Length(type, dimensions - 1));
    }
    if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
      uint64_t bytes = 0;
      const spvc_type_id id = spvc_type_get_base_type_id(type);
      for (uint32_t inner = 0; inner < spvc_type_get_num_member_types(type); ++inner) {
        unsigned offset = 0;
        spvc_compiler_type_struct_member_offset(m_compiler, type, inner, &offset);
        bytes = std::max(bytes, ZUN::SaturatingAdd(offset, MemberBytes(type, id, inner)));
      }
      return bytes;
    }
    if (const uint32_t columns = spvc_type_get_columns(type); columns > 1) {
      unsigned stride = 0;
      spvc_compiler_type_struct_member_matrix_stride(m_compiler, structure, member, &stride);
      const bool isRowMajor =
          spvc_compiler_has_member_decoration(m_compiler, structureId, member, SpvDecorationRowMajor);
      // A row-major matrix has its stride between rows, and the vector size is the number of rows.
      // With 4 columns of 3 and a stride of 16, that makes 3 * 16 = 48 bytes, against 64 when
      // column-major.
      return uint64_t{stride} * (isRowMajor ? spvc_type_get_vector_size(type) : columns);
    }
    // Scalars and vectors are packed: a vec3 takes 32 / 8 * 3 = 12 bytes, without padding.
    return uint64_t{spvc_type_get_bit_width(type) / 8} * spvc_type_get_vector_size(type);
  }

  bool IsPatch(const spvc_reflected_resource& variable) const {
    // The decoration may stand on a block's members instead of its variable; the first member
    // speaks for the whole block.
    return Has(variable.id, SpvDecorationPatch) ||
           spvc_compiler_has_member_decoration(m_compiler, variable.base_type_id, 0, SpvDecorationPatch);
  }

  // Whether the variable's outermost array runs over the vertices of a primitive or patch. That
  // dimension takes no locations and is missing on the stage before, so Variables skips it: a
  // geometry shader's `in vec4 c[3]` takes one location and has the shape of a plain vec4 output.
  bool IsPerVertex(const spvc_reflected_resource& variable, bool isInput) const {
    if (IsPatch(variable)) return false;
    return m_stage == Stage::TessControl ||
           (isInput && (m_stage == Stage::Geometry || m_stage == Stage::TessEvaluation));
  }

  std::vector<ShaderReflection::Variable> Variables(spvc_resource_type list) const {
    std::vector<ShaderReflection::Variable> variables;
    // Variables that the entry point never touches are listed too, with `used` false.
    for (const auto& reflected : List(m_declared, list)) {
      const spvc_type type = Type(reflected.type_id);
      const bool perVertex = IsPerVertex(reflected, list == SPVC_RESOURCE_TYPE_STAGE_INPUT);
      variables.push_back({.id = reflected.id,
                           .typeId = reflected.base_type_id,
                           .name = reflected.name,
                           .locationCount = LocationCount(type, perVertex ? 1 : 0),
                           .numeric = NumericTypeOf(type),
                           .componentCount = spvc_type_get_vector_size(type),
                           .shape = (IsPatch(reflected) ? "patch " : "") + Shape(type, perVertex ? 1 : 0),
                           .isSecondSource = Get(reflected.id, SpvDecorationIndex) != 0,
                           .used = IsUsed(reflected.id, list)});
      // Without the test, a variable that has no location would pass for one at location 0.
      if (Has(reflected.id, SpvDecorationLocation))
        variables.back().location = Get(reflected.id, SpvDecorationLocation);
    }
    return variables;
  }

  std::vector<ShaderReflection::ByteRange> Reads(SpvId block) const {
    const spvc_buffer_range* ranges = nullptr;
    size_t count = 0;
    // Where the library cannot tell which ranges are read, the whole block counts as read, so that
    // no byte is taken for unused.
    if (spvc_compiler_get_active_buffer_ranges(m_compiler, block, &ranges, &count) != SPVC_SUCCESS)
      return {{.offset = 0, .size = UINT32_MAX}};
    std::vector<ShaderReflection::ByteRange> reads;
    for (const spvc_buffer_range& range : std::span(ranges, count))
      reads.push_back({static_cast<uint32_t>(range.offset), static_cast<uint32_t>(range.range)});
    return reads;
  }

  std::vector<ShaderReflection::PushConstant> Members(spvc_type_id blockType) const {
    std::vector<ShaderReflection::PushConstant> members;
    const spvc_type type = Type(blockType);
    for (uint32_t i = 0; i < spvc_type_get_num_member_types(type); ++i) {
      size_t size = 0;
      // The member's own size, without the padding up to the next one, so a gap can lie between
      // one member's end and the next offset.
      spvc_compiler_get_declared_struct_member_size(m_compiler, type, i, &size);
      members.push_back({spvc_compiler_get_member_name(m_compiler, blockType, i),
                         spvc_compiler_get_member_decoration(m_compiler, blockType, i, SpvDecorationOffset),
                         static_cast<uint32_t>(size)});
    }
    return members;
  }

  spvc_compiler m_compiler;
  spvc_resources m_declared;
  spvc_resources m_used;
  Stage m_stage;
};

}  // namespace

vDescriptorSet::Kind KindOf(ResourceType type) {
  using Kind = vDescriptorSet::Kind;
  // No `default`, so that a compiler can warn of an enumerator that is not handled here; the one
  // that breaks out gets its kind after the switch.
  switch (type) {
    case ResourceType::UniformBlock: return Kind::ConstantBuffer;
    case ResourceType::SampledTexture:
    case ResourceType::Texture: return Kind::Texture;
    case ResourceType::Sampler: return Kind::Sampler;
    case ResourceType::TextureBuffer: return Kind::Buffer;
    case ResourceType::Image:
    case ResourceType::ImageBuffer: return Kind::Image;
    case ResourceType::StorageBuffer: return Kind::UnorderedBuffer;
    case ResourceType::AccelerationStructure: break;
  }
  return Kind::AccelerationStructure;
}

// Gives nothing where the library refuses the words, or where the module has not exactly one entry
// point of a model in kExecutionModels.
std::optional<ShaderReflection> Reflect(std::span<const uint32_t> words) {
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) return std::nullopt;
  // Destroying the context frees everything made from it below, so each early return cleans up and
  // no other handle needs releasing.
  const std::unique_ptr<spvc_context_s, decltype(&spvc_context_destroy)> owner(context, spvc_context_destroy);

  spvc_parsed_ir parsed = nullptr;
  spvc_compiler compiler = nullptr;
  const spvc_entry_point* entryPoints = nullptr;
  size_t entryPointCount = 0;
  spvc_set usedVariables = nullptr;
  spvc_resources declared = nullptr;
  spvc_resources used = nullptr;
  // Success is 0, so the chain stops at the first call that fails, and no later one sees a handle
  // that was not filled in. The order matters: each step feeds the next, and the last needs the
  // set of active variables. The compiler takes over `parsed`, which must not be used afterwards.
  const bool failed =
      spvc_context_parse_spirv(context, words.data(), words.size(), &parsed) ||
      spvc_context_create_compiler(context, SPVC_BACKEND_NONE, parsed, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) ||
      spvc_compiler_get_entry_points(compiler, &entryPoints, &entryPointCount) || entryPointCount != 1 ||
      spvc_compiler_get_active_interface_variables(compiler, &usedVariables) ||
      spvc_compiler_create_shader_resources(compiler, &declared) ||
      spvc_compiler_create_shader_resources_for_active_variables(compiler, &used, usedVariables);
  if (failed) return std::nullopt;

  const auto model = std::ranges::find(kExecutionModels, entryPoints->execution_model);
  if (model == std::end(kExecutionModels)) return std::nullopt;
  // Run completes before `owner` destroys the context, so the handles stay valid throughout the
  // walk.
  return Reflector(compiler, declared, used, static_cast<Stage>(model - kExecutionModels)).Run();
}

}  // namespace gfx
