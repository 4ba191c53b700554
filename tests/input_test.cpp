// The input queue: what a thinking's handler is offered, what it keeps for the driver, in
// which order the driver reads, long lines and the end of input. Standard input is a pipe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "search/input.h"
#include "search/search.h"

namespace {

// Records every line offered and answers by a table of first characters (KEEP otherwise).
std::vector<std::string> offered;
std::map<char, int> answers;
int handler(const char *line) {
    offered.push_back(line ? line : "<end>");
    if (!line || !*line) return INPUT_KEEP;
    auto it = answers.find(line[0]);
    return it == answers.end() ? INPUT_KEEP : it->second;
}

class Input : public testing::Test {
  protected:
    int saved = -1, fds[2] = {-1, -1};
    void SetUp() override {
        saved = dup(0);
        ASSERT_EQ(pipe(fds), 0);
        dup2(fds[0], 0);
        offered.clear();
        answers.clear();
        setinputhandler(handler);
    }
    void TearDown() override {
        setinputhandler(nullptr);
        dup2(saved, 0);
        close(saved);
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
    void send(const std::string &text) {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    }
    void endinput() {
        close(fds[1]);
        fds[1] = -1;
    }
    static std::string next() {
        static char buf[INPUT_LINE_BYTES];
        return readinput(buf, sizeof buf) ? buf : "<end>";
    }
};

TEST_F(Input, KeptLinesAreReadAfterTheThinkingInOrder) {
    send("time 100\notim 90\n");
    EXPECT_EQ(pollinput(), 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"time 100", "otim 90"}));
    EXPECT_EQ(inputkept(), 2);
    // Offered once only.
    EXPECT_EQ(pollinput(), 0);
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(next(), "time 100");
    EXPECT_EQ(inputkept(), 1);
    EXPECT_EQ(next(), "otim 90");
    EXPECT_EQ(inputkept(), 0);
}

TEST_F(Input, HandledLinesAreDroppedAndKeptOnesKeepTheirPlace) {
    answers['p'] = INPUT_DONE;
    send("a\nping 1\nb\nping 2\n");
    EXPECT_EQ(pollinput(), 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "ping 1", "b", "ping 2"}));
    EXPECT_EQ(inputkept(), 2);
    send("c\n");
    EXPECT_EQ(next(), "a");
    EXPECT_EQ(next(), "b");
    EXPECT_EQ(next(), "c");
}

TEST_F(Input, StopEndsTheOfferAndKeepsTheLineUnlessHandled) {
    answers['?'] = INPUT_STOP | INPUT_DONE;
    answers['f'] = INPUT_STOP;
    send("x\n?\nforce\ny\n");
    EXPECT_EQ(pollinput(), 1);
    EXPECT_EQ(offered, (std::vector<std::string>{"x", "?"}));
    EXPECT_EQ(pollinput(), 1);
    EXPECT_EQ(offered, (std::vector<std::string>{"x", "?", "force"}));
    EXPECT_EQ(next(), "x");
    EXPECT_EQ(next(), "force");
    EXPECT_EQ(next(), "y");
}

TEST_F(Input, ANewThinkingIsOfferedWhatTheDriverHasNotRead) {
    send("a\nb\n");
    pollinput();
    EXPECT_EQ(next(), "a");
    inputnewthinking();
    pollinput();
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(Input, APartLineWaitsForItsEnd) {
    send("pi");
    EXPECT_EQ(pollinput(), 0);
    EXPECT_TRUE(offered.empty());
    send("ng 3\n");
    pollinput();
    EXPECT_EQ(offered, (std::vector<std::string>{"ping 3"}));
}

TEST_F(Input, ALongLineIsCutToTheQueueAndToTheReadersBuffer) {
    const std::string longest(INPUT_LINE_BYTES - 1, 'x');
    send(longest + "yyy\n" + std::string(300, 'z') + "\nnext\n");
    endinput();
    pollinput();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0], longest);
    EXPECT_EQ(offered[1], std::string(300, 'z'));
    static char big[INPUT_LINE_BYTES + 10];
    ASSERT_EQ(readinput(big, sizeof big), 1);
    EXPECT_EQ(std::string(big), longest);
    // The xboard driver reads into 256 bytes.
    char line[256];
    ASSERT_EQ(readinput(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), std::string(255, 'z'));
    EXPECT_EQ(next(), "next");
}

TEST_F(Input, AReadIntoASmallerBufferKeepsWhatFits) {
    send(std::string(300, 'x') + "\n");
    char buf[256];
    ASSERT_TRUE(readinput(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(255, 'x'));
}

TEST_F(Input, ManyLinesAtOnceAreAllRead) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + "\n";
    send(text);
    endinput();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(next(), std::to_string(i));
    EXPECT_EQ(next(), "<end>");
}

TEST_F(Input, EndOfInputIsOfferedOnceAThinking) {
    send("a\nlast");
    endinput();
    EXPECT_EQ(pollinput(), 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "last", "<end>"}));
    EXPECT_EQ(pollinput(), 0);
    EXPECT_EQ(offered.size(), 3u);
    inputnewthinking();
    pollinput();
    EXPECT_EQ(offered.size(), 6u);
    EXPECT_EQ(offered.back(), "<end>");
    EXPECT_EQ(next(), "a");
    EXPECT_EQ(next(), "last");
    EXPECT_EQ(next(), "<end>");
}

// A line's arrival is when it was read from the descriptor, during a thinking or by the driver,
// not when the driver takes it; before any line the arrival is now.
TEST_F(Input, EachLineKeepsTheTimeItWasRead) {
    const uint32_t start = clock_ms();
    EXPECT_LE(inputarrival() - start, 1000u);
    send("time 100\n");
    const uint32_t polled_from = clock_ms();
    EXPECT_EQ(pollinput(), 0);
    const uint32_t polled_to = clock_ms();
    usleep(20000);
    send("go\n");
    next();
    EXPECT_LE(inputarrival() - polled_from, polled_to - polled_from);
    const uint32_t read_from = clock_ms();
    next();
    EXPECT_LE(inputarrival() - read_from, clock_ms() - read_from);
    EXPECT_GT(read_from - polled_to, 10u);
}

TEST_F(Input, WithoutAHandlerNothingIsRead) {
    setinputhandler(nullptr);
    send("a\n");
    EXPECT_EQ(pollinput(), 0);
    EXPECT_EQ(inputhandled(), 0);
    char c;
    ASSERT_EQ(read(0, &c, 1), 1);
    EXPECT_EQ(c, 'a');
}

} // namespace
