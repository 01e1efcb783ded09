/*
 * Deletes a program's shaders, those of its hit groups and lastly its pipeline. Null handles are
 * skipped, so a program with only some stages can be destroyed too.
 */
#include "shaders/cache/vShaderProgram.h"

#include "graphics/vProgramOperations.h"

namespace {

void Delete(handletd<vShader> shader) {
  if (shader) vGraphicsCore::DeleteShader(nullptr, shader);
}

}  // namespace

vShaderProgram::~vShaderProgram() {
  for (const handletd<vShader> shader : shaders) Delete(shader);
  for (const vHitGroupShaders& group : hitGroups) {
    for (const handletd<vShader> shader : {group.anyHit, group.intersection, group.closestHit}) Delete(shader);
  }
  if (pipeline) vGraphicsCore::DeleteShaderPipeline(nullptr, pipeline);
}
