// The object model of the graphical class library: plain C++ classes under
// one root, SOMObject, that knows its class name. Attributes are accessor
// pairs _get_x / _set_x; virtual methods are declared in the order of each
// class's method table. SOMVector is the library's growable vector of
// object references.
#pragma once
#include "platform/pmdef.h"

namespace zvx {

class SOMObject {
public:
  SOMObject() = default;
  SOMObject(const SOMObject&) = default;
  SOMObject& operator=(const SOMObject&) = default;
  virtual ~SOMObject() = default;
  // The name of the object's most derived class.
  virtual const char* somGetClassName() const { return "SOMObject"; }
};

// A vector of references to objects it does not own. Growth happens in steps
// of 32 places; a growth that cannot be had leaves the vector as it was and
// sounds the speaker.
class SOMVector : public virtual SOMObject {
public:
  SOMVector& operator=(const SOMVector& other);
  SOMVector();
  SOMVector(const SOMVector& other);
  ~SOMVector() override;
  const char* somGetClassName() const override { return "SOMVector"; }

  // The element at `index`, or null when index is not below Count.
  virtual SOMObject* operator[](ULONG index) const;
  virtual ULONG _get_Count() const;
  // Stores `element` at `index` (at most Count), moving the later elements
  // up. Returns false, storing nothing, when the index is past the end or
  // the vector cannot grow.
  virtual bool Insert(ULONG index, SOMObject* element);
  virtual bool Append(SOMObject* element);
  // Removes and returns the element at `index`; null (and the alarm) when
  // index is not below Count.
  virtual SOMObject* Remove(ULONG index);
  // Makes room: `by` rounded up to a multiple of 32. False when that cannot
  // be had (the vector is unchanged).
  virtual bool Increase(ULONG by);

  ULONG capacity() const { return capacity_; }

private:
  ULONG count_ = 0;
  ULONG capacity_ = 0;
  SOMObject** elements_ = nullptr;
};

}  // namespace zvx
