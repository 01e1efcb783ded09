// For any-hit and closest-hit shaders: the material and the vertex attributes at the hit. List it ahead of the stage's
// own sources. The ray-generation effect must declare ObjectDesc, ObjectFormat and MaterialBuffer as RayCast.xml does,
// and its pass must have "PartialPrepare".

// vBVH::ObjectFormat. Its 16-bit values lie two to a word.
struct SBObjectFormat {
  uint slots[4];
  uint strides[8];
  uint indexSizeAndPackedNormal;
  uint material;
};

// vShaderBindingTable::MaterialRecord.
struct SBMaterialRecord {
  uint constants[16];
  uint textures[64];  // SBNoTexture where the material has none
};

const uint SBNoTexture = 0xFFFFFFFFu;
const uint SBAbsent = 0xFFFFu;
const uint SBAddressesPerInstance = 17u;

// The attributes, in the order of SBObjectFormat.slots.
const uint SBPosition = 0u, SBNormal = 1u, SBTangent = 2u, SBBinormal = 3u, SBTexCoord0 = 4u, SBLegacyUV = 5u,
           SBLightMapCoord = 6u;

layout(shaderRecordEXT, std430) buffer SBHitRecord { uint material; } SBRecord;
hitAttributeEXT vec2 SBBarycentrics;

layout(buffer_reference, scalar, buffer_reference_align = 4) readonly buffer SBWord { uint value; };
layout(buffer_reference, scalar, buffer_reference_align = 4) readonly buffer SBFloat2 { vec2 value; };
layout(buffer_reference, scalar, buffer_reference_align = 4) readonly buffer SBFloat3 { vec3 value; };

const uint SBTexturesPerMaterial = 64u;

// Points the effect's constant buffers and textures at those of the material that was hit. Call it before using them.
// A texture's ID is its place among the material's textures (SBInitTextures), so that no number that the effect's code
// makes up reaches another material's; vTexture turns it into the program's (SBMaterialTexture).
void SBInitMaterial() {
  SBInitConstantBuffers(SBObjects.addresses[0], SBMaterials.records[SBRecord.material].constants);
  SBInitTextures();
}

// The program's texture of the material's that `iTexture` names, or SBNoTexture for a number past them.
uint SBMaterialTexture(uint iTexture) {
  if (iTexture >= SBTexturesPerMaterial) return SBNoTexture;
  return SBMaterials.records[SBRecord.material].textures[iTexture];
}

uint SBHalfOf(uint word, uint index) { return bitfieldExtract(word, int(index & 1u) * 16, 16); }

uint SBSlotOf(uint semantic) { return SBHalfOf(SBFormats.formats[gl_InstanceID].slots[semantic / 2u], semantic); }

bool SBHasAttribute(uint semantic) { return SBSlotOf(semantic) != SBAbsent; }

// The vertex at one of the three corners of the triangle that was hit.
uint SBVertexAt(uint corner) {
  uint position = 3u * uint(gl_PrimitiveID) + corner;
  uint64_t indices = SBObjects.addresses[SBAddressesPerInstance * uint(gl_InstanceID) + 1u];
  if (indices == 0ul) return position;
  uint size = SBHalfOf(SBFormats.formats[gl_InstanceID].indexSizeAndPackedNormal, 0u);
  uint64_t address = indices + uint64_t(position) * size;
  uint word = SBWord(address & ~3ul).value;
  return size == 4u ? word : SBHalfOf(word, uint(address) / 2u);
}

// The mesh must have the attribute.
uint64_t SBAttributeAt(uint semantic, uint corner) {
  uint slot = SBSlotOf(semantic);
  uint stride = SBHalfOf(SBFormats.formats[gl_InstanceID].strides[slot / 2u], slot);
  return SBObjects.addresses[SBAddressesPerInstance * uint(gl_InstanceID) + 2u + slot] + uint64_t(SBVertexAt(corner)) * stride;
}

vec3 SBWeights() { return vec3(1.0 - SBBarycentrics.x - SBBarycentrics.y, SBBarycentrics); }

// An attribute of two or three floats, interpolated; zero when the mesh lacks it.
vec2 SBGetFloat2(uint semantic) {
  if (!SBHasAttribute(semantic)) return vec2(0.0);
  return mat3x2(SBFloat2(SBAttributeAt(semantic, 0u)).value, SBFloat2(SBAttributeAt(semantic, 1u)).value,
                SBFloat2(SBAttributeAt(semantic, 2u)).value) * SBWeights();
}

mat3 SBGetCorners(uint semantic) {
  if (!SBHasAttribute(semantic)) return mat3(0.0);
  return mat3(SBFloat3(SBAttributeAt(semantic, 0u)).value, SBFloat3(SBAttributeAt(semantic, 1u)).value,
              SBFloat3(SBAttributeAt(semantic, 2u)).value);
}

vec3 SBGetFloat3(uint semantic) { return SBGetCorners(semantic) * SBWeights(); }

// A packed normal holds x, y and z as signed fractions of ten bits each, from the lowest bit up.
vec3 SBUnpackNormal(uint corner) {
  int word = int(SBWord(SBAttributeAt(SBNormal, corner)).value);
  return vec3(bitfieldExtract(word, 0, 10), bitfieldExtract(word, 10, 10), bitfieldExtract(word, 20, 10)) / 511.0;
}

// These two are in world space, and not normalised.
vec3 SBGetFaceNormal() {
  mat3 corners = SBGetCorners(SBPosition);
  return cross(corners[1] - corners[0], corners[2] - corners[0]) * mat3(gl_WorldToObjectEXT);
}

// That of the face when the mesh has no normals.
vec3 SBGetNormal() {
  if (!SBHasAttribute(SBNormal)) return SBGetFaceNormal();
  bool isPacked = SBHalfOf(SBFormats.formats[gl_InstanceID].indexSizeAndPackedNormal, 1u) != 0u;
  mat3 corners = isPacked ? mat3(SBUnpackNormal(0u), SBUnpackNormal(1u), SBUnpackNormal(2u)) : SBGetCorners(SBNormal);
  return corners * SBWeights() * mat3(gl_WorldToObjectEXT);
}
