/*
 * Decides which scripted fault a command meets, and turns faults into text and back. The queries
 * walk `list` in order, pick entries that fit the command, and let Fire count them down; the first
 * one that fires gives the answer. BeforeCommand also carries out medium removals and can append a
 * follow-up fault. The methods set `changed` when they alter the list and never clear it, so the
 * caller initializes it and can gather it over several calls.
 */
#include "platform/devices/VirtualFaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "platform/devices/VirtualDisc.h"

namespace {

struct KindName {
  VirtualFault::Kind kind;
  const char* name;
};

// FormatFault and ParseFault both use this table; a kind without a row here would be written
// without its name and could not be read back.
constexpr KindName kKinds[] = {
    {VirtualFault::Kind::Sense, "sense"},
    {VirtualFault::Kind::Busy, "busy"},
    {VirtualFault::Kind::NotReady, "not-ready"},
    {VirtualFault::Kind::WriteError, "write-error"},
    {VirtualFault::Kind::MediumRemoved, "medium-removed"},
    {VirtualFault::Kind::Timeout, "timeout"},
    {VirtualFault::Kind::Hold, "hold"},
    {VirtualFault::Kind::NoNextWritable, "no-next-writable"},
};

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The whole text must be digits: "2A" passes in base 16, while "0x2A" stops at the x and is
// refused. `out` may already be overwritten when the answer is false because of `max`.
bool ParseNumber(const std::string& text, int base, std::uint64_t max, std::uint64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
  return ec == std::errc() && ptr == end && out <= max;
}

// Whether `command` reads blocks and `lba` is one of them.
bool ReadsBlock(const ScsiCommand& command, std::uint32_t lba) {
  const auto& c = command.cdb;
  // CDB fields are big-endian: 00 01 00 00 gives 65536. Each byte is widened before its shift, as
  // a plain int could overflow at 24 bits.
  const auto be32 = [&](int at) {
    return std::uint32_t{c[at]} << 24 | std::uint32_t{c[at + 1]} << 16 | std::uint32_t{c[at + 2]} << 8 | c[at + 3];
  };
  std::uint64_t first = 0, count = 0;
  switch (command.opcode()) {
    case 0x28:  // READ(10)
      first = be32(2);
      count = std::uint32_t{c[7]} << 8 | c[8];
      break;
    case 0xA8:  // READ(12)
      first = be32(2);
      count = be32(6);
      break;
    case 0xBE:  // READ CD
      first = be32(2);
      count = std::uint32_t{c[6]} << 16 | std::uint32_t{c[7]} << 8 | c[8];
      break;
    default:
      return false;
  }
  // The sum is taken in 64 bits, so a range ending at the last address does not wrap. A read of 8
  // blocks at 100 covers 100 to 107, and a count of zero covers none.
  return first <= lba && lba < first + count;
}

}  // namespace

// `after` is used up before `count` is touched: with after=1 count=2, the first call gives false,
// the next two give true, and the last of them erases the entry. A negative count is never
// lowered, so that fault stays. Since the entry may be gone on return, callers copy what they need
// from it first, and their references into `list` must not be used afterwards.
bool VirtualFaults::Fire(std::size_t index, bool& changed) {
  VirtualFault& fault = list[index];
  changed = true;
  if (fault.after > 0) {
    --fault.after;
    return false;
  }
  if (fault.count > 0 && --fault.count == 0) {
    list.erase(list.begin() + static_cast<long>(index));
  }
  return true;
}

bool VirtualFaults::DropReleased() {
  const auto released = [](const VirtualFault& fault) {
    struct stat info;
    // Only ENOENT releases a fault; a path that cannot be examined for another reason keeps it. As
    // lstat does not follow links, a dangling symbolic link still counts as present.
    return !fault.while_file.empty() && ::lstat(fault.while_file.c_str(), &info) != 0 && errno == ENOENT;
  };
  return std::erase_if(list, released) > 0;
}

