// GMime's side of the comparison: the message parsed from memory, parts
// decoded through a buffered file stream, the message written to a
// buffered file stream, and a file attached by encoding it into memory.
#include <fcntl.h>
#include <gmime/gmime.h>

#include <map>
#include <string>

#include "bench/compare/sides.h"

namespace compare {

namespace {

// Calls `visit(object)` for the message and each of its parts.
template <typename Visit>
void ForEachObject(GMimeMessage* message, Visit visit) {
  // The library's walk covers the parts below the message and not the message itself, whose header
  // fields have to be visited as well.
  visit(GMIME_OBJECT(message));
  // A lambda without captures converts to the C callback type, so the visitor travels through the
  // data pointer. It lives on this stack frame, which is enough because the walk ends before the
  // call returns.
  g_mime_message_foreach(
      message, [](GMimeObject*, GMimeObject* part, gpointer data) { (*static_cast<Visit*>(data))(part); }, &visit);
}

// Parts in other encodings, such as 7bit, have nothing to decode and are not written out.
bool IsExtractedEncoding(GMimeContentEncoding encoding) {
  return encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
         encoding == GMIME_CONTENT_ENCODING_UUENCODE;
}

// A buffered stream writing into a new file at `path`, or null.
GMimeStream* OpenBufferedTarget(const std::string& path) {
  GMimeStream* file = g_mime_stream_fs_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
  if (file == nullptr) return nullptr;
  GMimeStream* buffered = g_mime_stream_buffer_new(file, GMIME_STREAM_BUFFER_BLOCK_WRITE);
  // The buffering stream holds its own reference to the file stream, so the caller has a single
  // object to release.
  g_object_unref(file);
  return buffered;
}

// Flushes and closes a stream from OpenBufferedTarget; false when either fails.
bool CloseTarget(GMimeStream* stream) {
  // The flush comes first, since buffered bytes still have to reach the file. If it fails the
  // explicit close is skipped, but the reference is dropped either way.
  const bool ok = g_mime_stream_flush(stream) == 0 && g_mime_stream_close(stream) == 0;
  g_object_unref(stream);
  return ok;
}

// Messages are parsed from byte arrays that Prepare fills once per path. The export message and
// the attach result are kept between calls so that the caller can release them outside the timed
// part.
class GmimeSide : public Side {
 public:
  GmimeSide() { g_mime_init(); }
  ~GmimeSide() override {
    // Messages go before the arrays they were parsed from, and everything goes before the library
    // is shut down.
    ReleaseExport();
    ReleaseAttach();
    for (auto& entry : arrays_) g_byte_array_unref(entry.second);
    g_mime_shutdown();
  }

  const char* name() const override { return "GMime"; }

  void Prepare(const Input& input) override {
    // A file to attach is read from disk by Attach and needs no array. A second call for the same
    // path does nothing. The message size has to fit a guint.
    if (!input.isMessage || arrays_.count(input.path) != 0) return;
    GByteArray* array = g_byte_array_sized_new(static_cast<guint>(input.bytes.size()));
    g_byte_array_append(array, reinterpret_cast<const guint8*>(input.bytes.data()),
                        static_cast<guint>(input.bytes.size()));
    arrays_[input.path] = array;
  }

  bool Import(const Input& input) override {
    GMimeMessage* message = Parse(input);
    if (message == nullptr) return false;
    // Fetching each header value makes the cost of producing it part of the import. Freeing the
    // message below is timed as well.
    ForEachObject(message, [](GMimeObject* object) {
      GMimeHeaderList* headers = g_mime_object_get_header_list(object);
      const int count = g_mime_header_list_get_count(headers);
      for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        volatile const char* value = g_mime_header_get_value(header);
        (void)value;
      }
    });
    g_object_unref(message);
    return true;
  }

  // Import builds a new message on each call, so both import rows measure the same work on this
  // side.
  bool ImportNew(const Input& input) override { return Import(input); }

