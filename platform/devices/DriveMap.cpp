/*
 * Assigns the letters D to Z to the kernel's optical drives and to file-backed recorders, and
 * opens handles by letter. The DriveMap constructor does the whole mapping: map file, real drives,
 * a fallback recorder if nothing can write, sorting, adapter numbers and the check of what is
 * listed. The methods here then read the entry list without a lock, while mutex_ guards adapter
 * numbers, loans and recorder objects. A real drive is opened anew by each Open; a virtual handle
 * asks Recorder at every command, so Lend and TakeBack also act on handles already open.
 */
#include "platform/devices/DriveMap.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/devices/SgTarget.h"
#include "platform/devices/VirtualFiles.h"
#include "platform/devices/VirtualMedia.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Z';
constexpr std::uintmax_t kMaxMapFileSize = 1 << 20;
constexpr const char* kFallbackMedium = "DVD+RW";
constexpr const char* kFallbackName = "VirtualRecorder";

// Text made only of blanks gives an empty string; inner blanks stay.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
  // The cast is needed because toupper is undefined for negative char values, which bytes above
  // 127 can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Turns "../a.img" with the base "/etc/x" into "/etc/a.img". The ".." is resolved in the text
// alone, without asking the file system. An empty path stays empty, so that a missing value can
// still be recognised later.
std::string Resolve(const std::string& base_dir, const std::string& path) {
  if (path.empty() || path[0] == '/' || base_dir.empty()) return path;
  return (fs::path(base_dir) / path).lexically_normal().string();
}

// "srN" -> N, else -1.
int KernelIndex(const std::string& name) {
  if (name.size() < 3 || name.compare(0, 2, "sr") != 0) return -1;
  int value = 0;
  for (std::size_t i = 2; i < name.size(); ++i) {
    // The limit is tested before the multiplication, so the value cannot pass 1000009 and the int
    // cannot overflow. A trailing non-digit rejects the whole name: "sr12" gives 12, "sr12a" gives
    // -1.
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || value > 100000) return -1;
    value = value * 10 + (name[i] - '0');
  }
  return value;
}

// "H:C:T:L" as the kernel names a SCSI device.
std::optional<ScsiAddress> ParseHctl(const std::string& text) {
  unsigned values[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // Each part needs one to six digits; the upper bound keeps stoul from throwing on a long run
    // of digits. "2:0:1:0" yields host 2, channel 0, target 1, LUN 0.
    if (end == at || end - at > 6) return std::nullopt;
    values[i] = static_cast<unsigned>(std::stoul(text.substr(at, end - at)));
    if (i < 3) {
      if (end >= text.size() || text[end] != ':') return std::nullopt;
      at = end + 1;
    } else if (end != text.size()) {
      return std::nullopt;
    }
  }
  // The address fields are single bytes; a larger number is refused here rather than cut down to a
  // wrong address by the casts below.
  if (values[0] > 255 || values[1] > 255 || values[2] > 255 || values[3] > 255) return std::nullopt;
  ScsiAddress address;
  address.host = static_cast<std::uint8_t>(values[0]);
  address.channel = static_cast<std::uint8_t>(values[1]);
  address.target = static_cast<std::uint8_t>(values[2]);
  address.lun = static_cast<std::uint8_t>(values[3]);
  return address;
}

