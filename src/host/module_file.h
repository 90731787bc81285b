// Where the default music module is looked for.
#pragma once

// When the working directory holds no file of the default module's name, the
// one beside the program takes its place. Called before the arguments are
// read: a music file named on the command line is used as it is given.
void FindDefaultModule();
