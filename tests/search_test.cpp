// Search: table buckets, the move picker and its learning tables, the stop test, quiescence
// filters, alpha-beta draws, prunings and extension, thinking windows and output, real positions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "position/position.h"
#include "search/input.h"
#include "search/report.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"
#include "shell/shell.h"
#include "shell/uci.h"
#include "support/support.h"
#include "support/text.h"
#include "testmode/bench.h"
#include "testmode/testmode.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// TEST_OPTIONS with some values replaced.
std::string options(std::initializer_list<std::pair<const char *, const char *>> changes) {
    std::string ini = TEST_OPTIONS;
    for (const auto &[key, value] : changes) {
        const std::string at = std::string("\n") + key + "=";
        const size_t p = ini.find(at);
        EXPECT_NE(p, std::string::npos) << key;
        if (p == std::string::npos) continue;
        const size_t v = p + at.size();
        ini.replace(v, ini.find('\n', v) - v, value);
    }
    return ini;
}

bool sanitized() {
    return getenv("ORVAN_SANITIZED") != nullptr;
}

// The engine with the tests' parameters, its own table and cache, and a fresh position.
class Search : public ::testing::Test {
  protected:
    std::vector<tt_bucket> table = std::vector<tt_bucket>(4096);
    std::vector<eval_cache_entry> cache = std::vector<eval_cache_entry>(1 << 16);

    // A thinking here reports nothing between its iterations, however long it takes.
    void SetUp() override {
        configure(TEST_OPTIONS);
        report_quiet_ms = UINT32_MAX;
    }
    void TearDown() override {
        report_quiet_ms = REPORT_QUIET_MS;
        transposition_table = nullptr;
        tt_buckets = 0;
        tt_on = 0;
        scratch.eval_cache = nullptr;
        scratch.eval_cache_mask = 0;
    }

    void configure(const std::string &ini) {
        engine_setup(ini.c_str());
        transposition_table = table.data();
        tt_buckets = uint32_t(table.size());
        scratch.eval_cache = cache.data();
        scratch.eval_cache_mask = uint32_t(cache.size() - 1);
        ttready();
        time_budget = 1 << 30;
        search_limit = uint32_t(time_budget);
        searcher.time_mode = 0;
        searcher.pondering = 0;
        searcher.max_depth = 128;
    }

    // Set-up and the position reset of a new game, then a clean slate for the search tables.
    void position(const char *fen) {
        setup_position(fen);
        searcher.nodes = 0;
        ttclear();
        memset(searcher.last_pv, 0, sizeof searcher.last_pv);
        evalcacheclear(scratch);
        clearorder();
        searcher.stop_search = 0;
        searcher.follow_pv = 0;
        search_start = clock_ms();
        computephase(pos);
    }

    // Pretends the current position is reached at ply p of a search, with a quiet move into it.
    static void atply(int p) {
        pos.ply = p;
        pos.first_move[p] = 0;
        pos.in_check[pos.side ^ 1][p - 1] = 0;
    }

    // The generated move with this text at the current ply, or 0.
    static move find(const char *text) {
        genmoves(pos);
        for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
            if (strcmp(movetext(pos.move_stack[i].m), text) == 0) return pos.move_stack[i].m;
        return 0;
    }
    static void play(const char *text) {
        checkcondition(pos);
        const move m = find(text);
        ASSERT_NE(m, 0u) << text;
        ASSERT_EQ(makemove(pos, m), 1) << text;
    }
    static void playall(std::initializer_list<const char *> texts) {
        for (const char *t : texts) play(t);
    }

    // The legal moves of the current position, by text.
    static std::vector<std::string> legalmoves() {
        std::vector<std::string> out;
        checkcondition(pos);
        genmoves(pos);
        const int start = pos.first_move[pos.ply], end = pos.first_move[pos.ply + 1];
        for (int i = start; i < end; ++i) {
            const move m = pos.move_stack[i].m;
            if (!makemove(pos, m)) continue;
            unmakemove(pos);
            out.push_back(movetext(m));
        }
        return out;
    }

    // The lines of a thinking with the xboard output.
    static std::vector<std::string> thinkinglines(int resume, move *best = nullptr) {
        move m = 0;
        const std::string out = capture([&] { m = think(XBOARD_OUTPUT, resume); });
        if (best) *best = m;
        std::vector<std::string> lines;
        size_t p = 0;
        for (size_t q; (q = out.find('\n', p)) != std::string::npos; p = q + 1)
            lines.push_back(out.substr(p, q - p));
        EXPECT_EQ(p, out.size()) << "unterminated output: " << out;
        return lines;
    }
    // The static evaluation, leaving the cache as it was.
    static int stand() { return eval(scratch, pos, 0); }
    // Mates in 1, 2 and 3 found at their depth plus extra_depth, with their distance in the score
    // and the line.
    void findsmates(int extra_depth);
    // Two thinkings of the same position in mode 2: their node counts and their lines.
    void sametreetwice(int depth);
    static int field(const std::string &line, int k) {
        size_t p = 0;
        for (int i = 0; i < k; ++i) p = line.find(' ', p) + 1;
        return atoi(line.c_str() + p);
    }
};

// ---- transposition table ------------------------------------------------------------------------

class Table : public Search {
  protected:
    uint32_t b = 0;
    uint64_t p_key = 0;
    void SetUp() override {
        Search::SetUp();
        position(START);
        p_key = pos.hash_key;
        b = ttindex();
    }
    // Another position of the same bucket.
    uint64_t other(int k) const { return p_key + uint64_t(k) * tt_buckets; }
    tt_record slot(int i) const { return ttread(transposition_table[b].slot[i]); }
    void setslot(int i, const tt_record &r) { ttwrite(transposition_table[b].slot[i], r); }
};

TEST_F(Table, StoreIntoEmptyBucketFillsEverySlotAndTheLastAnswers) {
    ttstore(b, 17, 4, TT_LOWER, 0x1234);
    for (int i = 0; i < TT_SLOTS; ++i) {
        EXPECT_EQ(slot(i).key, p_key);
        EXPECT_EQ(slot(i).score, 17);
        EXPECT_EQ(slot(i).depth, 4);
        EXPECT_EQ(slot(i).bound, TT_LOWER);
        EXPECT_EQ(slot(i).move, 0x1234u);
        EXPECT_EQ(ttstate(slot(i)), TT_CURRENT);
    }
    EXPECT_EQ(ttlookup(b), 2);
    pos.hash_key = other(1);
    EXPECT_EQ(ttlookup(b), -1);
}

TEST_F(Table, ShallowerResultKeepsTheSlotEqualDepthReplacesIt) {
    ttstore(b, 10, 5, TT_LOWER, 0x1111);
    ttstore(b, 20, 3, TT_UPPER, 0x2222);
    for (int i = 0; i < TT_SLOTS; ++i) {
        EXPECT_EQ(slot(i).score, 10);
        EXPECT_EQ(slot(i).depth, 5);
        EXPECT_EQ(slot(i).bound, TT_LOWER);
        EXPECT_EQ(slot(i).move, 0x1111u);
    }
    ttstore(b, 30, 5, TT_EXACT, 0x3333);
    for (int i = 0; i < TT_SLOTS; ++i) {
        EXPECT_EQ(slot(i).score, 30);
        EXPECT_EQ(slot(i).bound, TT_EXACT);
        EXPECT_EQ(slot(i).move, 0x3333u);
    }
}

TEST_F(Table, FullBucketLosesItsShallowestSlotTiesToTheLowest) {
    struct victim_case {
        int depth[3];
        int victim;
    } cases[] = {{{4, 2, 2}, 1}, {{3, 3, 3}, 0}, {{5, 4, 1}, 2}, {{1, 4, 1}, 0}, {{6, 6, 2}, 2}};
    for (const auto &c : cases) {
        for (int i = 0; i < TT_SLOTS; ++i)
            setslot(i, {other(i + 1), 0x100u + i, i, uint8_t(c.depth[i]), TT_EXACT, tt_stamp});
        pos.hash_key = p_key;
        ttstore(b, 99, 7, TT_LOWER, 0x4444);
        for (int i = 0; i < TT_SLOTS; ++i) {
            SCOPED_TRACE(testing::Message()
                         << "depths " << c.depth[0] << c.depth[1] << c.depth[2] << " slot " << i);
            if (i == c.victim) {
                EXPECT_EQ(slot(i).key, p_key);
                EXPECT_EQ(slot(i).depth, 7);
                EXPECT_EQ(slot(i).move, 0x4444u);
            } else {
                EXPECT_EQ(slot(i).key, other(i + 1));
                EXPECT_EQ(slot(i).depth, c.depth[i]);
            }
        }
    }
}

TEST_F(Table, SameKeyInACurrentSlotIsRefreshedAndFreeSlotsFilled) {
    setslot(0, {other(1), 1, 1, 9, TT_EXACT, tt_stamp});
    setslot(1, {p_key, 2, 2, 3, TT_UPPER, tt_stamp});
    ttstore(b, 50, 4, TT_LOWER, 0x5555);
    EXPECT_EQ(slot(0).key, other(1));
    EXPECT_EQ(slot(0).depth, 9);
    EXPECT_EQ(slot(1).score, 50);
    EXPECT_EQ(slot(1).depth, 4);
    EXPECT_EQ(slot(2).key, p_key);
    EXPECT_EQ(slot(2).score, 50);
}

TEST_F(Table, OldEntriesAreFreeSpaceYetStillAnswer) {
    ttstore(b, 40, 9, TT_EXACT, 0x6666);
    ttage();
    for (int i = 0; i < TT_SLOTS; ++i) EXPECT_EQ(ttstate(slot(i)), TT_OLD);
    EXPECT_EQ(ttlookup(b), 2);
    for (int i = 0; i < TT_SLOTS; ++i) EXPECT_EQ(ttstate(slot(i)), TT_CURRENT) << i;

    ttage();
    pos.hash_key = other(1);
    ttstore(b, 1, 1, TT_UPPER, 0x7777); // shallower, yet every old slot gives way
    for (int i = 0; i < TT_SLOTS; ++i) {
        EXPECT_EQ(slot(i).key, other(1));
        EXPECT_EQ(slot(i).depth, 1);
    }
    pos.hash_key = p_key;
    EXPECT_EQ(ttlookup(b), -1);

    ttclear();
    for (int i = 0; i < TT_SLOTS; ++i) EXPECT_EQ(ttstate(slot(i)), TT_FREE);
}

// With tt_one_slot a store takes one slot: the position's own, else the shallowest free or old
// one, else the shallowest current one; the other slots keep their entries.
TEST_F(Table, OneSlotStoreTakesOwnThenFreeOrOldThenShallowestSlot) {
    tt_single_slot = true;
    ttage(); // so that a stamp below the current one is old
    const uint32_t OLD = tt_stamp - 1, CUR = tt_stamp, FREE = 0;
    struct slot_case {
        bool own[3];
        uint32_t stamp[3];
        int depth[3];
        int victim;
    } cases[] = {
        {{false, false, false}, {CUR, CUR, CUR}, {4, 2, 3}, 1},
        {{false, false, false}, {CUR, OLD, CUR}, {1, 9, 1}, 1},
        {{false, false, false}, {OLD, FREE, OLD}, {1, 9, 2}, 1},
        {{false, false, false}, {OLD, CUR, OLD}, {5, 1, 3}, 2},
        {{false, true, false}, {FREE, CUR, OLD}, {0, 3, 0}, 1},
        {{false, true, false}, {OLD, OLD, OLD}, {1, 9, 2}, 1}, // an old result gives way
    };
    for (const slot_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "victim " << c.victim);
        for (int i = 0; i < TT_SLOTS; ++i)
            setslot(i, {c.own[i] ? p_key : other(i + 1), 0x100u + i, i, uint8_t(c.depth[i]),
                        TT_EXACT, c.stamp[i]});
        ttstore(b, 99, 7, TT_LOWER, 0x4444);
        for (int i = 0; i < TT_SLOTS; ++i) {
            if (i == c.victim) {
                EXPECT_EQ(slot(i).key, p_key);
                EXPECT_EQ(slot(i).depth, 7);
                EXPECT_EQ(slot(i).move, 0x4444u);
                EXPECT_EQ(slot(i).stamp, CUR);
            } else {
                EXPECT_EQ(slot(i).move, 0x100u + i) << "slot " << i;
                EXPECT_EQ(slot(i).stamp, c.stamp[i]) << "slot " << i;
            }
        }
    }
    // The position's own current slot: a shallower result leaves it, one without a move keeps
    // the slot's move.
    setslot(0, {p_key, 0x100u, 5, 6, TT_EXACT, CUR});
    ttstore(b, 1, 3, TT_UPPER, 0x4444);
    EXPECT_EQ(slot(0).score, 5);
    ttstore(b, 2, 6, TT_UPPER, 0);
    EXPECT_EQ(slot(0).score, 2);
    EXPECT_EQ(slot(0).move, 0x100u);
    tt_single_slot = false;
}