// Leaves *error untouched on success, so the caller passes an empty string and tests whether it is
// still empty.
std::string ReadSmallFile(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    *error = ec.message();
    return {};
  }
  // The size serves only as a limit, and the text is read to the end of the stream. Files under
  // /proc report size 0 and still come back whole.
  if (size > kMaxMapFileSize) {
    *error = "the file is larger than 1 MB";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = SysErrorMessage(errno);
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The kernel's table of CD-ROM capabilities: one column per drive, drives
// named in the "drive name:" row.
std::set<std::string> WritersFromCdromInfo(const std::string& text) {
  // names and writes run in parallel, one element per column. With "drive name: sr1 sr0" and "Can
  // write CD-R: 1 0" the result is just sr1.
  std::vector<std::string> names;
  std::vector<bool> writes;
  std::istringstream lines(text);
  std::string line;
  auto columns = [](const std::string& rest) {
    std::vector<std::string> out;
    std::istringstream words(rest);
    std::string word;
    while (words >> word) out.push_back(word);
    return out;
  };
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const auto values = columns(line.substr(colon + 1));
    if (key == "drive name") {
      names = values;
      // Sizes the flags to the names. Capability rows before the name row find no flags and are
      // ignored.
      writes.assign(names.size(), false);
    } else if (key == "Can write CD-R" || key == "Can write DVD-R" || key == "Can write DVD-RAM") {
      // Bounded by both lengths, as a row may hold fewer or more values than there are drives. One
      // "1" in any of the three rows makes the drive a writer.
      for (std::size_t i = 0; i < values.size() && i < writes.size(); ++i) {
        if (values[i] == "1") writes[i] = true;
      }
    }
  }
  std::set<std::string> writers;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (writes[i]) writers.insert(names[i]);
  }
  return writers;
}

// Lists the srN devices below `root`, an empty root meaning the real file system. Letters are
// still missing here; the DriveMap constructor hands them out in the order returned.
std::vector<DriveMapEntry> FindRealDrives(const std::string& root) {
  const fs::path base(root.empty() ? "/" : root);
  std::error_code ec;
  std::vector<std::pair<int, std::string>> found;
  const fs::path sys_block = base / "sys/class/block";
  // Without sysfs the names come from dev instead, and the entries then carry no kernel address.
  const bool have_sysfs = fs::is_directory(sys_block, ec);
  const fs::path scan = have_sysfs ? sys_block : base / "dev";
  // Errors go into `ec` instead of being thrown; a scan that fails midway ends with the drives
  // found so far.
  for (fs::directory_iterator it(scan, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int index = KernelIndex(name);
    if (index >= 0) found.emplace_back(index, name);
  }
  // Sorts by number first, so sr2 comes before sr10, which an ordering by name would reverse.
  std::sort(found.begin(), found.end());

  std::string info_error;
  const std::string info = ReadSmallFile((base / "proc/sys/dev/cdrom/info").string(), &info_error);
  const std::set<std::string> writers = WritersFromCdromInfo(info);

  std::vector<DriveMapEntry> drives;
  for (const auto& [index, name] : found) {
    DriveMapEntry entry;
    entry.kind = DriveKind::Real;
    entry.kernel_index = index;
    entry.device = (base / "dev" / name).string();
    // A drive the kernel does not describe counts as a reader: better an
    // extra virtual recorder than no drive to burn to.
    entry.writer = writers.count(name) > 0;
    if (have_sysfs) {
      std::error_code link_ec;
      // The link ends in the device's SCSI name, such as "../../../2:0:0:0", so its last component
      // is the address. A link that is missing or reads differently leaves the address empty.
      const fs::path target = fs::read_symlink(sys_block / name / "device", link_ec);
      if (!link_ec) entry.kernel_address = ParseHctl(target.filename().string());
    }
    drives.push_back(std::move(entry));
  }
  return drives;
}

bool InOurGroups(gid_t gid) {
  // Tested on its own because getgroups need not include the effective group.
  if (gid == ::getegid()) return true;
  // The first call with size 0 only asks for the count, the second fills the list and the vector
  // is then cut to what really arrived. A failure returns -1, which the maximum turns into an
  // empty list.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(
      static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// For a device the user may not open (on Debian /dev/sr0 is root:cdrom
// 660): the group to join, when the device's group may use it, the user is
// not in that group yet and it is not root's. Empty otherwise.
std::string JoinGroupHint(const std::string& device, int error) {
  if (error != EACCES && error != EPERM) return {};
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0 || info.st_gid == 0 || !(info.st_mode & (S_IRGRP | S_IWGRP)) ||
      InOurGroups(info.st_gid))
    return {};
  group entry{};
  group* found = nullptr;
  // getgrgid_r stores the strings of the record here, so the group's name lives only as long as
  // this buffer and is copied out below. An entry too large for it makes the call fail, and no
  // hint is given.
  std::vector<char> buffer(16384);
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->gr_name)
    return {};
  const std::string name = found->gr_name;
  return " (join the group \"" + name + "\" that owns it: sudo usermod -aG " + name +
         " $USER, then log out and in again)";
}

}  // namespace

