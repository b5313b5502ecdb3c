#include "platform/core/StderrLines.h"

#include <cstdio>

std::string PrefixEveryLine(std::string_view prefix, std::string_view text) {
  std::string_view bare = prefix;
  while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t')) bare.remove_suffix(1);
  std::string out;
  out.reserve(text.size() + prefix.size());
  std::size_t start = 0;
  do {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += line.empty() ? bare : prefix;
    out += line;
    out += '\n';
    start = end + 1;
  } while (start < text.size());
  return out;
}

void SayOnStderr(std::string_view text) {
  const std::string lines = PrefixEveryLine(kStderrPrefix, text);
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}
