#pragma once

#include <utility>

namespace ZUN {

/// A static object that is never destroyed, for what other static objects still use in their destructors.
template <class T>
class vImmortal {
 public:
  template <class... Arguments>
  explicit vImmortal(Arguments&&... arguments) : m_value(std::forward<Arguments>(arguments)...) {}
  ~vImmortal() {}
  vImmortal(const vImmortal&) = delete;
  vImmortal& operator=(const vImmortal&) = delete;

  T& operator*() { return m_value; }
  T* operator->() { return &m_value; }

 private:
  union {
    T m_value;
  };
};

}  // namespace ZUN
