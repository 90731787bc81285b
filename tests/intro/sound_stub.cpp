// Until the sound library lands: the frame clock's error path needs these.
#include "sound/midas.h"

BOOL MIDASclose() { return 1; }
int MIDASgetLastError() { return 0; }
const char* MIDASgetErrorMessage(int) { return ""; }
BOOL MIDASgetPlayStatus(MIDASplayStatus*) { return 1; }
