// The intro: its one-time precalculation and its own show loop.
#pragma once

// Precalculation before the show; the result is not used.
int InitPourrave();
// Runs the intro in mode 13h until its end or Esc; always 0.
int Effect0();
