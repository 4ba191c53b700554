// The xboard driver's state and its steps, declared so that tests can drive them one by one.
#pragma once

#include "position/position.h"

// engine_side's values besides BLACK and WHITE (the colour the engine plays): negative, so
// that no side to move ever equals them.
constexpr int FORCE_MODE = -1; // the engine plays neither side ("force", "analyze", game over)
constexpr int PONDER_DUE = -2; // a ponder step is due right after the engine's own move

// BLACK or WHITE while the engine plays that colour, else FORCE_MODE or PONDER_DUE.
extern int engine_side;
extern int saved_engine_side; // the engine's colour while engine_side is PONDER_DUE
extern int post_mode;         // 1: the xboard thinking lines are printed ("post"), 0 none
extern move ponder_move;      // the predicted reply, 0 when none
extern int resume;            // the next thinking continues the ponder search
extern int ponder_on;         // pondering for this game: the option, then "hard" and "easy"
extern int analyzing;         // 1 between "analyze" and "exit"

// The opening of a session: empty line, SIGINT ignored, starting position, fresh driver state.
void xboardstart();
// Acts on one input line (without its line break); 0 after "quit", 1 otherwise.
int xboardcommand(const char *line);
// The engine thinks, prints and plays its move, and arms the ponder step when pondering is on.
void enginemove();
// Plays the predicted reply and searches on it until input arrives (pondering only).
void ponderstep();
