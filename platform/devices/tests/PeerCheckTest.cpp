// Standard MMC programs from Debian (sg3-utils, xorriso) against the virtual
// recorder, through the preload library that shows it to them as /dev/srN.
// Where they and the recorder disagree, the recorder is wrong.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/devices/VirtualRecorder.h"
#include "platform/devices/tests/DeviceFixtures.h"
#include "TestPaths.h"

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The first /dev/srN that does not exist, and the one after it.
std::pair<std::string, std::string> FreeDevicePaths() {
  std::vector<std::string> paths;
  for (int n = 0; paths.size() < 2; ++n) {
    const std::string path = "/dev/sr" + std::to_string(n);
    if (!std::filesystem::exists(path)) paths.push_back(path);
  }
  return {paths[0], paths[1]};
}

class PeerCheck : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"sg_inq", "sg_get_config", "sg_modes", "sg_readcap", "sg_raw"}) {
      if (!Installed(program)) GTEST_SKIP() << program << " is not installed (Debian package sg3-utils)";
    }
    if (!Installed("xorriso")) GTEST_SKIP() << "xorriso is not installed (Debian package xorriso)";
    preload_ = std::string(BurnerBinaryDir()) + "/bin/burner-preload.so";
    ASSERT_TRUE(std::filesystem::exists(preload_)) << preload_;

    std::tie(dvd_, cd_) = FreeDevicePaths();
    dir_.Write("DriveMap.ini", "[E]\nImage=e.img\nMedium=dvd+rw\n\n[F]\nImage=f.img\nMedium=cd-rw\n");
    // Formatting and blanking at once: the tests check results, not the
    // drive's pace.
    for (const auto& [image, medium] :
         {std::pair{"e.img", VirtualMedium::DvdPlusRw}, {"f.img", VirtualMedium::CdRw}}) {
      VirtualRecorderConfig config;
      config.image_path = dir_ / image;
      config.initial_medium = medium;
      VirtualRecorder::Open(config)->SetTimingPercent(0);
    }
    // A small file tree and its image, made without any drive.
    dir_.Write("src/readme.txt", "burned by the peer check\n");
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7919) >> 3);
    dir_.Write("src/data/block.bin", block);
    const Outcome mkisofs =
        Shell("xorriso -as mkisofs -quiet -R -J -o " + (dir_ / "test.iso") + " " + (dir_ / "src"));
    ASSERT_EQ(mkisofs.status, 0) << mkisofs.output;
  }

  Outcome Shell(const std::string& command) {
    Outcome run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> chunk;
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) run.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // A program with the recorders shown as drives.
  Outcome Client(const std::string& command) {
    return Shell("cd " + dir_.path() + " && BURNER_DRIVE_MAP=" + (dir_ / "DriveMap.ini") +
                 " BURNER_PRELOAD_DEVICES=" + dvd_ + "=E," + cd_ + "=F XDG_DATA_HOME=" + (dir_ / "data") +
                 " LD_PRELOAD=" + preload_ + " timeout 300 " + command);
  }

  // Fresh recorders for the two drives, formatting and blanking at once.
  void UseMedia(VirtualMedium dvd, VirtualMedium cd) {
    dir_.Write("DriveMap.ini", "[E]\nImage=e.img\nMedium=" + MediumKey(dvd) +
                                   "\n\n[F]\nImage=f.img\nMedium=" + MediumKey(cd) + "\n");
    for (const auto& [image, medium] : {std::pair{"e.img", dvd}, {"f.img", cd}}) {
      std::filesystem::remove(dir_ / (std::string(image) + ".state"));
      VirtualRecorderConfig config;
      config.image_path = dir_ / image;
      config.initial_medium = medium;
      auto drive = VirtualRecorder::Open(config);
      drive->InsertBlank(medium);
      drive->SetTimingPercent(0);
    }
  }

  // The recorder of a drive's image, for a look or a change between runs.
  std::unique_ptr<VirtualRecorder> Recorder(const std::string& image, bool look_only = true) {
    VirtualRecorderConfig config;
    config.image_path = dir_ / image;
    config.look_only = look_only;
    return VirtualRecorder::Open(config);
  }

  std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
  }

  void ExpectSameTree(const std::string& extracted) {
    for (const char* file : {"readme.txt", "data/block.bin"}) {
      std::ifstream a(dir_ / ("src/" + std::string(file)), std::ios::binary);
      std::ifstream b(extracted + "/" + file, std::ios::binary);
      const std::string left((std::istreambuf_iterator<char>(a)), {});
      const std::string right((std::istreambuf_iterator<char>(b)), {});
      EXPECT_FALSE(left.empty());
      EXPECT_TRUE(left == right) << file << " read back from the disc differs (" << right.size() << " bytes, "
                                 << left.size() << " expected)";
    }
  }

  TempDir dir_;
  std::string preload_, dvd_, cd_;
};

