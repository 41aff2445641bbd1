// The text command interface, called through the library's export.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/tavrin.h"
#include "hash/transposition_table.h"

namespace tavrin {
namespace {

// "get hashsize" answers 2 for this size, as 199999 / 87381 rounds down to 2. A "2" in the last
// column of the command table therefore mostly means that the size did not change.
constexpr int DEFAULT_TT_SIZE = 199999;
// Fills the buffer before a call, so that any byte the library writes shows up as a change. It
// must not be NUL, which ask() looks for as the end of the reply.
constexpr char UNTOUCHED = 'Z';
constexpr size_t REPLY_BUFFER = 1024;

// The table size is process-wide: every test starts from and leaves the size
// the library has when it is loaded.
class EngineCommand : public ::testing::Test {
protected:
    void SetUp() override { tt_size = DEFAULT_TT_SIZE; }
    void TearDown() override { tt_size = DEFAULT_TT_SIZE; }
};

// If the buffer was left alone, or was written without a NUL, reply is empty and stayed_inside is
// false; untouched tells the two apart.
struct Answer {
    int result;
    std::string reply;   // up to the NUL
    bool untouched;      // not a byte of the buffer written
    bool stayed_inside;  // nothing written after the NUL
};

// Calls the export on a buffer filled with UNTOUCHED, then works out from the bytes what was
// written. For "name" the reply takes bytes 0 to 19 and the NUL byte 20, so bytes 21 to 1023 must
// still hold the fill.
Answer ask(const std::string& command) {
    char reply[REPLY_BUFFER];
    std::memset(reply, UNTOUCHED, sizeof reply);
    Answer answer{};
    answer.result = enginecommand(command.c_str(), reply);
    answer.untouched = true;
    for (const char c : reply) answer.untouched = answer.untouched && c == UNTOUCHED;
    if (answer.untouched) return answer;
    // memchr stops at the end of the buffer, so a reply without a NUL is noticed and not read past
    // its end, as strlen would do.
    const void* end = std::memchr(reply, '\0', sizeof reply);
    if (end == nullptr) return answer;
    answer.reply.assign(reply, static_cast<size_t>(static_cast<const char*>(end) - reply));
    answer.stayed_inside = true;
    for (const char* p = static_cast<const char*>(end) + 1; p < reply + sizeof reply; ++p)
        answer.stayed_inside = answer.stayed_inside && *p == UNTOUCHED;
    return answer;
}

std::string size_reply() { return ask("get hashsize").reply; }

// A null reply and "?" are different answers: "set hashsize abc" is a known command with a bad
// value and writes nothing, while "set gametype 25" is not known and gets "?". Both return 0.
struct CommandCase {
    std::string text;
    const char* reply;  // nullptr: the buffer must stay as it was
    int result;
    const char* size_after;  // "get hashsize" right after
};

// Words are matched whole and by case, any whitespace parts them, and words beyond those needed
// are ignored. A size above 128 counts as 128, so 1000 and 129 both read back as 125.
TEST_F(EngineCommand, AnswersTheCommandTable) {
    // Far longer than any command word. Cut short, "name" with this tail might pass for "name"; it
    // must get "?". The 300 digits overflow any integer type and must end at the upper limit, not
    // wrap round.
    const std::string long_word(300, 'x');
    const std::string long_number(300, '7');
    const std::vector<CommandCase> cases = {
        {"name", "Tavrin variklis v1.1", 1, "2"},
        {"Name", "?", 0, "2"},
        {"NAME", "?", 0, "2"},
        {"name with extra words", "Tavrin variklis v1.1", 1, "2"},
        {" \t name\r\n", "Tavrin variklis v1.1", 1, "2"},
        {"help", "missing.htm", 1, "2"},
        {"help me now", "missing.htm", 1, "2"},
        {"get hashsize", "2", 1, "2"},
        {"set hashsize 64", nullptr, 1, "61"},
        {"set hashsize 1000", nullptr, 1, "125"},
        {"set hashsize 128", nullptr, 1, "125"},
        {"set hashsize 129", nullptr, 1, "125"},
        {"set hashsize 3", nullptr, 1, "0"},
        {"set hashsize 4", nullptr, 1, "1"},
        {"set hashsize 61", nullptr, 1, "58"},
        {"set hashsize 125", nullptr, 1, "122"},
        // 1 and 2 would leave no table: they get the smallest one, as 3 does.
        {"set hashsize 2", nullptr, 1, "0"},
        {"set hashsize 1", nullptr, 1, "0"},
        {"set hashsize 0", nullptr, 0, "2"},
        {"set hashsize -5", nullptr, 0, "2"},
        {"set hashsize abc", nullptr, 0, "2"},
        {"set hashsize", nullptr, 0, "2"},
        {"set hashsize 64MB", nullptr, 1, "61"},
        {"set hashsize +64", nullptr, 1, "61"},
        {"set hashsize 64 and more", nullptr, 1, "61"},
        {"set\thashsize\t64", nullptr, 1, "61"},
        {"set hashsize 99999999999999999999", nullptr, 1, "125"},
        {"set hashsize -99999999999999999999", nullptr, 0, "2"},
        {"set hashsize " + long_number, nullptr, 1, "125"},
        {"set hashsize -0", nullptr, 0, "2"},
        {"set gametype 25", "?", 0, "2"},
        {"set protocolversion 2", "?", 0, "2"},
        {"set", "?", 0, "2"},
        {"set book x", nullptr, 0, "2"},
        {"set book", nullptr, 0, "2"},
        {"get", "?", 0, "2"},
        {"get book", nullptr, 0, "2"},
        {"get protocolversion", "2", 1, "2"},
        {"get gametype", "25", 1, "2"},
        {"get Hashsize", "?", 0, "2"},
        {"get name", "?", 0, "2"},
        {"hashsize", "?", 0, "2"},
        {"", "?", 0, "2"},
        {"   ", "?", 0, "2"},
        {long_word, "?", 0, "2"},
        {"name" + long_word, "?", 0, "2"},
        {"get " + long_word, "?", 0, "2"},
        {"set hashsize" + long_word + " 64", "?", 0, "2"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE("command \"" + c.text.substr(0, 40) + "\"");
        // Some cases change the size, and the size expected after a refused command is the
        // default, so each case has to start from it.
        tt_size = DEFAULT_TT_SIZE;
        const Answer answer = ask(c.text);
        EXPECT_EQ(answer.result, c.result);
        if (c.reply == nullptr) {
            EXPECT_TRUE(answer.untouched) << "reply written: \"" << answer.reply << "\"";
        } else {
            EXPECT_EQ(answer.reply, c.reply);
            EXPECT_TRUE(answer.stayed_inside);
        }
        // Comes last because it sends a command of its own; by then the answer under test has been
        // checked.
        EXPECT_EQ(size_reply(), c.size_after);
    }
}

// Trial division up to the square root. The product is taken in long long so that d * d cannot
// overflow int when n is near its upper end.
bool is_prime(int n) {
    if (n < 2) return false;
    for (int d = 2; static_cast<long long>(d) * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

TEST_F(EngineCommand, SizeIsTheLargestPrimeAtOrBelowTheRequestedCount) {
    for (const int megabytes : {3, 4, 5, 17, 64, 127, 128}) {
        SCOPED_TRACE(megabytes);
        ASSERT_EQ(ask("set hashsize " + std::to_string(megabytes)).result, 1);
        // Two megabytes are taken off the request before it is turned into entries. For 64 that is
        // 62 * 87381 = 5417622; the prime below it divides to 61, which is why the command table
        // expects 61 and not 62.
        const int count = (megabytes - 2) * HASH_ENTRIES_PER_MB;
        EXPECT_TRUE(is_prime(tt_size)) << tt_size;
        EXPECT_LT(tt_size, count);  // the count is a multiple of 3
        // With tt_size prime and no prime from there up to count, it is the largest one. ASSERT
        // stops at the first prime found, which would otherwise be followed by many more reports.
        for (int n = tt_size + 1; n <= count; ++n) ASSERT_FALSE(is_prime(n)) << n;
    }
}

TEST_F(EngineCommand, SizeReplyDividesByEntriesPerUnit) {
    const struct {
        int size;
        const char* reply;
    } cases[] = {{199999, "2"}, {87380, "0"}, {87381, "1"}, {174762, "2"}, {11184829, "128"}};
    // The size is set directly, past the command, so that values that are not prime can be tried
    // on both sides of a boundary: 87380 gives 0, 87381 gives 1 and 174762, twice that, gives 2.
    for (const auto& c : cases) {
        tt_size = c.size;
        EXPECT_EQ(size_reply(), c.reply) << c.size;
    }
}

TEST_F(EngineCommand, SettingTheSizeKeepsTheLastValueAcrossCommands) {
    ASSERT_EQ(ask("set hashsize 64").result, 1);
    const int size = tt_size;
    EXPECT_EQ(ask("name").result, 1);
    EXPECT_EQ(ask("set hashsize 0").result, 0);
    EXPECT_EQ(ask("set hashsize abc").result, 0);
    EXPECT_EQ(tt_size, size);
    EXPECT_EQ(size_reply(), "61");
}

TEST_F(EngineCommand, AboutTextHasSixLines) {
    for (const char* command : {"about", "about anything"}) {
        SCOPED_TRACE(command);
        const Answer answer = ask(command);
        EXPECT_EQ(answer.result, 1);
        EXPECT_TRUE(answer.stayed_inside);
        const std::string& text = answer.reply;
        // front() and back() are undefined on an empty string, so the test must stop here if there
        // is no text.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), '\n');
        // getline does not report an empty line after a final newline, so the count of six below
        // would not notice one.
        EXPECT_NE(text.back(), '\n');
        EXPECT_LE(text.size(), static_cast<size_t>(TAVRIN_REPLY_MAX));
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "Tavrin variklis v1.1");
        EXPECT_FALSE(lines[2].empty());
        EXPECT_EQ(lines[3], "Engine which plays Russian checkers");
        EXPECT_FALSE(lines[4].empty());
        EXPECT_FALSE(lines[5].empty());
    }
}

TEST_F(EngineCommand, MissingTextOrReplyBufferIsRefused) {
    char reply[8];
    std::memset(reply, UNTOUCHED, sizeof reply);
    EXPECT_EQ(enginecommand(nullptr, reply), 0);
    for (const char c : reply) EXPECT_EQ(c, UNTOUCHED);
    // This command writes no reply even when it succeeds, yet a null buffer is refused before the
    // size is touched.
    EXPECT_EQ(enginecommand("set hashsize 64", nullptr), 0);
    EXPECT_EQ(tt_size, DEFAULT_TT_SIZE);
}

}  // namespace
}  // namespace tavrin
