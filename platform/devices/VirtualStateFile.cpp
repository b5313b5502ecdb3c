/*
 * Reads, checks and writes the text form of a virtual recorder's state, one "key = value" per
 * line. LoadVirtualState parses line by line into the caller's disc, fault list and image path,
 * then has ValidateLayout judge the result as a whole; a StateReader carries the path and current
 * line so that a refusal can name the place. VirtualStateText produces the text the loader
 * accepts, and SaveVirtualState puts it on disk. The two directions must change together: a key, a
 * track field or a limit altered on one side alone makes saved discs unreadable.
 * LooksLikeVirtualState and UnstorableImageName answer questions before a load or a save.
 */
#include "platform/devices/VirtualStateFile.h"

#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"
#include "platform/devices/VirtualFiles.h"

namespace {

// The loader counts each line plus its line break against this limit, so reaching it is reported
// with the number of the line that went past.
constexpr std::uint64_t kMaxStateBytes = 4 * 1024 * 1024;
const FileRole kStateRole{"the virtual recorder state", "a virtual recorder state file"};

class StateReader {
 public:
  explicit StateReader(std::string path) : path_(std::move(path)) {}

  [[noreturn]] void Fail(const std::string& message) const {
    throw EConvertError("Invalid virtual recorder state \"" + path_ + "\"" +
                        (line_ > 0 ? ", line " + std::to_string(line_) : std::string()) + ": " + message);
  }

  // Accepts plain decimal digits only. std::from_chars skips no blanks and takes no sign for an
  // unsigned type, and the ptr != end test refuses trailing text such as "12x". A number too big
  // for 64 bits is reported as "not a number", one above `max` as out of range; `max` itself is
  // allowed.
  std::uint64_t Number(const std::string& text, const char* what, std::uint64_t max) const {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
      Fail(std::string(what) + " \"" + text + "\" is not a number");
    if (value > max) Fail(std::string(what) + " " + text + " is out of range");
    return value;
  }

  bool Flag(const std::string& text, const char* what) const {
    if (text == "0") return false;
    if (text == "1") return true;
    Fail(std::string(what) + " must be 0 or 1, not \"" + text + "\"");
  }