#define EXPECT_OUTPUT(run, text)                                                                             \
  do {                                                                                                       \
    const Outcome& r_ = (run);                                                                               \
    EXPECT_EQ(r_.status, 0) << r_.output;                                                                    \
    EXPECT_NE(r_.output.find(text), std::string::npos) << "expected \"" << (text) << "\" in\n" << r_.output; \
  } while (0)

}  // namespace

TEST_F(PeerCheck, Sg3UtilsSeeAnOpticalDrive) {
  EXPECT_OUTPUT(Client("sg_inq " + dvd_), "Peripheral device type: cd/dvd");
  EXPECT_OUTPUT(Client("sg_get_config " + dvd_), "Current profile: DVD+RW");
  EXPECT_OUTPUT(Client("sg_get_config " + cd_), "Current profile: CD-RW");
  EXPECT_OUTPUT(Client("sg_get_config --rt=2 --starting=0x2a " + dvd_), "DVD+RW feature");
  EXPECT_OUTPUT(Client("sg_modes -p 0x2a " + dvd_), "MM capabilities and mechanical status");
  EXPECT_OUTPUT(Client("sg_modes -p 0x05 " + cd_), "Write parameters");
  EXPECT_OUTPUT(Client("sg_readcap " + cd_), "Logical block length=2048 bytes");
  // An opcode the drive does not have: the answer a drive gives.
  const Outcome raw = Client("sg_raw " + dvd_ + " ff 00 00 00 00 00");
  EXPECT_NE(raw.output.find("Illegal Request"), std::string::npos) << raw.output;
}

// Each xorriso run costs about two seconds of its own waits after START
// STOP UNIT, so every run does as much as it can.
TEST_F(PeerCheck, XorrisoWritesAndReadsBackADvdPlusRw) {
  const Outcome blank = Client("xorriso -outdev " + dvd_ + " -toc");
  EXPECT_OUTPUT(blank, "Media current: DVD+RW");
  EXPECT_OUTPUT(blank, "Media status : is blank");

  const Outcome burn = Client("xorriso -as cdrecord -v dev=" + dvd_ + " test.iso");
  EXPECT_OUTPUT(burn, "completed successfully");
  EXPECT_OUTPUT(burn, "Media summary: 1 session");

  const Outcome read = Client("xorriso -osirrox on -indev " + dvd_ + " -toc -extract / out");
  EXPECT_OUTPUT(read, "ISO session  :   1 ,         0 ,");
  EXPECT_OUTPUT(read, "Extracted from ISO image");
  ExpectSameTree(dir_ / "out");

  const Outcome erased = Client("xorriso -outdev " + dvd_ + " -blank as_needed -toc");
  EXPECT_OUTPUT(erased, "Media status : is blank");
  EXPECT_OUTPUT(erased, "0 sessions");
}

TEST_F(PeerCheck, XorrisoWritesBlanksAndRewritesACdRw) {
  // Track at once: the recorder refuses session-at-once writes (the write
  // type at MODE SELECT, and the cue sheet), which cdrecord would choose for
  // one track on a blank CD.
  const Outcome closed = Client("xorriso -as cdrecord -v -tao dev=" + cd_ + " test.iso");
  EXPECT_OUTPUT(closed, "completed successfully");
  EXPECT_OUTPUT(closed, "is closed");
  EXPECT_OUTPUT(Client("xorriso -osirrox on -indev " + cd_ + " -extract / cd1"), "Extracted from ISO image");
  ExpectSameTree(dir_ / "cd1");

  const Outcome blank = Client("xorriso -outdev " + cd_ + " -blank fast -toc");
  EXPECT_OUTPUT(blank, "Media status : is blank");
  EXPECT_OUTPUT(blank, "0 sessions");

  const Outcome appendable = Client("xorriso -as cdrecord -v -tao -multi dev=" + cd_ + " test.iso");
  EXPECT_OUTPUT(appendable, "completed successfully");
  EXPECT_OUTPUT(appendable, "is appendable");
  EXPECT_OUTPUT(Client("xorriso -osirrox on -indev " + cd_ + " -extract / cd2"), "Extracted from ISO image");
  ExpectSameTree(dir_ / "cd2");
}

