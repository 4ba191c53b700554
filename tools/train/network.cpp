// The float and quantised networks: initial weights, quantising, reference evaluations and the
// network file.
#include "tools/train/network.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace train {

namespace {

// Carries a network from random float weights to the integer file and back. The float side lives
// in one flat array that quantise turns into integers; writenet serialises those with a checksum,
// and readnet fills its result after the size and checksum agree. Both evaluation paths share one
// shape: add up the rows of the active features for each perspective, clip and square, then weight
// the side to move's half first. No state is kept between calls.
constexpr float INITIAL_W1 = 0.1f; // first-layer weights start in [-INITIAL_W1, INITIAL_W1]

// A uniform draw in [-limit, limit], the same on every platform (the standard distributions'
// algorithms are the library's own).
float uniform(std::mt19937_64 &rng, float limit) {
    // The top 53 bits fit a double exactly, so unit lies in [0, 1).
    const double unit = double(rng() >> 11) * 0x1p-53;
    return float((2 * unit - 1) * limit);
}

float screlu(float x) {
    const float v = std::clamp(x, 0.0f, 1.0f);
    return v * v;
}

// The first layer's output for one perspective's features.
void accumulate(const float_net &net, const uint16_t *index, int count, float *acc) {
    const size_t h = size_t(net.hidden);
    // Starting from the biases and adding one row per active feature gives the matrix product
    // without visiting the rows of absent features. Old contents of acc are overwritten.
    std::copy(net.b1(), net.b1() + h, acc);
    for (int k = 0; k < count; ++k) {
        const float *row = net.w1() + size_t(index[k]) * h;
        for (size_t j = 0; j < h; ++j) acc[j] += row[j];
    }
}

// Rounds halves away from zero. The cast needs a result within 16 bits: a weight at the 1.98 limit
// gives 504.9 -> 505 with QA and 126.72 -> 127 with QB.
int16_t round16(float x, int scale) {
    return int16_t(std::lround(x * float(scale)));
}

uint32_t fnv1a(const std::vector<uint8_t> &bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

template <class T> void put(std::vector<uint8_t> *out, T value) {
    // Low byte first, whatever the machine's byte order. A negative value keeps its two's
    // complement bytes, so int16 -1 becomes FF FF and get's narrowing cast restores the sign.
    for (size_t i = 0; i < sizeof(T); ++i) out->push_back(uint8_t(uint64_t(value) >> (8 * i)));
}
template <class T> T get(const uint8_t *at) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(at[i]) << (8 * i);
    return T(v);
}

size_t filesize(int h) {
    // With 768 features and h = 256 this is 8 + 4 + 393216 + 512 + 1024 + 4 + 4 = 394772 bytes.
    return sizeof NET_MAGIC + 4 + size_t(FEATURES) * size_t(h) * 2 + size_t(h) * 2 + size_t(h) * 4 +
           4 + 4;
}

// The integer SCReLU output layer over one perspective's accumulator and its half of W2.
int64_t halfsum(const std::vector<int16_t> &acc, const int16_t *w2) {
    int64_t sum = 0;
    for (size_t j = 0; j < acc.size(); ++j) {
        const int32_t v = std::clamp<int32_t>(acc[j], 0, QA);
        // The 16-bit cast preserves v * w2 while |w2| <= 128, since 255 * 128 = 32640; larger
        // weights can wrap. The second factor v completes the square, leaving the sum at scale QA
        // * QA * QB.
        sum += int64_t(int16_t(v * w2[j])) * v;
    }
    return sum;
}

} // namespace

float_net randomnet(int h, uint64_t seed) {
    std::mt19937_64 rng(seed);
    float_net net;
    net.hidden = h;
    net.params.assign(paramcount(h), 0.0f);
    const size_t w1 = size_t(FEATURES) * size_t(h), w2 = w1 + size_t(h);
    // W1 is drawn before W2 from one generator, so reordering the loops changes the network a seed
    // yields. The biases keep the zeros from assign.
    for (size_t i = 0; i < w1; ++i) net.params[i] = uniform(rng, INITIAL_W1);
    // The limit shrinks as the 2h inputs of the output layer grow: about 0.044 for h = 256.
    const float out_limit = 1.0f / std::sqrt(float(2 * h));
    for (size_t i = w2; i < w2 + 2 * size_t(h); ++i) net.params[i] = uniform(rng, out_limit);
    return net;
}

quantised_net quantise(const float_net &net) {
    quantised_net q;
    const size_t h = size_t(net.hidden);
    q.hidden = net.hidden;
    for (size_t i = 0; i < size_t(FEATURES) * h; ++i) q.w1.push_back(round16(net.w1()[i], QA));
    for (size_t i = 0; i < h; ++i) q.b1.push_back(round16(net.b1()[i], QA));
    for (size_t i = 0; i < 2 * h; ++i) q.w2.push_back(round16(net.w2()[i], QB));
    // b2 is added after the sum has been divided by QA once, so its scale is QA * QB = 16320: 0.5
    // becomes 8160.
    q.b2 = int32_t(std::lround(double(net.b2()) * QA * QB));
    return q;
}

// The push order must match float_net's layout, because its accessors find the parts by offset.
// Rounding is not undone: 0.3 in W2 is stored as 19 and returns as 0.296875.
float_net dequantise(const quantised_net &q) {
    float_net net;
    net.hidden = q.hidden;
    for (int16_t w : q.w1) net.params.push_back(float(w) / QA);
    for (int16_t b : q.b1) net.params.push_back(float(b) / QA);
    for (int16_t w : q.w2) net.params.push_back(float(w) / QB);
    net.params.push_back(float(double(q.b2) / (QA * QB)));
    return net;
}