  void SetLine(int line) { line_ = line; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int line_ = 0;
};

// Line breaks are already gone when this is called on a line from std::getline. Dropping the
// carriage return lets a file with CR LF line ends load too. Text of blanks alone gives an empty
// string.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The upper bound for block numbers and counts. Two values of this size add up to 0xFFFFFFFE,
// which still fits in 32 bits unsigned.
constexpr std::uint64_t kMaxBlocks = 0x7FFFFFFF;

// Checks that need more than one key, and so can only run once the whole file is read. It returns
// normally or raises through Fail, and it changes nothing on the disc.
void ValidateLayout(StateReader& reader, const VirtualDisc& disc) {
  reader.SetLine(0);
  const MediumSpec& medium_spec = disc.Spec();
  // A writable medium has the one capacity its spec gives. A read-only one is exempt, so its
  // capacity is taken as the file states it.
  if (disc.medium != VirtualMedium::None && medium_spec.recording != RecordingKind::ReadOnly &&
      disc.capacity != medium_spec.capacity) {
    reader.Fail("capacity " + std::to_string(disc.capacity) + " does not match a " + medium_spec.display_name +
                " disc (" + std::to_string(medium_spec.capacity) + ")");
  }
  if (disc.medium == VirtualMedium::None && (disc.capacity != 0 || !disc.tracks.empty())) {
    reader.Fail("a drive without a medium holds no capacity or tracks");
  }
  // Overwritable and read-only media must come with an empty track list and no closed sessions, so
  // the loop below does its work only for sequential media.
  if (medium_spec.recording != RecordingKind::Sequential && (!disc.tracks.empty() || disc.closed_sessions != 0)) {
    reader.Fail(std::string("tracks and sessions belong to write-once and sequential media, not ") +
                medium_spec.display_name);
  }
  if (disc.written_extent > disc.capacity) reader.Fail("written_extent lies beyond the capacity");
  std::uint32_t expected = 1;
  std::uint32_t previous_end = 0;
  std::uint32_t previous_session = 1;
  int open_tracks = 0;
  for (const VirtualTrack& track : disc.tracks) {
    const std::string name = "track " + std::to_string(track.number);
    if (track.number != expected++) reader.Fail("tracks must be numbered 1, 2, 3... in order");
    // Sessions never go backwards, and only one beyond the closed ones may hold tracks. With
    // closed_sessions = 1, tracks may be in session 1 or 2; a track in session 3 is refused.
    if (track.session < previous_session || track.session > disc.closed_sessions + 1) {
      reader.Fail(name + " has session " + std::to_string(track.session) + " out of order");
    }
    // The pre-gap lies before `start`, so a pre-gap of 150 needs a start of at least 150. That is
    // tested first, before Begin() is compared with the end of the track before.
    if (track.pregap > track.start || track.Begin() < previous_end)
      reader.Fail(name + " overlaps the track before it");
    if (track.audio && !medium_spec.cd) reader.Fail(name + " is an audio track on a medium that is not a CD");
    if (track.reserved != 0 && track.recorded > track.reserved)
      reader.Fail(name + " holds more than it reserved");
    // The sum is made in 64 bits so that it cannot wrap. A track at 100 with 50 recorded and 2
    // run-out blocks ends at 152: it fits a capacity of 152 but not 151. A larger reservation
    // counts instead of the recorded part.
    if (std::uint64_t{track.start} + std::max(track.reserved, track.recorded + track.runout) >
        disc.capacity) {
      reader.Fail(name + " ends beyond the capacity");
    }
    if (!track.closed && track.session <= disc.closed_sessions)
      reader.Fail(name + " is open in a closed session");
    // Reserved tracks may be open in any number. Only one open track without a reservation can
    // exist, and the increment happens just for those.
    if (!track.closed && track.reserved == 0 && ++open_tracks > 1)
      reader.Fail("more than one incomplete track");
    if (track.closed && track.Size() == 0) reader.Fail(name + " is closed but empty");
    if (!track.closed && track.reserved == 0 && track.recorded == 0) reader.Fail(name + " is open but empty");
    if (track.runout != 0 && (!track.closed || track.reserved != 0 || track.audio || !medium_spec.cd))
      reader.Fail(name + " has run-out blocks, which only closed CD data tracks written track at once have");
    // No wrap is possible here in 32 bits, because the capacity check above has already bounded
    // both sums.
    previous_end = std::max(track.start + track.reserved, track.start + track.recorded + track.runout);
    previous_session = track.session;
  }
  // Catches a count that is ahead of the tracks, such as closed_sessions = 2 when the last track
  // is in session 1.
  if (disc.closed_sessions > 0 &&
      std::none_of(disc.tracks.begin(), disc.tracks.end(),
                   [&](const VirtualTrack& t) { return t.session == disc.closed_sessions; })) {
    reader.Fail("closed_sessions counts a session without tracks");
  }
  if (disc.finalized && disc.closed_sessions == 0) reader.Fail("a finalized disc needs a closed session");
  // Sessions are in ascending order by now, so the last track has the highest one and stands for
  // the rest.
  if (disc.finalized && !disc.tracks.empty() && disc.tracks.back().session > disc.closed_sessions) {
    reader.Fail("a finalized disc has no open session");
  }
}

}  // namespace

// Looks only at the first line that is neither blank nor a comment, and only at how it starts. A
// yes is therefore no promise that LoadVirtualState will accept the file. A file that cannot be
// opened or read, or whose first 4096 bytes hold nothing but comments, gets a no.
bool LooksLikeVirtualState(const std::string& path) {
  // Only the head of the file is looked at: the question is also asked of
  // disc images many gigabytes long. A FIFO or a folder is no state file,
  // and is not waited on.
  int fd = -1;
  try {
    fd = OpenRegularFile(path, false, kStateRole);
  } catch (const Exception&) {
    return false;
  }
  std::string head(4096, '\0');
  const ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  // A failed read returns -1 and leaves an empty head, which ends in false below.
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    return line.rfind("version", 0) == 0;
  }
  return false;
}