// Programs that treat the drive as a file: block reads and seeks, its size,
// its real path, and a descriptor handed on through dup and exec.
TEST_F(PeerCheck, DriveReadsLikeABlockDevice) {
  if (!Installed("blockdev") || !Installed("dd")) GTEST_SKIP() << "util-linux or coreutils missing";
  {
    VirtualRecorderConfig config;
    config.image_path = dir_ / "e.img";
    VirtualRecorder::Open(config)->ImportIso(dir_ / "test.iso", VirtualMedium::DvdPlusR, false);
  }
  const std::string pvd = " bs=2048 skip=16 count=1 status=none";
  const std::string id = " | head -c 6 | tail -c 5";
  EXPECT_OUTPUT(Client("dd if=" + dvd_ + pvd + id), "CD001");
  EXPECT_OUTPUT(Client("realpath " + dvd_), dvd_);
  const Outcome size = Client("blockdev --getsize64 " + dvd_);
  ASSERT_EQ(size.status, 0) << size.output;
  EXPECT_GE(std::stoull(size.output), std::filesystem::file_size(dir_ / "test.iso"));
  // bash opens the drive, hands it to dd as its input (dup2) and runs dd
  // (exec): dd reads the disc through a descriptor it never opened.
  EXPECT_OUTPUT(Client("bash -c 'exec 3<" + dvd_ + "; dd" + pvd + " <&3" + id + "'"), "CD001");

  // A next session's image made against the disc: mkisofs reads the old
  // tree through the drive file.
  const Outcome msinfo = Client("xorriso -as cdrecord -msinfo dev=" + dvd_ + " | tail -n 1");
  ASSERT_EQ(msinfo.status, 0) << msinfo.output;
  const std::string ms = msinfo.output.substr(0, msinfo.output.find('\n'));
  ASSERT_NE(ms.find(','), std::string::npos) << msinfo.output;
  EXPECT_OUTPUT(Client("xorriso -as mkisofs -M " + dvd_ + " -C " + ms + " -J -R -o next.iso src"),
                "completed successfully");
}

// cdrecord's successor and growisofs on write-once media: wodim simulates a
// CD-R written at once, writes it track at once and reads its TOC back;
// growisofs writes a DVD-R disc at once, which the drive closes when the
// last block is flushed.
TEST_F(PeerCheck, WodimAndGrowisofsBurnWriteOnceMedia) {
  if (!Installed("wodim") || !Installed("growisofs") || !Installed("dvd+rw-mediainfo"))
    GTEST_SKIP() << "wodim, growisofs or dvd+rw-mediainfo missing (Debian packages wodim, growisofs, dvd+rw-tools)";
  dir_.Write("DriveMap.ini", "[E]\nImage=r.img\nMedium=dvd-r\n\n[F]\nImage=c.img\nMedium=cd-r\n");
  for (const auto& [image, medium] : {std::pair{"r.img", VirtualMedium::DvdR}, {"c.img", VirtualMedium::CdR}}) {
    VirtualRecorderConfig config;
    config.image_path = dir_ / image;
    config.initial_medium = medium;
    VirtualRecorder::Open(config)->SetTimingPercent(0);
  }

  // A simulated session at once moves the laser and records nothing.
  EXPECT_OUTPUT(Client("wodim -v -sao -dummy gracetime=0 dev=" + cd_ + " test.iso"), "Sending CUE sheet...");
  EXPECT_OUTPUT(Client("xorriso -outdev " + cd_ + " -toc"), "Media status : is blank");
  const Outcome tao = Client("wodim -v -tao gracetime=0 dev=" + cd_ + " test.iso");
  EXPECT_OUTPUT(tao, "Fixating...");
  const Outcome toc = Client("wodim -toc dev=" + cd_);
  EXPECT_OUTPUT(toc, "first: 1 last 1");
  EXPECT_OUTPUT(toc, "track:   1 lba:         0");
  // The lead-out follows the track's two run-out blocks.
  char lead_out[64];
  std::snprintf(lead_out, sizeof lead_out, "track:lout lba: %9ju",
                std::uintmax_t{std::filesystem::file_size(dir_ / "test.iso") / 2048 + 2});
  EXPECT_OUTPUT(toc, lead_out);
  EXPECT_OUTPUT(Client("xorriso -osirrox on -indev " + cd_ + " -extract / cd"), "Extracted from ISO image");
  ExpectSameTree(dir_ / "cd");

  const Outcome dao = Client("growisofs -use-the-force-luke=dao -Z " + dvd_ + "=test.iso");
  EXPECT_OUTPUT(dao, "engaging DVD-R DAO");
  const Outcome info = Client("dvd+rw-mediainfo " + dvd_);
  EXPECT_OUTPUT(info, "Disc status:           complete");
  EXPECT_OUTPUT(info, "State of Last Session: complete");
  EXPECT_OUTPUT(info, "Media Book Type:       25h, DVD-R book");
  EXPECT_OUTPUT(info, "Media ID:              BURNERVR-R01");  // pressed into the lead-in, kept when written
  EXPECT_OUTPUT(Client("xorriso -osirrox on -indev " + dvd_ + " -extract / dvd"), "Extracted from ISO image");
  ExpectSameTree(dir_ / "dvd");
}

