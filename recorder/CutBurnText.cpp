// The words for what a cut burn left on the disc (see CutBurnText.h).

#include "recorder/CutBurnText.h"

#include "platform/core/Formats.h"

namespace {

// Turns the counts and flags of a cut burn into English, without asking the drive anything or
// keeping any state, so a text is only as right as the struct it is given. A data burn is told by
// one of two builders, chosen by disc type: one goes by the stage reached and what was held back,
// the other joins clauses on the track, its session and the disc's status. The abort texts tell
// beforehand what such a burn would leave, and the audio texts join track numbers to lengths
// already put in words. The small helpers return fragments that callers set into sentences, so
// their case and punctuation must fit each caller.
std::string Blocks(std::int64_t sectors) { return FormatFloat("#,##0", static_cast<double>(sectors)); }
// A sector is 2,048 bytes and a megabyte here 1,048,576: 540 sectors are 1,105,920 bytes, shown as
// 1.05. The double divisor keeps the fraction.
std::string Megabytes(std::int64_t sectors) { return FormatFloat("#,##0.00", sectors * 2048 / 1048576.0); }

// "540 of the new volume's 2,690 blocks (1.05 of 5.25 MB)"
std::string WrittenOf(const TCutBurn& cut, const char* whose) {
  return Blocks(cut.Written) + " of " + whose + " " + Blocks(cut.TrackSectors) + " blocks (" +
         Megabytes(cut.Written) + " of " + Megabytes(cut.TrackSectors) + " MB)";
}

// Whose blocks the track holds: "the image", "the new session".
std::string Whose(const TCutBurn& cut) {
  // Tested before Start because an image counts as an image whatever its first sector; for the
  // rest, a start past 0 means a session put after an earlier volume.
  if (cut.Image) return "the image";
  return cut.Start > 0 ? "the new session" : "the new volume";
}

// What the disc shows while the blocks that make the new volume the disc's
// are not on it, said after a colon.
std::string WithoutTheNewVolume(const TCutBurn& cut) {
  // Both results begin in lower case and end with a full stop, so a caller must lead into them and
  // add nothing after.
  if (!cut.Image && cut.Start > 0)
    return "its earlier contents are still there and read as before, without the new files. It can take "
           "another burn.";
  std::string text = "it holds no file system";
  // An image overwrites from the front, so Written is also how far the old contents are gone: 540
  // taken gives "gone from its first 540 blocks".
  text += cut.Image ? "; what it held before is gone from its first " + Blocks(cut.Written) + " blocks."
                    : ", as before the burn.";
  return text + " It can take another burn, written from its start again.";
}

// What is held back to go last, as ", but not ..." goes on: the volume
// descriptors, and on an image with UDF its recognition sectors and anchors.
std::string HeldBack(const TCutBurn& cut) {
  // The words follow a "but", and the negation is part of them because two missing things need
  // "neither ... nor".
  return cut.UdfHeld ? "neither its volume descriptors nor its UDF recognition sectors and anchors"
                     : "not its volume descriptors";
}

std::string OverwritableDisc(const TCutBurn& cut) {
  // Stages that can be told from their own flags return here; a break leads to the tests below,
  // which go by what the drive took.
  switch (cut.Stage) {
    case TCutStage::Data:
      break;
    case TCutStage::Flush:
      // With nothing held back there is no missing piece to name, so this says only that old and
      // new blocks may be mixed.
      if (!cut.DescriptorsHeld && !cut.UdfHeld)
        return "The drive took all " + Blocks(cut.TrackSectors) + " blocks of " + Whose(cut) +
               " but failed to write them out of its cache: the disc holds what of them it wrote, from its "
               "start over what it held there before. It can take another burn.";
      return "The drive took all " + Blocks(cut.TrackSectors) + " blocks of " + Whose(cut) +
             " but failed to write them out of its cache, so " +
             (cut.UdfHeld ? "neither its volume descriptors nor its UDF recognition sectors and anchors went"
                          : "its volume descriptors did not go") +
             " to the disc: " + WithoutTheNewVolume(cut);
    case TCutStage::Recognition:
      // Comes before the DescriptorsSent test: a refused anchor means the descriptors are already
      // written, and the vaguer flush text would hide that the ISO 9660 side reads whole.
      if (cut.AnchorRefused)
        return "The disc holds all " + Blocks(cut.TrackSectors) +
               " blocks of the image and its volume descriptors, so its ISO 9660 file system reads whole, "
               "but the drive failed on its UDF anchors: a UDF reader finds no volume on it. It can take "
               "another burn.";
      // The descriptors went out, so saying they were not written would be false; the flush text
      // after the switch fits instead.
      if (cut.DescriptorsSent) break;
      return "The disc holds all " + Blocks(cut.TrackSectors) + " blocks of " + Whose(cut) +
             ", but the drive failed to write the volume descriptors that make them the disc's: " +
             WithoutTheNewVolume(cut);
    case TCutStage::Close:
      return "All " + Blocks(cut.TrackSectors) +
             " blocks of the new volume and its volume descriptors were written, but the drive failed to "
             "close the disc: a reader finds the new volume; read it back before you trust it.";
  }
  if (cut.DescriptorsSent) {
    return "All " + Blocks(cut.TrackSectors) +
           " blocks of the new volume and its volume descriptors went to the drive, "
           "but it failed to flush them: the disc may show the new volume; read it back before you trust it.";
  }
  // Must precede the texts below, which would otherwise speak of a disc holding 0 blocks of
  // something.
  if (cut.Written == 0) return "Nothing of the new volume was written: the disc holds what it held before.";
  if (!cut.DescriptorsHeld && !cut.UdfHeld) {
    return "The disc holds " + WrittenOf(cut, "the image's") +
           ", written from its start over what it held there before. It can take another burn.";
  }
  // What was held back goes last: until it is written the disc's own
  // descriptors (or none) are the ones a reader finds.
  if (!cut.Image && cut.Start > 0) {
    return "The disc holds " + WrittenOf(cut, "the new session's") +
           " after its earlier contents, but not the volume descriptors that would show them: its earlier "
           "contents are still there and read as before, without the new files. It can take another burn.";
  }
  // For a new volume from sector 0 this reads "..., but not its volume descriptors, so it holds no
  // file system, as before the burn."
  return "The disc holds " + WrittenOf(cut, "the new volume's") + ", but " + HeldBack(cut) + ", so " +
         WithoutTheNewVolume(cut);
}

std::string SequentialDisc(const TCutBurn& cut) {
  // A reservation alone changes the disc, so nothing written counts as untouched only when nothing
  // was reserved either.
  if (cut.Written == 0 && cut.Reserved == 0)
    return "Nothing of the track was written: the disc is as it was.";
  const std::string megabytes = Megabytes(cut.TrackSectors) + " MB";
  const std::string track = cut.Track > 0 ? "track " + std::to_string(cut.Track) : std::string("its track");
  std::string text;
  // Tested before the count: at this stage the drive has taken every block, and the next branch
  // would call the track whole though the cache never reached the disc.
  if (cut.Stage == TCutStage::Flush) {
    text = "The disc holds " + track + ", all of whose " + Blocks(cut.TrackSectors) + " blocks (" +
           megabytes + ") went to the drive, but the drive failed to write them out of its cache";
  } else if (cut.Stage == TCutStage::Close || cut.Written >= cut.TrackSectors) {
    text = "The disc holds " + track + " whole: all " + Blocks(cut.TrackSectors) + " blocks (" + megabytes +
           ") written";
  } else {
    // The megabytes travel inside the total: track 2 gives "a partial track 2: 540 of 2,690 blocks
    // (1.05 of 5.25 MB) written".
    text = "The disc holds " + PartialTrackWords(cut.Track, Blocks(cut.Written),
                                                 Blocks(cut.TrackSectors) + " blocks (" +
                                                     Megabytes(cut.Written) + " of " + megabytes + ")");
  }
  if (cut.Reserved > 0) text += ", with " + Blocks(cut.Reserved) + " blocks reserved for it";
  // The sentence is still open here. Each path through this and the next test must end it with
  // exactly one full stop, as whole sentences follow.
  if (cut.Stage == TCutStage::Close) {
    text += ". The drive failed to close it";
    if (cut.LastSessionState == 3 || cut.DiscStatus == 2) text += ", though it says the session is closed.";
  }
  if (cut.LastSessionState == 3 || cut.DiscStatus == 2) {
    // At the Close stage the clause above has already said the session is closed and ended the
    // sentence.
    if (cut.Stage != TCutStage::Close) text += ", its session closed.";
  } else {
    text += std::string(", its session left open: ") + kDiscUnfinished + ".";
  }
  if (cut.Stage == TCutStage::Flush) {
    text += " A reader may list the session's files, but their data may not all be there.";
  } else if (cut.Written < cut.TrackSectors) {
    text += " A reader may list the session's files, but what lies past its first " + Blocks(cut.Written) +
            " blocks was not written.";
  }
  if (cut.DiscStatus == 2) return text + " The disc is closed: it takes no other burn.";
  if (cut.DiscStatus == 1) {
    // State 3 is a complete session, so the next burn has nothing to close first.
    if (cut.LastSessionState == 3) return text + " The disc can take another burn.";
    return text +
           " The disc can take another burn: the next burn closes the unfinished session first, then "
           "adds its own.";
  }
  return text + " The drive did not say what the disc holds now.";
}

// "tracks 1 to 3 whole", "track 1 whole", "" for none.
std::string WholeTracks(int whole) {
  // An empty result lets a caller leave out the joining "and".
  if (whole == 1) return "track 1 whole";
  if (whole > 1) return "tracks 1 to " + std::to_string(whole) + " whole";
  return {};
}

}  // namespace

