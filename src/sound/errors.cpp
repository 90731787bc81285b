/*
 * Maps each sound library error code to a fixed English message, using a table whose position i
 * holds the text of code i.
 */
#include "sound/errors.h"

namespace sound {

// Entries must follow the Error enum in order. Sizing by errCount makes extra initializers a
// compile error, while too few would leave null pointers at the end.
static const char* const kTexts[errCount] = {
    "OK",
    "Undefined error",
    "Out of memory",
    "Invalid argument",
    "Sound library not started",
    "Sound library already initialized",
    "Sound library not initialized",
    "No sound device selected",
    "Sound device detection failed",
    "Audio system could not be started",
    "Audio output could not be opened",
    "Unsupported mixing rate",
    "Unsupported output mode",
    "Sound set-up needs a terminal",
    "Terminal input or output failed",
    "Display refresh rate could not be measured",
    "Invalid timer rate",
    "Timer callbacks already installed",
    "No timer callbacks installed",
    "Timer could not be started",
    "No module file name",
    "Module file not found",
    "Access to module file denied",
    "Module file could not be read",
    "Module file is empty",
    "Module file is too large",
    "Not an XM, S3M or MOD module",
    "Module file is truncated",
    "Corrupt module header",
    "Corrupt pattern data",
    "Corrupt instrument data",
    "Corrupt sample data",
    "Too many channels in module",
    "Too many patterns in module",
    "Too many instruments in module",
    "Invalid order list",
    "Unsupported module version",
    "Module player rejected the module",
    "Invalid module handle",
    "A module is already playing",
    "No module is playing",
    "Module player could not be started",
    "Too many sound effect channels",
    "Module file is not a regular file",
    "Audio output stopped",
    "Timer is still running",
    "Internal error in sound library",
    "Unsupported function",
};

const char* error_text(int code) {
  // Negative values, such as the negated codes run_config_screen returns, get the unknown text, as
  // does errCount or above; callers negate first, so -7 becomes 7, "No sound device selected".
  if (code < 0 || code >= errCount) return "Unknown error code";
  return kTexts[code];
}

}  // namespace sound