// dvd+rw-mediainfo on each kind of DVD: the profile, the maker's media ID
// (ADIP of +R/+RW, pre-recorded lead-in of -R/-RW), the end of the data area
// from the physical format information, and the book type. The tool prints
// the book type of the first structure it reads from its buffer before the
// read, so only its second read (format 00h after 10h, on -R/-RW) shows our
// book; the others are checked byte by byte in the recorder's own tests.
// cdrskin reads the -R/-RW media ID on its own.
TEST_F(PeerCheck, MediainfoNamesEachDvdMedium) {
  if (!Installed("dvd+rw-mediainfo")) GTEST_SKIP() << "dvd+rw-mediainfo missing (Debian package dvd+rw-tools)";
  const std::uintmax_t iso_blocks = std::filesystem::file_size(dir_ / "test.iso") / 2048;
  struct Row {
    VirtualMedium medium;
    std::string mounted, media_id, book;  // empty: no such line
    std::uintmax_t lead_out;
  } const rows[] = {
      {VirtualMedium::DvdRom, "10h, DVD-ROM", "", "", iso_blocks},
      {VirtualMedium::DvdR, "11h, DVD-R Sequential", "BURNERVR-R01", "25h, DVD-R book [revision 5]", 2298496},
      {VirtualMedium::DvdRwSequential, "14h, DVD-RW Sequential", "BURNERVR-W01", "32h, DVD-RW book [revision 2]",
       2297888},
      {VirtualMedium::DvdRwRestricted, "13h, DVD-RW Restricted Overwrite", "BURNERVR-W01",
       "32h, DVD-RW book [revision 2]", 2297888},
      {VirtualMedium::DvdRam, "12h, DVD-RAM", "", "", 2236704},
      {VirtualMedium::DvdPlusRw, "1Ah, DVD+RW", "BURNERVR/W01", "", 0},  // not formatted yet: no data area
      {VirtualMedium::DvdPlusR, "1Bh, DVD+R", "BURNERVR/R01", "", 2295104},
      {VirtualMedium::DvdPlusRDl, "2Bh, DVD+R Double Layer", "BURNERVR/R01", "", 2086912},  // the first layer's end
  };
  const bool cdrskin = Installed("cdrskin");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mounted);
    const std::string image = MediumKey(row.medium) + ".img";
    dir_.Write("DriveMap.ini", "[E]\nImage=" + image + "\nMedium=" + MediumKey(row.medium) + "\n");
    {
      VirtualRecorderConfig config;
      config.image_path = dir_ / image;
      config.initial_medium = row.medium == VirtualMedium::DvdRom ? VirtualMedium::DvdR : row.medium;
      auto drive = VirtualRecorder::Open(config);
      if (row.medium == VirtualMedium::DvdRom) drive->ImportIso(dir_ / "test.iso", VirtualMedium::DvdRom);
    }
    const Outcome info = Client("dvd+rw-mediainfo " + dvd_);
    EXPECT_OUTPUT(info, " Mounted Media:         " + row.mounted + "\n");
    if (row.media_id.empty()) {
      EXPECT_EQ(info.output.find("Media ID:"), std::string::npos) << info.output;
    } else {
      EXPECT_OUTPUT(info, " Media ID:              " + row.media_id + "\n");
    }
    if (!row.book.empty()) EXPECT_OUTPUT(info, "READ DVD STRUCTURE[#0h]:\n Media Book Type:       " + row.book);
    EXPECT_OUTPUT(info, " Legacy lead-out at:    " + std::to_string(row.lead_out) + "*2KB");
    if (row.medium == VirtualMedium::DvdRom) EXPECT_OUTPUT(info, "DVD-ROM media detected");
    if (row.medium == VirtualMedium::DvdPlusRDl) EXPECT_OUTPUT(info, "L0 Data Zone Capacity: 2086912*2KB");
    if (cdrskin && row.media_id.find('-') != std::string::npos) {
      EXPECT_OUTPUT(Client("cdrskin -minfo dev=" + dvd_), "Product Id:    " + row.media_id + "\n");
    }
  }
}

