// The words for what a cut burn left on the disc (see CutBurnText.h).

#include "recorder/CutBurnText.h"

#include "platform/core/Formats.h"

namespace {

std::string Blocks(std::int64_t sectors) { return FormatFloat("#,##0", static_cast<double>(sectors)); }
std::string Megabytes(std::int64_t sectors) { return FormatFloat("#,##0.00", sectors * 2048 / 1048576.0); }

// "540 of the new volume's 2,690 blocks (1.05 of 5.25 MB)"
std::string WrittenOf(const TCutBurn& cut, const char* whose) {
  return Blocks(cut.Written) + " of " + whose + " " + Blocks(cut.TrackSectors) + " blocks (" +
         Megabytes(cut.Written) + " of " + Megabytes(cut.TrackSectors) + " MB)";
}

std::string OverwritableDisc(const TCutBurn& cut) {
  if (cut.Written == 0) return "Nothing of the new volume was written: the disc holds what it held before.";
  if (cut.DescriptorsSent) {
    return "All " + Blocks(cut.TrackSectors) +
           " blocks of the new volume and its volume descriptors went to the drive, "
           "but it failed to flush them: the disc may show the new volume; read it back before you trust it.";
  }
  if (!cut.DescriptorsHeld) {
    return "The disc holds " + WrittenOf(cut, "the image's") +
           ", written from its start over what it held there before. It can take another burn.";
  }
  // The descriptors go last: until they are written the disc's own (or
  // none) are the ones a reader finds.
  if (!cut.Image && cut.Start > 0) {
    return "The disc holds " + WrittenOf(cut, "the new session's") +
           " after its earlier contents, but not the volume descriptors that would show them: its earlier "
           "contents are still there and read as before, without the new files. It can take another burn.";
  }
  std::string text = "The disc holds " + WrittenOf(cut, "the new volume's") +
                     ", but not its volume descriptors, so it holds no file system";
  text += cut.Image ? "; what it held before is gone from its first " + Blocks(cut.Written) + " blocks."
                    : ", as before the burn.";
  return text + " It can take another burn, written from its start again.";
}

std::string SequentialDisc(const TCutBurn& cut) {
  if (cut.Written == 0 && cut.Reserved == 0)
    return "Nothing of the track was written: the disc is as it was.";
  std::string text =
      "The disc holds " + PartialTrackWords(cut.Track, Blocks(cut.Written),
                                            Blocks(cut.TrackSectors) + " blocks (" + Megabytes(cut.Written) +
                                                " of " + Megabytes(cut.TrackSectors) + " MB)");
  if (cut.Reserved > 0) text += ", with " + Blocks(cut.Reserved) + " blocks reserved for it";
  if (cut.LastSessionState == 3 || cut.DiscStatus == 2) {
    text += ", its session closed.";
  } else {
    text += std::string(", its session left open: ") + kDiscUnfinished + ".";
  }
  if (cut.Written < cut.TrackSectors) {
    text += " A reader may list the session's files, but what lies past its first " + Blocks(cut.Written) +
            " blocks was not written.";
  }
  if (cut.DiscStatus == 2) return text + " The disc is closed: it takes no other burn.";
  if (cut.DiscStatus == 1) {
    return text +
           " The disc can take another burn: the next burn closes the unfinished session first, then "
           "adds its own.";
  }
  return text + " The drive did not say what the disc holds now.";
}

}  // namespace

std::string PartialTrackWords(int track, const std::string& written, const std::string& total) {
  std::string text =
      "a partial track" + (track > 0 ? " " + std::to_string(track) : std::string()) + ": " + written;
  if (!total.empty()) text += " of " + total;
  return text + " written";
}

std::string WhatACutBurnLeft(const TCutBurn& cut) {
  return IsOverwritable(cut.Type) ? OverwritableDisc(cut) : SequentialDisc(cut);
}
