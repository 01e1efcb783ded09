/*
 * Decides whether a name, macro content or label from a client file may be used, and prepares such
 * texts for messages. Each fault function returns null for a text that passes, or else a pointer
 * to one of the constant messages at the top, so the caller has nothing to free. FindNameFault
 * goes from cheap tests to costly ones: length, form and array sizes, then the word lists and
 * patterns, with Use::Define as the strictest use. Quote and FillIn only build message text and
 * take no part in the decision. The sole state is the two regular expressions, built at their
 * first use and constant afterwards.
 */
#include "effects/client/ClientNames.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace client_names {
namespace {

// The rules, as messages show them.
constexpr const char* kNotIdentifier = "a name is a letter or an underscore, then letters, digits and underscores";
constexpr const char* kBadArraySize = "only array sizes of letters, digits and underscores may follow a name";
// GLSL takes a count of at least one that a signed 32-bit integer holds, and reads digits after a 0 as octal.
constexpr const char* kBadArrayCount = "an array size of digits is a count from 1 to 2147483647, without a leading 0";
constexpr const char* kTooLong = "a name has at most 64 characters";
constexpr const char* kReservedByGlsl = "names that begin with gl_ or GL_, or that hold __, are reserved by GLSL";
constexpr const char* kKeyword = "the name is a word of GLSL or of its preprocessor";
constexpr const char* kEngineWord = "the name is a word of the declarations and functions that the engine writes";
constexpr const char* kContentTooLong = "a macro content has at most 256 characters";
constexpr const char* kContentBreaksLine =
    "a macro content holds no line break, control character, '#', '\\', '\"' or comment";
constexpr const char* kLabelTooLong = "a name has at most 64 characters";
constexpr const char* kLabelBreaksLine = "a name holds no line break or control character";

// The numbers 64 and 256 are typed into the messages above, so a change of either limit stops the
// build until those texts are changed with it.
static_assert(kMaxNameLength == 64 && kMaxContentLength == 256, "the messages give the limits");

/// The words of GLSL 4.60 and of the extensions that the engine enables, those it reserves, and the preprocessor's.
/// Type names that follow a pattern are in `kTypePattern`.
constexpr std::string_view kKeywords[] = {
    "attribute", "const", "uniform", "varying", "buffer", "shared", "coherent", "volatile", "restrict", "readonly",
    "writeonly", "atomic_uint", "layout", "centroid", "flat", "smooth", "noperspective", "patch", "sample", "invariant",
    "precise", "break", "continue", "do", "for", "while", "switch", "case", "default", "if", "else", "subroutine", "in",
    "out", "inout", "int", "void", "bool", "true", "false", "float", "double", "uint", "discard", "return", "lowp",
    "mediump", "highp", "precision", "struct", "sampler", "samplerShadow", "demote", "terminateInvocation",
    "ignoreIntersectionEXT", "terminateRayEXT", "rayPayloadEXT", "rayPayloadInEXT", "hitAttributeEXT",
    "callableDataEXT", "callableDataInEXT", "shaderRecordEXT", "accelerationStructureEXT", "rayQueryEXT",
    "nonuniformEXT",
    // reserved for later versions
    "common", "partition", "active", "asm", "class", "union", "enum", "typedef", "template", "this", "resource", "goto",
    "inline", "noinline", "public", "static", "extern", "external", "interface", "long", "short", "half", "fixed",
    "unsigned", "superp", "input", "output", "filter", "sizeof", "cast", "namespace", "using", "sampler3DRect",
    // the preprocessor's
    "define", "defined", "undef", "ifdef", "ifndef", "elif", "endif", "error", "pragma", "extension", "version", "line",
    "include", "VULKAN", "_Pragma"};

/// Words that may name a variable but that the engine's declarations use: a macro of that name would rewrite them. The
/// components are those that the engine's `main` of a vertex stage remaps, which stands ahead of every stage's text.
constexpr std::string_view kDeclarationWords[] = {"main",
                                                  "z",
                                                  "w",
                                                  "EmitVertex",
                                                  "EndPrimitive",
                                                  "scalar",
                                                  "std140",
                                                  "std430",
                                                  "packed",
                                                  "row_major",
                                                  "column_major",
                                                  "binding",
                                                  "location",
                                                  "set",
                                                  "offset",
                                                  "align",
                                                  "index",
                                                  "component",
                                                  "push_constant",
                                                  "buffer_reference",
                                                  "buffer_reference_align",
                                                  "constant_id",
                                                  "input_attachment_index",
                                                  "early_fragment_tests",
                                                  "origin_upper_left",
                                                  "pixel_center_integer",
                                                  "max_vertices",
                                                  "invocations",
                                                  "vertices",
                                                  "points",
                                                  "lines",
                                                  "lines_adjacency",
                                                  "triangles",
                                                  "triangles_adjacency",
                                                  "line_strip",
                                                  "triangle_strip",
                                                  "quads",
                                                  "isolines",
                                                  "stream",
                                                  "equal_spacing",
                                                  "fractional_even_spacing",
                                                  "fractional_odd_spacing",
                                                  "cw",
                                                  "ccw",
                                                  "point_mode",
                                                  "depth_any",
                                                  "depth_greater",
                                                  "depth_less",
                                                  "depth_unchanged",
                                                  "r11f_g11f_b10f",
                                                  "rgb10_a2",
                                                  "rgb10_a2ui"};

/// Vector, matrix, sized, sampler, image and texture types.
const std::regex& TypePattern() {
  // Built once, on the first call, because compiling the expression is costly. FindNameFault
  // matches it against the whole identifier, so "vec3" and "u8vec4" are types while "vec3Color" is
  // not.
  static const std::regex s_pattern(
      "[ibud]?vec[234]|d?mat[234](x[234])?|(u?int|float)(8|16|32|64)_t|[iuf](8|16|32|64)vec[234]|"
      "f(16|32|64)mat[234](x[234])?|[iu]?(sampler|image|texture)(1D|2D|3D|Cube|2DRect|1DArray|2DArray|CubeArray|"
      "Buffer|2DMS|2DMSArray)|sampler(1D|2D|2DRect|1DArray|2DArray|Cube|CubeArray)Shadow|[iu]?subpassInput(MS)?|"
      "hvec[234]|fvec[234]",
      std::regex::optimize);
  return s_pattern;
}

/// A quick test that lets most names skip the patterns, which cost more than every other rule together.
bool MayBeTypeName(std::string_view name) {
  // Each alternative of TypePattern contains one of these parts, and that has to stay true when
  // the pattern grows: a type without any of them would never reach the expression. A name such as
  // "format" gets through because it holds "mat", and then fails to match.
  constexpr std::string_view kParts[] = {"vec", "mat", "_t", "sampler", "image", "texture", "subpassInput"};
  return std::ranges::any_of(kParts, [&](std::string_view part) { return name.find(part) != name.npos; });
}

bool MayBeQualifier(std::string_view name) {
  // Covers the starts of all the alternatives in QualifierPattern; the formats r, rg and rgba
  // share the first letter. "radius" passes here and then fails to match the pattern.
  return name.starts_with('r') || name.starts_with("local_size_") || name.starts_with("xfb_");
}

/// Image formats, work-group sizes and transform-feedback qualifiers.
const std::regex& QualifierPattern() {
  // Matches "rgba16f", "r32ui" and "local_size_x_id". Formats of another shape, such as
  // r11f_g11f_b10f, are listed in kDeclarationWords instead.
  static const std::regex s_pattern("(r|rg|rgba)(8|16|32)(f|i|ui|_snorm)?|local_size_[xyz](_id)?|xfb_[a-z]+",
                                    std::regex::optimize);
  return s_pattern;
}

bool IsWordCharacter(char character) {
  // Plain ASCII ranges keep the result independent of the locale, and no byte of a multi-byte
  // UTF-8 character counts as part of a word.
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '_';
}

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

bool IsLetter(char character) { return IsWordCharacter(character) && !IsDigit(character); }

bool IsControl(char character) {
  // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below 0x20
  // without this cast.
  const auto code = static_cast<unsigned char>(character);
  return code < 0x20 || code == 0x7f;
}

/// The engine's generated functions and switches begin with "vr" and a capital.
bool IsEngineWord(std::string_view name) {
  // The size test comes first so that name[2] exists. "vrLight" is an engine word, "vrlight" and
  // "vr" are not.
  return name.size() > 2 && name.starts_with("vr") && name[2] >= 'A' && name[2] <= 'Z';
}

/// The length of the identifier at the start of `name`.
size_t IdentifierLength(std::string_view name) {
  // A result of 0 means that no identifier starts here, which includes the empty text, where
  // front() may not be called. For "lights[4]" the result is 6, the index of the bracket.
  if (name.empty() || !IsLetter(name.front())) return 0;
  return std::ranges::find_if_not(name, IsWordCharacter) - name.begin();
}

/// Whether a size of digits is one that GLSL counts as it reads: from 1, at most the largest signed 32-bit integer, and
/// not octal.
bool IsCount(std::string_view digits) {
  // Digits of equal length compare as text in the same order as their values, so "2147483648" is
  // refused without a conversion that could overflow.
  constexpr std::string_view kLargest = "2147483647";
  // The caller passes at least one digit, which front() needs. A lone "0" is refused here along
  // with "010".
  if (digits.front() == '0') return false;
  return digits.size() < kLargest.size() || (digits.size() == kLargest.size() && digits <= kLargest);
}

/// What is wrong with the rest of a declared name, which must be array sizes, "[4]" or "[kCount]" or "[]".
const char* FindArraySizesFault(std::string_view rest) {
  // Each round takes one pair of brackets off the front: "[4][kCount]" is read as "4", then as
  // "kCount", and the empty rest ends the loop.
  while (!rest.empty()) {
    if (rest.front() != '[') return kBadArraySize;
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return kBadArraySize;
    // The text begins with '[', so close is at least 1 and the length close - 1 cannot wrap
    // around.
    const std::string_view size = rest.substr(1, close - 1);
    if (!std::ranges::all_of(size, IsWordCharacter)) return kBadArraySize;
    // all_of holds for an empty range, so the test for an empty size has to come first: it lets
    // "[]" pass and keeps IsCount from reading a digit that is not there. A size such as kCount is
    // a name, whose value is not known here.
    if (!size.empty() && std::ranges::all_of(size, IsDigit) && !IsCount(size)) return kBadArrayCount;
    rest.remove_prefix(close + 1);
  }
  return nullptr;
}

}  // namespace