// Works in two passes: the first collects sections line by line, the second checks each as a whole
// and fills in defaults. "[e:]" followed by "Image=disc.img" gives drive E with the image in
// `base_dir`, its state beside it and the fallback medium. Faults become problems with their line
// number, and reading goes on.
DriveMapFile ParseDriveMapFile(const std::string& text, const std::string& base_dir,
                               const std::string& name) {
  DriveMapFile file;
  struct Section {
    DriveMapEntry entry;
    int line = 0;
    bool valid = true;
  };
  std::vector<Section> sections;
  std::set<char> letters;
  bool skipping = false;  // inside a section that is already rejected

  // A section's own faults show only once its last line is read: the
  // problems are put in the order of their lines at the end.
  std::vector<std::pair<int, std::string>> problems;
  auto problem = [&](int line, const std::string& what) { problems.emplace_back(line, what); };

  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        problem(number, "section header without \"]\"");
        skipping = true;
        continue;
      }
      // The line is at least two characters long here, since a lone "[" has already failed the
      // test for "]"; the length therefore cannot wrap below zero.
      const std::string header = Upper(Trim(line.substr(1, line.size() - 2)));
      std::string letter = header;
      if (letter.size() == 2 && letter[1] == ':') letter.pop_back();
      if (letter.size() != 1 || letter[0] < kFirstLetter || letter[0] > kLastLetter) {
        problem(number, "[" + header + "] is not a drive letter from D to Z");
        skipping = true;
        continue;
      }
      // The letter counts as used even if its first section turns out invalid later, so a second
      // section does not step in for a faulty first one.
      if (!letters.insert(letter[0]).second) {
        problem(number, "drive " + letter + ": is named twice; this section is left out");
        skipping = true;
        continue;
      }
      Section section;
      section.entry.kind = DriveKind::Virtual;
      section.entry.letter = letter[0];
      section.entry.medium = kFallbackMedium;
      section.line = number;
      sections.push_back(std::move(section));
      skipping = false;
      continue;
    }
    // Without this, the values below a rejected header would land in the valid section before it.
    if (skipping) continue;
    // Only the first "=" separates, so a value such as a path may contain more of them.
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      problem(number, "expected Key=Value or [Letter]");
      continue;
    }
    if (sections.empty()) {
      problem(number, "a value before the first [Letter] section");
      continue;
    }
    const std::string key = Upper(Trim(line.substr(0, equals)));
    const std::string value = Trim(line.substr(equals + 1));
    Section& section = sections.back();
    if (key == "IMAGE") {
      section.entry.image = Resolve(base_dir, value);
    } else if (key == "STATE") {
      section.entry.state = Resolve(base_dir, value);
    } else if (key == "MEDIUM") {
      section.entry.medium = value;
      // A bad medium drops the whole drive, and a valid Medium line further down does not bring it
      // back.
      if (!ParseMedium(value)) {
        problem(number, "unknown medium \"" + value + "\"; it is left out");
        section.valid = false;
      }
    } else {
      // Reported only; the section stays valid, so a misspelt key does not cost the drive.
      problem(number, "unknown key \"" + Trim(line.substr(0, equals)) + "\"");
    }
  }

  for (Section& section : sections) {
    // Its problem was already recorded at the Medium line.
    if (!section.valid) continue;
    DriveMapEntry& entry = section.entry;
    const std::string drive = std::string(1, entry.letter) + ":";
    if (entry.image.empty()) {
      problem(section.line, "drive " + drive + " has no Image; it is left out");
      continue;
    }
    // "/d/x.img" gets "/d/x.img.state". The default is set before the comparison below, which then
    // can only fail for a State given in the file.
    if (entry.state.empty()) entry.state = entry.image + ".state";
    if (entry.state == entry.image) {
      problem(section.line, "drive " + drive + " uses one file as image and state; it is left out");
      continue;
    }
    file.recorders.push_back(std::move(entry));
  }
  // Stable, so that several problems of one line keep the order in which they were found.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, what] : problems)
    file.problems.push_back(name + ", line " + std::to_string(line) + ": " + what);
  return file;
}

