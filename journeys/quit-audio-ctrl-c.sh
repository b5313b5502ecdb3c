#!/usr/bin/env bash
# Ctrl+C in the terminal the program was started from while an audio CD
# burns: SIGINT goes to the program's whole process group. The audio
# burning process, in a group of its own, is stopped as the audio window's
# Abort stops it, not cut by the signal: the disc and stderr are as after
# SIGTERM (quit-audio-signal, which this runs with the group's SIGINT).
# modes: openbox
JOURNEY_AUDIO_SIGNAL_GROUP=1
source "$(dirname "$0")/quit-audio-signal.sh"
