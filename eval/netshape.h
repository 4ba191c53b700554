// The network's shape: its inputs, its hidden layer and the scales of its integer weights (the
// layout is drawn in eval/network.h).
#pragma once

constexpr int NET_INPUTS = 768, NET_HIDDEN = 256;
constexpr int NET_QA = 255, NET_QB = 64, NET_SCALE = 400;
