// Runs the base64 and quoted-printable codecs over the input, whole and in
// pieces whose sizes come from the input, into buffers exactly as large as
// the capacity given. The pieces must give the bytes of the whole call, a
// small capacity a prefix of them, and encoding then decoding the input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "codec/codecs.h"
#include "fuzz_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A codec call with its own state, as the decoders are declared.
template <typename State>
using Decoder = int (*)(const unsigned char*, int, unsigned char*, int, State*);

// Calls `decode` on `in` with exactly `capacity` bytes of room; appends
// the output to `out`. Returns the codec's result.
template <typename State>
int Run(Decoder<State> decode, const unsigned char* in, int length, int capacity, State* state, Bytes* out) {
  std::unique_ptr<unsigned char[]> room(new unsigned char[capacity > 0 ? capacity : 1]);
  int got = decode(in, length, room.get(), capacity, state);
  if (got > capacity) Fail("codec wrote past its capacity");
  if (got > 0) out->insert(out->end(), room.get(), room.get() + got);
  return got;
}

// Ends a stream: the lenient quoted-printable decoder may hold an escape.
template <typename State>
using Finisher = int (*)(State*, unsigned char*, int);

template <typename State>
void Finish(Finisher<State> finish, State* state, Bytes* out) {
  if (finish == nullptr) return;
  unsigned char tail[2];
  int got = finish(state, tail, 2);
  if (got < 0 || got > 2) Fail("finishing the stream failed");
  out->insert(out->end(), tail, tail + got);
}

// Decodes `in` whole and in pieces; a decoder never writes more bytes than
// it reads, plus two for a lenient literal escape held over from before.
template <typename State>
void CheckDecoder(Decoder<State> decode, const Bytes& in, ornamail_fuzz::Splitter* splitter, int smallCapacity,
                  Finisher<State> finish) {
  int length = static_cast<int>(in.size());
  Bytes whole;
  State wholeState{};
  int wholeResult = Run(decode, in.data(), length, length + 2, &wholeState, &whole);
  Finish(finish, &wholeState, &whole);

  Bytes small;
  State smallState{};
  int smallResult = Run(decode, in.data(), length, smallCapacity, &smallState, &small);
  if (wholeResult >= 0 && smallResult >= 0 &&
      (small.size() > whole.size() || !std::equal(small.begin(), small.end(), whole.begin()))) {
    Fail("a small capacity did not give a prefix of the output");
  }

  if (wholeResult < 0) return;
  Bytes pieces;
  State state{};
  for (int at = 0; at < length;) {
    int piece = static_cast<int>(splitter->Size(static_cast<size_t>(length - at)));
    int got = Run(decode, in.data() + at, piece, piece + 2, &state, &pieces);
    if (got < 0) Fail("a piece failed where the whole input decoded");
    at += piece;
  }
  Finish(finish, &state, &pieces);
  if (pieces != whole) Fail("decoding in pieces gave other bytes than one call");
}

void CheckBase64Encode(const Bytes& in, ornamail_fuzz::Splitter* splitter) {
  int length = static_cast<int>(in.size());
  Bytes encoded;
  ornamail::Base64EncodeState state{};
  for (int at = 0; at < length;) {
    int piece = static_cast<int>(splitter->Size(static_cast<size_t>(length - at)));
    int capacity = 2 * piece + 8;
    std::unique_ptr<unsigned char[]> room(new unsigned char[capacity]);
    int got = ornamail::Base64Encode(in.data() + at, piece, room.get(), capacity, &state);
    if (got < 0 || got > capacity) Fail("base64 encode failed");
    encoded.insert(encoded.end(), room.get(), room.get() + got);
    at += piece;
  }
  unsigned char tail[5];
  int finish = ornamail::Base64EncodeFinish(&state, tail, 5);
  if (finish < 0) Fail("base64 finish failed");
  encoded.insert(encoded.end(), tail, tail + finish);

  int column = 0;
  for (unsigned char c : encoded) {
    column = (c == '\r' || c == '\n') ? 0 : column + 1;
    if (column > 72) Fail("base64 line longer than 72 characters");
  }
  Bytes decoded(encoded.size());
  ornamail::Base64DecodeState decodeState{};
  int got = ornamail::Base64Decode(encoded.data(), static_cast<int>(encoded.size()), decoded.data(),
                                   static_cast<int>(decoded.size()), &decodeState);
  if (got < 0 || Bytes(decoded.begin(), decoded.begin() + got) != in) Fail("base64 round trip failed");
}

void CheckQuotedPrintableEncode(const Bytes& in, int smallCapacity) {
  int length = static_cast<int>(in.size());
  int capacity = 4 * length + 16;
  Bytes encoded(static_cast<size_t>(capacity));
  int got = ornamail::QuotedPrintableEncode(in.data(), length, encoded.data(), capacity);
  if (got < 0 || got > capacity) Fail("quoted-printable encode failed");
  encoded.resize(static_cast<size_t>(got));
  int column = 0;
  for (size_t i = 0; i < encoded.size(); ++i) {
    column = encoded[i] == '\n' ? 0 : column + 1;
    if (column > 77) Fail("quoted-printable line too long");
  }
  std::unique_ptr<unsigned char[]> small(new unsigned char[smallCapacity > 0 ? smallCapacity : 1]);
  ornamail::QuotedPrintableEncode(in.data(), length, small.get(), smallCapacity);

  Bytes decoded(encoded.size() + 1);
  ornamail::QuotedPrintableDecodeState state{};
  int back = ornamail::QuotedPrintableDecode(encoded.data(), got, decoded.data(),
                                             static_cast<int>(decoded.size()), &state);
  if (back < 0 || Bytes(decoded.begin(), decoded.begin() + back) != in) Fail("quoted-printable round trip failed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ornamail_fuzz::Input input(data, size);
  int op = input.Range(0, 5);
  int smallCapacity = input.Range(0, 64);
  ornamail_fuzz::Splitter splitter(input.Word());
  std::string rest = input.Rest();
  Bytes in(rest.begin(), rest.end());
  switch (op) {
    case 0: {
      // The strict decoder ends its call at a pad, so the pieces compare
      // with the whole only before the first one.
      Bytes upToPad(in.begin(), std::find(in.begin(), in.end(), '='));
      CheckDecoder<ornamail::Base64DecodeState>(ornamail::Base64Decode, upToPad, &splitter, smallCapacity, nullptr);
      break;
    }
    case 1:
      CheckDecoder<ornamail::Base64DecodeState>(ornamail::Base64DecodeLenient, in, &splitter, smallCapacity, nullptr);
      break;
    case 2:
      CheckDecoder<ornamail::QuotedPrintableDecodeState>(ornamail::QuotedPrintableDecode, in, &splitter,
                                                         smallCapacity, nullptr);
      break;
    case 3:
      CheckDecoder<ornamail::QuotedPrintableDecodeState>(ornamail::QuotedPrintableDecodeLenient, in, &splitter,
                                                         smallCapacity,
                                                         ornamail::QuotedPrintableDecodeLenientFinish);
      break;
    case 4:
      CheckBase64Encode(in, &splitter);
      break;
    default:
      CheckQuotedPrintableEncode(in, smallCapacity);
      break;
  }
  return 0;
}
