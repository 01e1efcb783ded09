#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace fuzz {

/// Sets an environment variable while it lives, and then gives it back the value that it had, or none: a target's
/// run must leave nothing that the next, of it or of another target, would find, such as the name of a folder that
/// its harness deletes.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const std::string& value) : m_name(name) {
    if (const char* previous = std::getenv(name)) m_previous = previous;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentScope() {
    if (m_previous)
      setenv(m_name, m_previous->c_str(), 1);
    else
      unsetenv(m_name);
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_previous;
};

}  // namespace fuzz