// Falls back to the current directory when the link to the running program cannot be read.
std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

DriveMapOptions DefaultDriveMapOptions() {
  DriveMapOptions options;
  const std::string exe_dir = ExecutableDir();
  const char* map = std::getenv("BURNER_DRIVE_MAP");
  // A variable that is set but empty counts as not set; the map file is then looked for beside the
  // program.
  options.map_file = map && *map ? map : (fs::path(exe_dir) / "DriveMap.ini").string();
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Only absolute paths are accepted, so the data folder cannot depend on the directory the
  // program was started from. A relative value falls through to the next choice.
  if (xdg && xdg[0] == '/') {
    options.data_dir = (fs::path(xdg) / "burner").string();
  } else if (home && home[0] == '/') {
    options.data_dir = (fs::path(home) / ".local/share/burner").string();
  } else {
    options.data_dir = exe_dir;
  }
  return options;
}

// Creates the folders both files need and remembers those that did not exist before, so that the
// destructor can undo exactly these. If only "/a" exists, an image "/a/b/c/x.img" records "/a/b"
// and "/a/b/c".
DriveFolders::DriveFolders(const std::string& image, const std::string& state) {
  for (const std::string& file : {image, state}) {
    const fs::path parent = fs::path(file).parent_path();
    std::vector<fs::path> missing;
    for (fs::path folder = parent; !folder.empty() && !fs::exists(folder); folder = folder.parent_path()) {
      // Walking upwards and inserting at the front puts outer folders before inner ones, the order
      // the destructor relies on.
      missing.insert(missing.begin(), folder);
      // The root is its own parent, so the walk would not end without this.
      if (folder == folder.parent_path()) break;
    }
    if (!parent.empty()) fs::create_directories(parent);
    // Done before the second file's turn: folders shared by both exist by then and are recorded
    // once.
    made_.insert(made_.end(), missing.begin(), missing.end());
  }
}

DriveFolders::~DriveFolders() {
  // Goes from the innermost folder outwards, because a folder can be removed only once it is
  // empty.
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
    std::error_code kept;  // a folder that holds something meanwhile stays
    fs::remove(*folder, kept);
  }
}