// cdrdao sends its no-data commands (REZERO UNIT, TEST UNIT READY) with no
// transfer direction, which the kernel takes; it reads the TOC and session
// layout of a two-session CD-R that wodim wrote and reports what the drive's
// own summary holds. cdrdao alone takes the next session to start a pre-gap
// after the next writable address the drive reports with session at once
// chosen: it names an address 150 blocks late, and the session it would
// write there is refused with its cue sheet, before any block is sent.
TEST_F(PeerCheck, CdrdaoReadsTheSessionsOfAMultiSessionCd) {
  if (!Installed("wodim") || !Installed("cdrdao"))
    GTEST_SKIP() << "wodim or cdrdao missing (Debian packages wodim, cdrdao)";
  dir_.Write("DriveMap.ini", "[E]\nImage=r.img\nMedium=dvd-r\n\n[F]\nImage=c.img\nMedium=cd-r\n");
  for (int session = 0; session < 2; ++session) {
    EXPECT_OUTPUT(Client("wodim -v -tao -multi gracetime=0 dev=" + cd_ + " test.iso"), "Fixating...");
  }
  VirtualDiscSummary disc;
  {
    VirtualRecorderConfig config;
    config.image_path = dir_ / "c.img";
    config.look_only = true;
    disc = VirtualRecorder::Open(config)->Summary();
  }
  ASSERT_EQ(disc.tracks.size(), 2u);
  const VirtualTrackSummary& second = disc.tracks[1];

  const Outcome info = Client("cdrdao disk-info --device " + cd_);
  EXPECT_OUTPUT(info, "Sessions             : 2");
  EXPECT_OUTPUT(info, "Last Track           : 2");
  EXPECT_OUTPUT(info, "Appendable           : yes");
  EXPECT_OUTPUT(info, "Start of last session: " + std::to_string(second.start) + " (");
  EXPECT_OUTPUT(info, "Start of new session : " + std::to_string(disc.next_writable + 150) + " (");

  const Outcome toc = Client("cdrdao read-toc --session 2 --device " + cd_ + " --datafile s2.bin s2.toc");
  EXPECT_OUTPUT(toc, "Reading of toc data finished successfully.");
  // cdrdao tells the data mode from the raw sector READ CD returns, and
  // only guesses it when the sector lacks its EDC/ECC.
  EXPECT_OUTPUT(toc, "Analyzing track 01 (MODE1)");
  EXPECT_EQ(toc.output.find("Cannot determine mode"), std::string::npos) << toc.output;
  std::ifstream file(dir_ / "s2.toc");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(text.find("TRACK MODE1"), std::string::npos) << text;
  EXPECT_NE(text.find("length in bytes: " + std::to_string(std::uint64_t{second.size} * 2048)), std::string::npos)
      << text;

  dir_.Write("third.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"test.iso\"\n");
  const Outcome third = Client("cdrdao write -n --force --multi --device " + cd_ + " third.toc");
  EXPECT_NE(third.status, 0) << third.output;
  VirtualRecorderConfig config;
  config.image_path = dir_ / "c.img";
  config.look_only = true;
  EXPECT_EQ(VirtualRecorder::Open(config)->Summary().tracks.size(), 2u) << "nothing was written";
}

namespace {

// Stereo 16-bit samples at 44.1 kHz behind the 44-byte header of a WAV file.
std::string Wav(const std::string& pcm) {
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const auto size = static_cast<std::uint32_t>(pcm.size());
  return "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
         le(176400, 4) + le(4, 2) + le(16, 2) + "data" + le(size, 4) + pcm;
}

constexpr std::size_t kCdda = 2352;

}  // namespace

