#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test {

/// Sets an environment variable, or unsets it, while it lives, and then gives it back the value that it had, or
/// none: a test, or a fuzz target's run, must leave nothing that the next would find, such as the name of a folder
/// that is deleted or a layer that it turned on.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* previous = std::getenv(name)) m_previous = previous;
    Set(value);
  }
  ~EnvironmentScope() { Set(m_previous); }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  void Set(const std::optional<std::string>& value) const {
    if (value)
      setenv(m_name, value->c_str(), 1);
    else
      unsetenv(m_name);
  }

  const char* m_name;
  std::optional<std::string> m_previous;
};

}  // namespace test