  bool ImportExtract(const Input& input, const std::string& prefix, int* files) override {
    GMimeMessage* message = Parse(input);
    if (message == nullptr) return false;
    struct Walk {
      const std::string& prefix;
      int index;
      int files;
      bool ok;
    } walk{prefix, 0, 0, true};
    ForEachObject(message, [&walk](GMimeObject* object) {
      // Counted before the filters below, so the file name reflects the object's place in the
      // walk. With the message as 0, a multipart as 1 and its text as 2, an attachment after them
      // goes to prefix + "3".
      const int index = walk.index++;
      // The walk cannot be stopped from the callback, so after a failure the remaining objects are
      // passed over.
      if (!walk.ok || !GMIME_IS_PART(object)) return;
      GMimePart* part = GMIME_PART(object);
      if (!IsExtractedEncoding(g_mime_part_get_content_encoding(part))) return;
      GMimeDataWrapper* content = g_mime_part_get_content(part);
      GMimeStream* target = content != nullptr ? OpenBufferedTarget(walk.prefix + std::to_string(index)) : nullptr;
      if (target == nullptr) {
        walk.ok = false;
        return;
      }
      // The wrapper knows the content's encoding and decodes while it writes.
      const bool written = g_mime_data_wrapper_write_to_stream(content, target) >= 0;
      // CloseTarget stands first so that the stream is released even when the write failed.
      walk.ok = CloseTarget(target) && written;
      ++walk.files;
    });
    g_object_unref(message);
    *files = walk.files;
    return walk.ok;
  }

  bool LoadForExport(const Input& input) override {
    // Drops the message of an earlier load, so at most one is held.
    ReleaseExport();
    exportMessage_ = Parse(input);
    return exportMessage_ != nullptr;
  }

  // LoadForExport must have succeeded first. The message is left in place, so it can be written
  // again.
  bool Export(const std::string& target) override {
    GMimeStream* stream = OpenBufferedTarget(target);
    if (stream == nullptr) return false;
    const bool written = g_mime_object_write_to_stream(GMIME_OBJECT(exportMessage_), nullptr, stream) >= 0;
    return CloseTarget(stream) && written;
  }

  void ReleaseExport() override {
    if (exportMessage_ != nullptr) g_object_unref(exportMessage_);
    exportMessage_ = nullptr;
  }

  bool Attach(const Input& file) override {
    GMimeStream* source = g_mime_stream_fs_open(file.path.c_str(), O_RDONLY, 0, nullptr);
    if (source == nullptr) return false;
    // The default encoding marks the source as plain bytes; base64 is set on the part below and
    // applies to what is written.
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(source, GMIME_CONTENT_ENCODING_DEFAULT);
    g_object_unref(source);
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part, "payload.bin");
    // Frees the result of an earlier call that was not released; after RunOnce there is none.
    ReleaseAttach();
    attachPart_ = part;
    attachStream_ = g_mime_stream_mem_new();
    // The encoding happens here: the steps above just link the stream to the part, and this write
    // reads the file and encodes it into memory.
    return g_mime_object_write_to_stream(GMIME_OBJECT(part), nullptr, attachStream_) > 0;
  }

  void ReleaseAttach() override {
    if (attachStream_ != nullptr) g_object_unref(attachStream_);
    if (attachPart_ != nullptr) g_object_unref(attachPart_);
    attachStream_ = nullptr;
    attachPart_ = nullptr;
  }

 private:
  // Parses the prepared in-memory copy of the message; null on failure.
  GMimeMessage* Parse(const Input& input) {
    // Fails for a message that Prepare has not seen.
    auto found = arrays_.find(input.path);
    if (found == arrays_.end()) return nullptr;
    GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(found->second);
    // Without this the stream would free the array along with itself, and the next run needs the
    // same array again.
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    return message;
  }

  std::map<std::string, GByteArray*> arrays_;
  // These three are owned references, null when nothing is held; the release functions reset them,
  // so releasing twice does no harm.
  GMimeMessage* exportMessage_ = nullptr;
  GMimePart* attachPart_ = nullptr;
  GMimeStream* attachStream_ = nullptr;
};

}  // namespace

std::unique_ptr<Side> MakeGmimeSide() { return std::make_unique<GmimeSide>(); }

}  // namespace compare
