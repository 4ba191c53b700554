// The engine shell: start-up and menu, the xboard and UCI drivers, and game-end detection.
#pragma once

#include <cstdint>
#include <string>

#include "position/position.h"

#define ORVAN_VERSION "3.0 QV"

inline constexpr char STARTING_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Runs start-up and the console menu; returns the process exit status.
int orvanmain();

// Prints "Load option file...", reads path into the configuration variables and, when it has
// an Evaluation section, fills piece_value and queen_knight_tandem. 1 when the file was read.
int loadoptionfile(const char *path);
// Start-up's options: option.ini from the working directory, else from beside the executable
// (or its install's share/orvan), else the built-in shipped options; option_source says which.
void loadoptions();
extern std::string option_source;

// Replaces the transposition table by one of megabytes millions of bytes (1 to 4294); prints
// why and leaves the engine without a table when the size is refused or cannot be had. 1 when
// allocated. Start-up and the xboard "memory" command use it.
int resizetranspositiontable(uint32_t megabytes);

// piece_value and queen_knight_tandem from the Evaluation variables.
void deriveevaluation();

// Power-of-two rounding of a requested evaluation-cache size (halfway cases go down, 2^31 at
// most); prints the notice and sets *changed when the value had to be replaced. 0 stays 0.
uint32_t cachesizepowerof2(uint32_t n, int *changed);

// Allocates the transposition table, the evaluation cache and the pawn cache as the options
// ask, each refused with a line (and the engine running without it) when it is out of range,
// larger than the limit or cannot be had; freetables() gives them back.
void alloctables();
void freetables();

// Position reset after a new game or test position: counters, tables and last_pv cleared.
void positionreset();
// Runs a game under an xboard interface until "quit" or end of input.
void xboard();
// Serves a UCI interface until "quit" or end of input; the menu has read its "uci".
void uci();

// 1 if the game has ended, after printing the result line; silent = 1 prints nothing.
int gameover(int silent = 0);