// A slot read while another searcher writes it holds words of two entries; whichever word is
// the newer one, the slot is not taken for the position's.
TEST_F(Table, ASlotWithAWordOfAnotherEntryIsNeverTakenForThePosition) {
    ttstore(b, 40, 6, TT_EXACT, 0x1234);
    ASSERT_EQ(ttlookup(b), 2);
    tt_entry other_entry{};
    ttwrite(other_entry, {other(1), 0x5678, -7, 2, TT_LOWER, tt_stamp});
    tt_entry same_key{};
    ttwrite(same_key, {p_key, 0x9abc, 90, 8, TT_UPPER, tt_stamp});
    uint64_t tt_entry::*const words[] = {&tt_entry::check, &tt_entry::data, &tt_entry::meta};
    for (const tt_entry *newer : {&other_entry, &same_key})
        for (uint64_t tt_entry::*word : words) {
            for (tt_entry &e : transposition_table[b].slot) e.*word = newer->*word;
            EXPECT_EQ(ttlookup(b), -1);
            EXPECT_EQ(ttmove(transposition_table[b].slot[0]), 0u);
            transposition_table[b] = tt_bucket{}; // whole again for the next case
            ttstore(b, 40, 6, TT_EXACT, 0x1234);
            ASSERT_EQ(ttlookup(b), 2);
        }
}

// Two searchers storing into the same bucket at once: every entry found is one that was stored,
// never a mixture (ThreadSanitizer also checks that the words are accessed as atomics).
TEST_F(Table, EntriesStoredByTwoThreadsAtOnceAreReadWholeOrNotAtAll) {
    constexpr int STORES = 20000;
    tt_bucket &bucket = transposition_table[b];
    auto writer = [&](uint64_t key, int score) {
        for (int n = 0; n < STORES; ++n)
            for (tt_entry &e : bucket.slot)
                ttwrite(e, {key, uint32_t(key), score, uint8_t(n), TT_EXACT, tt_stamp});
    };
    std::thread first(writer, other(1), 111), second(writer, other(2), 222);
    int mixed = 0;
    for (int n = 0; n < STORES; ++n)
        for (const tt_entry &e : bucket.slot) {
            const tt_record r = ttread(e);
            if (r.key != other(1) && r.key != other(2)) continue; // torn: seen as no position's
            mixed += r.move != uint32_t(r.key) || r.score != (r.key == other(1) ? 111 : 222);
        }
    first.join();
    second.join();
    EXPECT_EQ(mixed, 0);
}

// Ageing and clearing keep every entry's state when the stamps run out and start again.
TEST_F(Table, StatesOutlastTheLastStamp) {
    struct wrap_case {
        bool clear;
        uint8_t after[TT_SLOTS];
    } cases[] = {{false, {TT_FREE, TT_OLD, TT_OLD}}, {true, {TT_FREE, TT_FREE, TT_FREE}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clear ? "clear" : "age");
        tt_epoch = UINT32_MAX - 1;
        tt_stamp = UINT32_MAX;
        for (int i = 0; i < TT_SLOTS; ++i)
            setslot(i, {other(i + 1), 1, 1, 1, TT_EXACT, tt_epoch - 1 + uint32_t(i)});
        const uint8_t before[TT_SLOTS] = {TT_FREE, TT_OLD, TT_CURRENT};
        for (int i = 0; i < TT_SLOTS; ++i) ASSERT_EQ(ttstate(slot(i)), before[i]);
        if (c.clear)
            ttclear();
        else
            ttage();
        EXPECT_LT(tt_stamp, UINT32_MAX - 1) << "the stamps started again";
        for (int i = 0; i < TT_SLOTS; ++i) EXPECT_EQ(ttstate(slot(i)), c.after[i]) << i;
        pos.hash_key = other(2);
        EXPECT_EQ(ttlookup(b), c.clear ? -1 : 1);
        pos.hash_key = p_key;
    }
}

// The bucket is the remainder of the key by the bucket count, for every size a table can have.
TEST_F(Table, IndexIsTheKeyModuloTheBucketCount) {
    const uint32_t sizes[] = {1,           2,           3,          7,        64,
                              4095,        4096,        13888888,   59638888, 0x7fffffffu,
                              0x80000000u, 0xfffffffbu, 0xffffffffu};
    const uint64_t edges[] = {0,
                              1,
                              ~uint64_t(0),
                              ~uint64_t(0) - 1,
                              uint64_t(1) << 63,
                              (uint64_t(1) << 63) - 1,
                              0xffffffffull,
                              0x100000000ull};
    uint64_t r = 0x9e3779b97f4a7c15ull;
    for (uint32_t d : sizes) {
        tt_buckets = d;
        ttready();
        for (uint64_t k : edges) {
            pos.hash_key = k;
            EXPECT_EQ(ttindex(), uint32_t(k % d)) << k << " % " << d;
        }
        for (int i = 0; i < 20000; ++i) {
            r ^= r << 13, r ^= r >> 7, r ^= r << 17;
            pos.hash_key = r;
            ASSERT_EQ(ttindex(), uint32_t(r % d)) << r << " % " << d;
        }
    }
    pos.hash_key = p_key;
    tt_buckets = uint32_t(table.size());
    ttready();
}

TEST_F(Table, MissingOrEmptyTableIsNeverTouched) {
    transposition_table = nullptr;
    tt_buckets = 0;
    ttclear();
    ttage();
    EXPECT_EQ(ttready(), 0);
    transposition_table = table.data();
    EXPECT_EQ(ttready(), 0);
    tt_buckets = uint32_t(table.size());
    cfg::use_transposition = 0;
    EXPECT_EQ(ttready(), 0);
    cfg::use_transposition = 1;
    EXPECT_EQ(ttready(), 1);
}

// ---- move picker --------------------------------------------------------------------------------

// White to move after ...Kh8-g8: two knight captures scored 3 (b5 generated first), a queen
// capture scored 101 - 950, and quiet moves.
class Picker : public Search {
  protected:
    void SetUp() override {
        Search::SetUp();
        position("7k/8/8/1n1n4/8/2Np4/5PPP/3Q2K1 b - - 0 1");
        play("h8g8");
        checkcondition(pos);
    }
    static std::vector<std::string> pickall(move_picker &picker) {
        std::vector<std::string> order;
        for (move m; (m = picker.pick()) != 0 && order.size() < 600;) order.push_back(movetext(m));
        return order;
    }
    static std::vector<std::string> pickall(const tt_entry *hit = nullptr) {
        move_picker picker(hit);
        return pickall(picker);
    }
    static void sethistory(const char *text, int value) {
        const move m = find(text);
        ASSERT_NE(m, 0u) << text;
        searcher.history[move_from(m)][move_to(m)] = value;
    }
};

TEST_F(Picker, StagesComeInOrderAndNoMoveTwice) {
    genmoves(pos);
    const int generated = pos.first_move[pos.ply + 1] - pos.first_move[pos.ply];
    const move prev = pos.game_history[pos.hply - 1].move;
    searcher.countermove[sq64[move_from(prev)]][sq64[move_to(prev)]][move_flags(prev)] =
        find("g1f1");
    searcher.killers[pos.ply].first = find("h2h4");
    searcher.killers[pos.ply].second = find("g2g3");
    sethistory("f2f4", 50);
    sethistory("d1d3", 30); // the capture scored below -1 waits for the last stage
    sethistory("d1a4", 10);

    move_picker picker(nullptr);
    const std::vector<std::string> order = pickall(picker);
    ASSERT_EQ(int(order.size()), generated);
    const std::vector<std::string> head = {"c3b5", "c3d5", "g1f1", "h2h4",
                                           "g2g3", "f2f4", "d1d3", "d1a4"};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(order[i], head[i]) << "pick " << i;
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(picker.pick(), 0u);
}

TEST_F(Picker, PrincipalVariationMoveFirstAndHashMoveNotRepeated) {
    const move pvmove = find("g1h1");
    searcher.last_pv[pos.ply] = pvmove;
    searcher.follow_pv = 1;
    tt_entry hit{};
    ttwrite(hit, {pos.hash_key, pvmove, 0, 1, TT_EXACT, tt_stamp});
    move_picker picker(&hit);
    std::vector<std::string> order = pickall(picker);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "g1h1");
    EXPECT_EQ(picker.pv_move, pvmove);
    EXPECT_EQ(order[1], "c3b5");
    EXPECT_EQ(std::count(order.begin(), order.end(), "g1h1"), 1);
    EXPECT_EQ(searcher.follow_pv, 1);

    // A different hash move comes right after it.
    ttwrite(hit, {pos.hash_key, find("d1e2"), 0, 1, TT_EXACT, tt_stamp});
    order = pickall(&hit);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "g1h1");
    EXPECT_EQ(order[1], "d1e2");
    EXPECT_EQ(order[2], "c3b5");

    // A hash move only counts when the table is in use.
    searcher.follow_pv = 0;
    tt_on = 0;
    order = pickall(&hit);
    EXPECT_EQ(order[0], "c3b5");
}

TEST_F(Picker, MissingPrincipalVariationMoveEndsFollowingAndUnknownKillersAreSkipped) {
    searcher.last_pv[pos.ply] = makemoveword(A1, square_at(0, 2), 0, ROOK); // no rook on a1
    searcher.follow_pv = 1;
    searcher.killers[pos.ply].first =
        makemoveword(square_at(7, 2), square_at(7, 5), MF_PAWN, WHITE_PAWN);
    searcher.killers[pos.ply].second = find("h2h3");
    const std::vector<std::string> order = pickall();
    EXPECT_EQ(searcher.follow_pv, 0);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "c3b5");
    EXPECT_EQ(order[1], "c3d5");
    EXPECT_EQ(order[2], "h2h3");
}

TEST_F(Picker, HistoryIsASnapshotTakenOnce) {
    sethistory("f2f3", 5);
    sethistory("f2f4", 4);
    move_picker picker(nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) order.push_back(movetext(picker.pick()));
    EXPECT_EQ(order[2], "f2f3");
    sethistory("f2f4", 100); // learnt below this node: no reordering here
    sethistory("g2g4", 200);
    order.push_back(movetext(picker.pick()));
    EXPECT_EQ(order[3], "f2f4");
    EXPECT_EQ(picker.stage, pick_stage::quiets);
}

TEST_F(Picker, InvalidStageEndsTheMoveLoop) {
    move_picker picker(nullptr);
    picker.stage = pick_stage(uint8_t(pick_stage::quiet_leftover) + 1);
    move m = 1;
    EXPECT_EQ(capture([&] { m = picker.pick(); }), "Unexpected tree status.\n");
    EXPECT_EQ(m, 0u);
}

