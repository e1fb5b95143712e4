#pragma once

// The commands of bench_camera kept in files of their own.
int cardCapture(int argc, char** argv);
int liveText(int argc, char** argv);
// Our side of `card` and of `text` once, a whole program as the tool is.
int cardOnce(int argc, char** argv);
int textOnce(int argc, char** argv);