// Raises at the first problem, with `disc`, `faults` and `image` possibly half filled, so a caller
// must not use them after an exception. Tracks and faults are cleared first, but a single value
// whose key is absent keeps what the caller had in it; only version, medium and, with a medium,
// capacity are required.
void LoadVirtualState(const std::string& path, VirtualDisc& disc, VirtualFaults& faults, std::string& image) {
  // Read whole, up to twice what a state file may hold, so that the line
  // that goes past the limit is still named below.
  std::istringstream in(ReadRegularFile(path, 2 * kMaxStateBytes, kStateRole));
  StateReader reader(path);
  std::map<std::string, int> seen;
  std::string line;
  int number = 0;
  bool have_version = false;
  bool have_medium = false;
  std::uint64_t total = 0;
  disc.tracks.clear();
  faults.list.clear();
  while (std::getline(in, line)) {
    ++number;
    total += line.size() + 1;
    reader.SetLine(number);
    if (total > kMaxStateBytes) reader.Fail("the file is too large to be a state file");
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) reader.Fail("expected \"key = value\"");
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    // The version is settled before any other key is interpreted, so a file of another format
    // version is refused for its version and not for some key unknown here. Comments and blank
    // lines may still come before it.
    if (!have_version && key != "version") reader.Fail("the file must start with its version");
    const bool repeatable = key == "track" || key == "fault";
    // The count in `seen` also serves after the loop, to tell whether a capacity line was there at
    // all.
    if (!repeatable && seen[key]++ > 0) reader.Fail("\"" + key + "\" appears twice");

    if (key == "version") {
      const std::uint64_t version = reader.Number(value, "version", 1000000);
      if (version != kVirtualStateVersion) {
        reader.Fail("version " + value + " is not supported (this program reads version " +
                    std::to_string(kVirtualStateVersion) + ")");
      }
      have_version = true;
    } else if (key == "image") {
      if (value.empty()) reader.Fail("image is empty");
      std::filesystem::path image_path(value);
      // A relative name counts from the state file's folder, not from the working directory:
      // "disc.img" named in "/d/x.state" becomes "/d/disc.img". StoredImageName writes the short
      // form that this undoes.
      if (image_path.is_relative()) image_path = std::filesystem::path(path).parent_path() / image_path;
      image = image_path.lexically_normal().string();
    } else if (key == "medium") {
      auto medium = ParseMedium(value);
      if (!medium) reader.Fail("unknown medium \"" + value + "\"");
      disc.medium = *medium;
      have_medium = true;
    } else if (key == "tray") {
      if (value != "open" && value != "closed") reader.Fail("tray must be open or closed");
      disc.tray_open = value == "open";
    } else if (key == "capacity") {
      disc.capacity = static_cast<std::uint32_t>(reader.Number(value, "capacity", kMaxBlocks));
    } else if (key == "closed_sessions") {
      disc.closed_sessions = static_cast<std::uint32_t>(reader.Number(value, "closed_sessions", 99));
    } else if (key == "finalized") {
      disc.finalized = reader.Flag(value, "finalized");
    } else if (key == "formatted") {
      disc.formatted = reader.Flag(value, "formatted");
    } else if (key == "written_extent") {
      disc.written_extent = static_cast<std::uint32_t>(reader.Number(value, "written_extent", kMaxBlocks));
    } else if (key == "timing") {
      disc.timing_percent = static_cast<std::uint32_t>(reader.Number(value, "timing", 10000));
    } else if (key == "write_timing") {
      disc.write_timing_percent = static_cast<std::uint32_t>(reader.Number(value, "write_timing", 10000));
    } else if (key == "operation") {
      std::istringstream words(value);
      std::string kind, start, end, extra;
      // Words that are missing stay empty, and a fourth word lands in `extra`. So "format 100 200"
      // passes, while "format 100", "format 100 200 300" and "none 5" fail.
      words >> kind >> start >> end >> extra;
      if (kind == "none" && start.empty()) {
        disc.operation = VirtualOperation::None;
      } else if ((kind == "format" || kind == "blank") && !end.empty() && extra.empty()) {
        disc.operation = kind == "format" ? VirtualOperation::Format : VirtualOperation::Blank;
        disc.operation_start_ms =
            static_cast<std::int64_t>(reader.Number(start, "operation start", INT64_MAX));
        disc.operation_end_ms = static_cast<std::int64_t>(reader.Number(end, "operation end", INT64_MAX));
        // Equal times are accepted, as for an operation that takes no time.
        if (disc.operation_end_ms < disc.operation_start_ms)
          reader.Fail("the operation ends before it starts");
      } else {
        reader.Fail("operation must be \"none\" or \"format|blank <start> <end>\"");
      }
    } else if (key == "vendor" || key == "product" || key == "revision") {
      // The widths of the vendor, product and revision fields in SCSI INQUIRY data. Shorter values
      // are padded with spaces to the full width below, which VirtualStateText strips again when
      // it writes them.
      const std::size_t width = key == "vendor" ? 8 : key == "product" ? 16 : 4;
      if (value.size() > width) reader.Fail(key + " is longer than " + std::to_string(width) + " characters");
      for (char c : value) {
        // Where char is signed, bytes above 0x7F are negative and fail the first test; where it is
        // unsigned, they fail the second.
        if (c < 0x20 || c > 0x7E) reader.Fail(key + " holds a character that is not printable ASCII");
      }
      std::string padded = value + std::string(width - value.size(), ' ');
      (key == "vendor" ? disc.vendor : key == "product" ? disc.product : disc.revision) = padded;
    } else if (key == "track") {
      if (disc.tracks.size() >= 99) reader.Fail("more than 99 tracks");
      std::istringstream words(value);
      // A valid line has at most ten words. The eleventh slot exists to notice a longer one:
      // reading stops at 11, which is odd, and the test below refuses it. Valid counts are 6, 8
      // and 10.
      std::string fields[11];
      int count = 0;
      while (count < 11 && words >> fields[count]) ++count;
      const char* const kTrackFormat =
          "track needs: number session start reserved recorded open|closed "
          "[audio|pregap BLOCKS] [runout BLOCKS]";
      if (count < 6 || count % 2 != 0) reader.Fail(kTrackFormat);
      VirtualTrack track;
      track.number = static_cast<std::uint32_t>(reader.Number(fields[0], "track number", 99));
      track.session = static_cast<std::uint32_t>(reader.Number(fields[1], "track session", 99));
      track.start = static_cast<std::uint32_t>(reader.Number(fields[2], "track start", kMaxBlocks));
      track.reserved =
          static_cast<std::uint32_t>(reader.Number(fields[3], "track reserved size", kMaxBlocks));
      track.recorded =
          static_cast<std::uint32_t>(reader.Number(fields[4], "track recorded size", kMaxBlocks));
      if (fields[5] != "open" && fields[5] != "closed") reader.Fail("track state must be open or closed");
      track.closed = fields[5] == "closed";
      // Then what only some tracks have, each a word and a number: an audio
      // track its kind and pre-gap ("audio 150"), a data track its pre-gap
      // ("pregap 150") and its run-out ("runout 2").
      for (int at = 6; at < count; at += 2) {
        const std::string& what = fields[at];
        const bool gap = what == "audio" || what == "pregap";
        if (gap && at == 6) {
          track.audio = what == "audio";
          track.pregap =
              static_cast<std::uint32_t>(reader.Number(fields[at + 1], "track pre-gap", kAudioPregap));
        } else if (what == "runout" && at == count - 2) {
          track.runout =
              static_cast<std::uint32_t>(reader.Number(fields[at + 1], "track run-out", kRunOutBlocks));
        } else {
          reader.Fail(kTrackFormat);
        }
      }
      if (track.number == 0 || track.session == 0) reader.Fail("track and session numbers start at 1");
      disc.tracks.push_back(track);
    } else if (key == "fault") {
      if (faults.list.size() >= 1000) reader.Fail("more than 1000 faults");
      VirtualFault fault;
      if (auto error = ParseFault(value, fault)) reader.Fail(*error);
      faults.list.push_back(fault);
    } else {
      reader.Fail("unknown key \"" + key + "\"");
    }
  }
  // What is wrong from here on concerns the file as a whole, so messages no longer name a line.
  reader.SetLine(0);
  if (!have_version) reader.Fail("the file is empty or has no version line");
  if (!have_medium) reader.Fail("the file names no medium (truncated?)");
  // Without this check a file cut off after its medium line would load with whatever capacity the
  // caller's disc had. A drive without a medium may omit the key.
  if (disc.medium != VirtualMedium::None && seen.count("capacity") == 0) {
    reader.Fail("the file gives no capacity (truncated?)");
  }
  // Runs last because keys after the version may come in any order: a track line can precede the
  // capacity or closed_sessions it is checked against.
  ValidateLayout(reader, disc);
}

