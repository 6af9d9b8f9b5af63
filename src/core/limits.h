// Fixed limits of the library, named once.
#ifndef ORNAMAIL_CORE_LIMITS_H
#define ORNAMAIL_CORE_LIMITS_H

namespace ornamail {

constexpr int kMaxMessages = 256;        // slots of the message table
constexpr int kMaxParts = 1024;          // parts of one message
constexpr int kLineBufferSize = 2048;    // the parser's line buffer, NUL included
constexpr int kMaxBoundaries = 32;       // slots of a message's boundary stack
constexpr int kResultRingSize = 128;     // wide result buffers per message
constexpr int kDateTextSize = 64;        // a message's formatted date text
constexpr int kBoundaryBufferSize = 64;  // a generated boundary, NUL included
// A multipart boundary parameter is read into this many bytes, NUL
// included: a longer boundary is never pushed.
constexpr int kBoundaryParameterSize = 128;
// A charset parameter is read into this many bytes, NUL included: a longer
// one names no charset the library knows.
constexpr int kCharsetParameterSize = 64;
// An attached file's name, from any source of the message, is read into
// this many bytes, NUL included: at most 255 characters.
constexpr int kAttachedNameSize = 256;
constexpr int kInitialTextGrowthStep = 8192;  // first growth step of text blocks
constexpr int kMaxTextGrowthStep = 65536;     // the step stops doubling here
constexpr int kTextReserve = 1024;       // bytes kept free before each stored byte
// Import reads its file in pieces of this size and feeds each to the
// parser whole (the parser gives the same result however its input is
// cut); without memory for the buffer it reads kImportFallbackReadSize
// bytes at a time into one on the stack.
constexpr int kImportReadSize = 64 * 1024;
constexpr int kImportFallbackReadSize = 1024;
// A temporary file's full path, NUL included: more than the 260 characters
// of the usual Windows limit, as POSIX directories may be longer.
constexpr int kTempPathSize = 1024;

// The version the library reports everywhere.
constexpr unsigned kVersionMajor = 3;
constexpr unsigned kVersionMinor = 50;
constexpr unsigned kVersionBuild = 3552;

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_LIMITS_H
