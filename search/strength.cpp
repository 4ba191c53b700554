// The strength limit: a rating's nodes, depth and choice, and the seeded choice among lines.
#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "core/options.h"
#include "position/current.h"
#include "position/position.h"
#include "search/search.h"

namespace {

// Calibrated against engines of published rating (README, "Playing weaker"): between two rows
// the figures are interpolated, the node count on a logarithmic scale.
struct strength_point {
    int elo;
    double nodes;
    int depth, lines, margin, temperature;
};
constexpr strength_point STRENGTH_TABLE[] = {
    {1000, 500, 1, 6, 150, 60},
    {1500, 12000, 4, 5, 90, 35},
    {2000, 50000, 9, 4, 40, 15},
    {2500, 640000, 24, 3, 10, 4},
};
constexpr int STRENGTH_ROWS = int(sizeof STRENGTH_TABLE / sizeof STRENGTH_TABLE[0]);

int interpolate(int a, int b, double t) {
    return int(std::lround(a + (b - a) * t));
}

// splitmix64's finaliser: every input bit reaches every output bit.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace

strength_profile strengthprofile(int elo) {
    elo = std::clamp(elo, STRENGTH_TABLE[0].elo, STRENGTH_TABLE[STRENGTH_ROWS - 1].elo);
    int i = 0;
    while (i + 2 < STRENGTH_ROWS && elo > STRENGTH_TABLE[i + 1].elo) ++i;
    const strength_point &a = STRENGTH_TABLE[i], &b = STRENGTH_TABLE[i + 1];
    const double t = double(elo - a.elo) / (b.elo - a.elo);
    const double nodes = a.nodes * std::pow(b.nodes / a.nodes, t);
    return {uint64_t(std::llround(nodes)), interpolate(a.depth, b.depth, t),
            interpolate(a.lines, b.lines, t), interpolate(a.margin, b.margin, t),
            interpolate(a.temperature, b.temperature, t)};
}

bool strengthlimit(strength_profile *p) {
    if (!cfg::limit_strength) return false;
    *p = strengthprofile(cfg::limit_elo);
    return true;
}

int pickline(const int *scores, int count, const strength_profile &p, uint64_t draw) {
    double weight[MAX_CHOICES], total = 0;
    const int n = std::min(count, MAX_CHOICES);
    int candidates = 0;
    for (; candidates < n && scores[candidates] >= scores[0] - p.margin; ++candidates) {
        weight[candidates] = std::exp(double(scores[candidates] - scores[0]) / p.temperature);
        total += weight[candidates];
    }
    // The top 53 bits as a fraction in [0, 1) of the candidates' total weight.
    double at = double(draw >> 11) * 0x1.0p-53 * total;
    for (int k = 0; k + 1 < candidates; ++k) {
        if (at < weight[k]) return k;
        at -= weight[k];
    }
    return std::max(candidates - 1, 0);
}

uint64_t strengthdraw() {
    const uint64_t seed = cfg::limit_seed ? uint64_t(cfg::limit_seed) : clock_us();
    return mix(mix(seed) ^ pos.hash_key ^ uint64_t(pos.hply));
}