TEST_F(Picker, KillerCountersBelongToTheSlots) {
    const move a = find("h2h3"), m = find("g2g3");
    updateorder(a, 2);
    EXPECT_EQ(searcher.killers[pos.ply].second, a);
    EXPECT_EQ(searcher.killers[pos.ply].second_hits, 1);
    searcher.killers[pos.ply] = {find("f2f3"), m, 0, 1};
    updateorder(m, 3);
    EXPECT_EQ(searcher.killers[pos.ply].first, m);
    EXPECT_EQ(searcher.killers[pos.ply].second, find("f2f3"));
    EXPECT_EQ(searcher.killers[pos.ply].first_hits, 0);
    EXPECT_EQ(searcher.killers[pos.ply].second_hits, 2);
    updateorder(m, 3);
    EXPECT_EQ(searcher.killers[pos.ply].first_hits, 1);
    EXPECT_EQ(searcher.history[move_from(m)][move_to(m)], 18);
    const move prev = pos.game_history[pos.hply - 1].move;
    EXPECT_EQ(searcher.countermove[sq64[move_from(prev)]][sq64[move_to(prev)]][move_flags(prev)],
              m);
}

TEST_F(Picker, CapturesAndPromotionsTeachNothing) {
    const killer_record before = searcher.killers[pos.ply];
    updateorder(find("c3b5"), 5);
    updateorder(makemoveword(square_at(0, 7), A8, MF_PROMOTE | MF_PAWN, QUEEN), 5);
    EXPECT_EQ(memcmp(&before, &searcher.killers[pos.ply], sizeof before), 0);
    for (auto &row : searcher.history)
        for (int v : row) ASSERT_EQ(v, 0);
    const move prev = pos.game_history[pos.hply - 1].move;
    EXPECT_EQ(searcher.countermove[sq64[move_from(prev)]][sq64[move_to(prev)]][move_flags(prev)],
              0u);
}

TEST_F(Picker, HistoryNeverWrapsNegative) {
    const move m = find("h2h3");
    searcher.history[move_from(m)][move_to(m)] = 2147483000;
    updateorder(m, 100);
    EXPECT_EQ(searcher.history[move_from(m)][move_to(m)], 2147483647);
}

// Under gravity a history stays within its bound however often it moves, and a quiet move
// whose history the malus drove negative is still picked, after every other quiet move.
TEST_F(Picker, GravityBoundsHistoriesAndNegativeOnesArePickedLast) {
    genmoves(pos);
    const int generated = pos.first_move[pos.ply + 1] - pos.first_move[pos.ply];
    sel.history_gravity = true;
    const move up = find("f2f4"), down = find("h2h3");
    for (int i = 0; i < 1000; ++i) {
        updateorder(up, 60);
        penalisequiets(&down, 1, 60);
    }
    const int high = searcher.history[move_from(up)][move_to(up)];
    const int low = searcher.history[move_from(down)][move_to(down)];
    EXPECT_GT(high, 0);
    EXPECT_LE(high, 16384);
    EXPECT_LT(low, 0);
    EXPECT_GE(low, -16384);
    const std::vector<std::string> order = pickall();
    sel.history_gravity = false;
    ASSERT_EQ(int(order.size()), generated);
    EXPECT_EQ(order.back(), "h2h3");
}

// A quiet move's continuation entry, bounded like a history, puts it first among the quiet
// moves after the move it answered, and only after that one.
// A move as the move loop sees it: its text, whether it is a late quiet move, and whether it
// comes from the stage of the captures set aside.
struct picked {
    std::string text;
    bool late, set_aside;
    bool operator==(const picked &) const = default;
};

// Late-move and history pruning drop the quiet stage's quiet moves from some pick on: the
// moves handed out after that must be the ones a full pass hands out, in its order, though the
// picks of equal scores shuffle the entries and the dropped moves are no longer picked (or,
// dropped before their stage, scored). Each case is a position with two or more captures
// losing by value and by exchange, with no history (every quiet score equal) or a seeded one.
TEST_F(Picker, DroppedQuietMovesLeaveTheOtherMovesInTheirOrder) {
    struct drop_case {
        const char *fen;
        unsigned seed; // 0: no history
    };
    const drop_case cases[] = {
        {"r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq - 0 1", 0},
        {"r3k2r/ppp2ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq - 0 1", 7},
        {"2r3k1/1p3ppp/p1n1pn2/3p4/1b1P4/2NBPN2/PP1Q1PPP/2R3K1 w - - 0 1", 0},
        {"2r3k1/1p3ppp/p1n1pn2/3p4/1b1P4/2NBPN2/PP1Q1PPP/2R3K1 w - - 0 1", 12345},
    };
    const auto pass = [](int keep) {
        move_picker picker(nullptr);
        if (keep == 0) picker.skipquiets();
        std::vector<picked> out;
        int late = 0;
        for (move m; (m = picker.pick()) != 0;) {
            const bool is_late = picker.latequiet();
            out.push_back({movetext(m), is_late, picker.stage == pick_stage::bad_captures});
            if (is_late && ++late == keep) picker.skipquiets();
        }
        return out;
    };
    for (const bool see_ordering : {true, false}) {
        sel.see_ordering = see_ordering;
        for (const drop_case &c : cases) {
            position(c.fen);
            checkcondition(pos);
            srand(c.seed);
            if (c.seed)
                for (auto &row : searcher.history)
                    for (int &h : row) h = rand() % 7 * 100;
            const std::vector<picked> full = pass(-1);
            const long others = std::count_if(full.begin(), full.end(), [](const picked &p) {
                return !p.late && (p.set_aside || !quietmove(find(p.text.c_str())));
            });
            const long quiets =
                std::count_if(full.begin(), full.end(), [](const picked &p) { return p.late; });
            ASSERT_GE(others, 2) << c.fen;
            for (int keep = 0; keep <= quiets; ++keep) {
                std::vector<picked> expected;
                int late = 0;
                for (const picked &p : full)
                    if (!p.late || late++ < keep) expected.push_back(p);
                EXPECT_EQ(pass(keep), expected)
                    << c.fen << " seed " << c.seed << " keep " << keep << " see " << see_ordering;
            }
        }
    }
    sel.see_ordering = false;
}

TEST_F(Picker, ContinuationOrdersAQuietMoveOnlyAfterTheMoveItAnswered) {
    sel.continuation_history = true;
    const move answer = find("h2h3");
    for (int i = 0; i < 1000; ++i) updateorder(answer, 60);
    // What is left to order by is the continuation entry.
    memset(searcher.history, 0, sizeof searcher.history);
    memset(searcher.countermove, 0, sizeof searcher.countermove);
    memset(static_cast<void *>(searcher.killers), 0, sizeof searcher.killers);
    const int entry = searcher.continuation[WHITE][KING * 64 + sq64[square_at(6, 8)]]
                                           [WHITE_PAWN * 64 + sq64[square_at(7, 3)]];
    EXPECT_GT(entry, 16000);
    EXPECT_LE(entry, 16384);
    // The two winning captures first, then the quiet stage.
    const std::vector<std::string> after_kg8 = pickall();
    ASSERT_GT(after_kg8.size(), 3u);
    EXPECT_EQ(after_kg8[2], "h2h3");

    position("7k/8/8/1n1n4/8/2Np4/5PPP/3Q2K1 b - - 0 1");
    play("h8h7");
    checkcondition(pos);
    const std::vector<std::string> after_kh7 = pickall();
    sel.continuation_history = false;
    ASSERT_GT(after_kh7.size(), 3u);
    EXPECT_NE(after_kh7[2], "h2h3");
}

// ---- stop test
// ------------------------------------------------------------------------------------

TEST_F(Search, StopTestCountsAndStopsOnTheClock) {
    search_start = clock_ms();
    search_limit = 0; // the deadline has passed at once
    for (int mode : {TIME_PER_PERIOD, TIME_OF_CLOCK, TIME_PER_MOVE}) {
        searcher.time_mode = mode;
        searcher.stop_search = 0;
        checkeverynode();
        searcher.nodes = 5;
        EXPECT_EQ(stoptest(), 1) << mode; // a thinking reads the clock from its first node
        EXPECT_EQ(searcher.stop_search, 1);
    }
    // At the widest interval the clock is read every POLL_INTERVAL nodes.
    searcher.check_mask = POLL_INTERVAL - 1;
    searcher.stop_search = 0;
    searcher.nodes = 1022;
    EXPECT_EQ(stoptest(), 0);
    EXPECT_EQ(searcher.stop_search, 0);
    EXPECT_EQ(stoptest(), 1); // node 1024
    EXPECT_EQ(searcher.stop_search, 1);
    EXPECT_EQ(searcher.nodes, 1024u);

    // Past 2^32 nodes the count goes on without wrapping, and so does the rhythm.
    searcher.stop_search = 0;
    searcher.nodes = 0xFFFFFFFFu;
    EXPECT_EQ(stoptest(), 1);
    EXPECT_EQ(searcher.nodes, uint64_t(1) << 32);

    search_limit = 1 << 30;
    searcher.stop_search = 0;
    checkeverynode();
    for (int i = 0; i < 3000; ++i) EXPECT_EQ(stoptest(), 0);
    EXPECT_EQ(searcher.stop_search, 0);
}

