/*
 * Normalizes a path once, in the constructor, so that the other methods need to look for '/'
 * alone.
 */
#include "host/MUVSysPath.h"

#include <algorithm>
#include <cctype>

namespace {

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string_view WithoutLeadingSlashes(std::string_view path) {
  // The clamp covers an empty path or one of slashes alone, where the search gives npos and substr
  // would throw.
  return path.substr(std::min(path.size(), path.find_first_not_of('/')));
}

}  // namespace

MUVSysPath::MUVSysPath(std::string_view path) : m_path(path) {
  std::ranges::replace(m_path, '\\', '/');
  // "C:\data\a.fx" becomes "data/a.fx".
  if (HasDriveLetter(m_path)) m_path = std::string(WithoutLeadingSlashes(m_path.c_str() + 2));
}

std::string MUVSysPath::GetName() const { return m_path.substr(m_path.rfind('/') + 1); }

vStatus MUVSysPath::GetParent(MUVSysPath& parent) const {
  const size_t slash = m_path.rfind('/');
  if (slash == std::string::npos) return kStatusFail;
  // The parent of "/a" is "/", not an empty path.
  parent.m_path = m_path.substr(0, std::max<size_t>(slash, 1));
  return kStatusOk;
}

MUVSysPath& MUVSysPath::Append(const MUVSysPath& tail) {
  // An empty path takes the tail whole, leading slash included.
  if (m_path.empty()) return *this = tail;
  if (!m_path.ends_with('/')) m_path += '/';
  m_path += WithoutLeadingSlashes(tail.m_path);
  return *this;
}
