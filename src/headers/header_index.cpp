// The name index and free-slot heap of long header lists.
#include "headers/header_index.h"

#include "core/text_util.h"
#include "core/upcalls.h"
#include "platform/platform.h"

namespace ornamail {

// Invariants: `slots` has `capacity` (a power of two) places, each null,
// kRemoved or a named entry of the part; every named entry is in exactly
// one place; `used` counts the places that are not null and stays below
// half the capacity. `freeSlots` is a binary min-heap by `order` of
// exactly the part's free slots.
struct HeaderIndex {
  HeaderField** slots;
  uint32_t capacity;
  uint32_t used;
  HeaderField** freeSlots;
  uint32_t freeCount;
  uint32_t freeCapacity;
};

namespace {

// Marks a place whose entry was removed, so probes go on past it.
HeaderField g_removedMarker;
HeaderField* const kRemoved = &g_removedMarker;
constexpr uint32_t kInitialCapacity = 128;

uint32_t HashName(const char* name) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    hash = (hash ^ AsciiUpper(*p)) * 16777619u;
  }
  return hash;
}

void DestroyIndex(MessagePart* part) {
  if (part->headerIndex == nullptr) return;
  platform::Free(part->headerIndex->slots);
  platform::Free(part->headerIndex->freeSlots);
  platform::Free(part->headerIndex);
  part->headerIndex = nullptr;
}

// The place of `name` (a match, or null where it would go); probing never
// fails because places stay at most half used.
uint32_t ProbeFor(const HeaderIndex* index, const char* name, bool* matched) {
  uint32_t mask = index->capacity - 1;
  uint32_t place = HashName(name) & mask;
  uint32_t firstRemoved = index->capacity;
  for (;; place = (place + 1) & mask) {
    HeaderField* entry = index->slots[place];
    if (entry == nullptr) {
      *matched = false;
      return firstRemoved != index->capacity ? firstRemoved : place;
    }
    if (entry == kRemoved) {
      if (firstRemoved == index->capacity) firstRemoved = place;
      continue;
    }
    if (EqualsIgnoreCase(entry->name, name)) {
      *matched = true;
      return place;
    }
  }
}

bool InsertNamed(HeaderIndex* index, HeaderField* entry);

// Doubles the table and places every named entry again.
bool Grow(HeaderIndex* index) {
  uint32_t capacity = index->capacity * 2;
  HeaderField** slots = static_cast<HeaderField**>(platform::AllocateZeroed(sizeof(HeaderField*) * capacity));
  if (slots == nullptr) return false;
  HeaderField** old = index->slots;
  uint32_t oldCapacity = index->capacity;
  index->slots = slots;
  index->capacity = capacity;
  index->used = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i] != nullptr && old[i] != kRemoved) InsertNamed(index, old[i]);
  }
  platform::Free(old);
  return true;
}

bool InsertNamed(HeaderIndex* index, HeaderField* entry) {
  if ((index->used + 1) * 2 > index->capacity && !Grow(index)) return false;
  bool matched = false;
  uint32_t place = ProbeFor(index, entry->name, &matched);
  if (index->slots[place] == nullptr) ++index->used;
  index->slots[place] = entry;
  return true;
}

bool LessByOrder(const HeaderField* a, const HeaderField* b) { return a->order < b->order; }

bool PushFree(HeaderIndex* index, HeaderField* entry) {
  if (index->freeCount == index->freeCapacity) {
    uint32_t capacity = index->freeCapacity == 0 ? 16 : index->freeCapacity * 2;
    void* grown = platform::Reallocate(index->freeSlots, sizeof(HeaderField*) * capacity);
    if (grown == nullptr) return false;
    index->freeSlots = static_cast<HeaderField**>(grown);
    index->freeCapacity = capacity;
  }
  uint32_t i = index->freeCount++;
  while (i > 0 && LessByOrder(entry, index->freeSlots[(i - 1) / 2])) {
    index->freeSlots[i] = index->freeSlots[(i - 1) / 2];
    i = (i - 1) / 2;
  }
  index->freeSlots[i] = entry;
  return true;
}

HeaderField* PopFree(HeaderIndex* index) {
  if (index->freeCount == 0) return nullptr;
  HeaderField* first = index->freeSlots[0];
  HeaderField* last = index->freeSlots[--index->freeCount];
  uint32_t i = 0;
  for (;;) {
    uint32_t child = 2 * i + 1;
    if (child >= index->freeCount) break;
    if (child + 1 < index->freeCount && LessByOrder(index->freeSlots[child + 1], index->freeSlots[child])) ++child;
    if (!LessByOrder(index->freeSlots[child], last)) break;
    index->freeSlots[i] = index->freeSlots[child];
    i = child;
  }
  if (index->freeCount > 0) index->freeSlots[i] = last;
  return first;
}

// Makes the index of a list that has grown long; false when memory ran out.
bool BuildIndex(MessagePart* part) {
  HeaderIndex* index = static_cast<HeaderIndex*>(platform::AllocateZeroed(sizeof(HeaderIndex)));
  if (index == nullptr) return false;
  part->headerIndex = index;
  index->capacity = kInitialCapacity;
  while (index->capacity < part->namedHeaderCount * 4) index->capacity *= 2;
  index->slots = static_cast<HeaderField**>(platform::AllocateZeroed(sizeof(HeaderField*) * index->capacity));
  if (index->slots == nullptr) return false;
  for (HeaderField* entry = part->headerHead; entry != nullptr; entry = entry->next) {
    bool placed = entry->name != nullptr ? InsertNamed(index, entry) : PushFree(index, entry);
    if (!placed) return false;
  }
  return true;
}

}  // namespace

void ReleaseHeaderIndex(MessagePart* part) { DestroyIndex(part); }

bool HeaderIndexFind(const MessagePart* part, const char* name, HeaderField** found) {
  const HeaderIndex* index = part->headerIndex;
  if (index == nullptr) return false;
  bool matched = false;
  uint32_t place = ProbeFor(index, name, &matched);
  *found = matched ? index->slots[place] : nullptr;
  return true;
}

bool HeaderIndexTakeFreeSlot(MessagePart* part, HeaderField** slot) {
  if (part->headerIndex == nullptr) return false;
  *slot = PopFree(part->headerIndex);
  return true;
}

void HeaderIndexEntryNamed(MessagePart* part, HeaderField* entry) {
  if (part->headerIndex == nullptr) {
    if (part->namedHeaderCount >= kHeaderIndexThreshold && !BuildIndex(part)) DestroyIndex(part);
    return;
  }
  if (!InsertNamed(part->headerIndex, entry)) DestroyIndex(part);
}

void HeaderIndexEntryFreed(MessagePart* part, HeaderField* entry) {
  HeaderIndex* index = part->headerIndex;
  if (index == nullptr) return;
  bool matched = false;
  uint32_t place = ProbeFor(index, entry->name, &matched);
  if (matched && index->slots[place] == entry) index->slots[place] = kRemoved;
  if (!PushFree(index, entry)) DestroyIndex(part);
}

}  // namespace ornamail
