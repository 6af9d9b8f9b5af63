// File-to-file transcoding of attachments: base64 and uuencode encoders,
// base64, quoted-printable and uuencode decoders, and the line reader of
// the uudecoder. Their temporary files come from core/temp_file.h.
//
// The drivers return kDriverSucceeded (1) or kDriverFailed (0) and set no
// error code; their callers turn a failure into their own error. Each reads
// and writes through fixed buffers taken from the platform allocator, so
// memory use does not grow with the file. A failure closes what the driver
// opened but never deletes a target it created.
#ifndef ORNAMAIL_ATTACH_FILE_CODECS_H
#define ORNAMAIL_ATTACH_FILE_CODECS_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace ornamail {

constexpr int kDriverFailed = 0;
constexpr int kDriverSucceeded = 1;
// UudecodeFile only: the final component of the begin line's name is
// empty, "." or "..", so no file was created.
constexpr int kUudecodeNameRefused = -1;
// The encoders into memory only: the block for the encoded bytes could not
// be had (or grown).
constexpr int kDriverNoBlock = -2;

// The uudecoder's line buffer: lines of at most 1,023 characters.
constexpr int kUudecodeLineSize = 1024;

// Encodes the source file as base64 lines of 72 characters, each ending in
// CR LF; an empty source gives just CR LF. Fails when the source cannot be
// opened or read, the target cannot be created or written, or memory is
// short.
int Base64EncodeFile(const platform::Path& sourcePath, const platform::Path& targetPath);

// Uuencodes the source file: "begin 644 NAME" CR LF, where NAME is the
// source path after its last backslash (UuencodeNameOfPath: the whole path
// when it has none);
// data lines of at most 45 bytes, each a length character (count + 32),
// groups of four characters (value + 32, so 0 is a blank) and CR LF; a line
// holding one blank; "end" CR LF. Fails as Base64EncodeFile does.
int UuencodeFile(const platform::Path& sourcePath, const platform::Path& targetPath);

// Decode base64 or quoted-printable text into the target. Bad data costs
// nothing but itself: bytes outside the base64 alphabet are skipped, and a
// malformed quoted-printable escape is written as it stands. Fail only when
// a file cannot be opened, read, created or written, or memory is short.
int Base64DecodeFile(const platform::Path& sourcePath, const platform::Path& targetPath);
int QuotedPrintableDecodeFile(const platform::Path& sourcePath, const platform::Path& targetPath);

// Decodes the first uuencoded file in the source, from its "begin " line
// to the zero-length line, which must be followed by the line "end".
// `targetName` names the target; when it is null or empty, the name on the
// begin line is used, reduced to a safe name in the current directory
// (ReduceToSafeFileName, attach/path_names.h). An existing target is
// overwritten.
// Returns kDriverSucceeded; kUudecodeNameRefused when the begin line's name
// reduces to "", "." or ".."; kDriverFailed when the source cannot be
// opened, has no begin line, ends before the "end" line (the target then
// keeps the data decoded so far), or when the target cannot be created or
// written, or memory is short.
int UudecodeFile(const platform::Path& sourcePath, const platform::Path& targetName);

// The encoders into memory: the source file encoded exactly as
// Base64EncodeFile or UuencodeFile would write it, into a new block whose
// size is the encoded length (`*block`, `*length`); `sourceSize` is the
// size the file is expected to have (the block is sized from it, and
// adjusted when the file reads otherwise). The uuencoder writes
// `beginName` on its begin line, the name UuencodeFile would take from the
// path (a W caller's path gives it in the charset its label has). Return
// kDriverSucceeded;
// kDriverFailed when the source cannot be opened or read or the driver's
// buffers cannot be had; kDriverNoBlock when the block cannot. Nothing is
// left allocated on failure.
int Base64EncodeFileToBlock(const platform::Path& sourcePath, int64_t sourceSize, platform::MemoryBlock** block,
                            int64_t* length);
int UuencodeFileToBlock(const platform::Path& sourcePath, const char* beginName, int64_t sourceSize,
                        platform::MemoryBlock** block, int64_t* length);

// The decoders from memory: `length` bytes at `bytes` decoded into the
// target exactly as the file drivers above decode a file holding them,
// with the same results.
int Base64DecodeToFile(const unsigned char* bytes, size_t length, const platform::Path& targetPath);
int QuotedPrintableDecodeToFile(const unsigned char* bytes, size_t length, const platform::Path& targetPath);
int UudecodeToFile(const unsigned char* bytes, size_t length, const platform::Path& targetName);

// Reads a file through one window buffer, in order or at any offset. The
// window is refilled only when a request leaves it, so the file is read once
// when it is consumed in order. Invariant: window[0, windowLength) holds the
// file's bytes from windowStart on; atEnd is set when that run reaches the
// file's end.
class FileReader {
 public:
  // `window` of `capacity` bytes belongs to the caller and outlives the
  // reader; requests may be at most `capacity` bytes.
  FileReader(platform::File* file, unsigned char* window, size_t capacity);
  // A reader of `length` bytes in memory, served in place: the window is
  // those bytes, and there is no file behind them.
  FileReader(const unsigned char* bytes, size_t length);

  // Points `*data` at up to `size` bytes of the file from `offset` on.
  // Returns their count: `size` unless the file ends sooner, 0 at the end,
  // -1 on a read error.
  long ReadAt(int64_t offset, size_t size, const unsigned char** data);

  // ReadAt from the reader's own position, which then moves past the bytes.
  long ReadNext(size_t size, const unsigned char** data);

 private:
  bool Fill(int64_t offset);

  platform::File* file_;  // null for a reader of memory
  unsigned char* window_;
  size_t capacity_;
  int64_t windowStart_ = 0;
  size_t windowLength_ = 0;
  bool atEnd_ = false;
  bool filled_ = false;        // false until the first fill
  int64_t filePosition_ = 0;   // where the file's own read position stands
  int64_t nextOffset_ = 0;     // ReadNext's position
};

// Reads the line that starts at `*offset` into `buffer` of `size` bytes,
// NUL-terminated without its line break, and moves `*offset` past the line
// and its CR, LF or CR LF. A last line without a line break is returned too.
// Returns `buffer`, or null at the end of the file, on a read error, or for
// a line too long (`size` bytes or more without a line break). `size` is at least 1 and at most the reader's capacity
// minus 1.
char* ReadTextLine(FileReader* reader, char* buffer, int size, int64_t* offset);

}  // namespace ornamail

#endif  // ORNAMAIL_ATTACH_FILE_CODECS_H
