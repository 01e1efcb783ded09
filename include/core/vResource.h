#pragma once

#include "kernel/vExport.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vString.h"

/// Base of everything the resource manager hands out. It knows the type, name and file under which it was loaded.
///
/// Owned by the ZUN::vSmartPtr that refer to it. It takes its name out of the manager when it dies, so the last
/// reference must be dropped on the thread that uses the manager.
class VRENDER_API vResource : public ZUN::vSmartPtrObject {
 public:
  vResource() = default;
  ~vResource() override;

  const ZUN::vString& GetResourceType() const { return m_resourceType; }
  const ZUN::vString& GetResourceName() const { return m_resourceName; }
  /// The file that the loader read; empty for a resource made in code.
  const ZUN::vString& GetResourcePath() const { return m_resourcePath; }

  /// The setters copy their text; null stands for "". They do not enter or rename anything in the manager.
  void SetResourceType(const char* type) { m_resourceType = type; }
  void SetResourceName(const char* name) { m_resourceName = name; }
  void SetResourcePath(const char* path) { m_resourcePath = path; }

 private:
  ZUN::vString m_resourceType;
  ZUN::vString m_resourceName;
  ZUN::vString m_resourcePath;
};