DriveMap::DriveMap(const DriveMapOptions& options, SgKernel& kernel, VirtualRecorderFactory factory)
    : kernel_(kernel), factory_(std::move(factory)) {
  std::vector<DriveMapEntry> recorders;
  if (!options.map_file.empty()) {
    std::error_code ec;
    // A missing map file is a normal case and no problem; one that exists but cannot be read is
    // reported.
    if (fs::exists(options.map_file, ec)) {
      std::string error;
      const std::string text = ReadSmallFile(options.map_file, &error);
      if (!error.empty()) {
        problems_.push_back(options.map_file + ": " + error);
      } else {
        DriveMapFile file =
            ParseDriveMapFile(text, fs::path(options.map_file).parent_path().string(), options.map_file);
        recorders = std::move(file.recorders);
        problems_.insert(problems_.end(), file.problems.begin(), file.problems.end());
      }
    }
  }

  std::set<char> taken;
  // The map file's letters are reserved first and real drives take the lowest ones left: if the
  // file names D, sr0 becomes E.
  for (const auto& recorder : recorders) taken.insert(recorder.letter);
  auto next_free = [&taken]() -> char {
    for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
      if (!taken.count(letter)) return letter;
    }
    return 0;
  };

  std::vector<DriveMapEntry> real = FindRealDrives(options.root);
  bool have_writer = false;
  for (auto& drive : real) {
    const char letter = next_free();
    if (letter == 0) {
      problems_.push_back(drive.device + " gets no drive letter: D to Z are all taken");
      continue;
    }
    taken.insert(letter);
    drive.letter = letter;
    // Reached only by drives that got a letter, so a writer without one does not stop the fallback
    // recorder.
    have_writer = have_writer || drive.writer;
    entries_.push_back(std::move(drive));
  }

  // The fallback is added only if the map file yields no usable recorder, no lettered real drive
  // can write and the options allow it.
  if (recorders.empty() && !have_writer && options.fallback_recorder) {
    const char letter = next_free();
    if (letter != 0) {
      DriveMapEntry fallback;
      fallback.kind = DriveKind::Virtual;
      fallback.letter = letter;
      fallback.fallback = true;
      fallback.image = (fs::path(options.data_dir) / (std::string(kFallbackName) + ".img")).string();
      fallback.state = fallback.image + ".state";
      fallback.medium = kFallbackMedium;
      recorders.push_back(std::move(fallback));
    } else {
      problems_.push_back("no drive letter is left for the virtual recorder");
    }
  }
  for (auto& recorder : recorders) entries_.push_back(std::move(recorder));
  // Letter order is more than display: AddressOf numbers the virtual recorders by their position
  // in this list.
  std::sort(entries_.begin(), entries_.end(),
            [](const DriveMapEntry& a, const DriveMapEntry& b) { return a.letter < b.letter; });

  // Adapter numbers: the kernel's hosts in ascending order, then one adapter
  // for the virtual recorders. Hosts first seen later are added after it.
  std::set<int> hosts;
  bool have_virtual = false;
  for (const auto& entry : entries_) {
    if (entry.kind == DriveKind::Real && entry.kernel_address) hosts.insert(entry.kernel_address->host);
    if (entry.kind == DriveKind::Virtual) have_virtual = true;
  }
  // A drive's adapter number is the position of its host here. Hosts 1 and 4 plus a recorder give
  // 1, 4, -1, hence adapters 0, 1 and 2. The -1 stands for the virtual adapter and cannot clash
  // with a host, which is never negative.
  adapters_.assign(hosts.begin(), hosts.end());
  if (have_virtual) adapters_.push_back(-1);

  // The drive scan looks at targets and LUNs 0 to 7 of each adapter: a
  // drive outside them is in no drive list, is named here and is not listed.
  // So is a virtual recorder whose files cannot be used (its image a FIFO,
  // its path through a file): the program would only find it dead.
  int virtual_index = 0;
  for (auto& entry : entries_) {
    const std::string name = std::string(1, entry.letter) + ": (" +
                             (entry.kind == DriveKind::Virtual ? entry.image : entry.device) + ")";
    if (entry.kind == DriveKind::Virtual) {
      entry.unusable = DriveFilesProblem(entry.image, entry.state);
      if (!entry.unusable.empty()) {
        // An unusable recorder still uses up a target number, because AddressOf counts every
        // virtual entry, listed or not. Skipping it here would let this check and the real
        // addresses drift apart.
        ++virtual_index;
        entry.listed = false;
        problems_.push_back(std::string(1, entry.letter) + ": " + entry.unusable +
                            "; the drive is left out of the drive lists");
      } else if (virtual_index++ >= kScannedTargets) {
        entry.listed = false;
        problems_.push_back(name + " is left out of the drive lists: the program reaches at most " +
                            std::to_string(kScannedTargets) + " virtual recorders");
      }
    } else if (entry.kernel_address &&
               (entry.kernel_address->target >= kScannedTargets || entry.kernel_address->lun >= kScannedTargets)) {
      entry.listed = false;
      problems_.push_back(name + " is left out of the drive lists: the program reaches SCSI targets and LUNs 0 to " +
                          std::to_string(kScannedTargets - 1) + " only");
    }
  }
}

DriveMap::~DriveMap() = default;

// Accepts lower case too. The pointer leads into entries_, which the methods here leave unchanged
// after construction, so it holds as long as the map.
const DriveMapEntry* DriveMap::Find(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& entry : entries_) {
    if (entry.letter == letter) return &entry;
  }
  return nullptr;
}

// Hides drives left out of the lists; Find, and with it Open, still reaches them.
const DriveMapEntry* DriveMap::FindListed(char letter) const {
  const DriveMapEntry* entry = Find(letter);
  return entry && entry->listed ? entry : nullptr;
}

