/*
 * Turns a TQuitSituation, a snapshot of the running work, into the texts shown or logged when the
 * program ends or its data window closes. Before the end, QuitQuestion decides whether to ask and
 * joins what the work is doing, what quitting costs and what becomes of waiting backup tasks.
 * While the work is being stopped, EndWait supplies the words and time limit of the wait.
 * Afterwards CutBurnDetail or ClosedTrackDetail words what the disc holds, and QuitLeftLine builds
 * that into the closing line. The functions keep no state between calls; the clock is read only
 * through WaitingTaskFate's default argument.
 */
#include "app/QuitGuard.h"

#include "recorder/CutBurnText.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "drive E:", or the image file being built; "its drive" when not known.
QString Place(const TQuitSituation& s) {
  // The result stands inside a sentence, so it has no capital. A file path is put in quotes and a
  // drive is not: "/tmp/a.iso" against drive E:.
  if (s.Work == TRunningWork::ImageBuild)
    return s.Where.isEmpty() ? QString("its file") : "\"" + s.Where + "\"";
  return s.Where.isEmpty() ? QString("its drive") : "drive " + s.Where;
}

// "A data burn", as a sentence opens.
QString AWork(TRunningWork work) {
  QString text = Q(RunningWorkText(work));
  // Writes through the first character, so the work's text must not be empty; QuitQuestion returns
  // for None before it gets here.
  text[0] = text[0].toUpper();
  return text;
}

// The work under way, as the question opens.
QString Doing(const TQuitSituation& s) {
  const QString place = Place(s);
  // The pause for the drive is tested first, because the sentences in the switch below say that
  // the work is already writing or reading. With Where "E:" and WaitFor "to become ready", a data
  // burn "waits for drive E: to become ready; nothing has been written yet."
  if (s.WaitingForDrive)
    return AWork(s.Work) +
           (s.WaitFor.isEmpty() ? " is about to begin on " + place
                                : " waits for " + place + " " + s.WaitFor) +
           (OnlyReads(s.Work) ? QString("; it only reads the disc, and writes nothing to it.")
                              : QString("; nothing has been written yet."));
  if (s.ClosingSession)
    return AWork(s.Work) + " has written its whole track to " + place +
           ", and the drive is closing the session.";
  switch (s.Work) {
    case TRunningWork::DataBurn:
      return "A data burn is writing to " + place + ".";
    case TRunningWork::CloseSession:
      return "A data burn is closing the unfinished session on " + place + " before it writes its own.";
    case TRunningWork::ImageBurn:
      return "An image is being burned to " + place + ".";
    case TRunningWork::ImageBuild:
      return "The image file " + place + " is being built.";
    case TRunningWork::Copy:
      return "A disc copy is being made on " + place + ".";
    case TRunningWork::Erase:
      // The drive opens this sentence, so the words are built here with a capital instead of being
      // taken from Place.
      return (s.Where.isEmpty() ? QString("A drive") : "Drive " + s.Where) + " is erasing its disc.";
    case TRunningWork::AudioBurn:
      return "An audio burn is writing to " + place + ".";
    case TRunningWork::SessionImport:
      return "A session of the disc in " + place + " is being read.";
    case TRunningWork::DiscRead:
      return "The information of the disc in " + place + " is being read.";
    case TRunningWork::None:
      break;
  }
  return {};
}