// Both amounts are finished words, so block counts and durations serve alike: "1:02" and "3:40"
// give "a partial track 2: 1:02 of 3:40 written".
std::string PartialTrackWords(int track, const std::string& written, const std::string& total) {
  std::string text =
      "a partial track" + (track > 0 ? " " + std::to_string(track) : std::string()) + ": " + written;
  if (!total.empty()) text += " of " + total;
  return text + " written";
}

std::string WhatACutBurnLeft(const TCutBurn& cut) {
  // The two builders read different fields: the image, start, descriptor and UDF ones matter only
  // on overwritable discs, the track number, reservation and drive status only on the others.
  return IsOverwritable(cut.Type) ? OverwritableDisc(cut) : SequentialDisc(cut);
}

std::string WhatAnAbortWouldLeave(TDiscType type, bool image, bool earlier) {
  if (IsOverwritable(type)) {
    // The blocks that make the new volume the disc's go last.
    if (!image && earlier)
      return "the blocks written so far stay after the disc's earlier contents, without the volume "
             "descriptors that would show them: the earlier contents read as before, without the new files, "
             "and the disc can take another burn.";
    return std::string(
               "the disc keeps the blocks written so far, but not the volume descriptors, which go "
               "last: it holds no file system") +
           (image     ? ", and what it held before is gone where the image was written"
            : earlier ? std::string()
                      : ", as before the burn") +
           ". It can take another burn.";
  }
  // From here on `earlier` plays no part: the blocks go into a new track and overwrite nothing.
  if (image)
    return "the disc keeps the part of the image written so far, which is no usable copy of it. A "
           "write-once disc cannot take the image again.";
  return "the disc keeps what was written so far in an unfinished session, which does not hold the files "
         "whole, and the next data burn on it closes that session first. On a write-once disc the space "
         "it took is lost.";
}

