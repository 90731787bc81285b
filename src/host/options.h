// Command-line options: the option table, the globals they set and the usage
// text.
#pragma once

struct Option {
  int n;              // characters compared, the terminating zero included; -1 ends the table
  const char* Param;  // the option word without its leading '-' or '/'
};

extern const Option OptionList[6];

extern int AutoDetect;
extern int VGA;
extern int SVGA;
extern int FUZZY;
extern int ResolX;
extern int ResolY;
extern int BitPlanes;
extern unsigned char MusicFilename;
extern char ModuleName[256];

// Reads the arguments (without the program name). 0: all accepted; -1: the
// first bad argument; -2: the first help option; -3: a music file name of
// more than 255 bytes, which ModuleName cannot hold.
int ReadArguments(int Argc, char** Argv);
void Usage();

// Back to the values at load (for tests).
void ResetOptions();