// us and them receive the sums before clipping; the trainer's backward pass needs them to see
// which neurons are inside (0, 1).
double forward(const float_net &net, const feature_set &f, int stm, float *us, float *them) {
    accumulate(net, f.index[size_t(stm)].data(), f.count, us);
    accumulate(net, f.index[size_t(stm ^ 1)].data(), f.count, them);
    const float *w2 = net.w2();
    const int h = net.hidden;
    // Lanes of partial sums, so that the compiler can keep them in vector registers.
    std::array<float, HIDDEN_STEP> lanes{};
    // Whole groups of HIDDEN_STEP are read, so hidden must be a multiple of it or the last group
    // runs past the arrays.
    for (int j = 0; j < h; j += HIDDEN_STEP)
        for (int l = 0; l < HIDDEN_STEP; ++l)
            lanes[size_t(l)] += screlu(us[j + l]) * w2[j + l] + screlu(them[j + l]) * w2[h + j + l];
    double out = net.b2();
    for (float lane : lanes) out += double(lane);
    return out;
}

double floatoutput(const float_net &net, const packed_position &pos) {
    feature_set f;
    features(pos, &f);
    std::vector<float> us(size_t(net.hidden)), them(size_t(net.hidden));
    return forward(net, f, pos.stm, us.data(), them.data());
}

double floateval(const float_net &net, const char *fen) {
    packed_position pos;
    return packfen(fen, &pos) ? floatoutput(net, pos) * SCALE : double(INT32_MIN);
}

int referenceeval(const quantised_net &net, const packed_position &pos) {
    feature_set f;
    features(pos, &f);
    int64_t sum = 0;
    // The side to move comes first, but it is the offset into W2 below that ties each perspective
    // to its half.
    for (int p : {int(pos.stm), pos.stm ^ 1}) {
        std::vector<int16_t> acc(net.b1);
        for (int k = 0; k < f.count; ++k) {
            const int16_t *row = net.w1.data() + size_t(f.index[size_t(p)][size_t(k)]) * acc.size();
            for (size_t j = 0; j < acc.size(); ++j) acc[j] = int16_t(acc[j] + row[j]);
        }
        sum += halfsum(acc, net.w2.data() + (p == pos.stm ? 0 : acc.size()));
    }
    // Dividing by QA brings the sum to b2's scale before they are added. Both divisions truncate
    // toward zero, so their order affects the result: out = 100 gives 40000 / 16320 = 2, and -100
    // gives -2.
    const int64_t out = sum / QA + net.b2;
    return int(out * SCALE / (QA * QB));
}

int referenceeval(const quantised_net &net, const char *fen) {
    packed_position pos;
    return packfen(fen, &pos) ? referenceeval(net, pos) : INT32_MIN;
}

bool writenet(const char *path, const quantised_net &net, std::string *why) {
    std::vector<uint8_t> bytes(NET_MAGIC, NET_MAGIC + sizeof NET_MAGIC);
    put<uint32_t>(&bytes, uint32_t(net.hidden));
    for (int16_t w : net.w1) put(&bytes, w);
    for (int16_t b : net.b1) put(&bytes, b);
    for (int16_t w : net.w2) put(&bytes, w);
    put(&bytes, net.b2);
    // The hash is computed before put appends it, so it covers the magic through b2 and not
    // itself.
    put(&bytes, fnv1a(bytes));
    return writefile(path, bytes, why);
}

bool writefile(const char *path, const std::vector<uint8_t> &bytes, std::string *why) {
    FILE *f = fopen(path, "wb");
    bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // to reach the file until then.
    ok = f && fclose(f) == 0 && ok;
    if (!ok) *why = std::string("cannot write ") + path;
    return ok;
}

bool readnet(const char *path, quantised_net *net, std::string *why, bool any_hidden) {
    FILE *f = fopen(path, "rb");
    if (!f) return *why = std::string("cannot open ") + path, false;
    std::vector<uint8_t> bytes;
    uint8_t buf[1 << 16];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    const std::string name = path;
    // The length test comes first so that the magic and the hidden size can be read within the
    // buffer.
    if (bytes.size() < sizeof NET_MAGIC + 4 || memcmp(bytes.data(), NET_MAGIC, sizeof NET_MAGIC))
        return *why = name + " is not an Orvan network file", false;
    const uint32_t h = get<uint32_t>(bytes.data() + sizeof NET_MAGIC);
    // Bounding h here keeps the size computation below, and the later allocations, within known
    // limits.
    if ((h != FILE_HIDDEN && !any_hidden) || h == 0 || h > MAX_HIDDEN)
        return *why = name + ": hidden size " + std::to_string(h) + " is not " +
                      std::to_string(FILE_HIDDEN),
               false;
    if (bytes.size() != filesize(int(h)))
        return *why = name + ": " + std::to_string(bytes.size()) + " bytes where " +
                      std::to_string(filesize(int(h))) + " were expected",
               false;
    const uint32_t stored = get<uint32_t>(bytes.data() + bytes.size() - 4);
    // Dropping the stored checksum leaves the same bytes that writenet hashed.
    bytes.resize(bytes.size() - 4);
    if (fnv1a(bytes) != stored) return *why = name + ": the checksum does not match", false;
    const uint8_t *at = bytes.data() + sizeof NET_MAGIC + 4;
    // take advances at by two bytes per value, so the calls below must follow the file's order;
    // afterwards at points to b2.
    auto take = [&at](std::vector<int16_t> *v, size_t n) {
        v->resize(n);
        for (size_t i = 0; i < n; ++i, at += 2) (*v)[i] = get<int16_t>(at);
    };
    net->hidden = int(h);
    take(&net->w1, size_t(FEATURES) * h);
    take(&net->b1, h);
    take(&net->w2, 2 * size_t(h));
    net->b2 = get<int32_t>(at);
    return true;
}

} // namespace train