std::optional<ScsiResult> VirtualFaults::BeforeCommand(const ScsiCommand& command, VirtualDisc& disc,
                                                       bool& changed) {
  // Removals come first, so that the disc is already out when the command is looked at. The index
  // stays put after an erase, because the next entry has moved into its place. A removal is erased
  // when it comes due, whatever its `count`.
  for (std::size_t i = 0; i < list.size();) {
    if (list[i].kind == VirtualFault::Kind::MediumRemoved) {
      if (list[i].after > 0) {
        --list[i].after;
        changed = true;
        ++i;
        continue;
      }
      list.erase(list.begin() + static_cast<long>(i));
      disc.RemoveMedium();
      changed = true;
      continue;
    }
    ++i;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const VirtualFault& fault = list[i];
    const bool command_fault = fault.kind == VirtualFault::Kind::Sense ||
                               fault.kind == VirtualFault::Kind::Busy ||
                               fault.kind == VirtualFault::Kind::Timeout;
    if (!command_fault) continue;
    // A negative opcode fits any command.
    if (fault.opcode >= 0 && fault.opcode != command.opcode()) continue;
    if (fault.at_lba && !ReadsBlock(command, fault.lba)) continue;
    const VirtualFault copy = fault;
    // An entry still counting down lets the search go on, so one command can lower `after` on
    // several entries. Those behind the one that fires are not touched.
    if (!Fire(i, changed)) continue;
    if (copy.kind == VirtualFault::Kind::Sense && copy.deferred && copy.opcode >= 0) {
      // The command is taken; its error comes with the next one.
      VirtualFault later = copy;
      // The copy fits any command, and with opcode -1 it cannot be put off a second time. For
      // "sense opcode=35 deferred count=1", command 35 goes through and the next command that
      // reaches this entry gets the sense data.
      later.opcode = -1;
      later.count = 1;
      later.after = 0;
      later.at_lba = false;
      list.push_back(later);
      return std::nullopt;
    }
    switch (copy.kind) {
      case VirtualFault::Kind::Busy: {
        ScsiResult result;
        result.status = kScsiBusy;
        return result;
      }
      case VirtualFault::Kind::Timeout: {
        ScsiResult result;
        result.delivered = false;
        result.timed_out = true;
        result.host_error = "command timed out";
        return result;
      }
      default: {
        ScsiResult result = CheckCondition(copy.key, copy.asc, copy.ascq);
        // In fixed-format sense data, response code 0x71 marks an error of an earlier command,
        // where 0x70 marks one of the current command.
        if (copy.deferred) result.sense[0] = 0x71;
        return result;
      }
    }
  }
  return std::nullopt;
}

std::uint32_t VirtualFaults::HoldMs(const ScsiCommand& command, bool& changed) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const VirtualFault& fault = list[i];
    if (fault.kind != VirtualFault::Kind::Hold) continue;
    if (fault.opcode >= 0 && fault.opcode != command.opcode()) continue;
    // Read before Fire, which may erase the entry. Holds are not added up: the first to fire sets
    // the time.
    const std::uint32_t ms = fault.ms;
    if (Fire(i, changed)) return ms;
  }
  return 0;
}

std::optional<ScsiResult> VirtualFaults::NotReady(bool& changed) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind != VirtualFault::Kind::NotReady) continue;
    if (Fire(i, changed)) return CheckCondition(0x02, 0x04, 0x01);  // becoming ready
    // Unlike the other searches, this one stops at the first not-ready fault even while it is
    // counting down, so a second one waits until the first is used up.
    return std::nullopt;
  }
  return std::nullopt;
}

bool VirtualFaults::HideNextWritable(bool& changed) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind != VirtualFault::Kind::NoNextWritable) continue;
    // Each call uses up a step of the countdown, so ask only when an answer would really name an
    // address.
    if (Fire(i, changed)) return true;
  }
  return false;
}

std::optional<ScsiResult> VirtualFaults::WriteError(std::uint32_t lba, std::uint32_t count, bool& changed) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const VirtualFault& fault = list[i];
    if (fault.kind != VirtualFault::Kind::WriteError) continue;
    // The fault hits when its block lies within the write: 32 blocks at 1000 cover 1000 to 1031,
    // and 1032 is missed. The 64-bit sum keeps a write at the top of the address range from
    // wrapping.
    if (fault.lba < lba || fault.lba >= std::uint64_t{lba} + count) continue;
    const VirtualFault copy = fault;
    if (!Fire(i, changed)) continue;
    // Key 0 stands for no sense given, and the answer is then a medium error with the write error
    // code; asc and ascq are ignored in that case.
    if (copy.key == 0) return CheckCondition(0x03, 0x0C, 0x00);
    return CheckCondition(copy.key, copy.asc, copy.ascq);
  }
  return std::nullopt;
}