// Track at once, wodim and cdrskin send nothing but SYNCHRONIZE CACHE
// between the tracks of a session. Three WAV files make three audio
// tracks: cdparanoia finds them where they start and reads each back with
// its samples and the 2-second pre-gap of silence of the track after it.
// Two images make two data tracks, the second one readable at its start
// after the first one's run-out and its own pre-gap. wodim lists only the
// write modes the drive has.
TEST_F(PeerCheck, TrackAtOnceBurnsOneTrackPerFile) {
  for (const char* program : {"wodim", "cdrskin", "cdparanoia"}) {
    if (!Installed(program))
      GTEST_SKIP() << program << " missing (Debian packages wodim, cdrskin, cdparanoia)";
  }
  constexpr std::size_t kBlocks = 375;  // five seconds: wodim takes no track under four
  // Noise: cdparanoia lines up its overlapping reads by content, which a
  // pattern that repeats would mislead.
  std::string pcm[3];
  std::uint32_t noise = 12345;
  for (int t = 0; t < 3; ++t) {
    pcm[t].resize(kBlocks * kCdda);
    for (char& byte : pcm[t]) {
      noise = noise * 1664525u + 1013904223u;
      byte = static_cast<char>(noise >> 24);
    }
    dir_.Write("t" + std::to_string(t + 1) + ".wav", Wav(pcm[t]));
  }
  for (const char* burn : {"wodim -v -audio -tao", "cdrskin -v -tao -audio"}) {
    SCOPED_TRACE(burn);
    UseMedia(VirtualMedium::DvdR, VirtualMedium::CdR);
    const Outcome burned = Client(std::string(burn) + " gracetime=0 dev=" + cd_ + " t1.wav t2.wav t3.wav");
    ASSERT_EQ(burned.status, 0) << burned.output;
    if (std::string(burn).starts_with("wodim")) EXPECT_OUTPUT(burned, "Supported modes: TAO PACKET SAO\n");

    const Outcome toc = Client("cdparanoia -d " + cd_ + " -Q");
    EXPECT_OUTPUT(toc, "  1.      525 [00:07.00]        0 [00:00.00]");
    EXPECT_OUTPUT(toc, "  2.      525 [00:07.00]      525 [00:07.00]");
    EXPECT_OUTPUT(toc, "  3.      375 [00:05.00]     1050 [00:14.00]");
    EXPECT_OUTPUT(toc, "TOTAL    1425 [00:19.00]");
    for (int t = 1; t <= 3; ++t) std::filesystem::remove(dir_ / ("track0" + std::to_string(t) + ".cdda.wav"));
    const Outcome read = Client("cdparanoia -d " + cd_ + " -q -B");
    ASSERT_EQ(read.status, 0) << read.output;
    for (int t = 0; t < 3; ++t) {
      SCOPED_TRACE("track " + std::to_string(t + 1));
      const std::string wav = ReadFile(dir_ / ("track0" + std::to_string(t + 1) + ".cdda.wav"));
      ASSERT_GT(wav.size(), 44u);
      const std::string silence(t < 2 ? 150 * kCdda : 0, '\0');
      EXPECT_TRUE(wav.substr(44) == pcm[t] + silence)
          << wav.size() - 44 << " bytes read back, " << pcm[t].size() + silence.size() << " expected";
    }
  }

  // Data: the second image after the first one's two run-out blocks and
  // its own pre-gap.
  UseMedia(VirtualMedium::DvdR, VirtualMedium::CdR);
  const Outcome second_image =
      Shell("xorriso -as mkisofs -quiet -R -J -o " + (dir_ / "second.iso") + " " + (dir_ / "src/data"));
  ASSERT_EQ(second_image.status, 0) << second_image.output;
  EXPECT_OUTPUT(Client("wodim -v -tao -data gracetime=0 dev=" + cd_ + " test.iso second.iso"), "Fixating...");
  const std::uint64_t first_blocks = std::filesystem::file_size(dir_ / "test.iso") / 2048;
  const std::uint64_t second_start = first_blocks + 2 + 150;
  const Outcome toc = Client("wodim -toc dev=" + cd_);
  EXPECT_OUTPUT(toc, "first: 1 last 2");
  char line[64];
  std::snprintf(line, sizeof line, "track:   2 lba: %9ju", std::uintmax_t{second_start});
  EXPECT_OUTPUT(toc, line);
  const std::string second = ReadFile(dir_ / "second.iso");
  const Outcome copy = Client("dd if=" + cd_ + " of=track2.bin bs=2048 skip=" + std::to_string(second_start) +
                              " count=" + std::to_string(second.size() / 2048) + " status=none");
  ASSERT_EQ(copy.status, 0) << copy.output;
  EXPECT_TRUE(ReadFile(dir_ / "track2.bin") == second) << "the second track reads back as its image";
}