// The check interval follows the gap between two reads of the clock, within 1..POLL_INTERVAL
// nodes, so that it always divides the node limit's and the input's rhythm.
TEST(StopTest, CheckIntervalFollowsTheGapBetweenReads) {
    struct {
        uint32_t mask;
        uint64_t gap_us;
        uint32_t next;
    } cases[] = {
        {0, 10, 1},
        {63, CHECK_GAP_MIN_US - 1, 127},
        {63, CHECK_GAP_MIN_US, 63},
        {63, CHECK_GAP_MAX_US, 63},
        {63, CHECK_GAP_MAX_US + 1, 31},
        {POLL_INTERVAL - 1, 0, POLL_INTERVAL - 1},
        {0, 1000000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextcheckmask(c.mask, c.gap_us), c.next) << c.mask << " " << c.gap_us;
    for (uint32_t mask = 0, steps = 0; steps < 20; ++steps) {
        mask = nextcheckmask(mask, 0);
        EXPECT_EQ(POLL_INTERVAL % (mask + 1), 0u) << mask;
    }
}

// A node-limited search stops at the same node however often the clock is read.
TEST_F(Search, NodeLimitStopsOnItsRhythmWhateverTheCheckInterval) {
    search_start = clock_ms();
    search_limit = 1 << 30;
    node_limit = 3000;
    for (uint32_t mask : {0u, 63u, POLL_INTERVAL - 1}) {
        searcher.check_mask = mask;
        searcher.stop_search = 0;
        searcher.nodes = 0;
        while (!stoptest()) {}
        EXPECT_EQ(searcher.nodes, 3072u) << mask;
    }
    node_limit = 0;
}

TEST_F(Search, InputStopsOnlyAPonderSearch) {
    int saved = dup(0), fds[2];
    ASSERT_EQ(pipe(fds), 0);
    dup2(fds[0], 0);
    EXPECT_EQ(inputready(), 0);
    ASSERT_EQ(write(fds[1], "\n", 1), 1);
    EXPECT_EQ(inputready(), 1);

    searcher.nodes = 0;
    EXPECT_EQ(stoptest(), 0); // not pondering
    searcher.pondering = 1;
    cfg::thinking_on_opponent_time = 0;
    EXPECT_EQ(stoptest(), 0);
    cfg::thinking_on_opponent_time = 1;
    EXPECT_EQ(stoptest(), 1);
    EXPECT_EQ(searcher.stop_search, 1);

    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Search, ZeroBudgetThinkingStopsAtItsFirstNodeWithALegalMove) {
    time_budget = 0;
    searcher.max_depth = 30;
    // Stopped at the first node of the first iteration, it still has a move to play: the best
    // root move by quiescence, a legal one.
    for (int mode : {TIME_PER_PERIOD, TIME_OF_CLOCK, TIME_PER_MOVE}) {
        SCOPED_TRACE(mode);
        position(START);
        searcher.time_mode = mode;
        const move best = think(SILENT_OUTPUT, 0);
        // The root list's reads of the clock may have widened the interval to two nodes.
        EXPECT_LE(searcher.nodes, 2u);
        EXPECT_EQ(searcher.stop_search, 1);
        ASSERT_GT(searcher.root_count, 0);
        EXPECT_EQ(best, searcher.root_moves[0].move);
        pos.ply = 0;
        checkcondition(pos);
        ASSERT_TRUE(validmove(pos, best) && makemove(pos, best)) << movetext(best);
        unmakemove(pos);
    }
}

// ---- quiescence
// ------------------------------------------------------------------------------------

class Quiescence : public Search {
  protected:
    static constexpr int SENTINEL = 777;
    // quiesce at ply 1, reporting whether it generated captures.
    int run(int alpha, int beta, bool *generated) {
        atply(1);
        pos.first_move[2] = SENTINEL;
        searcher.nodes = 0;
        const int s = quiesce(alpha, beta);
        *generated = pos.first_move[2] != SENTINEL;
        return s;
    }
};

TEST_F(Quiescence, StandingPatAtBetaNeedsNoMoves) {
    // White to move can take the queen; its knight on c3 is attacked by a pawn.
    const char *fen = "4k3/8/8/3q4/1p6/2N5/8/4K3 w - - 0 1";
    bool generated;
    // pessimistic_depth has no effect on it.
    for (const char *pessimistic : {"0", "-3", "1", "2"}) {
        configure(options({{"pessimistic_depth", pessimistic}}));
        position(fen);
        const int e = stand();
        EXPECT_EQ(run(e - 50, e, &generated), e) << pessimistic;
        EXPECT_FALSE(generated) << pessimistic;
        EXPECT_EQ(searcher.nodes, 1u);
        // A refused pessimistic stand-pat (e + 40 - 325 - 50 < beta) still fails high at once.
        position(fen);
        EXPECT_EQ(run(e - 100, e - 40, &generated), e) << pessimistic;
        EXPECT_FALSE(generated) << pessimistic;
    }
    // Below beta the captures are searched.
    position(fen);
    const int e = stand();
    EXPECT_GT(run(e - 10, e + 2000, &generated), e);
    EXPECT_TRUE(generated);
}

TEST_F(Quiescence, HopelessNodeReturnsItsStandPatUntouched) {
    // Nothing of Black's is attacked: no capture can lift White to alpha.
    const char *fen = "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1";
    for (bool cached : {false, true}) {
        position(fen);
        const int e = stand();
        if (cached) eval(scratch, pos, 1); // the node then meets the -1 marker and looks for itself
        bool generated;
        EXPECT_EQ(run(e + 500, e + 501, &generated), e) << cached;
        EXPECT_FALSE(generated) << cached;
    }
}

TEST_F(Quiescence, DeltaTestCountsTheOpponentsPieceAtStake) {
    // Black's queen on d5 hangs to the rook: winning it can reach an alpha 900 above stand.
    const char *fen = "4k3/8/8/R2q4/8/8/8/4K3 w - - 0 1";
    for (bool cached : {false, true}) {
        position(fen);
        const int e = stand();
        if (cached) eval(scratch, pos, 1);
        bool generated;
        const int s = run(e + 900, e + 901, &generated);
        EXPECT_TRUE(generated) << cached;
        EXPECT_GE(s, e + 900) << cached; // rook takes queen, the fail-soft cutoff
        position(fen);
        if (cached) eval(scratch, pos, 1);
        EXPECT_EQ(run(e + 1100, e + 1101, &generated), e) << cached;
        EXPECT_FALSE(generated) << cached;
    }
}

TEST_F(Quiescence, CapturesAreSearchedBestScoreFirstStably) {
    // The pawn capture of the queen is generated last (pawns hold the last slots).
    position("4k3/8/8/2q1r3/1Q1P2n1/5B2/8/4K3 w - - 0 1");
    bool generated;
    run(-MATE, MATE, &generated);
    ASSERT_TRUE(generated);
    const int start = pos.first_move[1], end = pos.first_move[2];
    ASSERT_GE(end - start, 4);
    EXPECT_STREQ(movetext(pos.move_stack[start].m), "d4c5");
    for (int i = start + 1; i < end; ++i)
        EXPECT_GE(pos.move_stack[i - 1].score, pos.move_stack[i].score);
}

// In check, standing pat ignores the threat: with quiesce_evasions every evasion is tried
// instead, and a node without one is mate.
TEST_F(Quiescence, InCheckEvasionsReplaceTheStandPat) {
    struct check_case {
        const char *name, *fen;
        bool mated;
    } cases[] = {
        {"mated on the back rank", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true},
        {"knight fork of king and queen", "q3k3/2N5/8/8/8/8/8/4K3 b - - 0 1", false},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string ini = TEST_OPTIONS;
        ini.insert(ini.find("[Evaluation]"), "quiesce_evasions=1\n");
        configure(ini);
        selectiveready(); // think() reads the keys on entry; quiesce alone does not
        position(c.fen);
        const int e = stand();
        bool generated;
        const int s = run(-MATE, MATE, &generated);
        EXPECT_TRUE(generated);
        if (c.mated) {
            EXPECT_EQ(s, 1 - MATE);
        } else {
            // Every king move loses the queen to the knight.
            EXPECT_LT(s, 0);
            EXPECT_GT(e, 0);
        }
        configure(TEST_OPTIONS);
        selectiveready();
        position(c.fen);
        EXPECT_EQ(run(-MATE, MATE, &generated), e);
    }
}

// With quiesce_table, a quiescence node stores its result at depth 0, bounded by its window:
// a full window gives the result it gives without the table, and a null window cut from the
// table falls on the same side as a fresh search. A main-search node never takes that entry.
TEST_F(Quiescence, TableKeepsResultsThatAgreeWithAFreshSearch) {
    const auto configured = [&](const char *on) {
        std::string ini = TEST_OPTIONS;
        ini.insert(ini.find("[Evaluation]"), std::string("quiesce_table=") + on + "\n");
        configure(ini);
        selectiveready();
    };
    bool generated;
    for (const char *fen : ORDER_SUITE) {
        SCOPED_TRACE(fen);
        configured("0");
        position(fen);
        const int fresh = run(-MATE, MATE, &generated);
        EXPECT_LT(ttlookup(ttindex()), 0) << "stored without the key";
        configured("1");
        position(fen);
        EXPECT_EQ(run(-MATE, MATE, &generated), fresh);
        const int slot = ttlookup(ttindex());
        ASSERT_GE(slot, 0);
        const tt_record e = ttread(transposition_table[ttindex()].slot[slot]);
        EXPECT_EQ(e.depth, 0);
        EXPECT_EQ(e.bound, TT_EXACT);
        EXPECT_EQ(e.score, fresh);
        // The exact entry answers a null window at once, on either side of it.
        for (const int beta : {fresh, fresh + 1}) {
            const int s = run(beta - 1, beta, &generated);
            EXPECT_EQ(searcher.nodes, 1u);
            EXPECT_EQ(s >= beta, fresh >= beta) << beta;
        }
        atply(1);
        search(fresh - 1, fresh, 1);
        EXPECT_GT(searcher.nodes, 1u) << "a depth-1 node took the depth-0 entry";
    }
    // Far below alpha the node returns its stand pat without searching the knight's capture,
    // which wins more than the stand pat: the entry bounds the node by alpha, not by the stand
    // pat, so a lower window still finds the capture.
    configured("1");
    position("4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1");
    const int e = stand();
    EXPECT_EQ(run(e + 999, e + 1000, &generated), e);
    EXPECT_FALSE(generated);
    EXPECT_GE(run(e + 99, e + 100, &generated), e + 100);
    configured("0");
}

TEST_F(Quiescence, LastPlyReturnsTheEvaluation) {
    position("4k3/8/8/3q4/2P5/8/8/4K3 w - - 0 1");
    const int e = stand();
    pos.ply = MAX_PLY - 1;
    pos.first_move[MAX_PLY - 1] = 0;
    pos.first_move[MAX_PLY] = SENTINEL;
    EXPECT_EQ(quiesce(-MATE, MATE), e);
    EXPECT_EQ(pos.first_move[MAX_PLY], SENTINEL);
    EXPECT_EQ(searcher.pv_length[MAX_PLY - 1], MAX_PLY - 1);
}

// ---- alpha-beta
// -------------------------------------------------------------------------------------

// White a queen up; the knight and the black king shuffle back to the start.
const char *const SHUFFLE = "k7/8/8/8/8/8/8/1Q2K1N1 w - - 0 1";
const std::initializer_list<const char *> ROUND = {"g1f3", "a8a7", "f3g1", "a7a8"};

TEST_F(Search, RepetitionNearTheRootNeedsTwoEarlierOccurrences) {
    position(SHUFFLE);
    playall(ROUND);
    for (int p : {1, 2, 3}) {
        atply(p);
        EXPECT_GT(search(-MATE, MATE, 2), 500) << "one earlier occurrence at ply " << p;
    }
    atply(1);
    playall(ROUND);
    for (int p : {1, 2, 3}) {
        atply(p);
        EXPECT_EQ(search(-MATE, MATE, 2), 0) << "two earlier occurrences at ply " << p;
    }
}

TEST_F(Search, RepetitionDeeperNeedsOneSinceTheLastIrreversibleMove) {
    position(SHUFFLE);
    playall(ROUND);
    atply(4);
    EXPECT_EQ(search(-MATE, MATE, 2), 0);
    atply(9);
    EXPECT_EQ(search(-MATE, MATE, 2), 0);
    pos.fifty = 2; // as if the knight had left g1 by a capture: the start lies behind it
    atply(4);
    EXPECT_GT(search(-MATE, MATE, 2), 500);
}

TEST_F(Search, FiftyMoveRuleScoresEveryNodeBelowTheRootAsDraw) {
    position(SHUFFLE);
    pos.fifty = 100;
    atply(1);
    EXPECT_EQ(search(-MATE, MATE, 3), 0);
    pos.fifty = 99;
    atply(1);
    EXPECT_GT(search(-MATE, MATE, 1), 500);
}

// Black (to move) is a rook down and not in check.
const char *const ROOK_DOWN = "4k3/pp6/8/8/8/8/PP6/R3K3 b - - 0 1";

TEST_F(Search, FutilityPruningAtItsLimits) {
    configure(options(
        {{"futility_margin", "200"}, {"ext_futility_margin", "400"}, {"do_beta_pruning", "0"}}));
    position(ROOK_DOWN);
    const int balance = pos.material[pos.side] - pos.material[pos.xside];
    ASSERT_EQ(balance, -500);
    const int alpha = balance + 300;
    atply(1);
    EXPECT_EQ(search(alpha, alpha + 1, 1), alpha - 100);
    EXPECT_EQ(searcher.nodes, 1u) << "pruned before any move";

    struct searched_case {
        int depth, alpha, beta;
    } cases[] = {{2, alpha, alpha + 1},
                 {3, alpha, alpha + 1},
                 {1, alpha, alpha + 2},
                 {1, balance + 199, balance + 200}};
    for (const auto &c : cases) {
        position(ROOK_DOWN);
        atply(1);
        search(c.alpha, c.beta, c.depth);
        EXPECT_GT(searcher.nodes, 1u) << c.depth << " " << c.alpha << " " << c.beta;
    }
    // The move into the node answered a check: no pruning either.
    position(ROOK_DOWN);
    atply(1);
    pos.in_check[WHITE][0] = 1;
    search(alpha, alpha + 1, 1);
    EXPECT_GT(searcher.nodes, 1u);
    position(ROOK_DOWN);
    atply(1);
    EXPECT_EQ(search(balance + 400, balance + 401, 2), balance + 400);
}

TEST_F(Search, BetaPruningGuardsAnAttackedQueen) {
    configure(options({{"queen", "900"}, {"do_futility_pruning", "0"}}));
    // White is far ahead; its queen on d4 is attacked by the pawn on e5.
    const char *fen = "4k3/8/8/4p3/3Q4/8/8/R3K2R w KQ - 0 1";
    for (bool cached : {false, true}) {
        for (int margin : {600, 599}) {
            position(fen);
            const int e = stand(), beta = e - margin;
            if (cached) eval(scratch, pos, 1);
            atply(1);
            ASSERT_GT(pos.material[pos.side] - pos.material[pos.xside], beta);
            const int s = search(beta - 1, beta, 1);
            if (margin == 600) {
                EXPECT_EQ(s, e) << cached;
                EXPECT_EQ(searcher.nodes, 1u) << cached;
            } else {
                EXPECT_GT(searcher.nodes, 1u) << cached;
            }
        }
    }
    // With a rook at stake the evaluation alone decides.
    position("4k3/8/8/4p3/3R4/8/8/Q3K3 w - - 0 1");
    const int e = stand(),
              beta = std::min(e, pos.material[pos.side] - pos.material[pos.xside]) - 10;
    atply(1);
    EXPECT_EQ(search(beta - 1, beta, 2), e);
    EXPECT_EQ(searcher.nodes, 1u);
}

// Every White move here loses material on its square: the pawn steps, the bishop's moves and
// its capture of the guarded pawn. SEE pruning cuts the tree yet still tries the node's first
// legal move; pruning them all would score the lost position as a stalemate.
TEST_F(Search, SeePruningTriesTheFirstMoveOfANodeWhereEveryMoveLoses) {
    const char *fen = "r6k/7p/8/1p1p4/1ppn4/8/PP6/KB6 w - - 0 1";
    uint32_t counted[2];
    for (int margin = 0; margin <= 1; ++margin) {
        std::string ini = options({{"do_futility_pruning", "0"}, {"do_beta_pruning", "0"}});
        ini.insert(ini.find("[Evaluation]"),
                   "see_ordering=1\nsee_pruning=" + std::to_string(margin) + "\n");
        configure(ini);
        selectiveready();
        position(fen);
        for (const std::string &m : legalmoves()) EXPECT_FALSE(see_ge(find(m.c_str()), -99)) << m;
        position(fen);
        atply(1);
        constexpr int DEPTH = 4;
        EXPECT_LT(search(-1, 0, DEPTH), 0) << margin;
        counted[margin] = searcher.nodes;
    }
    EXPECT_LT(counted[1], counted[0]) << "nothing was pruned";
}

TEST_F(Search, CheckExtensionKeepsTheDepthOfEvasions) {
    configure(options({{"do_futility_pruning", "0"}, {"do_beta_pruning", "0"}}));
    // In check: the replies to the evasions are searched, so the evasions' nodes are stored.
    position("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    atply(1);
    search(-MATE, MATE, 1);
    const std::vector<std::string> evasions = legalmoves();
    ASSERT_EQ(evasions.size(), 3u);
    for (const std::string &e : evasions) {
        play(e.c_str());
        const int found = ttlookup(ttindex());
        EXPECT_GE(found, 0) << e;
        if (found >= 0) {
            EXPECT_EQ(ttread(transposition_table[ttindex()].slot[found]).depth, 1) << e;
        }
        unmakemove(pos);
    }
    // Not in check: the children are quiescence nodes, which never store.
    position("r3k3/8/8/8/8/8/8/4K3 w - - 0 1");
    atply(1);
    search(-MATE, MATE, 1);
    for (const std::string &e : legalmoves()) {
        play(e.c_str());
        EXPECT_EQ(ttlookup(ttindex()), -1) << e;
        unmakemove(pos);
    }
}

TEST_F(Search, NoLegalMoveScoresMateByPlyOrStalemate) {
    position("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    atply(3);
    EXPECT_EQ(search(-MATE, MATE, 1), 3 - MATE);
    position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    atply(3);
    EXPECT_EQ(search(-MATE, MATE, 1), 0);
}

TEST_F(Search, TableAnswersNullWindowNodesNoDeeperThanItsEntry) {
    configure(options({{"do_futility_pruning", "0"}, {"do_beta_pruning", "0"}}));
    const char *fen = "4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1";
    const move m = [&] {
        position(fen);
        return find("a1a7");
    }();
    for (int depth : {1, 3, 4}) {
        position(fen);
        const int alpha = pos.material[pos.side] - pos.material[pos.xside];
        ttstore(ttindex(), alpha + 100, 3, TT_LOWER, m);
        atply(1);
        const int s = search(alpha, alpha + 1, depth);
        if (depth <= 3) {
            EXPECT_EQ(s, alpha + 100) << depth;
            EXPECT_EQ(searcher.nodes, 1u) << depth;
        } else {
            EXPECT_GT(searcher.nodes, 1u);
        }
    }
    // An exact entry puts its move into the line; a wide window takes no cutoff.
    position(fen);
    ttstore(ttindex(), 55, 3, TT_EXACT, m);
    atply(1);
    searcher.pv_length[2] = 2;
    EXPECT_EQ(search(10, 11, 2), 55);
    EXPECT_EQ(searcher.pv[1][1], m);
    position(fen);
    ttstore(ttindex(), 55, 3, TT_EXACT, m);
    atply(1);
    search(-MATE, MATE, 2);
    EXPECT_GT(searcher.nodes, 1u);
}

TEST_F(Search, DeepestPliesStayInsideTheTables) {
    position("r3k3/1p6/8/8/8/8/1P2Q3/4K3 w - - 0 1");
    for (int p : {MAX_PLY - 4, MAX_PLY - 3, MAX_PLY - 2, MAX_PLY - 1}) {
        atply(p);
        // Moves into ply 127 come back as refuted (the limit returns beta there).
        const int s = search(-MATE, MATE, 6);
        EXPECT_GE(s, -MATE) << p;
        EXPECT_LE(s, MATE) << p;
        EXPECT_LE(searcher.pv_length[p], MAX_PLY) << p;
    }
}

// ---- thinking
// ---------------------------------------------------------------------------------------

TEST_F(Search, AspirationWindowFollowsTheScoreAndFallsBackToFull) {
    int alpha = -MATE, beta = MATE;
    EXPECT_EQ(nextwindow(30, &alpha, &beta), 0); // depth 4 scored 30
    EXPECT_EQ(alpha, -20);
    EXPECT_EQ(beta, 80);
    EXPECT_EQ(nextwindow(80, &alpha, &beta), 1); // depth 5 touches beta: full re-search
    EXPECT_EQ(alpha, -MATE);
    EXPECT_EQ(beta, MATE);
    alpha = -20, beta = 80;
    EXPECT_EQ(nextwindow(-20, &alpha, &beta), 1);
    alpha = -20, beta = 80;
    EXPECT_EQ(nextwindow(79, &alpha, &beta), 0);
    EXPECT_EQ(alpha, 29);
    EXPECT_EQ(beta, 129);
}

TEST_F(Search, ThinkingLinesAreByteExact) {
    position(START);
    searcher.last_pv[0] = find("e2e4");
    play("e2e4");
    searcher.last_pv[1] = find("e7e5");
    unmakemove(pos);
    searcher.pv_length[0] = 2;
    struct line_case {
        int mode, show_only_pv;
        const char *text;
    } cases[] = {{1, 0, "6 35 125 987 Phs:7 Phx:7 e2e4 e7e5\n"},
                 {2, 0, "  6     35        12        987 Phs:7 Phx:7 e2e4 e7e5\n"},
                 {1, 1, "6 35 125 987 e2e4 e7e5\n"},
                 {2, 1, "  6     35        12        987 e2e4 e7e5\n"}};
    for (const auto &c : cases) {
        cfg::show_only_pv = uint8_t(c.show_only_pv);
        const iteration_report r = {6, 0, 35, 1250, 987, searcher.last_pv, 2};
        EXPECT_EQ(capture([&] { printthinking(c.mode, r); }), c.text);
    }
    position("8/P7/8/8/8/8/k7/7K w - - 0 1");
    searcher.last_pv[0] = find("a7a8q");
    searcher.pv_length[0] = 1;
    cfg::show_only_pv = 1;
    const iteration_report big = {3, 0, -1234, 59, 4000000000u, searcher.last_pv, 1};
    EXPECT_EQ(capture([&] { printthinking(1, big); }), "3 -1234 5 4000000000 a7a8q\n");
    const iteration_report deep = {12, 0, 9995, 123456, 77, searcher.last_pv, 1};
    EXPECT_EQ(capture([&] { printthinking(2, deep); }), " 12   9995      1234         77 a7a8q\n");
}

TEST_F(Search, ThinkingPrintsByModeOneLinePerIteration) {
    searcher.max_depth = 1;
    position(START);
    EXPECT_EQ(capture([] { think(SILENT_OUTPUT, 0); }), "");
    position(START);
    const std::string table = capture([] { think(CONSOLE_OUTPUT, 0); });
    EXPECT_EQ(table.rfind("ply  score      time      nodes pv\n", 0), 0u) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2);
    EXPECT_EQ(table.find("ply", 1), std::string::npos);
    EXPECT_EQ(searcher.pv_length[0], 1);
    EXPECT_NE(searcher.last_pv[0], 0u);
    EXPECT_EQ(searcher.last_pv[1], 0u);

    searcher.max_depth = 3;
    position(START);
    const std::vector<std::string> lines = thinkinglines(0);
    ASSERT_EQ(lines.size(), 3u);
    for (int d = 1; d <= 3; ++d) {
        EXPECT_EQ(field(lines[d - 1], 0), d);
        EXPECT_NE(lines[d - 1].find(" Phs:7 Phx:7 "), std::string::npos) << lines[d - 1];
    }
    EXPECT_LT(field(lines[0], 3), field(lines[2], 3)) << "node counts add up";
}

TEST_F(Search, PromotionInTheLineIsWrittenWithItsLetter) {
    cfg::show_only_pv = 1;
    searcher.max_depth = 3;
    position("8/P7/8/8/8/8/k7/7K w - - 0 1");
    move best = 0;
    const std::vector<std::string> lines = thinkinglines(0, &best);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_STREQ(movetext(best), "a7a8q");
    for (const std::string &l : lines) EXPECT_NE(l.find(" a7a8q"), std::string::npos) << l;
}

TEST_F(Search, ResumedThinkingStartsOnePlyBelowTheLastDepth) {
    searcher.max_depth = 5;
    position(START);
    think(SILENT_OUTPUT, 0);
    EXPECT_EQ(searcher.last_depth, 5);
    searcher.max_depth = 6;
    std::vector<std::string> lines = thinkinglines(1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(field(lines[0], 0), 4);

    // A ponder search stopped during depth 1 resumes at depth 1.
    searcher.last_depth = 1;
    searcher.max_depth = 2;
    lines = thinkinglines(1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(field(lines[0], 0), 1);
}

TEST_F(Search, NoLegalMoveGivesNoMove) {
    searcher.max_depth = 3;
    struct end_case {
        const char *fen;
        int score;
    } cases[] = {{"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -MATE},
                 {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0}};
    for (const auto &c : cases) {
        position(c.fen);
        move best = 1;
        const std::vector<std::string> lines = thinkinglines(0, &best);
        EXPECT_EQ(best, 0u) << c.fen;
        EXPECT_EQ(searcher.root_count, 0);
        ASSERT_EQ(lines.size(), 3u);
        for (const std::string &l : lines) EXPECT_EQ(field(l, 1), c.score) << l;
    }
}

// Real positions at a depth limit: the mate is found with its score and played out by the line.
void Search::findsmates(int extra_depth) {
    struct mate_case {
        const char *fen;
        int moves, depth;
        const char *first; // the one mating move, when there is only one
    } cases[] = {{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, 3, "a1a8"},
                 {"r5k1/5ppp/8/8/8/8/1Q3PPP/1R4K1 w - - 0 1", 2, 5, "b2b8"},
                 {"8/7k/8/8/8/8/8/RR4K1 w - - 0 1", 3, 7, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        searcher.max_depth = (sanitized() ? c.depth : c.depth + 1) + extra_depth;
        position(c.fen);
        move best = 0;
        const std::vector<std::string> lines = thinkinglines(0, &best);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(field(lines.back(), 1), MATE - (2 * c.moves - 1));
        if (c.first) { EXPECT_STREQ(movetext(best), c.first); }
        // The line is legal and ends in mate.
        const int length = searcher.pv_length[0];
        ASSERT_EQ(length, 2 * c.moves - 1);
        EXPECT_EQ(searcher.last_pv[0], best);
        for (int k = 0; k < length; ++k) {
            checkcondition(pos);
            ASSERT_EQ(validmove(pos, searcher.last_pv[k]), 1) << k;
            ASSERT_EQ(makemove(pos, searcher.last_pv[k]), 1) << k;
        }
        checkcondition(pos);
        EXPECT_NE(pos.in_check[pos.side][pos.ply], 0);
        EXPECT_TRUE(legalmoves().empty());
    }
}

TEST_F(Search, FindsMatesWithTheirScore) {
    findsmates(0);
}

TEST_F(Search, TakesAHangingQueen) {
    searcher.max_depth = 4;
    position("rnb1kbnr/pppppppp/8/8/3q4/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_STREQ(movetext(think(SILENT_OUTPUT, 0)), "e3d4");
}

void Search::sametreetwice(int depth) {
    searcher.max_depth = depth;
    const char *fen = "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1";
    std::string out[2];
    uint32_t counts[2];
    for (int run = 0; run < 2; ++run) {
        position(fen);
        out[run] = capture([] { think(CONSOLE_OUTPUT, 0); });
        counts[run] = searcher.nodes;
    }
    EXPECT_EQ(counts[0], counts[1]);
    // Equal but for the time column.
    auto strip = [](std::string s) {
        for (size_t p = 0; (p = s.find('\n', p)) != std::string::npos && p + 20 < s.size(); ++p)
            s.replace(p + 13, 8, "        ");
        return s;
    };
    EXPECT_EQ(strip(out[0]), strip(out[1]));
}

TEST_F(Search, SameSearchTwiceGivesTheSameTree) {
    sametreetwice(sanitized() ? 4 : 6);
}

// ---- static exchange evaluation -----------------------------------------------------------------

struct exchange_case {
    const char *name, *fen, *capture;
    int value; // pawn 100, knight and bishop 325, rook 500, queen 950
};

TEST_F(Search, ExchangeValuesOfCaptures) {
    const exchange_case cases[] = {
        {"undefended pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},
        {"pawn for pawn", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},
        {"bishop for knight", "4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", 0},
        {"queen for a guarded pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850},
        {"knight for a guarded pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -225},
        {"rook behind the rook", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
        {"rook behind the defender", "4k3/3r4/3r4/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400},
        {"pinned defender counts", "4k3/8/4n3/8/3p4/2P5/8/4RK2 w - - 0 1", "c3d4", 0},
        {"king takes an undefended pawn", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100},
        {"promotion the king may not take back", "2r1k3/8/8/8/8/8/3p4/2RK4 b - - 0 1", "d2c1q",
         1350},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"cheapest defender first", "3qk3/8/4p3/3p4/8/2N5/8/3RK3 w - - 0 1", "c3d5", -225},
        {"bishop behind the pawn", "4k3/8/2p5/3n4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 325},
        {"the capturer uncovers a defender", "4k3/8/8/8/3p4/2Q5/8/b3K3 w - - 0 1", "c3d4", -850},
        {"en passant opens the file behind", "4k3/8/8/1n1pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
        {"promotion without capture", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -100},
        {"equal values in list order, knight first", "7k/8/2n5/8/8/2b2N2/1B6/3Q2K1 w - - 0 1",
         "f3d4", -325},
        {"equal values in list order, bishop first", "7k/6B1/8/4b3/8/1n3N2/8/3Q2K1 w - - 0 1",
         "f3d4", 0},
    };
    for (const exchange_case &c : cases) {
        SCOPED_TRACE(c.name);
        position(c.fen);
        checkcondition(pos);
        const move m = find(c.capture);
        ASSERT_NE(m, 0u) << c.capture;
        EXPECT_TRUE(see_ge(m, c.value));
        EXPECT_FALSE(see_ge(m, c.value + 1));
    }
}

// Every move of every position in a walk of the given depth from the bench positions: each
// met once, with its side to move and checkcondition() run.
template <class Visit> void eachmove(int depth, Visit visit) {
    const auto walk = [&](auto &&self, int left) -> void {
        checkcondition(pos);
        genmoves(pos);
        for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
            visit(pos.move_stack[i].m);
        if (left == 0) return;
        for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
            if (!makemove(pos, pos.move_stack[i].m)) continue;
            self(self, left - 1);
            unmakemove(pos);
        }
    };
    for (int p = 0; p < BENCH_POSITIONS; ++p) {
        setup_position(benchposition(p));
        walk(walk, depth);
    }
}

// The exchange's value of m: the highest threshold see_ge() lets it win, found by halving.
int exchangevalue(move m) {
    // Beyond what any capture sequence of one square wins or loses.
    constexpr int BOUND = 1 << 14;
    int wins = -BOUND, fails = BOUND;
    while (fails - wins > 1) {
        const int t = wins + (fails - wins) / 2;
        (see_ge(m, t) ? wins : fails) = t;
    }
    return wins;
}

// Every move of the 1,678,810 met in a two-ply walk from the bench positions (145,216 of them
// captures) has the exchange value the search has always had: the signatures are those of the
// values the earlier exchange, which scanned the piece lists at every capture, gave them, with
// the shipped piece values and with values that give each piece type its own.
TEST_F(Search, ExchangeValuesOfEveryMoveOfAWalkKeepTheirSignature) {
    struct value_set {
        int pawn, knight, bishop, rook, queen;
        uint64_t signature;
    };
    const value_set sets[] = {{100, 325, 325, 500, 950, 0x8a9777d40a57f6d0ull},
                              {100, 310, 330, 480, 910, 0x3d2445c716eb5481ull}};
    for (const value_set &v : sets) {
        setpiecevalues(v.pawn, v.knight, v.bishop, v.rook, v.queen);
        uint64_t moves = 0, captures = 0, signature = 14695981039346656037ull; // FNV-1a
        eachmove(2, [&](move m) {
            ++moves;
            captures += (move_flags(m) & MF_CAPTURE) != 0;
            signature = (signature ^ uint32_t(exchangevalue(m))) * 1099511628211ull;
        });
        EXPECT_EQ(moves, 1678810u);
        EXPECT_EQ(captures, 145216u);
        EXPECT_EQ(signature, v.signature) << v.knight;
    }
}

// ---- selective search ---------------------------------------------------------------------------

// The shipped option.ini, searched with a table of 18 MB, as a game would be (the deep searches
// below need more than the other tests' table).
class Shipped : public Search {
  protected:
    void SetUp() override {
        table.resize(1 << 18);
        configure(read_file(std::string(ORVAN_SOURCE_DIR) + "/option.ini"));
        // The shipped time manager would budget an unknown clock as an empty one: these
        // searches are bounded by their depth alone.
        timereset();
        game_clock.infinite = 1;
    }
};

// The reductions and prunings may need a ply or two more to see the shortest mate.
TEST_F(Shipped, FindsMatesWithTheirDistance) {
    findsmates(2);
}

TEST_F(Shipped, SameSearchTwiceGivesTheSameTree) {
    sametreetwice(sanitized() ? 6 : 9);
}

// After Rf1 Black is in zugzwang: every move loses, though passing would hold. A search that
// lets a side with a single rook pass keeps playing the rook along the e-file (to depth 17 at
// least); with null moves left to sides of two pieces or more Rf1 comes at depth 9.
TEST_F(Shipped, ZugzwangEndingIsPlayedRight) {
    searcher.max_depth = 11;
    position("8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1");
    EXPECT_STREQ(movetext(think(SILENT_OUTPUT, 0)), "e1f1");
}

// The keys written out at 0 are the keys left out: the designed search, node for node.
TEST_F(Search, SelectiveKeysAtZeroLeaveTheDesignedTree) {
    uint32_t counts[2];
    for (int run = 0; run < 2; ++run) {
        std::string ini = TEST_OPTIONS;
        if (run == 1)
            ini.insert(
                ini.find("[Evaluation]"),
                "mate_distance_in_table=0\nnull_move=0\nnull_move_reduction=0\n"
                "null_move_depth_divisor=0\nnull_move_verify_depth=0\nnull_move_min_pieces=0\n"
                "late_move_reduction=0\nlmr_base=0\nlmr_divisor=0\nsee_ordering=0\n"
                "quiesce_see_pruning=0\nreverse_futility_margin=0\nlate_move_pruning=0\n"
                "internal_iterative_reduction=0\naspiration_widening=0\nfutility_move_margin=0\n"
                "razoring_margin=0\nhistory_malus=0\nlmr_pv_less=0\nquiesce_evasions=0\n"
                "history_gravity=0\npvs_after_first=0\ncontinuation_history=0\nlmr_history=0\n"
                "improving=0\ntt_one_slot=0\nnull_move_eval_divisor=0\nhistory_pruning=0\n"
                "singular_extension=0\nquiesce_table=0\nsee_pruning=0\n");
        configure(ini);
        searcher.max_depth = sanitized() ? 4 : 5;
        position("r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1");
        think(SILENT_OUTPUT, 0);
        counts[run] = searcher.nodes;
    }
    EXPECT_EQ(counts[0], counts[1]);
}

// Out-of-range keys are held to the README's ranges, and a search on them ends with a move.
TEST_F(Search, BadSelectiveKeysAreClampedAndSearchOn) {
    // The clamped values, in the order of got[] below.
    struct bad_case {
        const char *keys;
        int want[16];
    } cases[] = {
        {"null_move=1\nnull_move_reduction=-5\nnull_move_depth_divisor=-1\n"
         "null_move_verify_depth=-9\nnull_move_min_pieces=-4\nlate_move_reduction=1\n"
         "lmr_base=-100\nlmr_divisor=0\n"
         "reverse_futility_margin=-50\nlate_move_pruning=-3\naspiration_widening=-1\n"
         "futility_move_margin=-1\nrazoring_margin=-7\nlmr_history=-8000\n"
         "null_move_eval_divisor=-5\nhistory_pruning=-1\nsingular_extension=-2\n"
         "see_pruning=-3\n",
         {0, 0, 0, 1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"null_move=1\nnull_move_reduction=2000000000\nnull_move_depth_divisor=2000000000\n"
         "null_move_verify_depth=2000000000\nnull_move_min_pieces=2000000000\n"
         "late_move_reduction=1\nlmr_base=2000000000\n"
         "lmr_divisor=2000000000\nreverse_futility_margin=2000000000\n"
         "late_move_pruning=2000000000\naspiration_widening=2000000000\n"
         "futility_move_margin=2000000000\nrazoring_margin=2000000000\n"
         "lmr_history=2000000000\nnull_move_eval_divisor=2000000000\n"
         "history_pruning=2000000000\nsingular_extension=2000000000\nsee_pruning=2000000000\n",
         {6, 64, MAX_PLY, 8, 300, 1000, 2000, 64, 1000, 2000, 2000, 1000000, 10000, 1000000, 100,
          2000}},
        {"null_move=1\nnull_move_verify_depth=1\nlate_move_reduction=1\nlmr_divisor=1\n"
         "reverse_futility_margin=1\nlate_move_pruning=1\naspiration_widening=1\n"
         "futility_move_margin=1\nrazoring_margin=1\nlmr_history=1\n"
         "null_move_eval_divisor=1\nhistory_pruning=1\nsingular_extension=1\nsee_pruning=1\n",
         {0, 0, 2, 1, 0, 50, 1, 1, 10, 1, 1, 256, 10, 1, 1, 1}},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.keys);
        std::string ini = TEST_OPTIONS;
        ini.insert(ini.find("[Evaluation]"), c.keys);
        configure(ini);
        searcher.max_depth = sanitized() ? 5 : 7;
        position("r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1");
        const move m = think(SILENT_OUTPUT, 0);
        EXPECT_NE(m, 0u);
        EXPECT_EQ(searcher.last_depth, searcher.max_depth);
        EXPECT_TRUE(sel.null_move);
        EXPECT_TRUE(sel.late_move_reduction);
        const int got[] = {sel.null_reduction,    sel.null_divisor,
                           sel.null_verify_depth, sel.null_min_pieces,
                           sel.lmr_base,          sel.lmr_divisor,
                           sel.rfp_margin,        sel.lmp_base,
                           sel.aspiration_growth, sel.futility_move_margin,
                           sel.razoring_margin,   sel.lmr_history,
                           sel.null_eval_divisor, sel.history_pruning,
                           sel.singular_margin,   sel.see_margin};
        static_assert(std::size(got) == std::size(bad_case{}.want));
        for (size_t k = 0; k < std::size(got); ++k) EXPECT_EQ(got[k], c.want[k]) << "field " << k;
        for (int d = 0; d < 64; ++d)
            for (int k = 0; k < 64; ++k) ASSERT_LE(lmr_table[d][k], 63);
    }
}

// A pass changes the side, the key and the en-passant square as a move does, leaves move 0 in
// the game record, and taking it back restores everything.
TEST_F(Search, NullMoveIsRecordedAndTakenBack) {
    position("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    const snapshot before = take_snapshot();
    makenull(pos);
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_EQ(pos.ep, 0);
    EXPECT_EQ(pos.hash_key, fullkey(pos));
    EXPECT_EQ(pos.game_history[pos.hply - 1].move, 0u);
    EXPECT_EQ(pos.ply, 1);
    // The countermove table is not taught by a move answering a pass.
    updateorder(find("g1f3"), 4);
    EXPECT_EQ(searcher.countermove[0][0][0], 0u);
    unmakenull(pos);
    EXPECT_EQ(differences(before, take_snapshot()), "");
}

// A mate kept in the table counts from its node: read back at another ply it keeps its distance
// from that node; without the key the score is kept as it is.
TEST_F(Search, MateScoresInTheTableCountFromTheNode) {
    sel.mate_relative = true;
    pos.ply = 3;
    const int win = scoretotable(MATE - 7), loss = scoretotable(-MATE + 6);
    EXPECT_EQ(win, MATE - 4);
    EXPECT_EQ(loss, -MATE + 3);
    pos.ply = 5;
    EXPECT_EQ(scorefromtable(win), MATE - 9);
    EXPECT_EQ(scorefromtable(loss), -MATE + 8);
    EXPECT_EQ(scorefromtable(scoretotable(120)), 120);
    sel.mate_relative = false;
    EXPECT_EQ(scoretotable(MATE - 7), MATE - 7);
    pos.ply = 0;
}

// Each failure moves the failed bound out by a step that grows, until the full window opens.
TEST_F(Search, AspirationWideningStepsOutThenOpensFully) {
    sel.aspiration_growth = 100;
    int alpha = 0, beta = 100, delta = 50;
    EXPECT_EQ(widenwindow(0, &alpha, &beta, &delta), 1);
    EXPECT_EQ(alpha, -100);
    EXPECT_EQ(beta, 100);
    EXPECT_EQ(widenwindow(150, &alpha, &beta, &delta), 1);
    EXPECT_EQ(alpha, -100);
    EXPECT_EQ(beta, 350);
    EXPECT_EQ(widenwindow(20, &alpha, &beta, &delta), 0);
    while (widenwindow(alpha, &alpha, &beta, &delta) && alpha > -MATE) {}
    EXPECT_EQ(alpha, -MATE);
    EXPECT_EQ(beta, MATE);
    sel.aspiration_growth = 0;
}

// A bound already at the mate score cannot move: a mated root, which scores -MATE on any
// window, ends the widening instead of failing low again and again.
TEST_F(Search, AspirationWideningEndsOnAFailAtTheMateBound) {
    sel.aspiration_growth = 1000;
    struct fail_case {
        int s, alpha, beta;
    } cases[] = {{-MATE, -MATE, 40}, {-MATE, -MATE, MATE}, {MATE, -60, MATE}, {MATE, -MATE, MATE}};
    for (const fail_case &c : cases) {
        int alpha = c.alpha, beta = c.beta, delta = 50;
        EXPECT_EQ(widenwindow(c.s, &alpha, &beta, &delta), 0)
            << c.s << " " << c.alpha << " " << c.beta;
        EXPECT_EQ(delta, 50);
    }
    sel.aspiration_growth = 0;

    std::string ini = TEST_OPTIONS;
    ini.insert(ini.find("[Evaluation]"), "aspiration_widening=1000\n");
    configure(ini);
    setfixeddepth("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3);
    EXPECT_EQ(think(SILENT_OUTPUT, 0), 0u);
    EXPECT_EQ(searcher.last_depth, 3);
}

// ---- reports between the iterations -------------------------------------------------------------

// Rook and pawn against rook: three root moves, and at depth 7 the window fails low.
const char *const THREE_MOVES = "7k/8/8/8/8/8/2r4P/K7 w - - 0 1";
// Mate in two: at depth 4 the king's step fails high before the mate is seen.
const char *const MATE_IN_TWO = "k7/8/2K5/8/8/8/8/7R w - - 0 1";

// The output with the words that depend on the clock (nps and time) left out.
std::string withoutclock(const std::string &out) {
    std::string kept;
    size_t p = 0;
    for (size_t q; (q = out.find('\n', p)) != std::string::npos; p = q + 1) {
        std::string line = out.substr(p, q - p);
        for (const char *word : {" nps ", " time "}) {
            const size_t at = line.find(word);
            if (at == std::string::npos) continue;
            const size_t end = line.find(' ', at + strlen(word));
            line.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        kept += line + "\n";
    }
    return kept;
}

// The lines of text that hold none of the words.
std::string without(const std::string &text, std::initializer_list<const char *> words) {
    std::string kept;
    size_t p = 0;
    for (size_t q; (q = text.find('\n', p)) != std::string::npos; p = q + 1) {
        const std::string line = text.substr(p, q - p + 1);
        if (std::none_of(words.begin(), words.end(),
                         [&](const char *w) { return line.find(w) != std::string::npos; }))
            kept += line;
    }
    return kept;
}

// What a thinking reported besides its iterations: the root's walk and the fails.
struct progress_record {
    int depth, number;
    std::string move;
};
std::vector<progress_record> reported;
int fails;
void keepprogress(const root_progress &p) {
    reported.push_back({p.depth, p.number, movetext(p.current)});
}
void countfail(const iteration_report &) {
    ++fails;
}
constexpr thinking_output RECORDED = {nullptr, nullptr, countfail, keepprogress};

// The reported root moves cut into the root's walks, each starting at number 1: each walk
// numbers its moves 1, 2, 3... at one depth, and names each move once.
std::vector<std::vector<progress_record>> walks() {
    std::vector<std::vector<progress_record>> w;
    for (const progress_record &r : reported) {
        if (r.number == 1) w.emplace_back();
        if (w.empty()) {
            ADD_FAILURE() << "a walk starts at " << r.number;
            return w;
        }
        EXPECT_EQ(r.number, int(w.back().size()) + 1) << r.move;
        EXPECT_EQ(r.depth, w.back().empty() ? r.depth : w.back()[0].depth) << r.move;
        for (const progress_record &seen : w.back()) EXPECT_NE(seen.move, r.move);
        w.back().push_back(r);
    }
    return w;
}

// The quiet time over from the start, and nothing reported yet.
class Reports : public Search {
  protected:
    void SetUp() override {
        Search::SetUp();
        report_quiet_ms = 0;
        reported.clear();
        fails = 0;
    }
    void TearDown() override {
        multipv = 1;
        Search::TearDown();
    }
    // The output of a thinking on fen to depth, without the clock's words.
    std::string thinking(const thinking_output &out, const char *fen, int depth) {
        searcher.max_depth = depth;
        position(fen);
        return withoutclock(capture([&] { think(out, 0); }));
    }
};

// The thinking lines of xboard without their time column, the third.
std::string withoutcentiseconds(const std::string &out) {
    std::string kept;
    size_t p = 0;
    for (size_t q; (q = out.find('\n', p)) != std::string::npos; p = q + 1) {
        std::string line = out.substr(p, q - p);
        const size_t second = line.find(' ', line.find(' ') + 1);
        line.erase(second, line.find(' ', second + 1) - second);
        kept += line + "\n";
    }
    return kept;
}

// The root's walk over its moves and the window's fail, as UCI shows them once the quiet time is
// over; without them the output is the iterations' lines alone, as before the quiet time.
TEST_F(Reports, UciShowsTheMoveSearchedAndTheFailedWindowsBoundByteForByte) {
    const std::string out = thinking(UCI_OUTPUT, THREE_MOVES, 7);
    const size_t depth6 = out.find("info depth 6 currmove");
    ASSERT_NE(depth6, std::string::npos) << out;
    EXPECT_EQ(out.substr(depth6),
              "info depth 6 currmove h2h4 currmovenumber 1\n"
              "info depth 6 currmove a1b1 currmovenumber 2\n"
              "info depth 6 currmove h2h3 currmovenumber 3\n"
              "info depth 6 seldepth 9 score cp -568 nodes 2772 hashfull 66 pv h2h4 h8g7 h4h5 "
              "g7f6 h5h6 f6g6\n"
              "info depth 7 currmove h2h4 currmovenumber 1\n"
              "info depth 7 currmove a1b1 currmovenumber 2\n"
              "info depth 7 currmove h2h3 currmovenumber 3\n"
              "info depth 7 seldepth 11 score cp -618 upperbound nodes 11015 hashfull 255 pv "
              "h2h4 h8g7 h4h5 g7f6 h5h6 f6g6\n"
              "info depth 7 currmove h2h4 currmovenumber 1\n"
              "info depth 7 currmove a1b1 currmovenumber 2\n"
              "info depth 7 currmove h2h3 currmovenumber 3\n"
              "info depth 7 seldepth 11 score cp -661 nodes 12605 hashfull 263 pv h2h4 c2h2 "
              "a1b1 h2h4 b1b2 h4h2 b2a3 h2h4\n");
    // The fail high names the move that failed high, right after the root started on it.
    const std::string mate = thinking(UCI_OUTPUT, MATE_IN_TWO, 4);
    EXPECT_NE(mate.find("info depth 4 currmove c6b6 currmovenumber 9\n"
                        "info depth 4 seldepth 7 score cp 798 lowerbound nodes 831 hashfull 16 "
                        "pv c6b6\n"
                        "info depth 4 currmove h1a1 currmovenumber 1\n"),
              std::string::npos)
        << mate;
    report_quiet_ms = UINT32_MAX;
    EXPECT_EQ(without(out, {"currmove", "bound"}), thinking(UCI_OUTPUT, THREE_MOVES, 7));
    EXPECT_EQ(without(mate, {"currmove", "bound"}), thinking(UCI_OUTPUT, MATE_IN_TWO, 4));
}

// The protocol's marks: "!" ends the line of a fail high, "?" that of a fail low; xboard shows
// no root walk.
TEST_F(Reports, XboardMarksAFailHighAndAFailLowAtTheEndOfTheLine) {
    cfg::show_only_pv = 1;
    EXPECT_EQ(withoutcentiseconds(thinking(XBOARD_OUTPUT, THREE_MOVES, 7)),
              "1 -583 4 h2h3\n"
              "2 -598 40 h2h3 h8g7\n"
              "3 -562 189 h2h4 h8g7 h4h5\n"
              "4 -571 409 h2h4 h8g7 h4h5 g7f6\n"
              "5 -598 1178 h2h4 h8g7 a1b1 c2d2 b1a1\n"
              "6 -568 2772 h2h4 h8g7 h4h5 g7f6 h5h6 f6g6\n"
              "7 -618 11015 h2h4 h8g7 h4h5 g7f6 h5h6 f6g6?\n"
              "7 -661 12605 h2h4 c2h2 a1b1 h2h4 b1b2 h4h2 b2a3 h2h4\n");
    EXPECT_EQ(withoutcentiseconds(thinking(XBOARD_OUTPUT, MATE_IN_TWO, 4)),
              "1 708 22 h1h7\n"
              "2 730 99 h1a1 a8b8 a1a6\n"
              "3 748 274 h1a1 a8b8 a1b1 b8c8 b1b7\n"
              "4 798 831 c6b6!\n"
              "4 9997 1042 c6b6 a8b8 h1h8\n");
}

// Under MultiPV only the best line is searched on a window; its fail carries its rank.
TEST_F(Reports, AFailUnderMultiPvIsTheFirstLines) {
    multipv = 2;
    const std::string out = thinking(UCI_OUTPUT, THREE_MOVES, 7);
    EXPECT_NE(out.find("\ninfo depth 7 seldepth 11 multipv 1 score cp -618 upperbound nodes 12115 "
                       "hashfull 255 pv h2h4 h8g7 h4h5 g7f6 h5h6 f6g6\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(count(out, "bound"), 1) << out;
}

// Each walk of the root numbers its moves from 1 in the order it searches them; the walk that
// ends a depth (inside its window or on the full one) takes every root move.
TEST_F(Reports, TheRootReportsEachMoveItSearchesNumberedInItsOrder) {
    searcher.max_depth = 5;
    position(START);
    think(RECORDED, 0);
    const std::vector<std::vector<progress_record>> w = walks();
    ASSERT_FALSE(w.empty());
    for (size_t k = 0; k < w.size(); ++k) {
        const bool ends_depth = k + 1 == w.size() || w[k + 1][0].depth != w[k][0].depth;
        if (ends_depth) {
            EXPECT_EQ(int(w[k].size()), searcher.root_count) << "depth " << w[k][0].depth;
        }
        if (k > 0) { EXPECT_GE(w[k][0].depth, w[k - 1][0].depth); }
    }
    EXPECT_EQ(w.front()[0].depth, 1);
    EXPECT_EQ(w.back()[0].depth, 5);
}

// Before the quiet time is over nothing is reported, and reporting changes no node.
TEST_F(Reports, NothingComesBeforeTheQuietTimeAndReportingChangesNoNode) {
    uint64_t counted[2];
    for (const uint32_t quiet : {uint32_t(0), UINT32_MAX}) {
        report_quiet_ms = quiet;
        reported.clear();
        fails = 0;
        searcher.max_depth = 7;
        position(THREE_MOVES);
        think(RECORDED, 0);
        counted[quiet != 0] = searcher.nodes;
        EXPECT_EQ(reported.empty(), quiet != 0);
        EXPECT_EQ(fails, quiet ? 0 : 1);
    }
    EXPECT_EQ(counted[0], counted[1]);
}

// ---- threads ------------------------------------------------------------------------------------

class Threads : public Search {
  protected:
    void TearDown() override {
        setthreads(1);
        node_limit = 0;
        Search::TearDown();
    }
    // A fixed-depth thinking on fen by every searcher; its best move, which must be legal.
    move thinkon(const char *fen, int depth) {
        setfixeddepth(fen, depth);
        const std::vector<std::string> legal = legalmoves();
        const move best = think(SILENT_OUTPUT, 0);
        EXPECT_NE(std::find(legal.begin(), legal.end(), movetext(best)), legal.end()) << fen;
        return best;
    }
    static int last_score;
    static void keepscore(const iteration_report &r) { last_score = r.score; }
};
int Threads::last_score;

const char *const MIDDLE_GAME = "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";

// ThreadSanitizer runs these: the helpers share only the table, the options and the stop.
TEST_F(Threads, EveryCountSearchesToALegalMoveAndTheHelpersCountTheirNodes) {
    for (int n : {1, 2, 3, 8, 64}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(setthreads(n), n);
        EXPECT_EQ(threadcount(), n);
        thinkon(MIDDLE_GAME, 5);
        EXPECT_EQ(helpernodes() > 0, n > 1);
    }
    EXPECT_EQ(setthreads(0), 1);
    EXPECT_EQ(setthreads(-5), 1);
}

// Positions are values: four threads walk positions of their own at once, each to its
// reference leaf count, and the searcher's own position stays as it was.
TEST_F(Threads, PositionsOfTheirOwnAreWalkedAtOnceToTheirCounts) {
    struct walk {
        const char *fen;
        int depth;
        uint64_t leaves;
    };
    const walk walks[] = {
        {STARTING_FEN, 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    };
    setup_position(MIDDLE_GAME);
    const uint64_t own_key = pos.hash_key;
    uint64_t counted[std::size(walks)] = {};
    std::vector<std::thread> walkers;
    for (size_t i = 0; i < std::size(walks); ++i)
        walkers.emplace_back([&walks, &counted, i] {
            // Too large for a thread's stack.
            const auto p = std::make_unique<Position>();
            if (!setboard(*p, walks[i].fen)) return;
            p->ply = p->hply = p->fifty = 0;
            p->first_move[0] = 0;
            counted[i] = perftleaves(*p, walks[i].depth);
        });
    for (std::thread &t : walkers) t.join();
    for (size_t i = 0; i < std::size(walks); ++i)
        EXPECT_EQ(counted[i], walks[i].leaves) << walks[i].fen;
    EXPECT_EQ(pos.hash_key, own_key);
    EXPECT_TRUE(positionconsistent(pos));
}

// The evaluation is handed its records: four threads evaluate positions of their own with
// scratch of their own at once, by the network and by the hand-written terms, each to the score
// the searcher's own records give.
TEST_F(Threads, EvaluationsOfTheirOwnGiveTheSearchersScores) {
    const char *const fens[] = {
        STARTING_FEN,
        MIDDLE_GAME,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    const int saved_nnue = cfg::nnue;
    for (int net : {0, 1}) {
        SCOPED_TRACE(net);
        cfg::nnue = net;
        ASSERT_EQ(networkon(), net == 1);
        int expected[std::size(fens)], scored[std::size(fens)] = {};
        for (size_t i = 0; i < std::size(fens); ++i) {
            setup_position(fens[i]);
            computephase(pos);
            expected[i] = eval(scratch, pos, 0);
        }
        std::vector<std::thread> evaluators;
        for (size_t i = 0; i < std::size(fens); ++i)
            evaluators.emplace_back([&fens, &scored, i] {
                const auto p = std::make_unique<Position>();
                const auto s = std::make_unique<eval_scratch>();
                if (!setboard(*p, fens[i])) return;
                // The phase is the thinking's, set at its root.
                computephase(*p);
                scored[i] = eval(*s, *p, 0);
            });
        for (std::thread &t : evaluators) t.join();
        for (size_t i = 0; i < std::size(fens); ++i) EXPECT_EQ(scored[i], expected[i]) << fens[i];
    }
    cfg::nnue = saved_nnue;
}

// With one searcher the thinking is the one searcher's of before: the same tree, node for node.
TEST_F(Threads, BackToOneThreadTheSearchCountsWhatItCountedBefore) {
    thinkon(MIDDLE_GAME, 6);
    const uint64_t alone = searcher.nodes;
    setthreads(4);
    thinkon(MIDDLE_GAME, 6);
    setthreads(1);
    thinkon(MIDDLE_GAME, 6);
    EXPECT_EQ(searcher.nodes, alone);
}

// The main searcher's stop (here its node limit, counted over every searcher) ends the helpers
// too: the thinking returns, and the next one starts with idle helpers.
TEST_F(Threads, ANodeLimitOverAllSearchersEndsTheThinkingOfEvery) {
    setthreads(4);
    node_limit = 20000;
    thinkon(MIDDLE_GAME, MAX_PLY - 1);
    EXPECT_GE(searcher.nodes + helpernodes(), node_limit);
    EXPECT_LT(searcher.nodes + helpernodes(), 50 * node_limit);
    node_limit = 0;
    thinkon(MIDDLE_GAME, 4);
}

// Each searcher keeps its own accumulators over the one network; back to one searcher the
// network's search is the one of before, node for node.
TEST_F(Threads, TheNetworkEvaluatesInEverySearcherFromItsOwnAccumulators) {
    static network net;
    for (int f = 0; f < NET_INPUTS; ++f)
        for (int i = 0; i < NET_HIDDEN; ++i) net.w1[f][i] = int16_t((f * 7 + i * 13) % 81 - 40);
    for (int i = 0; i < NET_HIDDEN; ++i) net.b1[i] = int16_t(i % 200);
    for (int i = 0; i < 2 * NET_HIDDEN; ++i) net.w2[i] = int16_t(i * 37 % 255 - 127);
    const network *before = active_network;
    active_network = &net;
    ++network_generation;
    cfg::nnue = 1;
    thinkon(MIDDLE_GAME, 5);
    const uint64_t alone = searcher.nodes;
    setthreads(4);
    thinkon(MIDDLE_GAME, 5);
    EXPECT_GT(helpernodes(), 0u);
    setthreads(1);
    thinkon(MIDDLE_GAME, 5);
    EXPECT_EQ(searcher.nodes, alone);
    cfg::nnue = 0;
    active_network = before;
}

// A piece of work shared out among the searchers runs each part once, the main searcher's
// part 0 on the calling thread and every other on a thread of its own, and has run them all
// when it returns; the helpers then think again as before.
TEST_F(Threads, EachSearcherRunsEveryPartOnceOnItsOwnThreadAndWaitsForAll) {
    constexpr int SEARCHERS = 4;
    setthreads(SEARCHERS);
    std::atomic<int> runs[SEARCHERS] = {}, wrong_count{0};
    std::thread::id ran_on[SEARCHERS];
    eachsearcher([&](int part, int parts) {
        if (parts != SEARCHERS || part < 0 || part >= SEARCHERS) {
            ++wrong_count;
            return;
        }
        ran_on[part] = std::this_thread::get_id();
        ++runs[part];
    });
    EXPECT_EQ(wrong_count, 0);
    for (int part = 0; part < SEARCHERS; ++part) {
        EXPECT_EQ(runs[part], 1) << part;
        for (int other = 0; other < part; ++other) EXPECT_NE(ran_on[part], ran_on[other]);
    }
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    thinkon(MIDDLE_GAME, 4);
    EXPECT_GT(helpernodes(), 0u);
}

TEST_F(Threads, AMateInTwoIsReportedAsAMate) {
    setthreads(4);
    setfixeddepth("k7/8/2K5/8/8/8/8/7R w - - 0 1", 6);
    last_score = 0;
    think({nullptr, keepscore}, 0);
    EXPECT_EQ(last_score, MATE - 3);
}

// Helpers search the same root at other depths: only the main searcher reports, so that each
// walk is one searcher's.
TEST_F(Threads, OnlyTheMainSearcherReportsTheRootsWalk) {
    report_quiet_ms = 0;
    reported.clear();
    setthreads(3);
    setfixeddepth(MIDDLE_GAME, 6);
    think(RECORDED, 0);
    report_quiet_ms = REPORT_QUIET_MS;
    const std::vector<std::vector<progress_record>> w = walks();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back()[0].depth, 6);
}

} // namespace
