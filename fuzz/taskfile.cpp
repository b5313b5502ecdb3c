// Data task files: any text reads to a tree (or raises EReadError when it is
// nested too deeply), and a tree read from text writes back to text that
// reads to the same tree. The strict reading of a file takes exactly the
// trees the grammar reads, or refuses the file; what it takes writes back to
// text it takes again.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/TaskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const TTaskNode tree = ParseTaskText(text);
    const std::string once = SerializeTaskNode(tree);
    if (SerializeTaskNode(ParseTaskText(once)) != once) std::abort();
    (void)CompilationSize(tree);
    bool taken = false;
    TTaskNode strict;
    try {
      strict = ReadTaskFileText(text, "fuzz.tsk");
      taken = true;
    } catch (const ENotTaskFile&) {
    }
    if (taken) {
      if (SerializeTaskNode(strict) != once) std::abort();
      try {
        if (SerializeTaskNode(ReadTaskFileText(once + "\r\n", "fuzz.tsk")) != once) std::abort();
      } catch (const ENotTaskFile&) {
        std::abort();
      }
    }
  } catch (const EReadError&) {
  }
  return 0;
}
