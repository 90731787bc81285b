/*
 * Holds the option table and the globals the options set. ReadArguments walks the arguments once,
 * matching dash or slash words against the table by prefix length. ResetOptions restores the
 * starting values.
 */
#include "host/options.h"

#include <cstring>

#include "platform/pc.h"

// n counts the terminating zero, so "h" with n 2 matches only "-h" and not "-help"; the -1 entry
// stops the search at index 5, which the switch treats as a bad argument.
const Option OptionList[6] = {
    {2, "?"}, {2, "h"}, {6, "setup"}, {5, "vesa"}, {6, "fuzzy"}, {-1, nullptr},
};

int AutoDetect = 1;
int VGA = 1;
int SVGA = 0;
int FUZZY = 0;
int ResolX = 320;
int ResolY = 200;
int BitPlanes = 8;
unsigned char MusicFilename = 0;
char ModuleName[256] = "vandrel2.xm";

void ResetOptions() {
  AutoDetect = 1;
  VGA = 1;
  SVGA = 0;
  FUZZY = 0;
  ResolX = 320;
  ResolY = 200;
  BitPlanes = 8;
  MusicFilename = 0;
  std::memset(ModuleName, 0, sizeof ModuleName);
  std::strcpy(ModuleName, "vandrel2.xm");
}

int ReadArguments(int Argc, char** Argv) {
  for (int a = 0; a < Argc; a++) {
    const char* arg = Argv[a];
    if (arg[0] == '-' || arg[0] == '/') {
      const char* word = arg + 1;
      int i = 0;
      while (OptionList[i].n != -1 && std::strncmp(OptionList[i].Param, word, OptionList[i].n) != 0) i++;
      switch (i) {
        case 0:
        case 1:
          // Help returns at once, so arguments after it are not read.
          return -2;
        case 2:
          AutoDetect = 0;
          break;
        case 3:
          VGA = 0;
          SVGA = 1;
          ResolX = 640;
          ResolY = 400;
          break;
        // Later options overwrite earlier ones; -fuzzy leaves the resolution alone, so "-vesa
        // -fuzzy" gives 640*400 with 32 bits.
        case 4:
          VGA = 0;
          FUZZY = 1;
          BitPlanes = 32;
          break;
        default:
          return -1;
      }
    } else if (arg[0] == '\0' || arg[0] == '#') {
      // Empty arguments and ones beginning with '#' are passed over.
      continue;
    } else {
      // Only one music file name is accepted; a second is a bad argument.
      if (MusicFilename == 1) return -1;
      // Cut short, the name would be another file's.
      if (std::strlen(arg) >= sizeof ModuleName) return -3;
      std::strcpy(ModuleName, arg);
      MusicFilename = 1;
    }
  }
  return 0;
}

void Usage() {
  pc::printf("%s V%s  By  %s\n", "VARN", "1.0\xE1", "ZIRM");
  pc::printf("Syntax:  %s  [options]\n", "VARN");
  pc::printf("Options:      ( /option is also accepted )\n\n");
  pc::printf("-? or -h      Display this little help\n");
  pc::printf("-setup        Allow manual sound-device selection\n");
  pc::printf("-vesa         Plays the demo in 640*400\n");
  pc::printf("-fuzzy        Plays the demo in fuzzy mode\n");
  pc::printf("\n");
  pc::printf("Options parameters are case sensitive!\n");
}
