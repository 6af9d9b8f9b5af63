// An index over a long header list: named entries by name (ignoring ASCII
// case) and free slots by list position, so that setting, reading and
// deleting stay constant-time on parts with thousands of fields. Short
// lists have no index and are walked; every function here answers false
// when the part has none, and the caller then walks the list. When memory
// for the index runs out it is dropped, which loses nothing.
#ifndef ORNAMAIL_HEADERS_HEADER_INDEX_H
#define ORNAMAIL_HEADERS_HEADER_INDEX_H

#include "core/records.h"

namespace ornamail {

// Named entries a list holds before it gets an index.
constexpr uint32_t kHeaderIndexThreshold = 32;

// The named entry called `name`, or null, in *found.
bool HeaderIndexFind(const MessagePart* part, const char* name, HeaderField** found);

// Takes the free slot that comes first in the list into *slot (null when
// there is none).
bool HeaderIndexTakeFreeSlot(MessagePart* part, HeaderField** slot);

// Records that `entry` (a free slot or a new entry) has just been given a
// name; builds the index when the list has grown long enough.
void HeaderIndexEntryNamed(MessagePart* part, HeaderField* entry);

// Records that `entry`, still holding its name, is about to become a free
// slot.
void HeaderIndexEntryFreed(MessagePart* part, HeaderField* entry);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_HEADER_INDEX_H