// What quitting now does to the work.
QString Cost(const TQuitSituation& s) {
  const QString abort = "If you quit now, it is stopped as its Abort stops it: ";
  // The tests run in the same order as in Doing, so that the cost told belongs to the state just
  // described. Work that only reads is split off first, since the next branch's words are about an
  // Abort and a disc left unwritten.
  if (s.WaitingForDrive && OnlyReads(s.Work))
    return QString("If you quit now, ") +
           (s.WaitFor.isEmpty() ? "it stops before it begins" : "the wait ends at once") +
           ". It only reads the disc: nothing is written to it, nor was to be.";
  if (s.WaitingForDrive)
    return abort + (s.WaitFor.isEmpty() ? "it stops before it begins" : "the wait ends at once") +
           ", and nothing is written to the disc.";
  // Leaves out the `abort` opening: from here on quitting means waiting for the drive, not
  // stopping it.
  if (s.ClosingSession)
    return "A drive cannot stop closing a session once it has begun: if you quit now, the program ends once "
           "the drive has closed it, which can take some minutes, and the disc keeps the whole track.";
  switch (s.Work) {
    case TRunningWork::DataBurn:
    case TRunningWork::Copy:
      // When the recorder gave no words for the disc in the drive, the words for an unknown disc
      // type stand in. The image burn below does the same, but passes true as the second argument.
      return abort +
             (s.AbortLeaves.isEmpty() ? Q(WhatAnAbortWouldLeave(dtUnknown, false, false)) : s.AbortLeaves);
    case TRunningWork::CloseSession:
      return "A drive cannot stop closing a session once it has begun: if you quit now, the program ends "
             "once the drive has closed it, which can take some minutes, and nothing of this burn is written.";
    case TRunningWork::ImageBurn:
      return abort +
             (s.AbortLeaves.isEmpty() ? Q(WhatAnAbortWouldLeave(dtUnknown, true, false)) : s.AbortLeaves);
    case TRunningWork::ImageBuild:
      return abort + "no image file is made.";
    case TRunningWork::Erase:
      // The program does not wait for an erase: EndWait has no words for it either, and the drive
      // works on alone.
      return "A drive cannot stop an erase once it has begun: if you quit now, the drive goes on erasing "
             "after the program has ended, and the disc cannot be used until it has finished.";
    case TRunningWork::AudioBurn:
      return abort + Q(WhatAnAudioAbortLeaves()) +
             " The program ends once the audio burning process has done that.";
    case TRunningWork::SessionImport:
    case TRunningWork::DiscRead:
      return "If you quit now, the reading stops. The disc is not changed.";
    case TRunningWork::None:
      break;
  }
  return {};
}

QString TasksText(const TQuitSituation& s) {
  // The blank line before the list is part of the result, so a question with no waiting tasks gets
  // no gap. The fates are worked out for the present minute, so the text can change while the
  // question stands; ConfirmEnd compares the texts and then puts the question again.
  if (s.Waiting.empty()) return {};
  QString text = s.Waiting.size() == 1 ? QString("A backup task waits for it to end, then runs:")
                                       : QString("Backup tasks wait for it to end, then run:");
  for (const TWaitingTask& waiting : s.Waiting)
    text += "\n    \"" + Q(waiting.Task.Name) + "\": if you quit now, " +
            WaitingTaskFate(waiting.Task, waiting.Due) + ".";
  return "\n\n" + text;
}

// The work's name for the line on stderr: "the data burn".
QString TheWork(TRunningWork work) {
  QString text = Q(RunningWorkText(work));
  // The space in "a " keeps "an ..." for the next test. "a data burn" loses two characters and
  // becomes "the data burn"; a text with neither article is returned as it is.
  if (text.startsWith("a ")) return "the " + text.mid(2);
  if (text.startsWith("an ")) return "the " + text.mid(3);
  return text;
}

// Each result has to read on after "the program was". The user's own ways share the default.
QString HowItEnded(TQuitWay way) {
  switch (way) {
    case TQuitWay::Signal:
      return "ended by a signal";
    case TQuitWay::SessionEnd:
      return "ended with the desktop session";
    case TQuitWay::DisplayGone:
      return "ended as its display went away";
    default:
      break;
  }
  return "quit by the user";
}

// The drive's own limits on the program's wait for a burn it stops: the
// write in flight, then the flush of the drive's buffer (a DVD-R kind's
// drive is given longer, and polled while it drains), in seconds.
constexpr int kWriteLimit = 120;
// 240 s; with the write limit, a burn being cut is given at most 360 s.
constexpr int kFlushLimit = 2 * 120;
// 1800 + 7200 = 9000 s, used in place of kFlushLimit when `long_drain` is set.
constexpr int kDrainLimit = 1800 + 2 * 60 * 60;
// Closing an unfinished session: a close of its track, then of the
// session, each waited for while the drive says it is busy.
constexpr int kCloseLimit = 2 * (180 + 6000);
// Closing a whole track's session at a burn's end: the close sent again
// while the drive is busy (1000 times, a second apart), the wait for the
// drive to be ready, and its answer read back while it is not.
constexpr int kTrackCloseLimit = 1000 + 240 + 2 * 60 * 60;

}  // namespace

