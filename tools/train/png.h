// A minimal PNG writer (uncompressed deflate) and the loss-curve picture drawn with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/train/trainer.h"

namespace train {

// An 8-bit RGB image, rows top to bottom.
struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 3 bytes a pixel
};

// The PNG file of an image: signature, IHDR, one IDAT of stored deflate blocks, IEND.
std::vector<uint8_t> encodepng(const rgb_image &image);
// The train (blue) and held-out (red) loss per epoch, on axes from 0 to the largest loss.
rgb_image lossplot(const std::vector<loss_point> &history);
// Writes lossplot(history) as a PNG file; false with *why set when it cannot be written.
bool writelossplot(const char *path, const std::vector<loss_point> &history, std::string *why);

} // namespace train
