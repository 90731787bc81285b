// The sound library's error codes. MIDASgetErrorMessage gives their texts.
#pragma once

namespace sound {

// Values run from 0 without gaps because each one indexes the text table in errors.cpp; a new code
// goes before errCount, with its text added at the same position.
enum Error : int {
  errOK = 0,
  errUndefined,
  errOutOfMemory,
  errInvalidArgument,
  errNotStarted,
  errAlreadyInitialized,
  errNotInitialized,
  errNoDevice,
  errDetectFailed,
  errAudioSystem,
  errAudioOpen,
  errBadMixingRate,
  errBadOutputMode,
  // Returned negated by the sound set-up when standard input is not a terminal.
  errNoTerminal,
  // Also the set-up's result when getch reports a negative code.
  errTerminalIO,
  errRefreshMeasure,
  errBadTimerRate,
  errTimerInstalled,
  errTimerNotInstalled,
  errTimerStart,
  errNoFileName,
  errFileNotFound,
  errFileAccess,
  errFileRead,
  errFileEmpty,
  errFileTooLarge,
  errUnknownFormat,
  errTruncated,
  errBadHeader,
  errBadPatterns,
  errBadInstruments,
  errBadSamples,
  errTooManyChannels,
  errTooManyPatterns,
  errTooManyInstruments,
  errBadOrders,
  errBadVersion,
  errPlayerRejected,
  errBadModule,
  errAlreadyPlaying,
  errNotPlaying,
  errPlayerStart,
  errTooManyEffectChannels,
  errNotRegularFile,
  errOutputStopped,
  errTimerRunning,
  errInternal,
  errUnsupported,
  errCount  // 48 codes, 0 to 47
};

const char* error_text(int code);

}  // namespace sound