// EndAsked relies on this too: once the program is ending in one of these ways, a later request
// does not replace the way already noted. A new system way missing here would be overwritten by
// the next request.
bool NobodyThere(TQuitWay way) {
  return way == TQuitWay::Signal || way == TQuitWay::SessionEnd || way == TQuitWay::DisplayGone;
}

// StopWorkAtEnd announces a wait only when `What` is not empty, so work that needs no waiting
// returns an empty TEndWait.
TEndWait EndWait(const TQuitSituation& s, bool long_drain, int audio_silence_seconds) {
  const QString work = TheWork(s.Work) + " on " + Place(s);
  // Comes before the switch because a burn that is closing needs other words and another limit.
  // Its track has already gone to the drive, so kWriteLimit is not counted: 240 + 8440 = 8680 s,
  // or 9000 + 8440 = 17440 s for a long drain.
  if (s.ClosingSession)
    return {"waiting for " + (s.Where.isEmpty() ? QString("the drive") : "drive " + s.Where) +
                " to close the session of " + TheWork(s.Work) +
                ", whose track is whole; a drive cannot cut "
                "that short",
            (long_drain ? kDrainLimit : kFlushLimit) + kTrackCloseLimit};
  switch (s.Work) {
    // 120 + 240 = 360 s at most, or 120 + 9000 = 9120 s when the drive drains slowly.
    case TRunningWork::DataBurn:
    case TRunningWork::Copy:
    case TRunningWork::ImageBurn:
      return {"waiting for " + work +
                  " to stop as Abort stops it: the drive finishes its last write and "
                  "empties its buffer",
              kWriteLimit + (long_drain ? kDrainLimit : kFlushLimit)};
    case TRunningWork::ImageBuild:
      return {"waiting for " + work + " to stop as Abort stops it", 0};
    case TRunningWork::CloseSession:
      return {"waiting for " + (s.Where.isEmpty() ? QString("the drive") : "drive " + s.Where) +
                  " to finish closing the unfinished session, which it cannot cut short",
              kCloseLimit};
    // The limit here is on the process's silence and not on the whole wait: it is told in the
    // words, and the seconds stay 0.
    case TRunningWork::AudioBurn:
      return {"waiting for the audio burning process on " + Place(s) +
                  " to close its track and the disc's session; it is stopped once it has said nothing for " +
                  QString::number(audio_silence_seconds) + " s",
              0};
    case TRunningWork::Erase:
    case TRunningWork::SessionImport:
    case TRunningWork::DiscRead:
    case TRunningWork::None:
      break;
  }
  return {};
}

QString UnsavedCompilationLine(TQuitWay way, const QString& name, const QString& file) {
  const QString why = way == TQuitWay::DisplayGone ? QString("no window could be shown any more")
                                                   : QString("nobody was there to answer the save question");
  QString line = "the compilation \"" + name + "\" in the data window had changes that were not saved";
  // Without a file name the sentence simply ends at "not saved".
  if (!file.isEmpty()) line += " to \"" + file + "\"";
  return line + ": the program was " + HowItEnded(way) + " and " + why + ".";
}

