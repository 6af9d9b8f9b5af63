// The two libraries of the side-by-side benchmark, doing the same work on
// the same bytes. Each operation returns false when the library reported a
// failure, which makes the run fail: a fast wrong answer counts for
// nothing.
#ifndef ORNAMAIL_BENCH_COMPARE_SIDES_H
#define ORNAMAIL_BENCH_COMPARE_SIDES_H

#include <memory>
#include <string>

#include "bench/compare/inputs.h"

namespace compare {

class Side {
 public:
  virtual ~Side() = default;
  virtual const char* name() const = 0;

  // Work done once per input before anything is timed (GMime takes its
  // in-memory copy of the message here).
  virtual void Prepare(const Input& input) = 0;

  // Takes the message apart (its structure) and reads every header field
  // of every part once, in its readable form. This library imports into
  // the one message it keeps for the run, as an application that reads
  // message after message does; ImportNew makes a new message for each
  // import and deletes it afterwards. GMime builds new objects either way.
  virtual bool Import(const Input& message) = 0;
  virtual bool ImportNew(const Input& message) = 0;

  // Takes the message apart and decodes every base64, quoted-printable and
  // uuencoded part into a file whose name starts with `prefix`. Returns the
  // number of files written through *files.
  virtual bool ImportExtract(const Input& message, const std::string& prefix, int* files) = 0;

  // Export: the message is taken apart once beforehand; only writing it
  // out into `target` is timed.
  virtual bool LoadForExport(const Input& message) = 0;
  virtual bool Export(const std::string& target) = 0;
  virtual void ReleaseExport() = 0;

  // Builds a new part holding the file encoded as base64, in memory;
  // ReleaseAttach (not timed) frees it again.
  virtual bool Attach(const Input& file) = 0;
  virtual void ReleaseAttach() = 0;
};

std::unique_ptr<Side> MakeOrnamailSide();
std::unique_ptr<Side> MakeGmimeSide();

}  // namespace compare

#endif  // ORNAMAIL_BENCH_COMPARE_SIDES_H