// The order of the tests decides which message a name with several faults gets. For "color[2]" as
// a Declaration, the identifier has 5 characters, "[2]" passes as an array size, and only "color"
// is looked up in the lists. As a Define, the same name stops at the bracket with kNotIdentifier.
const char* FindNameFault(std::string_view name, Use use) {
  // Measured on the whole name, array sizes included.
  if (name.size() > kMaxNameLength) return kTooLong;
  const size_t length = IdentifierLength(name);
  if (length == 0) return kNotIdentifier;
  if (length < name.size()) {
    if (use == Use::Define || name[length] != '[') return kNotIdentifier;
    if (const char* fault = FindArraySizesFault(name.substr(length))) return fault;
  }
  // A member's type may well be a word of GLSL, such as vec4, so a Shape leaves before the
  // reserved names and keywords are tested.
  if (use == Use::Shape) return nullptr;
  const std::string_view identifier = name.substr(0, length);
  // The prefixes count only at the start, the double underscore anywhere: "my_gl_x" passes and
  // "a__b" does not.
  if (identifier.starts_with("gl_") || identifier.starts_with("GL_") || identifier.find("__") != identifier.npos)
    return kReservedByGlsl;
  // The list is compared by whole words, so "input" is refused and "inputColor" is not.
  if (std::ranges::count(kKeywords, identifier) > 0 ||
      (MayBeTypeName(identifier) && std::regex_match(identifier.begin(), identifier.end(), TypePattern())))
    return kKeyword;
  // Only a macro rewrites text that it did not declare, so a Declaration may still be called
  // "index" or "offset".
  if (use == Use::Define &&
      (IsEngineWord(identifier) || std::ranges::count(kDeclarationWords, identifier) > 0 ||
       (MayBeQualifier(identifier) && std::regex_match(identifier.begin(), identifier.end(), QualifierPattern()))))
    return kEngineWord;
  return nullptr;
}