std::string WhatAnAudioAbortLeaves() {
  return "the track being written is cut short and closed, and so is the disc's session.";
}

std::string WhatAFailedAudioBurnLeft(const TCutAudioBurn& cut) {
  std::string text = "The disc holds ";
  if (const std::string whole = WholeTracks(cut.TracksWritten); !whole.empty()) text += whole + " and ";
  // PartialTrack counts from 0 and the words from 1. With -1 the sum is 0, which leaves the number
  // out.
  text += PartialTrackWords(cut.PartialTrack + 1, cut.PartialLength, cut.PartialTrackLength);
  return text + ", left open: " + kDiscUnfinished + ".";
}

std::string WhatAnAbortedAudioBurnLeft(const TCutAudioBurn& cut) {
  // After an abort TracksWritten can include the cut track once it is closed. The cut track's
  // index equals the number of tracks before it: with TracksWritten 2 and PartialTrack 1, one
  // track is whole and track 2 is cut.
  const int whole = cut.PartialTrack >= 0 ? cut.PartialTrack : cut.TracksWritten;
  // A cut first track also gives 0 whole tracks, yet the disc has changed, hence the second test.
  if (whole == 0 && cut.PartialTrack < 0) return "No track was written: the disc is as it was.";
  std::string text = "The disc holds " + WholeTracks(whole);
  if (cut.PartialTrack >= 0) {
    if (whole > 0) text += " and ";
    text += "track " + std::to_string(cut.PartialTrack + 1) + " cut at " + cut.PartialLength;
    if (!cut.PartialTrackLength.empty()) text += " of " + cut.PartialTrackLength;
    if (!cut.PartialClosed) text += ", left open";
  }
  // The + binds tighter than the ?:, so the unfinished words and their full stop belong to the
  // second choice only.
  text +=
      cut.SessionClosed ? std::string("; the disc is closed.") : std::string("; ") + kDiscUnfinished + ".";
  return text;
}