namespace {

// The image as the state file at `path` names it: relative to the state file
// when they share a folder, so the pair can be moved together; otherwise by
// its absolute path.
std::string StoredImageName(const std::string& path, const std::string& image_path) {
  // The error code overloads keep a failing path lookup from raising here. Folders are compared as
  // text after normalising, without following links, so a folder reached through a link counts as
  // a different one and the absolute path is stored.
  std::error_code ignored;
  std::filesystem::path image = std::filesystem::absolute(image_path, ignored).lexically_normal();
  const std::filesystem::path folder =
      std::filesystem::absolute(path, ignored).lexically_normal().parent_path();
  if (image.parent_path() == folder) image = image.filename();
  return image.string();
}

}  // namespace

// Returns the reason why the image's name would not survive a save and a load, or an empty string
// when it would. The loader works by lines and trims values, hence the two tests. The name is
// judged as it would be stored: " a.img" beside the state file is refused, while "/e/ a.img" in
// another folder is fine. An equals sign does no harm, since the loader splits at the first one.
std::string UnstorableImageName(const std::string& path, const std::string& image) {
  const std::string stored = StoredImageName(path, image);
  if (stored.find('\n') != std::string::npos) return "its name holds a line break";
  if (Trim(stored) != stored) return "its name begins or ends with a space, a tab or a carriage return";
  return {};
}