const char* FindContentFault(std::string_view content) {
  if (content.size() > kMaxContentLength) return kContentTooLong;
  // A tab is a control character and is refused with the line breaks; a space passes.
  const bool breaksLine = std::ranges::any_of(content, [](char character) {
    return IsControl(character) || character == '#' || character == '\\' || character == '"';
  });
  // These marks are sought as pairs so that a single '/' or '*' stays usable, as in "a / b * c".
  if (breaksLine || content.find("/*") != content.npos || content.find("*/") != content.npos ||
      content.find("//") != content.npos)
    return kContentBreaksLine;
  return nullptr;
}

const char* FindLabelFault(std::string_view label) {
  if (label.size() > kMaxNameLength) return kLabelTooLong;
  // Bytes from 0x80 up are not control characters, so a label may be written in UTF-8; the limit
  // above counts its bytes, not its characters.
  return std::ranges::any_of(label, IsControl) ? kLabelBreaksLine : nullptr;
}

std::string Quote(std::string_view text) {
  // If a two-byte character takes up bytes 63 and 64 of a longer text, the cut starts at 64, finds
  // a continuation byte there and steps back to 63, so the whole character is left out.
  std::string quoted;
  // Cut where a character of UTF-8 begins.
  size_t shown = std::min(text.size(), kMaxNameLength);
  while (shown > 0 && shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  for (const char character : text.substr(0, shown)) {
    if (!IsControl(character)) {
      quoted += character;
      continue;
    }
    // An escape takes five of these bytes: the backslash, the x, two hexadecimal digits and the
    // terminator. Since the cut counts bytes of the input, 64 control characters come out as 256
    // characters.
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(character));
    quoted += escaped;
  }
  if (text.size() > shown) quoted += "...";
  return quoted;
}

// Goes over the format once and does not scan what it inserts, so a "%s" inside a client's name is
// shown as it stands and takes no value.
std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string text;
  auto value = values.begin();
  for (size_t at = 0; at < format.size(); ++at) {
    const bool isField = format[at] == '%' && at + 1 < format.size() &&
                         std::string_view("scd").find(format[at + 1]) != std::string_view::npos;
    // Once the values are used up, further fields stay in the text as written, which keeps the
    // iterator from being read at its end. Surplus values are dropped.
    if (!isField || value == values.end()) {
      text += format[at];
      continue;
    }
    text += *value++;
    // Skips the letter of the field; the loop itself only steps over the '%'.
    ++at;
  }
  return text;
}

}  // namespace client_names