// A next session built from cdrskin's multi-session figures: they name the
// address wodim and the drive's own summary name, whatever write type the
// program left in page 05h when it asked, so the second session's tree,
// which lies where the figures said, reads back whole.
TEST_F(PeerCheck, CdrskinMultiSessionFiguresGiveAReadableNextSession) {
  for (const char* program : {"wodim", "cdrskin", "isoinfo"}) {
    if (!Installed(program))
      GTEST_SKIP() << program << " missing (Debian packages wodim, cdrskin, genisoimage)";
  }
  UseMedia(VirtualMedium::DvdR, VirtualMedium::CdR);
  EXPECT_OUTPUT(Client("cdrskin -v -tao -multi gracetime=0 dev=" + cd_ + " test.iso"), "burning done");
  const std::uint32_t next = Recorder("f.img")->Summary().next_writable;
  const Outcome cdrskin_ms = Client("cdrskin -msinfo dev=" + cd_ + " 2>/dev/null | tail -n 1");
  const Outcome wodim_ms = Client("wodim -msinfo dev=" + cd_ + " 2>/dev/null | tail -n 1");
  EXPECT_EQ(cdrskin_ms.output, "0," + std::to_string(next) + "\n");
  EXPECT_EQ(wodim_ms.output, "0," + std::to_string(next) + "\n");
  const std::string ms = cdrskin_ms.output.substr(0, cdrskin_ms.output.find('\n'));

  dir_.Write("next/added.txt", "written in the second session\n");
  EXPECT_OUTPUT(Client("xorriso -as mkisofs -R -J -M " + cd_ + " -C " + ms + " -o next.iso next"),
                "completed successfully");
  EXPECT_OUTPUT(Client("cdrskin -v -tao -multi gracetime=0 dev=" + cd_ + " next.iso"), "burning done");
  const Outcome listing = Client("isoinfo -R -l -i " + cd_ + " -T " + std::to_string(next));
  EXPECT_OUTPUT(listing, "added.txt");
  EXPECT_OUTPUT(listing, "readme.txt");
  EXPECT_OUTPUT(Client("xorriso -osirrox on -indev " + cd_ + " -extract / two"), "Extracted from ISO image");
  ExpectSameTree(dir_ / "two");
  EXPECT_EQ(ReadFile(dir_ / "two/added.txt"), "written in the second session\n");
}

// Programs that write the drive as a file (growisofs writes DVD-RAM with
// pwrite64, dd writes what it is given) reach the disc where the block
// device takes writes, in whole blocks or parts of them; elsewhere they
// fail as there: a read-only descriptor, a sequential medium, an empty
// drive. A way of writing the library does not carry out fails too, and
// never lands anywhere but on the disc.
TEST_F(PeerCheck, BlockWritesReachTheDiscOrFail) {
  if (!Installed("growisofs") || !Installed("dd"))
    GTEST_SKIP() << "growisofs or dd missing (Debian packages growisofs, coreutils)";
  UseMedia(VirtualMedium::DvdRam, VirtualMedium::CdR);
  const std::string iso = ReadFile(dir_ / "test.iso");
  EXPECT_OUTPUT(Client("growisofs -Z " + dvd_ + "=test.iso"), "builtin_dd");
  Recorder("e.img")->ExportIso(dir_ / "ram.iso");
  EXPECT_TRUE(ReadFile(dir_ / "ram.iso").substr(0, iso.size()) == iso) << "the disc holds the image";
  EXPECT_OUTPUT(Client("xorriso -osirrox on -indev " + dvd_ + " -extract / ram"), "Extracted from ISO image");
  ExpectSameTree(dir_ / "ram");

  // A formatted DVD+RW, written 1000 bytes at a time from byte 3000 on: the
  // blocks written in part keep the rest of their bytes.
  Recorder("e.img", false)->ImportIso(dir_ / "test.iso", VirtualMedium::DvdPlusRw);
  dir_.Write("patch.bin", std::string(10007, 'P'));
  const Outcome patched = Client("dd if=patch.bin of=" + dvd_ + " bs=1000 seek=3 conv=notrunc status=none");
  EXPECT_EQ(patched.status, 0) << patched.output;
  std::string expected = iso;
  expected.replace(3000, 10007, std::string(10007, 'P'));
  Recorder("e.img")->ExportIso(dir_ / "plus.iso");
  EXPECT_TRUE(ReadFile(dir_ / "plus.iso").substr(0, expected.size()) == expected);

  struct Refused {
    const char* name;
    std::string command;
    std::string error;
  } const refused[] = {
      {"a CD-R", "dd if=test.iso of=" + cd_ + " bs=2048 status=none", "Read-only file system"},
      {"a read-only descriptor", "bash -c 'exec 3<" + dvd_ + "; printf x >&3'", "Bad file descriptor"},
      {"past the disc's end",
       "dd if=patch.bin of=" + dvd_ +
           " bs=2048 seek=" + std::to_string(SpecOf(VirtualMedium::DvdPlusRw).capacity) + " status=none",
       "No space left on device"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    const Outcome run = Client(r.command);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(r.error), std::string::npos) << run.output;
  }
  // A blocking open for writing fails at once on a disc the block device
  // cannot write, as the kernel's driver refuses it; the burning programs'
  // non-blocking open goes through.
  for (const std::string& command : {"bash -c 'exec 3>" + cd_ + "'", "bash -c 'printf x >" + cd_ + "'",
                                     "bash -c 'printf x | tee " + cd_ + "'"}) {
    SCOPED_TRACE(command);
    const Outcome run = Client(command);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("Read-only file system"), std::string::npos) << run.output;
  }
  // A stream opened with fopen (tee writes through one) writes the disc as
  // write() does.
  const Outcome teed = Client("bash -c 'head -c 5000 patch.bin | tee " + dvd_ + " >/dev/null'");
  EXPECT_EQ(teed.status, 0) << teed.output;
  expected.replace(0, 5000, std::string(5000, 'P'));
  Recorder("e.img")->ExportIso(dir_ / "teed.iso");
  EXPECT_TRUE(ReadFile(dir_ / "teed.iso").substr(0, expected.size()) == expected);
  if (Installed("python3")) {
    const Outcome opens = Client(
        "python3 -c \"import os, errno\n"
        "for flags in (os.O_RDWR, os.O_WRONLY, os.O_RDWR | os.O_NONBLOCK, os.O_RDONLY):\n"
        "  try: os.close(os.open('" +
        cd_ +
        "', flags)); print('opened')\n"
        "  except OSError as e: print(errno.errorcode[e.errno])\n\"");
    EXPECT_EQ(opens.output, "EROFS\nEROFS\nopened\nopened\n");
  }
  EXPECT_EQ(Recorder("f.img")->Summary().status, "blank");
  if (Installed("python3")) {
    const Outcome gathered =
        Client("python3 -c \"import os; os.writev(os.open('" + dvd_ + "', os.O_RDWR), [b'x'])\"");
    EXPECT_NE(gathered.status, 0) << gathered.output;
  }
  Recorder("e.img", false)->RemoveMedium();
  const Outcome empty = Client("dd if=patch.bin of=" + dvd_ + " bs=2048 status=none");
  EXPECT_NE(empty.status, 0);
  EXPECT_NE(empty.output.find("No medium found"), std::string::npos) << empty.output;
}