std::string FormatFault(const VirtualFault& fault) {
  std::ostringstream out;
  for (const KindName& kind : kKinds) {
    if (kind.kind == fault.kind) out << kind.name;
  }
  if (fault.opcode >= 0) out << " opcode=" << Hex(static_cast<unsigned>(fault.opcode));
  // Written even when zero; a write error with key=00 reads back as key 0 and so keeps its default
  // answer.
  if (fault.kind == VirtualFault::Kind::Sense || fault.kind == VirtualFault::Kind::WriteError) {
    out << " key=" << Hex(fault.key) << " asc=" << Hex(fault.asc) << " ascq=" << Hex(fault.ascq);
  }
  if (fault.kind == VirtualFault::Kind::WriteError || fault.at_lba) out << " lba=" << fault.lba;
  if (fault.deferred) out << " deferred";
  if (fault.kind == VirtualFault::Kind::Hold) out << " ms=" << fault.ms;
  if (fault.count < 0) {
    out << " count=always";
  } else {
    out << " count=" << fault.count;
  }
  if (fault.after != 0) out << " after=" << fault.after;
  if (!fault.while_file.empty()) out << " while=" << fault.while_file;
  return out.str();
}

std::optional<std::string> ParseFault(const std::string& text, VirtualFault& fault) {
  std::istringstream in(text);
  std::string word;
  if (!(in >> word)) return "a fault needs a kind";
  bool known = false;
  for (const KindName& kind : kKinds) {
    if (word == kind.name) {
      // Starts from defaults, so nothing of the caller's old fault survives. An unknown kind
      // leaves `fault` as it was, but a bad field later on leaves it partly filled: use it only
      // when no error text comes back.
      fault = VirtualFault{};
      fault.kind = kind.kind;
      known = true;
    }
  }
  if (!known) return "unknown fault kind \"" + word + "\"";
  // Words are split at white space, so no value can hold any, a while= path included.
  while (in >> word) {
    if (word == "deferred") {
      fault.deferred = true;
      continue;
    }
    // The first "=" splits the word, so a path may contain more of them.
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) return "fault field \"" + word + "\" is not name=value";
    const std::string name = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    std::uint64_t number = 0;
    if (name == "opcode") {
      if (value == "any") {
        fault.opcode = -1;
      } else if (ParseNumber(value, 16, 0xFF, number)) {
        fault.opcode = static_cast<int>(number);
      } else {
        return "opcode \"" + value + "\" is not a hexadecimal byte";
      }
    } else if (name == "key" || name == "asc" || name == "ascq") {
      if (!ParseNumber(value, 16, name == "key" ? 0x0F : 0xFF, number)) {
        return name + " \"" + value + "\" is not a hexadecimal " + (name == "key" ? "digit" : "byte");
      }
      (name == "key"   ? fault.key
       : name == "asc" ? fault.asc
                       : fault.ascq) = static_cast<std::uint8_t>(number);
    } else if (name == "lba") {
      if (!ParseNumber(value, 10, 0xFFFFFFFF, number)) return "lba \"" + value + "\" is not a block address";
      fault.lba = static_cast<std::uint32_t>(number);
      // Noted apart from the number, because block 0 is a valid address.
      fault.at_lba = true;
    } else if (name == "ms") {
      if (!ParseNumber(value, 10, 3600000, number)) return "ms \"" + value + "\" is not a number of milliseconds";
      fault.ms = static_cast<std::uint32_t>(number);
    } else if (name == "count") {
      // Zero is refused because Fire lowers only positive counts, and a zero would fire without
      // end.
      if (value == "always") {
        fault.count = -1;
      } else if (ParseNumber(value, 10, 1000000000, number) && number > 0) {
        fault.count = static_cast<int>(number);
      } else {
        return "count \"" + value + "\" is not a positive number or \"always\"";
      }
    } else if (name == "after") {
      if (!ParseNumber(value, 10, 1000000000, number)) return "after \"" + value + "\" is not a number";
      fault.after = static_cast<std::uint32_t>(number);
    } else if (name == "while") {
      if (value.empty() || value[0] != '/') return "while \"" + value + "\" is not an absolute path";
      fault.while_file = value;
    } else {
      return "unknown fault field \"" + name + "\"";
    }
  }
  // Checks that span fields wait until here, as the fields may come in any order. A hold of 0 ms
  // could not be told from HoldMs's answer for no hold.
  if (fault.kind == VirtualFault::Kind::Hold && fault.ms == 0) return "a hold needs ms=MILLISECONDS";
  const bool command_fault = fault.kind == VirtualFault::Kind::Sense || fault.kind == VirtualFault::Kind::Busy ||
                             fault.kind == VirtualFault::Kind::Timeout;
  if (fault.at_lba && !command_fault && fault.kind != VirtualFault::Kind::WriteError)
    return "lba= is for sense, busy, timeout and write-error faults";
  if (fault.deferred && fault.kind != VirtualFault::Kind::Sense) return "deferred is for sense faults";
  return std::nullopt;
}
