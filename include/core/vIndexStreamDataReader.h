#pragma once

#include "kernel/vExport.h"

/// Access to the CPU copy of a stream's indices. Valid until the stream is created again, disposed of or destroyed.
class VRENDER_API vIndexStreamDataReader {
 public:
  virtual ~vIndexStreamDataReader() = default;

  /// Null if the stream has no copy.
  virtual void* GetDataPtr() { return nullptr; }
};

/// Reads indices that lie in plain memory.
class VRENDER_API vStaticIndexStreamDataReader : public vIndexStreamDataReader {
 public:
  explicit vStaticIndexStreamDataReader(void* data) : m_data(data) {}

  void* GetDataPtr() override { return m_data; }

 private:
  void* m_data;
};