// READ DVD STRUCTURE as it reaches a program, byte by byte: the physical
// format information (00h) and, on recordable media, the control data
// zone's copy of it (10h) start with the medium's own book type.
// dvd+rw-mediainfo's "Media Book Type" line is no judge: it takes the byte
// its buffer held before the read (what GET CONFIGURATION's reserved byte
// left there: 00h, on a real drive too), so only -R/-RW's second line shows
// a book. Given a second argument it dumps the bytes the read brought,
// and those are checked: the book type reaches its buffer.
TEST_F(PeerCheck, EachDvdMediumNamesItsBook) {
  struct Row {
    VirtualMedium medium;
    std::uint8_t book;
  } const rows[] = {
      {VirtualMedium::DvdRam, 0x1},          {VirtualMedium::DvdR, 0x2},
      {VirtualMedium::DvdRwSequential, 0x3}, {VirtualMedium::DvdRwRestricted, 0x3},
      {VirtualMedium::DvdPlusRw, 0x9},       {VirtualMedium::DvdPlusR, 0xA},
      {VirtualMedium::DvdPlusRDl, 0xE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(MediumKey(row.medium));
    UseMedia(row.medium, VirtualMedium::CdR);
    for (const char* format : {"00", "10"}) {
      const Outcome raw = Client("sg_raw -r 8 " + dvd_ + " ad 00 00 00 00 00 00 " + format + " 00 08 00 00");
      ASSERT_EQ(raw.status, 0) << raw.output;
      // The dump's first line: offset, then the bytes in hex.
      const auto at = raw.output.find("\n 00     ");
      ASSERT_NE(at, std::string::npos) << raw.output;
      const unsigned byte4 = std::stoul(raw.output.substr(at + 9 + 4 * 3, 2), nullptr, 16);
      EXPECT_EQ(byte4 >> 4, row.book) << "format " << format << "\n" << raw.output;
    }
  }
  if (!Installed("dvd+rw-mediainfo"))
    GTEST_SKIP() << "dvd+rw-mediainfo missing (Debian package dvd+rw-tools)";
  const struct {
    VirtualMedium medium;
    std::string dump;  // the structure whose dump starts with the book
  } dumps[] = {
      {VirtualMedium::DvdPlusR, "READ DVD STRUCTURE[#0h]:\ta1 "},
      {VirtualMedium::DvdPlusRw, "READ DVD STRUCTURE[#0h]:\t92 "},
      {VirtualMedium::DvdR, "READ DVD STRUCTURE[#10h]:\t25 "},
  };
  for (const auto& d : dumps) {
    SCOPED_TRACE(MediumKey(d.medium));
    UseMedia(d.medium, VirtualMedium::CdR);
    EXPECT_OUTPUT(Client("dvd+rw-mediainfo " + dvd_ + " -v"), d.dump);
  }
  EXPECT_OUTPUT(Client("dvd+rw-mediainfo " + dvd_), "[#0h]:\n Media Book Type:       25h, DVD-R book");
}
