#pragma once
// Audio CDs: writes one CD-DA track per PCM source, track at once, on the
// drive a TSCSIDevice has selected, then closes the session (and the disc
// when asked). Sources are pulled block by block, so a decoder can feed the
// drive as it goes; the caller is asked between blocks whether to stop.
// A drive that answers it cannot take a block yet is waited for.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recorder/xrDriveWait.h"

class TSCSIDevice;

// 44.1 kHz, 16-bit little-endian, two channels: 588 frames a sector.
inline constexpr std::uint32_t kCddaSectorSize = 2352;
// Tracks shorter than four seconds are padded with silence: drives refuse
// to close a shorter audio track.
inline constexpr std::uint32_t kCddaMinTrackBlocks = 300;
inline constexpr std::uint32_t kCddaPregapBlocks = 150;

// One track's PCM. Read fills up to `length` bytes and returns how many it
// gave (0 at the end); a negative answer is a failure described in `error`.
struct TAudioSource {
  std::function<std::int64_t(std::uint8_t* buffer, std::size_t length, std::string& error)> Read;
  // The PCM bytes the source expects to give (for progress and the capacity
  // check); 0 when unknown.
  std::uint64_t ExpectedBytes = 0;
};

struct TAudioBurnResult {
  bool Ok = false;
  bool Aborted = false;
  std::string Error;       // the drive's or the source's text when not Ok
  int TracksWritten = 0;   // tracks closed on the disc
  // A track cut short: its index from 0 (-1 when no track was cut), the
  // blocks it holds and the blocks the whole track takes (0 when unknown).
  // A failure leaves it open on the disc, as the drive has it, and its
  // session with it: closed, it would read as a whole track. An abort fills
  // it up to the shortest track and closes it, and then the session.
  int PartialTrack = -1;
  std::uint32_t PartialBlocks = 0;
  std::uint32_t PartialTrackBlocks = 0;
  bool PartialClosed = false;
  // The session was closed at the end (and the disc with it, with CloseDisc).
  bool SessionClosed = false;
};

class TAudioWriter {
 public:
  explicit TAudioWriter(TSCSIDevice& device) : device_(device) {}

  bool TestWrite = false;
  // Close the disc after the session: no later session can be added.
  bool CloseDisc = true;
  // Write speed in kB/s for SET CD SPEED; 0xFFFF is the drive's fastest.
  std::uint16_t WriteSpeed = 0xFFFF;

  // Before a track's first block, and as its blocks go: track index from 0
  // and percent of the track (100 once the track is closed).
  std::function<void(int track, int percent)> OnProgress;
  // Asked between blocks and while the drive is waited for; true stops the
  // burn. What was written is closed, so the disc stays readable.
  std::function<bool()> ShouldAbort;

  TAudioBurnResult Write(std::vector<TAudioSource>& sources);

  // Blocks a track of `bytes` PCM bytes takes on the disc (padded up to a
  // whole sector and to the shortest track).
  static std::uint32_t TrackBlocks(std::uint64_t bytes);

 private:
  // False with the reason in result.Error (result.Aborted when ShouldAbort
  // stopped the wait for the drive).
  bool PrepareDrive(std::uint32_t needed, TAudioBurnResult& result);
  bool SetAudioWriteParameters();
  bool NextWritable(std::uint32_t& lba, std::uint16_t& track);
  TDriveWaitResult WriteBlocks(std::uint32_t lba, std::uint16_t count, const std::uint8_t* data);
  bool CloseTrack(std::uint16_t track);
  bool CloseSession();

  TSCSIDevice& device_;
};
