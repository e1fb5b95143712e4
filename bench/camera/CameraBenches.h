#pragma once

// The commands of bench_camera kept in files of their own.
int cardCapture(int argc, char** argv);
int liveText(int argc, char** argv);