// The result has no capital and no full stop, since the callers put the task's name before it and
// the stop after it.
QString WaitingTaskFate(const TScheduleTask& task, TDateTime due, TDateTime now) {
  // An exact minute needs all three: the time in use, a time really set, and Equal. Otherwise the
  // task counts as one that can still run later the same day.
  const bool exact = task.UseTime && task.Time != kNoTime && task.Equal;
  const QString day = Q(DateToStr(due));
  // Both tests are needed: a task may be due now although the day it waited for is over, and that
  // earlier day's backup is still lost.
  if (DateOf(due) == DateOf(now) && IsTaskDue(task, now)) {
    if (!exact) return "it runs when the program is started again today";
    int hour, minute, second, ms;
    DecodeTime(now, hour, minute, second, ms);
    // The first minute that is too late, wrapped at midnight: at 14:05 it is 846, shown as 14:06;
    // at 23:59 it is 1440 % 1440 = 0, shown as 00:00.
    const int next = (hour * 60 + minute + 1) % (24 * 60);
    // After its minute it is due again on its next day only.
    const TDateTime after = DateOf(now) + EncodeTime(hour, minute, 0, 0) + EncodeTime(0, 1, 0, 0);
    // The last three texts go in with one arg call, so a percent sign and digit inside one of them
    // is not taken for a place to fill.
    return QString(
               "it runs if the program is started again before %1:%2 (it is set for exactly %3); started "
               "later, its backup of %4 is not made, and %5")
        .arg(next / 60, 2, 10, QChar('0'))
        .arg(next % 60, 2, 10, QChar('0'))
        .arg(Q(task.Time), day, Q(NextDueText(task, after)));
  }
  // The next start does not run it for that day.
  const QString why = DateOf(due) < DateOf(now) ? QString("that day has passed")
                      : exact                   ? "it is set for exactly " + Q(task.Time)
                                                : QString("it is not due then");
  // The passed day is given as the reason before the exact time: a task set for exactly 23:59 and
  // still waiting at 00:01 is told "that day has passed". The next due time is counted from `now`,
  // as no minute has to be skipped here.
  return "its backup of " + day + " is not made at the next start (" + why + "), and " +
         Q(NextDueText(task, now));
}

TQuitQuestion QuitQuestion(const TQuitSituation& s) {
  TQuitQuestion question;
  // A question returned untouched has Ask false, which ConfirmEnd takes as leave to go on.
  if (s.Work == TRunningWork::None) return question;
  switch (s.Way) {
    case TQuitWay::Signal:
    case TQuitWay::SessionEnd:
    case TQuitWay::DisplayGone:
      return question;
    case TQuitWay::MainWindowClose:
      // The program goes on; asked only when the work would be left with
      // no window of its own on the screen. An erase runs on in its drive
      // after the user closed its window, and says when it has ended.
      if (s.WorkWindowShown || s.Work == TRunningWork::Erase) return question;
      // Cost and the waiting tasks are left out, because closing this window stops nothing.
      question.Ask = true;
      question.Caption = "Close";
      question.Text = Doing(s) +
                      " Its window is not on the screen: with this window closed, only the start page would "
                      "be left, which does not show it.\n\nClose this window anyway? No keeps it open and "
                      "brings back the work's window when it is minimised.";
      return question;
    case TQuitWay::StartPageClose:
    case TQuitWay::TrayExit:
      break;
  }
  // ConfirmEnd uses the text to find its box on the screen and to see whether it is outdated. A
  // change in the work that should bring a new question must therefore show in these words.
  question.Ask = true;
  question.Caption = "Quit";
  question.Text = Doing(s) + "\n\n" + Cost(s) + TasksText(s) + "\n\nQuit anyway? No keeps it going.";
  return question;
}

namespace {

// What becomes of the tasks that waited for the work, for the line on stderr.
QString WaitingTasksLine(const TQuitSituation& s) {
  // Each sentence starts with a space, so the result can follow a finished sentence directly and
  // adds nothing when no task waits.
  QString text;
  for (const TWaitingTask& waiting : s.Waiting)
    text += " The backup task \"" + Q(waiting.Task.Name) + "\" waited for it: " +
            WaitingTaskFate(waiting.Task, waiting.Due) + ".";
  return text;
}

}  // namespace

