/*
 * Keeps an ordered, growable array of object pointers without owning the objects: copies share
 * them, and the destructor frees only the array. Append goes through Insert, which calls Increase
 * before shifting anything, so a failed growth leaves the elements untouched.
 */
#include "win/som.h"

#include "platform/pmdos.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace zvx {

namespace {

// Alarm tones of the vector's failures.
constexpr ULONG growth_failed_hz = 2000, removal_refused_hz = 1000, copy_failed_hz = 500;
constexpr ULONG alarm_ms = 1000;

// The capacity is a 32-bit count.
constexpr std::uint64_t max_capacity = 0xFFFFFFFF;

SOMObject** allocate(std::uint64_t places) {
  // The trailing parentheses set each place to null. Capacity 0 still gets one place, and failure
  // gives null rather than an exception.
  return new (std::nothrow) SOMObject*[std::size_t(std::max<std::uint64_t>(places, 1))]();
}

}  // namespace

SOMVector::SOMVector() : elements_(allocate(1)) {}

SOMVector::SOMVector(const SOMVector& other) : SOMObject(other) {
  elements_ = allocate(other.capacity_);
  if (!elements_) {
    DosBeep(copy_failed_hz, alarm_ms);
    // Count and capacity are still 0 here, so a failed copy becomes an empty vector.
    elements_ = allocate(1);
    return;
  }
  count_ = other.count_;
  capacity_ = other.capacity_;
  std::copy(other.elements_, other.elements_ + count_, elements_);
}

SOMVector& SOMVector::operator=(const SOMVector& other) {
  if (this == &other) return *this;
  // Allocated before the old array is freed, so failure leaves this vector unchanged.
  SOMObject** copy = allocate(other.capacity_);
  if (!copy) {
    DosBeep(copy_failed_hz, alarm_ms);
    return *this;
  }
  std::copy(other.elements_, other.elements_ + other.count_, copy);
  delete[] elements_;
  elements_ = copy;
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

SOMVector::~SOMVector() { delete[] elements_; }

SOMObject* SOMVector::operator[](ULONG index) const {
  return index < count_ ? elements_[index] : nullptr;
}

ULONG SOMVector::_get_Count() const { return count_; }

bool SOMVector::Increase(ULONG by) {
  std::uint64_t step = (std::uint64_t(by) + 31) / 32 * 32;
  // Spare places are kept ahead of need: the first insert grows 0 to 32, the second finds 1 + 32
  // not below 32 and grows to 64, and the next growth comes at count 32.
  if (std::uint64_t(count_) + step < capacity_) return true;
  std::uint64_t grown = std::uint64_t(capacity_) + step;
  SOMObject** larger = grown <= max_capacity ? allocate(grown) : nullptr;
  if (!larger) {
    DosBeep(growth_failed_hz, alarm_ms);
    return false;
  }
  std::copy(elements_, elements_ + count_, larger);
  delete[] elements_;
  elements_ = larger;
  capacity_ = ULONG(grown);
  return true;
}

bool SOMVector::Append(SOMObject* element) { return Insert(count_, element); }

bool SOMVector::Insert(ULONG index, SOMObject* element) {
  if (index > count_) {
    DosBeep(removal_refused_hz, alarm_ms);
    return false;
  }
  if (!Increase(1)) return false;
  // Copies from the back, since a forward copy would overwrite elements not yet moved.
  std::copy_backward(elements_ + index, elements_ + count_, elements_ + count_ + 1);
  elements_[index] = element;
  ++count_;
  return true;
}

SOMObject* SOMVector::Remove(ULONG index) {
  if (index >= count_) {
    DosBeep(removal_refused_hz, alarm_ms);
    return nullptr;
  }
  SOMObject* removed = elements_[index];
  std::copy(elements_ + index + 1, elements_ + count_, elements_ + index);
  --count_;
  elements_[count_] = nullptr;
  return removed;
}

}  // namespace zvx
