// PNG encoding with stored deflate blocks, and the loss curves drawn as lines on a grid.
#include "tools/train/png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace train {

namespace {

// Turns a loss history into a picture and the picture into PNG bytes. lossplot derives one set of
// axes from both curves, then paints paper, grid and curves in that order, with later drawing
// covering earlier. Shapes and text end in setpixel, which does the clipping. encodepng prefixes
// the rows with filter bytes, wraps them uncompressed in a zlib stream and packs that into
// checksummed chunks.
constexpr size_t STORED_BLOCK = 65535; // the most bytes a stored deflate block holds
// The margins leave a plot area 550 pixels wide and 340 high, from (70, 20) to (620, 360).
constexpr int PLOT_WIDTH = 640, PLOT_HEIGHT = 400, MARGIN_LEFT = 70, MARGIN_RIGHT = 20,
              MARGIN_TOP = 20, MARGIN_BOTTOM = 40, GRID_LINES = 5, GLYPH_SCALE = 2;

using colour = std::array<uint8_t, 3>;
constexpr colour WHITE_PAPER = {255, 255, 255}, INK = {0, 0, 0}, GRID = {220, 220, 220},
                 TRAIN_LINE = {30, 90, 200}, HELD_LINE = {210, 40, 40};

uint32_t crc32(const uint8_t *data, size_t n, uint32_t crc = 0) {
    // Inverting on entry and exit lets a caller continue a checksum by passing the previous result
    // as crc.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is a mask of all ones or all zeros, so the polynomial is applied without
        // a branch when the low bit is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

uint32_t adler32(const std::vector<uint8_t> &data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65521, so they cannot overflow and each fits
        // its 16-bit half of the result.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// PNG and zlib store integers high byte first, the opposite of the network file's put.
void putbig32(std::vector<uint8_t> *out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// A chunk: length, type, data, CRC of type and data.
void putchunk(std::vector<uint8_t> *out, const char *type, const std::vector<uint8_t> &data) {
    // The length counts the data alone, while the CRC below starts at the type; type must supply
    // four characters.
    putbig32(out, uint32_t(data.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    putbig32(out, crc32(out->data() + start, out->size() - start));
}

// A zlib stream of stored deflate blocks.
std::vector<uint8_t> storedzlib(const std::vector<uint8_t> &raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    // The loop has no entry test, so empty input still yields the one final block a deflate stream
    // needs. The 768400 raw bytes of a loss plot make 11 full blocks and a last one of 47515.
    for (size_t at = 0;;) {
        const size_t n = std::min(STORED_BLOCK, raw.size() - at);
        const bool last = at + n == raw.size();
        // The low bit marks the final block and the two type bits are zero for stored; the rest
        // pads to the byte boundary where the length starts.
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        // The length is repeated as its complement: n = 65535 is written FF FF 00 00.
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (last) break;
    }
    // The checksum covers the raw bytes, without the block headers.
    putbig32(&z, adler32(raw));
    return z;
}

void setpixel(rgb_image *im, int x, int y, colour c) {
    // Dropping outside pixels lets markers, lines and labels overlap the image edge without checks
    // of their own.
    if (x < 0 || y < 0 || x >= im->width || y >= im->height) return;
    std::copy(c.begin(), c.end(), im->pixels.begin() + 3 * (long(y) * im->width + x));
}

void fillrect(rgb_image *im, int x0, int y0, int w, int h, colour c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) setpixel(im, x, y, c);
}

// A line two pixels wide from (x0, y0) to (x1, y1).
void drawline(rgb_image *im, int x0, int y0, int x1, int y1, colour c) {
    // One step per pixel along the longer axis leaves no gaps; the minimum of 1 avoids dividing by
    // zero when both ends coincide.
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
        fillrect(im, x, y, 2, 2, c);
    }
}

// Digits and the point in a 3 x 5 font, a row of three bits per line, top line first.
constexpr std::array<uint16_t, 11> GLYPHS = {0x7B6F, 0x2C97, 0x73E7, 0x72CF, 0x5BC9, 0x79CF,
                                             0x79EF, 0x7249, 0x7BEF, 0x7BCF, 0x0002};

void drawtext(rgb_image *im, int x, int y, const char *text) {
    for (; *text; ++text, x += 4 * GLYPH_SCALE) {
        const int g = *text == '.' ? 10 : *text - '0';
        // The loop's increment still moves x on, so a skipped character leaves a blank cell.
        if (g < 0 || g > 10) continue;
        // Bit 0 here is the top left cell and the highest of the 15 bits; bit 4 lands in column 1,
        // row 1.
        for (int bit = 0; bit < 15; ++bit)
            if (GLYPHS[size_t(g)] >> (14 - bit) & 1)
                fillrect(im, x + bit % 3 * GLYPH_SCALE, y + bit / 3 * GLYPH_SCALE, GLYPH_SCALE,
                         GLYPH_SCALE, INK);
    }
}

// Maps zero-based epochs and losses to pixels. high must exceed low, or y divides by zero;
// plotaxes ensures this with its padding.
struct axes {
    double low, high;
    size_t epochs;
    int x(size_t epoch) const {
        const int span = PLOT_WIDTH - MARGIN_LEFT - MARGIN_RIGHT;
        // A single epoch has no span to divide, so it sits in the middle, at 70 + 275 = 345.
        return MARGIN_LEFT +
               (epochs > 1 ? int(double(span) * double(epoch) / double(epochs - 1)) : span / 2);
    }
    int y(double loss) const {
        const int span = PLOT_HEIGHT - MARGIN_TOP - MARGIN_BOTTOM;
        // Pixel rows grow downwards, so the loss is subtracted from the bottom: low maps to 360
        // and high to 20.
        return PLOT_HEIGHT - MARGIN_BOTTOM - int(double(span) * (loss - low) / (high - low));
    }
};

// The range of both curves, widened a little so that neither touches the frame.
axes plotaxes(const std::vector<loss_point> &history) {
    double low = history.empty() ? 0 : history[0].train, high = low;
    for (const loss_point &p : history) {
        low = std::min({low, p.train, p.heldout});
        high = std::max({high, p.train, p.heldout});
    }
    // Padding is 5% of the range, at least 1e-6 so that a flat curve still has height. Losses from
    // 0.10 to 0.20 give axes from 0.095 to 0.205.
    const double pad = std::max((high - low) * 0.05, 1e-6);
    return {std::max(0.0, low - pad), high + pad, history.size()};
}

void drawgrid(rgb_image *im, const axes &a) {
    char label[32];
    // Both ends are included, so GRID_LINES = 5 intervals draw six lines.
    for (int k = 0; k <= GRID_LINES; ++k) {
        const double loss = a.low + (a.high - a.low) * k / GRID_LINES;
        const int y = a.y(loss);
        for (int x = MARGIN_LEFT; x < PLOT_WIDTH - MARGIN_RIGHT; ++x) setpixel(im, x, y, GRID);
        snprintf(label, sizeof label, "%.4f", loss);
        drawtext(im, 4, y - 5, label);
    }
    drawline(im, MARGIN_LEFT, MARGIN_TOP, MARGIN_LEFT, PLOT_HEIGHT - MARGIN_BOTTOM, INK);
    drawline(im, MARGIN_LEFT, PLOT_HEIGHT - MARGIN_BOTTOM, PLOT_WIDTH - MARGIN_RIGHT,
             PLOT_HEIGHT - MARGIN_BOTTOM, INK);
    // Labels count epochs from 1, while a.x expects them from 0.
    for (size_t e : {size_t(1), a.epochs}) {
        snprintf(label, sizeof label, "%zu", e);
        drawtext(im, a.x(e - 1) - 2, PLOT_HEIGHT - MARGIN_BOTTOM + 12, label);
    }
}

// which selects the field to plot, so both curves share this code and the same axes. The first
// point has no predecessor and gets just its marker.
void drawcurve(rgb_image *im, const axes &a, const std::vector<loss_point> &history,
               double loss_point::*which, colour c) {
    for (size_t e = 0; e < history.size(); ++e) {
        const int x = a.x(e), y = a.y(history[e].*which);
        fillrect(im, x - 3, y - 3, 7, 7, c);
        if (e > 0) drawline(im, a.x(e - 1), a.y(history[e - 1].*which), x, y, c);
    }
}

} // namespace

std::vector<uint8_t> encodepng(const rgb_image &image) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(signature, signature + 8), header;
    putbig32(&header, uint32_t(image.width));
    putbig32(&header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    putchunk(&png, "IHDR", header);
    std::vector<uint8_t> raw;
    const size_t row = 3 * size_t(image.width);
    for (int y = 0; y < image.height; ++y) {
        // Each row needs its own filter byte, making the raw data height * (3 * width + 1) bytes.
        raw.push_back(0); // no filter
        const auto start = image.pixels.begin() + long(size_t(y) * row);
        raw.insert(raw.end(), start, start + long(row));
    }
    putchunk(&png, "IDAT", storedzlib(raw));
    putchunk(&png, "IEND", {});
    return png;
}

rgb_image lossplot(const std::vector<loss_point> &history) {
    rgb_image im;
    im.width = PLOT_WIDTH;
    im.height = PLOT_HEIGHT;
    im.pixels.assign(size_t(3 * PLOT_WIDTH * PLOT_HEIGHT), 0);
    fillrect(&im, 0, 0, PLOT_WIDTH, PLOT_HEIGHT, WHITE_PAPER);
    const axes a = plotaxes(history);
    drawgrid(&im, a);
    drawcurve(&im, a, history, &loss_point::train, TRAIN_LINE);
    // Drawn last, so the held-out curve covers the train curve where they meet.
    drawcurve(&im, a, history, &loss_point::heldout, HELD_LINE);
    return im;
}

bool writelossplot(const char *path, const std::vector<loss_point> &history, std::string *why) {
    return writefile(path, encodepng(lossplot(history)), why);
}

} // namespace train
