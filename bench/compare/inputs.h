// The inputs of the side-by-side benchmark: real messages from the shared
// corpus and generated ones, each held in memory and in a file of a
// scratch directory that lives as long as the Inputs object.
#ifndef ORNAMAIL_BENCH_COMPARE_INPUTS_H
#define ORNAMAIL_BENCH_COMPARE_INPUTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace compare {

// One input: its bytes, and the file that holds the same bytes.
struct Input {
  std::string name;   // shown in the table
  std::string path;   // a file with exactly `bytes`
  std::string bytes;  // the whole input
  bool isMessage;     // false for the file that attach takes
};

// What the generated inputs look like. Sizes are in bytes.
struct InputShape {
  size_t attachmentBytes = 40u << 20;  // binary bytes of the big message's base64 attachment
  int recipients = 30000;              // addresses in the To field of the recipients message
  int fields = 10000;                  // distinct fields of the fields message
  size_t attachFileBytes = 100000000;  // random bytes of the file to attach
};

// The scratch directory and every input in it.
class Inputs {
 public:
  // Makes the scratch directory below the system's temporary directory.
  Inputs();
  ~Inputs();
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;

  // Reads a message file from `corpusDirectory`; false when it is absent.
  bool AddCorpusMessage(const std::string& corpusDirectory, const std::string& fileName);
  // Generated inputs.
  void AddBigMessage(const std::string& name, size_t attachmentBytes);
  void AddRecipientsMessage(const std::string& name, int recipients);
  void AddFieldsMessage(const std::string& name, int fields);
  void AddAttachFile(const std::string& name, size_t bytes);

  const std::vector<Input>& all() const { return inputs_; }
  const std::string& directory() const { return directory_; }
  // A path in the scratch directory for output files.
  std::string Scratch(const std::string& name) const;

 private:
  void Add(const std::string& name, std::string bytes, bool isMessage);

  std::string directory_;
  std::vector<Input> inputs_;
};

}  // namespace compare

#endif  // ORNAMAIL_BENCH_COMPARE_INPUTS_H