std::optional<std::uint8_t> DriveMap::HostNumber(std::uint8_t kernel_host) {
  std::lock_guard lock(mutex_);
  auto it = std::find(adapters_.begin(), adapters_.end(), static_cast<int>(kernel_host));
  // A new host goes to the end rather than into sorted order, so numbers already handed out do not
  // shift. With 1, 4, -1 in place, host 6 becomes adapter 3.
  if (it == adapters_.end()) it = adapters_.insert(adapters_.end(), kernel_host);
  const auto number = static_cast<std::size_t>(it - adapters_.begin());
  // The transport reads adapter numbers as one digit.
  if (number > 9) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

// A virtual recorder's address comes from its place in the map, a real drive's from its open
// handle or, failing that, from what the kernel reported at construction. Empty means that the
// letter is unknown, the drive has no address, or its adapter number would exceed 9.
std::optional<ScsiAddress> DriveMap::AddressOf(char letter, const ScsiTarget* opened) {
  const DriveMapEntry* entry = Find(letter);
  if (!entry) return std::nullopt;
  if (entry->kind == DriveKind::Virtual) {
    std::uint8_t adapter = 0;
    {
      std::lock_guard lock(mutex_);
      // The search succeeds because the constructor adds the -1 whenever there is a virtual entry.
      const auto it = std::find(adapters_.begin(), adapters_.end(), -1);
      adapter = static_cast<std::uint8_t>(it - adapters_.begin());
    }
    if (adapter > 9) return std::nullopt;
    std::uint8_t target = 0;
    // The target is the number of virtual recorders with a lower letter: with recorders at E and G
    // and a real drive at F, G gets target 1.
    for (const auto& other : entries_) {
      if (&other == entry) break;
      if (other.kind == DriveKind::Virtual) ++target;
    }
    ScsiAddress address;
    address.host = adapter;
    address.target = target;
    return address;
  }
  std::optional<ScsiAddress> address = opened ? opened->Address() : std::nullopt;
  if (!address) address = entry->kernel_address;
  if (!address) return std::nullopt;
  // Replaces the kernel's host number with the map's adapter number; channel, target and LUN pass
  // through unchanged.
  const auto host = HostNumber(address->host);
  if (!host) return std::nullopt;
  address->host = *host;
  return address;
}

namespace {

// A handle on a virtual recorder. Every opener shares the map's one recorder
// object, as every handle on a real drive reaches the one drive; the object
// is made at the first command, so a handle that only asks for the address
// never loads the recorder's files.
class VirtualHandle final : public ScsiTarget {
 public:
  // Keeps a reference to the map and not a copy, so the map must outlive its handles.
  VirtualHandle(DriveMap& map, char letter) : map_(map), letter_(letter) {}
  ScsiResult Execute(const ScsiCommand& command) override {
    std::string message;
    // Asked anew at each command, so a loan takes effect at once. The shared pointer keeps the
    // recorder alive until this command ends, even if Lend drops the map's own reference
    // meanwhile.
    const auto recorder = map_.Recorder(letter_, &message);
    if (!recorder) {
      ScsiResult result;
      // Looks to the caller like a drive that could not be reached, with the reason in host_error.
      result.delivered = false;
      result.host_error = message;
      return result;
    }
    return recorder->Execute(command);
  }
  std::optional<ScsiAddress> Address() const override { return map_.AddressOf(letter_); }
  std::string Describe() const override {
    const DriveMapEntry* entry = map_.Find(letter_);
    return entry ? "virtual recorder " + entry->image : "virtual recorder";
  }

 private:
  DriveMap& map_;
  char letter_;
};

}  // namespace

// Checks the loan first, then returns the existing object, and only then makes a new one. Null
// comes with a message in every case.
std::shared_ptr<ScsiTarget> DriveMap::Recorder(char letter, std::string* message) {
  std::string ignored;
  if (!message) message = &ignored;
  const DriveMapEntry* entry = Find(letter);
  if (!entry || entry->kind != DriveKind::Virtual) {
    *message = std::string(1, letter) + ": no virtual recorder";
    return nullptr;
  }
  // Held until the object exists, so that two first commands at once cannot make two recorders on
  // the same files.
  std::lock_guard lock(mutex_);
  const std::string drive = std::string(1, entry->letter) + ": ";
  if (const auto loan = lent_.find(entry->letter); loan != lent_.end()) {
    *message = drive + "the drive is lent to " + loan->second;
    return nullptr;
  }
  // Creates an empty slot if there is none. A failed attempt leaves it empty, so the next command
  // tries again.
  auto& slot = recorders_[entry->letter];
  if (slot) return slot;
  if (!factory_) {
    *message = drive + "virtual recorders are not available in this program";
    return nullptr;
  }
  try {
    // If the factory throws or returns null, this object's destructor removes the folders just
    // created, unless files have appeared in them.
    DriveFolders folders(entry->image, entry->state);
    slot = factory_(*entry);
    if (slot) folders.Keep();
  } catch (const std::exception& e) {
    *message = drive + e.what();
    return nullptr;
  }
  if (!slot) *message = drive + "the virtual recorder could not be made";
  return slot;
}

// Null has two meanings, which `known` tells apart: no such letter, or a real drive, for which
// loans mean nothing.
const DriveMapEntry* DriveMap::LoanEntry(char letter, std::string* message, bool* known) const {
  const DriveMapEntry* entry = Find(letter);
  *known = entry != nullptr;
  if (!entry && message) *message = std::string(1, letter) + ": no such drive";
  return entry && entry->kind == DriveKind::Virtual ? entry : nullptr;
}

bool DriveMap::Lend(char letter, const std::string& holder, std::string* message) {
  bool known = false;
  const DriveMapEntry* entry = LoanEntry(letter, message, &known);
  // Lending a real drive succeeds without doing anything; only an unknown letter fails.
  if (!entry) return known;
  std::shared_ptr<ScsiTarget> recorder;
  {
    std::lock_guard lock(mutex_);
    // The loan is entered and the object taken out under one lock; otherwise a command in between
    // could make a new recorder on files already promised to the holder. Lending again just
    // replaces the holder's name.
    lent_[entry->letter] = holder;
    if (const auto it = recorders_.find(entry->letter); it != recorders_.end()) {
      // Moved out so that it can be released after the lock. A command still running holds its own
      // reference, and the object then lives until that command ends.
      recorder = std::move(it->second);
      recorders_.erase(it);
    }
  }
  // Dropped outside the lock: saving the state may take a moment.
  recorder.reset();
  return true;
}

bool DriveMap::TakeBack(char letter, std::string* message) {
  bool known = false;
  const DriveMapEntry* entry = LoanEntry(letter, message, &known);
  if (!entry) return known;
  {
    std::lock_guard lock(mutex_);
    // The loan has to go first, since Recorder refuses a lent drive, and the lock has to be
    // released because Recorder takes it itself.
    lent_.erase(entry->letter);
  }
  // Makes the recorder now rather than at the next command, so that the caller learns of a
  // failure. The loan stays ended even then.
  return Recorder(entry->letter, message) != nullptr;
}

// Both out-parameters may be null; they are pointed at locals so that the code below can write to
// them without checks.
std::unique_ptr<ScsiTarget> DriveMap::Open(char letter, bool writable, int* error, std::string* message) {
  int ignored_error = 0;
  std::string ignored_message;
  if (!error) error = &ignored_error;
  if (!message) message = &ignored_message;
  const DriveMapEntry* entry = Find(letter);
  if (!entry) {
    *error = ENOENT;
    *message = std::string(1, letter) + ": no such drive";
    return nullptr;
  }
  if (entry->kind == DriveKind::Virtual) {
    *error = 0;
    // Succeeds whatever state the recorder is in, and `writable` plays no part. A loan or an
    // unusable file shows only when a command is sent.
    return std::make_unique<VirtualHandle>(*this, entry->letter);
  }
  // On failure the error code left here supplies the message text and decides whether a hint about
  // groups is added.
  auto target = SgTarget::Open(kernel_, entry->device, writable, error);
  if (!target)
    *message = entry->device + " cannot be opened: " + SysErrorMessage(*error) +
               JoinGroupHint(entry->device, *error);
  return target;
}