QString QuitLeftLine(const TQuitSituation& s, const QString& detail) {
  QString line =
      "the program was " + HowItEnded(s.Way) + " while " + TheWork(s.Work) + " ran on " + Place(s) + ". ";
  // Nothing had begun: the start was in a pause for its drive, and ended
  // there.
  if (s.WaitingForDrive && OnlyReads(s.Work)) {
    // CommandHeld is told only when WaitFor is empty, in the pause just before the work begins; a
    // named wait already explains where the work stood. `detail` is not used for work that had not
    // begun.
    if (!s.WaitFor.isEmpty())
      line += "It waited for the drive " + s.WaitFor + " and was stopped there";
    else
      line +=
          QString("It was stopped before it read the disc") +
          (s.CommandHeld ? ": the end came while the drive held a command, and was taken once the drive had "
                           "answered it"
                         : "");
    return line + ". It only reads the disc: nothing was written to it, nor was to be." + WaitingTasksLine(s);
  }
  if (s.WaitingForDrive) {
    const bool erase = s.Work == TRunningWork::Erase;
    // Both ways end in a colon or semicolon, for the "nothing was ..." that follows. The held
    // command has used the colon already, so it ends in a semicolon.
    if (!s.WaitFor.isEmpty())
      line += "It waited for the drive " + s.WaitFor + " and was stopped there: ";
    else
      line +=
          QString(erase ? "It was stopped before the erase began" : "It was stopped before its first write") +
          (s.CommandHeld ? ": the end came while the drive held a command, and was taken once the drive had "
                           "answered it; "
                         : ": ");
    line += "nothing was " + QString(erase ? "erased" : "written to the disc");
    return line + "." + WaitingTasksLine(s);
  }
  switch (s.Work) {
    case TRunningWork::Erase:
      line += "A drive cannot stop an erase: it goes on erasing its disc";
      break;
    case TRunningWork::SessionImport:
    case TRunningWork::DiscRead:
      line += "The reading was stopped; the disc was not changed";
      break;
    case TRunningWork::ImageBuild:
      line += "It was stopped as Abort stops it; no image file was made";
      break;
    default:
      // StopWorkAtEnd sets ClosingSession again after the abort, so a burn whose track went whole
      // while it was being stopped is told here as waited for, not as stopped.
      if (s.ClosingSession) {
        line +=
            "Its track was whole, and the program waited for the drive to close the session, which "
            "cannot be cut short";
        break;
      }
      line += "It was stopped as Abort stops it";
      break;
  }
  // The recorder's words about a cut burn are sentences of their own.
  if (!detail.isEmpty()) line += (detail[0].isUpper() ? ". " : "; ") + detail;
  // A detail made of full sentences brings its own stop; the others get one here, before the
  // tasks' sentences follow. "nothing was written to the disc" is joined with a semicolon and then
  // closed.
  if (!line.endsWith('.')) line += ".";
  return line + WaitingTasksLine(s);
}

QString CutBurnDetail(TRunningWork work, const QString& left_on_disc, TSessionClose close) {
  switch (work) {
    case TRunningWork::DataBurn:
    case TRunningWork::Copy:
    case TRunningWork::ImageBurn:
      // Empty recorder words mean that the burn wrote nothing, and that is said outright.
      return left_on_disc.isEmpty() ? QString("nothing was written to the disc") : left_on_disc;
    case TRunningWork::CloseSession:
      // `close` counts only for this work; for the burns above it is ignored, and StopWorkAtEnd
      // passes Open without asking the drive.
      switch (close) {
        case TSessionClose::Closed:
          return "the drive closed the unfinished session first; nothing of the burn was written";
        case TSessionClose::NotSaid:
          return "nothing of the burn was written, and the drive did not say whether it closed the "
                 "unfinished "
                 "session";
        case TSessionClose::Open:
          break;
      }
      return "nothing of the burn was written, and the unfinished session is still open: the next data burn "
             "on "
             "the disc closes it first";
    // An image build ends here with no detail: QuitLeftLine already says that no image file was
    // made.
    default:
      break;
  }
  return {};
}

QString ClosedTrackDetail(std::int64_t track_blocks, TSessionClose close) {
  // Starts in lower case, so QuitLeftLine joins it with a semicolon. For 1000 blocks and a closed
  // session the line ends "cannot be cut short; all 1000 blocks of its track were written and the
  // drive closed the session."
  const QString all = QString("all %1 blocks of its track were written").arg(track_blocks);
  switch (close) {
    case TSessionClose::Closed:
      return all + " and the drive closed the session";
    case TSessionClose::NotSaid:
      return all + ", but the drive did not say whether it closed the session";
    case TSessionClose::Open:
      break;
  }
  return all + ", but the drive left the session open: the next data burn on the disc closes it first";
}