// Builds the text without touching the disk. The version must stay the first key, as the loader
// insists on it; tracks go out in list order, which ValidateLayout requires to be 1, 2, 3 and so
// on.
std::string VirtualStateText(const std::string& path, const std::string& image_path, const VirtualDisc& disc,
                             const VirtualFaults& faults) {
  std::ostringstream out;
  out << "# burner virtual recorder state\n";
  out << "version = " << kVirtualStateVersion << "\n";
  out << "image = " << StoredImageName(path, image_path) << "\n";
  out << "medium = " << MediumKey(disc.medium) << "\n";
  out << "tray = " << (disc.tray_open ? "open" : "closed") << "\n";
  out << "capacity = " << disc.capacity << "\n";
  out << "closed_sessions = " << disc.closed_sessions << "\n";
  out << "finalized = " << (disc.finalized ? 1 : 0) << "\n";
  out << "formatted = " << (disc.formatted ? 1 : 0) << "\n";
  out << "written_extent = " << disc.written_extent << "\n";
  out << "timing = " << disc.timing_percent << "\n";
  out << "write_timing = " << disc.write_timing_percent << "\n";
  // Strips the padding on the right only. For text of spaces alone, find_last_not_of gives npos,
  // npos + 1 wraps to 0, and the result is empty, which the loader pads back to full width.
  auto trimmed = [](const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); };
  out << "vendor = " << trimmed(disc.vendor) << "\n";
  out << "product = " << trimmed(disc.product) << "\n";
  out << "revision = " << trimmed(disc.revision) << "\n";
  if (disc.operation == VirtualOperation::None) {
    out << "operation = none\n";
  } else {
    out << "operation = " << (disc.operation == VirtualOperation::Format ? "format " : "blank ")
        << disc.operation_start_ms << " " << disc.operation_end_ms << "\n";
  }
  for (const VirtualTrack& track : disc.tracks) {
    out << "track = " << track.number << " " << track.session << " " << track.start << " " << track.reserved
        << " " << track.recorded << " " << (track.closed ? "closed" : "open");
    // An audio track writes its word even with a pre-gap of 0, because the word is also what marks
    // it as audio. A data track needs the pair only when there is a pre-gap. Both go before
    // runout, the order the loader demands.
    if (track.audio) {
      out << " audio " << track.pregap;
    } else if (track.pregap != 0) {
      out << " pregap " << track.pregap;
    }
    if (track.runout != 0) out << " runout " << track.runout;
    out << "\n";
  }
  for (const VirtualFault& fault : faults.list) out << "fault = " << FormatFault(fault) << "\n";
  return out.str();
}

// The text is complete in memory before the file is opened. Failure to open raises EFCreateError,
// failure to write or commit EWriteError, and Commit is not tried after a failed Write, so a
// partial text never replaces the old state.
void SaveVirtualState(const std::string& path, const VirtualDisc& disc, const VirtualFaults& faults) {
  const std::string text = VirtualStateText(path, disc.ImagePath(), disc, faults);
  // Through a temporary file beside it, renamed over it: a link is followed,
  // and an interrupted save leaves the old state and no scratch file.
  OutputFile file(path, OutputFile::Temporary::Hidden);
  if (!file.Opened()) throw EFCreateError("Cannot create \"" + path + "\": " + file.Failure());
  if (!file.Write(text.data(), text.size()) || !file.Commit())
    throw EWriteError("Cannot write the virtual recorder state \"" + path + "\": " + file.Failure());
}
