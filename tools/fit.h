// Fitting the Evaluation weights to game results: quiet positions, the logistic curve, K and
// a local search over the integer weights.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/epd.h"

// An Evaluation key the fit may change, the variable it sets and the range it keeps to.
struct tune_param {
    const char *key;
    int32_t *var;
    int32_t lo, hi;
};
// The keys read by no evaluation term; the fit leaves them alone.
extern const char *const UNUSED_WEIGHTS[2];
// Every Evaluation key of the option table but the unused ones and those in hold.
std::vector<tune_param> tunedparams(const std::vector<std::string> &hold);
// The current values of the parameters, and setting them (with the derived tables).
std::vector<int32_t> getweights(const std::vector<tune_param> &params);
void setweights(const std::vector<tune_param> &params, const std::vector<int32_t> &w);

// The expected score of White for an evaluation of s centipawns from White's point of view.
double expectedscore(double s, double k);
// The record's position resolved by the quiescence search: the end of its principal variation.
std::string quietfen(const std::string &fen);
// The static evaluation of the FEN from White's point of view (the evaluation cache unused);
// false when setboard refuses it.
bool whiteeval(const std::string &fen, int *score);
// What the fit aims at for a record: result_share of its game result and the rest of the
// expected score of its ce on the same curve (the result alone at a share of 1, or without ce).
double fittarget(const epd_record &r, double result_share, double k);
// The sum over records of (fittarget - expectedscore(score, k))^2, scores[i] being record i's.
double squarederror(const std::vector<epd_record> &records, const std::vector<int> &scores,
                    double k, double result_share = 1);

// Mean squared error of a weight set at a given K; the caller decides where it is computed.
using errorfn = std::function<double(const std::vector<int32_t> &w, double k)>;
// The K in (0, 10) that minimises the error of w (golden-section search).
double fitk(const errorfn &error, const std::vector<int32_t> &w);

struct pass_report {
    int pass, step;
    double error;
    std::vector<int32_t> before, after;
};
// Local search: each weight in turn is moved by step while that lowers the error, first up and
// then down; a pass with no change halves the step, and the search ends after a pass at step 1
// that changes nothing or after max_passes passes. Calls report after every pass; returns
// the final error.
double localsearch(const errorfn &error, double k, const std::vector<tune_param> &params,
                   std::vector<int32_t> *w, int first_step, int max_passes,
                   const std::function<void(const pass_report &)> &report);
