// Text of any length built piece by piece: the decoded form of a header
// value, a file name, a text converted to or from a charset. Its memory
// comes from the platform allocator, so the fault seam reaches it.
#ifndef ORNAMAIL_CORE_GROWING_TEXT_H
#define ORNAMAIL_CORE_GROWING_TEXT_H

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

namespace ornamail {

// Invariant: data_ holds capacity_ units, the first length_ of them the
// text, followed by at least one more unit of room; it is null only while
// capacity_ is 0. Once a growth has failed, failed() is true, the text
// keeps what it had, and every later change does nothing.
template <typename Unit>
class GrowingText {
 public:
  GrowingText() = default;
  ~GrowingText() { platform::Free(data_); }
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;

  // Room for `count` more units at the end, or null when it cannot be had
  // (failed() is then true). Commit(n) takes the first n of them.
  Unit* Reserve(size_t count) {
    if (failed_ || !Grow(count)) return nullptr;
    return data_ + length_;
  }
  void Commit(size_t count) { length_ += count; }

  bool Append(const Unit* units, size_t count) {
    Unit* room = Reserve(count);
    if (room == nullptr) return false;
    if (count > 0) std::memcpy(room, units, count * sizeof(Unit));
    length_ += count;
    return true;
  }
  bool Append(Unit unit) { return Append(&unit, 1); }

  // Puts `count` units in before the unit at `at` (at most length()).
  bool Insert(size_t at, const Unit* units, size_t count) {
    if (Reserve(count) == nullptr) return false;
    std::memmove(data_ + at + count, data_ + at, (length_ - at) * sizeof(Unit));
    std::memcpy(data_ + at, units, count * sizeof(Unit));
    length_ += count;
    return true;
  }

  void Truncate(size_t length) {
    if (length < length_) length_ = length;
  }

  // The text followed by a zero unit (not counted); null when memory ran
  // out, now or before.
  const Unit* Terminated() {
    if (Reserve(0) == nullptr) return nullptr;
    data_[length_] = 0;
    return data_;
  }

  Unit* data() { return data_; }
  const Unit* data() const { return data_; }
  size_t length() const { return length_; }
  bool failed() const { return failed_; }

 private:
  // Makes room for `count` more units and a terminator.
  bool Grow(size_t count) {
    const size_t maxUnits = static_cast<size_t>(-1) / sizeof(Unit) / 2;
    if (count > maxUnits - length_ - 1) {
      failed_ = true;
      return false;
    }
    const size_t needed = length_ + count + 1;
    if (needed <= capacity_) return true;
    size_t capacity = capacity_ < kFirstCapacity ? kFirstCapacity : capacity_;
    while (capacity < needed) capacity = capacity <= maxUnits / 2 ? capacity * 2 : maxUnits;
    Unit* grown = static_cast<Unit*>(platform::Reallocate(data_, capacity * sizeof(Unit)));
    if (grown == nullptr) {
      failed_ = true;
      return false;
    }
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  static constexpr size_t kFirstCapacity = 64;
  Unit* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};

using WideText = GrowingText<char16_t>;
using ByteText = GrowingText<char>;

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_GROWING_TEXT_H
