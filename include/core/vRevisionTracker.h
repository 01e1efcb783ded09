#pragma once

#include "kernel/vExport.h"

/// Adds a revision record to `Base`. Users keep a copy and compare it to notice that the object has changed.
template <class Base, class Revision>
class VRENDER_API vRevisionTracker : public Base {
 public:
  vRevisionTracker() = default;
  explicit vRevisionTracker(Revision revision) : m_revision(revision) {}

  Revision GetRevision() const { return m_revision; }
  void SetRevision(Revision revision) { m_revision = revision; }

 private:
  Revision m_revision{};
};
