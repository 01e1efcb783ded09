/*
 * Loads an OBJ file as a list of triangles, scales it into the unit sphere and puts it on the
 * stage. The text is scanned once for mistakes that the OBJ reader would pass over, and only then
 * parsed by that reader. Each failure ends in Refuse, which throws with the path, so nothing is
 * placed on the stage unless the whole file was accepted.
 */
#include <tiny_obj_loader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/Stage.h"
#include "demo/Subjects.h"

namespace example {
namespace {

/// Null for an index that is absent or out of range.
const float* FindVector(const std::vector<float>& components, int index) {
  // Three floats make one vector: with 9 components, index 2 gives the address of component 6, and
  // index 3 gives null. A negative index is tested first, because the cast would turn it into a
  // huge one.
  return index >= 0 && static_cast<size_t>(index) < components.size() / 3 ? &components[3 * size_t(index)] : nullptr;
}

// A NaN or an infinity in one component carries through the additions, so a single test covers all
// three.
bool IsFinite(const float* vector) { return std::isfinite(vector[0] + vector[1] + vector[2]); }

// As this does not return, callers may use a pointer right after the check that refuses null.
[[noreturn]] void Refuse(const std::string& path, const std::string& fault) {
  throw std::runtime_error("cannot read a model from " + path + ": " + fault);
}

/// The words of a line after its first, split at blanks.
std::vector<std::string_view> SplitWords(std::string_view line) {
  // The words are views into the caller's line and end with it. A carriage return counts as a
  // blank, so files with Windows line ends give the same words.
  std::vector<std::string_view> words;
  for (size_t at = line.find_first_not_of(" \t\r"); at != std::string_view::npos;) {
    const size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(" \t\r", end);
  }
  if (!words.empty()) words.erase(words.begin());
  return words;
}

template <class Number>
bool ReadsWhole(std::string_view word, Number& number) {
  // from_chars ignores the locale and stops at the first character that does not fit. For "0,5" it
  // stops at the comma, short of the end, and the word is rejected. An empty word is an error too.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  return error == std::errc() && end == word.data() + word.size();
}

/// What the OBJ reader reads past without a word, with its line: a coordinate that is no number as a whole ("0,5",
/// as a locale writes it, or "nan"), and a face's index that is no whole number or names what no earlier line gives.
/// "" when there is none.
std::string FindUntoldMistake(const std::string& path) {
  // A file that does not open gives no lines and so no mistake; the parser that runs next reports
  // it.
  std::ifstream file(path);
  // The order is that of the parts of a face's corner, position/texture/normal, so one number
  // serves as index into kVectors, counts and the parts.
  enum Kind { kPosition, kTexture, kNormal, kKinds };
  constexpr std::pair<std::string_view, const char*> kVectors[kKinds] = {
      {"v", "position"}, {"vt", "texture coordinate"}, {"vn", "normal"}};
  int64_t counts[kKinds] = {};
  size_t number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::string_view keyword = std::string_view(line).substr(0, line.find_first_of(" \t\r"));
    for (int kind = 0; kind < kKinds; ++kind) {
      if (keyword != kVectors[kind].first) continue;
      ++counts[kind];
      for (const std::string_view word : SplitWords(line)) {
        // from_chars accepts "nan" and "inf" as floats, hence the second test.
        if (float value = 0; ReadsWhole(word, value) && std::isfinite(value)) continue;
        const bool hasComma = word.find(',') != std::string_view::npos;
        return where + "\"" + std::string(word) + "\" is no number that a float holds" +
               (hasComma ? " (a decimal point is written 0.5)" : "");
      }
    }
    if (keyword != "f" && keyword != "l" && keyword != "p") continue;
    for (const std::string_view word : SplitWords(line)) {
      std::string_view rest = word;
      // The corner "3//2" gives "3", an empty part and "2". An empty texture or normal part is
      // allowed, an empty position is not.
      for (int kind = 0; kind < kKinds && !rest.empty(); ++kind) {
        const size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view part = rest.substr(0, slash);
        // The last part has no slash after it; the minimum keeps the prefix within what is left.
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        if (part.empty() && kind != kPosition) continue;
        int64_t index = 0;
        const bool isNumber = ReadsWhole(part, index);
        // Indices count from 1, or backwards from the latest entry when negative. After 4
        // positions, 1 to 4 and -4 to -1 are accepted, while 0 and 5 are refused.
        if (isNumber && index != 0 && index <= counts[kind] && index >= -counts[kind]) continue;
        return where + "the corner \"" + std::string(word) + "\" names " + kVectors[kind].second + " " +
               std::string(part) + ", and the lines before it give " + std::to_string(counts[kind]) +
               (isNumber && index == 0 ? ", counted from 1" : "");
      }
    }
  }
  return {};
}

/// Throws, naming the file, when it cannot be read, or a face names a position or normal that is missing or not
/// finite, or there is no face.
Mesh ReadTriangles(const std::string& path) {
  tinyobj::ObjReader reader;
  // The overload with an error code reports failure as false instead of throwing, so the message
  // below is the one the user gets.
  if (std::error_code error; !std::filesystem::is_regular_file(path, error)) {
    const std::string from = std::filesystem::path(path).is_relative()
                                 ? " (a relative path is taken from the folder the demo runs in, " +
                                       std::filesystem::current_path(error).string() + ")"
                                 : "";
    Refuse(path, ("there is no such file" + from).c_str());
  }
  if (const std::string mistake = FindUntoldMistake(path); !mistake.empty()) Refuse(path, mistake);
  if (!reader.ParseFromFile(path)) {
    const std::string why = reader.Error().substr(0, reader.Error().find('\n'));
    Refuse(path, "it is no OBJ file that can be read" + (why.empty() ? "" : " (" + why + ")"));
  }
  Mesh mesh;
  bool hasNormals = true;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    // The reader splits polygons into triangles by default, so the corners come in threes, as
    // ComputeNormals needs.
    for (const tinyobj::index_t& corner : shape.mesh.indices) {
      const float* position = FindVector(reader.GetAttrib().vertices, corner.vertex_index);
      const float* normal = FindVector(reader.GetAttrib().normals, corner.normal_index);
      if (!position || !IsFinite(position)) Refuse(path, "a face names a position that is missing or not finite");
      if (normal && !IsFinite(normal)) Refuse(path, "a face names a normal that is not finite");
      mesh.push_back({.position = {position[0], position[1], position[2]}});
      if (normal) mesh.back().normal = {normal[0], normal[1], normal[2]};
      // A single corner without a normal is enough to have all normals computed anew, which
      // replaces those that the file gave.
      hasNormals = hasNormals && normal;
    }
  }
  if (mesh.empty()) Refuse(path, "it has no faces");
  if (!hasNormals) ComputeNormals(mesh);
  return mesh;
}

}  // namespace

void LoadModel(Stage& stage, const std::string& path) {
  Mesh mesh = ReadTriangles(path);
  const auto [center, radius] = ComputeBounds(mesh);
  // Besides zero this refuses a radius that is subnormal, infinite or NaN, any of which would
  // spoil the division below.
  if (!std::isnormal(radius)) Refuse(path, "it has no size: all its faces lie in one point");
  // Moving and scaling equally along all axes leaves directions alone, so the normals need no
  // change.
  for (Vertex& vertex : mesh) vertex.position = (vertex.position - center) / radius;
  stage.Place(MakePart("Model", mesh));
  // The sphere reaches 1 beyond its centre, so a depth of 2 keeps the far side of the model in
  // view.
  stage.Frame({{}, 1}, -ZUN::vVec3d::kAxisZ, 2);
}

}  // namespace example
