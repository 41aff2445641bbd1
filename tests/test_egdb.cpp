// The endgame database: its numbering of positions, its build checked
// against its moves and a plain search, its files refused when damaged, its
// probes, and what it says of well-known endings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/legal_moves.h"
#include "board/square_numbers.h"
#include "host/egdb_build.h"
#include "host/egdb_file.h"
#include "host/egdb_probe.h"
#include "host/egdb_search.h"
#include "host/egdb_verify.h"
#include "host/game.h"
#include "host/text_file.h"
#include "tests/host_test_support.h"

namespace tavrin::host::egdb {
namespace {

namespace fs = std::filesystem;

// Every placement of the material, square by square, each kind of piece on
// rising squares: White's men off their crowning row (bits 0..3), Black's
// off theirs (bits 28..31).
void place(const Material& m, int kind, int left, int from, PieceSets sets,
           const std::function<void(const PieceSets&)>& visit) {
    const int counts[4] = {m.white_men, m.black_men, m.white_kings, m.black_kings};
    if (kind == 4) {
        visit(sets);
        return;
    }
    if (left == 0) {
        if (kind + 1 < 4) place(m, kind + 1, counts[kind + 1], 0, sets, visit);
        else visit(sets);
        return;
    }
    for (int bit = from; bit < 32; ++bit) {
        const uint32_t b = 1u << bit;
        if (((sets.white | sets.black) & b) != 0) continue;
        if ((kind == 0 && bit < 4) || (kind == 1 && bit >= 28)) continue;
        PieceSets next = sets;
        (kind == 0 || kind == 2 ? next.white : next.black) |= b;
        if (kind >= 2) next.kings |= b;
        place(m, kind, left - 1, bit + 1, next, visit);
    }
}

// The bytes with one of them changed: flipped when it already held `value`.
std::string with_byte(std::string bytes, size_t at, int value) {
    const char c = static_cast<char>(value);
    bytes[at] = bytes[at] == c ? static_cast<char>(~c) : c;
    return bytes;
}

void every_placement(const Material& m, const std::function<void(const PieceSets&)>& visit) {
    place(m, 0, m.white_men, 0, PieceSets{0, 0, 0}, visit);
}

TEST(EgdbIndex, NumbersEverySliceWithoutAGap) {
    const Material slices[] = {
        {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 0, 1}, {0, 1, 2, 0},
        {2, 0, 1, 0}, {2, 0, 2, 0}, {1, 1, 1, 1}, {4, 0, 1, 0},  // four White men: every section of the slice
        {3, 0, 0, 2},
    };
    for (const Material& m : slices) {
        SCOPED_TRACE(slice_name(m));
        const uint64_t size = slice_size(m);
        std::vector<bool> seen(static_cast<size_t>(size), false);
        uint64_t found = 0;
        bool sound = true;
        every_placement(m, [&](const PieceSets& sets) {
            for (const int side : {WHITE, BLACK}) {
                ++found;
                const uint64_t index = index_of(m, sets, side);
                if (!sound) continue;
                if (index >= size || seen[static_cast<size_t>(index)]) {
                    sound = false;
                    ADD_FAILURE() << "index " << index << " out of range or met twice";
                    continue;
                }
                seen[static_cast<size_t>(index)] = true;
                int back_side = 0;
                const PieceSets back = position_at(m, index, back_side);
                if (back.white != sets.white || back.black != sets.black || back.kings != sets.kings ||
                    back_side != side) {
                    sound = false;
                    ADD_FAILURE() << "index " << index << " gives another position";
                }
            }
        });
        EXPECT_EQ(found, size);
    }
}

TEST(EgdbIndex, CapturesAndCrowningsLeadIntoEarlierSlices) {
    const std::vector<Material> order = slices_up_to(5);
    const auto place_of = [&](const Material& m) { return std::find(order.begin(), order.end(), m) - order.begin(); };
    for (const Material& m : order) {
        SCOPED_TRACE(slice_name(m));
        EXPECT_TRUE(valid_material(m));
        EXPECT_EQ(std::count(order.begin(), order.end(), m), 1);
        const Material after[] = {
            {m.white_men - 1, m.white_kings, m.black_men, m.black_kings},
            {m.white_men, m.white_kings - 1, m.black_men, m.black_kings},
            {m.white_men, m.white_kings, m.black_men - 1, m.black_kings},
            {m.white_men, m.white_kings, m.black_men, m.black_kings - 1},
            {m.white_men - 1, m.white_kings + 1, m.black_men, m.black_kings},
            {m.white_men, m.white_kings, m.black_men - 1, m.black_kings + 1},
        };
        for (const Material& a : after)
            if (valid_material(a)) {
                EXPECT_LT(place_of(a), place_of(m)) << slice_name(a);
            }
    }
    // Every slice of up to 5 pieces with both sides present.
    size_t slices = 0;
    for (int wm = 0; wm <= 5; ++wm)
        for (int wk = 0; wk <= 5; ++wk)
            for (int bm = 0; bm <= 5; ++bm)
                for (int bk = 0; bk <= 5; ++bk) {
                    const int n = wm + wk + bm + bk;
                    if (n >= 2 && n <= 5 && wm + wk > 0 && bm + bk > 0) ++slices;
                }
    EXPECT_EQ(order.size(), slices);
}

// The database of up to 3 pieces, built once for the tests below.
class Egdb : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("tavrin-egdb-" + std::to_string(getpid())));
        fs::remove_all(*folder_);
        BuildOptions options;
        options.pieces = 3;
        options.folder = utf8_of(*folder_);
        options.jobs = 2;
        std::string error;
        ASSERT_TRUE(build_database(options, error)) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    static std::string folder() { return utf8_of(*folder_); }
    static fs::path* folder_;
};
fs::path* Egdb::folder_ = nullptr;

TEST_F(Egdb, EveryPositionFollowsFromItsMovesAndAgreesWithAPlainSearch) {
    VerifyOptions options;
    options.folder = folder();
    std::vector<std::string> lines;
    options.on_line = [&](const std::string& line) { lines.push_back(line); };
    VerifyFigures figures;
    std::string error;
    ASSERT_TRUE(verify_database(options, figures, error)) << error;
    uint64_t positions = 0;
    int stored = 0;
    for (const Material& m : slices_up_to(3))
        if (stored_material(m)) {
            positions += slice_size(m);
            ++stored;
        }
    EXPECT_EQ(figures.faults, 0u) << (lines.empty() ? "" : lines.front());
    EXPECT_EQ(figures.slices, stored);
    EXPECT_EQ(figures.positions, positions);
    EXPECT_EQ(figures.searched, positions);
}

TEST_F(Egdb, ABuildGoesOnFromTheSlicesWritten) {
    const fs::path copy = fs::path(folder()).concat("-resume");
    fs::remove_all(copy);
    fs::copy(folder(), copy);
    // One slice lost, one damaged: both made again, the others kept.
    const Material lost{1, 1, 0, 1}, damaged{0, 2, 0, 1};
    fs::remove(slice_path(utf8_of(copy), lost));
    fs::resize_file(slice_path(utf8_of(copy), damaged), 100);
    BuildOptions options;
    options.pieces = 3;
    options.folder = utf8_of(copy);
    std::vector<BuildReport> reports;
    options.on_slice = [&](const BuildReport& r) { reports.push_back(r); };
    std::string error;
    ASSERT_TRUE(build_database(options, error)) << error;
    const std::vector<Material> slices = slices_up_to(3);
    ASSERT_EQ(reports.size(), static_cast<size_t>(std::count_if(slices.begin(), slices.end(), stored_material)));
    for (const BuildReport& r : reports) {
        EXPECT_EQ(r.kept, !(r.material == lost || r.material == damaged)) << slice_name(r.material);
        EXPECT_EQ(r.refused.empty(), !(r.material == damaged)) << slice_name(r.material) << r.refused;
        std::string a, b;
        ASSERT_TRUE(read_text_file(slice_path(folder(), r.material), a, error));
        ASSERT_TRUE(read_text_file(slice_path(utf8_of(copy), r.material), b, error));
        EXPECT_EQ(a, b) << slice_name(r.material);
    }
    fs::remove_all(copy);
}

// Without room to keep the moves within a slice, a pass looks again only
// where a value may have changed: the files come out the same.
TEST_F(Egdb, ABuildWithoutRoomForItsMovesWritesTheSameFiles) {
    const fs::path other = fs::path(folder()).concat("-unkept");
    fs::remove_all(other);
    BuildOptions options;
    options.pieces = 3;
    options.folder = utf8_of(other);
    options.kept_bytes = 1;
    std::vector<BuildReport> reports;
    options.on_slice = [&](const BuildReport& r) { reports.push_back(r); };
    std::string error;
    ASSERT_TRUE(build_database(options, error)) << error;
    EXPECT_FALSE(reports.empty());
    for (const BuildReport& r : reports) {
        std::string a, b;
        ASSERT_TRUE(read_text_file(slice_path(folder(), r.material), a, error));
        ASSERT_TRUE(read_text_file(slice_path(utf8_of(other), r.material), b, error));
        EXPECT_EQ(a, b) << slice_name(r.material);
    }
    fs::remove_all(other);
}

TEST_F(Egdb, DamagedFilesAreRefused) {
    const Material m{0, 2, 0, 1};
    std::string bytes, error;
    ASSERT_TRUE(read_text_file(slice_path(folder(), m), bytes, error));
    constexpr size_t SYMBOLS = 48;  // after the fixed header
    const struct {
        const char* what;
        std::function<std::string(std::string)> change;
    } cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"truncated", [](std::string b) { return b.substr(0, b.size() - 1); }},
        {"half", [](std::string b) { return b.substr(0, b.size() / 2); }},
        {"longer", [](std::string b) { return b + '\0'; }},
        {"magic", [](std::string b) { return with_byte(b, 0, 'X'); }},
        {"material", [](std::string b) { return with_byte(b, 12, 1); }},
        {"count", [](std::string b) { return with_byte(b, 16, 7); }},
        {"blocks", [](std::string b) { return with_byte(b, 28, 0xff); }},
        {"coding", [](std::string b) { return with_byte(b, 40, 2); }},
        {"symbol count", [](std::string b) { return with_byte(b, 44, 0xff); }},
        {"symbol", [](std::string b) { return with_byte(b, SYMBOLS, 0xfe); }},
        {"table", [](std::string b) { return with_byte(b, SYMBOLS + 2 * static_cast<size_t>(b[44]) + 8, 0xff); }},
        {"block", [](std::string b) { return with_byte(b, b.size() - 20, 0x7f); }},
        {"file checksum", [](std::string b) { return with_byte(b, b.size() - 1, 0x5a); }},
    };
    std::vector<Value> original;
    ASSERT_TRUE(decode_slice(bytes, m, original, error)) << error;
    std::vector<Value> values;
    EXPECT_FALSE(decode_slice(bytes, Material{0, 1, 0, 2}, values, error));  // another slice's file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string changed = c.change(bytes);
        ASSERT_NE(changed, bytes);
        EXPECT_FALSE(decode_slice(changed, m, values, error));
        EXPECT_FALSE(error.empty());
        // Through the probe's own reading: the header at open, a block when read.
        const fs::path damaged = fs::path(folder()).concat("-damaged");
        fs::create_directories(damaged);
        std::ofstream(slice_path(utf8_of(damaged), m), std::ios::binary | std::ios::trunc) << changed;
        SliceFile file;
        bool every_block = file.open(slice_path(utf8_of(damaged), m), m, error);
        std::vector<Value> block;
        for (uint32_t b = 0; every_block && b < file.blocks(); ++b) every_block = file.read_block(b, block, error);
        // A change to the final checksum alone leaves every block readable.
        EXPECT_EQ(every_block, std::string(c.what) == "file checksum");
        fs::remove_all(damaged);
    }
}

TEST_F(Egdb, ProbesGiveTheValuesBuiltFromAnyThread) {
    const Material slices[] = {{0, 2, 0, 1}, {1, 1, 0, 1}, {2, 0, 1, 0}};
    Database database(folder(), 3);  // a small cache: blocks come and go
    std::vector<std::thread> threads;
    std::vector<uint64_t> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (const Material& m : slices) {
                std::vector<Value> values;
                std::string error;
                if (!load_slice(folder(), m, values, error)) ++wrong[t];
                for (uint64_t index = t; index < values.size(); index += 3) {
                    int side = WHITE;
                    const PieceSets sets = position_at(m, index, side);
                    Value v = DRAW;
                    if (!database.probe(sets, side, v, error) || v != values[index]) ++wrong[t];
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (const uint64_t count : wrong) EXPECT_EQ(count, 0u);
    EXPECT_LT(database.figures().block_reads, database.figures().probes);

    Database elsewhere(folder() + "-none");
    Value v = DRAW;
    std::string error;
    EXPECT_FALSE(elsewhere.probe(sets_of_board(position_of("W:WKc3:BKh8").board), WHITE, v, error));
    EXPECT_NE(error.find("KvK"), std::string::npos) << error;
    // Positions without a number are refused, not looked up.
    const PieceSets unnumbered[] = {
        {0x1u, 0x80000000u, 0x80000000u},  // a White man on its crowning row
        {0x10u, 0x80000000u, 0x0u},        // a Black man on its crowning row
        {0x10u, 0x10u, 0x10u},             // a square held by both
    };
    for (const PieceSets& sets : unnumbered) EXPECT_FALSE(database.probe(sets, WHITE, v, error));
}

// Every slice of up to 3 pieces solved afresh, each mirror for itself.
std::map<int, Slice> solve_every_slice() {
    SolvedSlices below;
    std::map<int, Slice> all;
    for (const Material& m : slices_up_to(3)) {
        Slice slice;
        SolveFigures figures;
        EXPECT_TRUE(solve_slice(m, below, slice, figures, nullptr));
        all[material_key(m)] = slice;
        below.add(std::move(slice));
    }
    return all;
}

TEST_F(Egdb, ProbesGiveTheSolversValueOfEveryPositionMirrorsAndCapturesIncluded) {
    const std::map<int, Slice> solved = solve_every_slice();
    Database database(folder(), 16);
    uint64_t mirrored = 0, captures = 0;
    for (const Material& m : slices_up_to(3)) {
        SCOPED_TRACE(slice_name(m));
        const Slice& slice = solved.at(material_key(m));
        const Slice& twin = solved.at(material_key(mirror_material(m)));
        uint64_t wrong = 0, unlike_twin = 0;
        for (uint64_t index = 0; index < slice.values.size(); ++index) {
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            Value v = DRAW;
            std::string error;
            if (!database.probe(sets, side, v, error) || v != slice.values[index]) ++wrong;
            // The half-turned board, colours and the side to move swapped.
            const PieceSets turned = mirror_sets(sets);
            EXPECT_EQ(material_of(turned), mirror_material(m));
            EXPECT_EQ(mirror_sets(turned).white, sets.white);
            if (twin.values[index_of(twin.material, turned, opponent(side))] != slice.values[index]) ++unlike_twin;
            mirrored += stored_material(m) ? 0 : 1;
            MoveList list;
            int count = 0;
            captures += must_capture(sets, side, list, count) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(unlike_twin, 0u);
    }
    EXPECT_GT(mirrored, 100000u);
    EXPECT_GT(captures, 10000u);
}

TEST_F(Egdb, OnlyOneOfASliceAndItsMirrorIsStored) {
    int stored = 0, own_mirror = 0;
    for (const Material& m : slices_up_to(4)) {
        const Material twin = mirror_material(m);
        EXPECT_NE(stored_material(m), stored_material(twin) && !(twin == m)) << slice_name(m);
        stored += stored_material(m) ? 1 : 0;
        own_mirror += twin == m ? 1 : 0;
        if (m.pieces() <= 3) {
            EXPECT_EQ(fs::exists(slice_path(folder(), m)), stored_material(m)) << slice_name(m);
        }
    }
    EXPECT_EQ(2 * stored - own_mirror, static_cast<int>(slices_up_to(4).size()));
}

// Slices of random values, some with long runs, some free: what a file
// gives back is every value that is not free, without its distance where
// the file keeps results alone, and a free position makes no block longer.
TEST(EgdbFile, SlicesComeBackAsCoded) {
    const Material m{0, 2, 0, 1};
    const size_t size = static_cast<size_t>(slice_size(m));
    const struct {
        const char* what;
        int distinct;  // values drawn from
        int run;       // each repeated so many times
        int free_every;
        bool results_only;
        double most_bytes;  // a position, at most
    } cases[] = {
        {"results alone, scattered", 40, 1, 0, true, 0.25},  // five a byte
        {"results alone, in runs", 40, 300, 0, true, 0.05},
        {"results alone, captures free", 40, 300, 3, true, 0.05},
        {"distances, scattered", 40, 1, 0, false, 0.8},  // six bits each
        {"distances, in runs", 40, 200, 0, false, 0.05},
        {"distances, captures free", 200, 1, 2, false, 1.1},
        {"one value", 1, 1, 0, false, 0.05},
        {"every position free", 5, 1, 1, true, 0.05},
    };
    std::mt19937_64 random(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Value> values(size, DRAW);
        std::vector<bool> free(size, false);
        for (size_t i = 0; i < size; ++i) {
            if (i % static_cast<size_t>(c.run) == 0) {
                const auto r = static_cast<int>(random() % static_cast<uint64_t>(c.distinct));
                values[i] = r == 0 ? DRAW : value_of_plies(r);
            } else {
                values[i] = values[i - 1];
            }
            free[i] = c.free_every > 0 && i % static_cast<size_t>(c.free_every) == 0;
        }
        std::vector<Value> stored = values;
        for (size_t i = 0; i < size; ++i)
            if (free[i]) stored[i] = value_of_plies(static_cast<int>(random() % 500));
        const std::string bytes = encode_slice(m, stored, free, c.results_only);
        std::vector<Value> back;
        bool results_only = !c.results_only;
        std::string error;
        ASSERT_TRUE(decode_slice(bytes, m, back, results_only, error)) << error;
        EXPECT_EQ(results_only, c.results_only);
        ASSERT_EQ(back.size(), size);
        size_t wrong = 0;
        for (size_t i = 0; i < size; ++i)
            if (!free[i] && back[i] != (c.results_only ? result_only(values[i]) : values[i])) ++wrong;
        EXPECT_EQ(wrong, 0u);
        EXPECT_LE(static_cast<double>(bytes.size()), c.most_bytes * static_cast<double>(size) + 400);
        if (c.free_every > 0) {
            EXPECT_LE(bytes.size(), encode_slice(m, values, {}, c.results_only).size());
        }
    }
}

// The slices of 3 pieces kept as results alone: their crownings lead into
// slices without distances, and the results still come out exact.
TEST_F(Egdb, SlicesOfResultsAloneHoldTheSolversResults) {
    const fs::path results = fs::path(folder()).concat("-results");
    fs::remove_all(results);
    BuildOptions options;
    options.pieces = 3;
    options.distance_pieces = 2;
    options.folder = utf8_of(results);
    std::string error;
    ASSERT_TRUE(build_database(options, error)) << error;
    Database exact(folder()), alone(utf8_of(results), 16);
    uint64_t wrong = 0, positions = 0, without_distance = 0;
    for (const Material& m : slices_up_to(3)) {
        if (m.pieces() < 3) continue;
        for (uint64_t index = 0; index < slice_size(m); ++index) {
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            Value a = DRAW, b = DRAW;
            if (!exact.probe(sets, side, a, error) || !alone.probe(sets, side, b, error) || b != result_only(a))
                ++wrong;
            ++positions;
            without_distance += b != DRAW && !has_distance(b) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(without_distance, positions / 4);
    VerifyOptions check;
    check.folder = utf8_of(results);
    VerifyFigures figures;
    std::vector<std::string> lines;
    check.on_line = [&](const std::string& line) { lines.push_back(line); };
    ASSERT_TRUE(verify_database(check, figures, error)) << error;
    EXPECT_EQ(figures.faults, 0u) << (lines.empty() ? "" : lines.front());
    // Made again from slices without distances, the same bytes.
    for (const Material& m : {Material{2, 0, 0, 1}, Material{1, 1, 0, 1}}) {
        std::string before, after;
        ASSERT_TRUE(read_text_file(slice_path(utf8_of(results), m), before, error));
        fs::remove(slice_path(utf8_of(results), m));
        ASSERT_TRUE(build_database(options, error)) << error;
        ASSERT_TRUE(read_text_file(slice_path(utf8_of(results), m), after, error));
        EXPECT_EQ(before, after) << slice_name(m);
    }
    fs::remove_all(results);
}

TEST(EgdbSearch, PositionsOfKnownValue) {
    const struct {
        const char* fen;
        Value value;
    } cases[] = {
        // Black's back row holds the man: White has no move.
        {"W:W8:B3,4", value_of_plies(0)},
        {"W:WKc3:BKd4", value_of_plies(1)},
        // The man takes c7, is crowned on d8 and takes f6 on as a king.
        {"W:Wb6:Bc7,f6", value_of_plies(1)},
        // A king on a1 has only the long road, where the king on h8 takes it.
        {"W:WKa1:BKh8", value_of_plies(2)},
        // The king on a1 holds the road: any step of the king on h8 is taken.
        {"W:WKa1,Kc3:BKh8", value_of_plies(3)},
        {"B:WKa1,Kc3:BKh8", value_of_plies(2)},
        // Two kings cannot catch a king on the long road; two lone kings
        // apart play on for ever: drawn only because the game never ends.
        {"B:WKc1,Ke1:BKa1", DRAW},
        {"W:WKc1:BKh8", DRAW},
        {"B:WKc1:BKh8", DRAW},
    };
    PlainSearch search;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Position position = position_of(c.fen);
        EXPECT_EQ(search.solve(position), c.value);
        // A fresh search finds the same, the result alone too.
        PlainSearch fresh;
        EXPECT_EQ(fresh.solve_result(position), c.value == DRAW   ? DRAW
                                                : is_win(c.value) ? WIN_NO_DISTANCE
                                                                  : LOSS_NO_DISTANCE);
        EXPECT_EQ(fresh.solve(position), c.value);
    }
}

// What the search remembers is true whatever the order the positions come
// in: every position of up to 3 pieces stored, the slices and their
// positions from the last back.
TEST_F(Egdb, APlainSearchInAnotherOrderAgreesWithEveryPosition) {
    uint64_t wrong = 0;
    PlainSearch search;
    const std::vector<Material> order = slices_up_to(3);
    for (auto m = order.rbegin(); m != order.rend(); ++m) {
        if (!stored_material(*m)) continue;  // its mirror's values are checked against it elsewhere
        std::vector<Value> values;
        std::string error;
        ASSERT_TRUE(load_slice(folder(), *m, values, error)) << error;
        for (uint64_t index = values.size(); index-- > 0;) {
            int side = WHITE;
            const PieceSets sets = position_at(*m, index, side);
            Position position{empty_board(), side};
            for (int bit = 0; bit < PLAYABLE_CELLS; ++bit) {
                const uint32_t b = 1u << bit;
                if (((sets.white | sets.black) & b) != 0)
                    position.board[PLAYABLE[bit]] =
                        ((sets.white & b) != 0 ? WHITE : BLACK) | ((sets.kings & b) != 0 ? KING : MAN);
            }
            if (search.solve(position) != values[index] && ++wrong <= 5)
                ADD_FAILURE() << slice_name(*m) << " " << index << " " << to_fen(position);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// A copy of the slices of 2 pieces, those of `more` and the slice `m`, with
// some values of `m` changed (written as results alone with `results_only`).
fs::path changed_copy(const std::string& folder, const std::string& name, const Material& m,
                      const std::vector<Material>& more, const std::function<void(std::vector<Value>&)>& change,
                      bool results_only = false) {
    const fs::path copy = fs::path(folder).concat("-" + name);
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const Material& s : slices_up_to(3))
        if (stored_material(s) && (s.pieces() == 2 || s == m || std::find(more.begin(), more.end(), s) != more.end()))
            fs::copy_file(slice_path(folder, s), slice_path(utf8_of(copy), s));
    std::vector<Value> values;
    std::string error;
    EXPECT_TRUE(load_slice(utf8_of(copy), m, values, error)) << error;
    change(values);
    EXPECT_TRUE(write_slice(utf8_of(copy), m, values, {}, results_only, error)) << error;
    return copy;
}

// A position whose value its file keeps: one with no capture to make (a
// capture's value is found again from its captures).
bool kept_in_file(const Material& m, uint64_t index) {
    int side = WHITE;
    const PieceSets sets = position_at(m, index, side);
    MoveList list;
    int count = 0;
    return !must_capture(sets, side, list, count);
}

// The first position of `m` whose kept value passes `wanted`.
uint64_t first_kept(const Material& m, const std::vector<Value>& values, const std::function<bool(Value)>& wanted) {
    for (uint64_t i = 0; i < values.size(); ++i)
        if (wanted(values[i]) && kept_in_file(m, i)) return i;
    return values.size();
}

struct Verified {
    VerifyFigures figures;
    std::vector<std::string> lines;
};

Verified verified(const fs::path& folder, int jobs, int search_pieces = 3, uint64_t sample = 200) {
    VerifyOptions options;
    options.folder = utf8_of(folder);
    options.jobs = jobs;
    options.search_pieces = search_pieces;
    options.sample = sample;
    Verified v;
    options.on_line = [&](const std::string& line) { v.lines.push_back(line); };
    std::string error;
    EXPECT_TRUE(verify_database(options, v.figures, error)) << error;
    return v;
}

bool told(const Verified& v, const std::string& start, const std::string& part) {
    return std::any_of(v.lines.begin(), v.lines.end(), [&](const std::string& line) {
        return line.rfind(start, 0) == 0 && line.find(part) != std::string::npos;
    });
}

TEST_F(Egdb, AChangedValueIsFoundByItsMovesAndByThePlainSearch) {
    const Material m{0, 2, 0, 1};
    uint64_t win = 0, draw = 0;
    const fs::path copy = changed_copy(folder(), "changed", m, {}, [&](std::vector<Value>& values) {
        win = first_kept(m, values, [](Value v) { return is_win(v) && plies_of(v) >= 3; });
        draw = first_kept(m, values, [](Value v) { return v == DRAW; });
        ASSERT_LT(win, values.size());
        ASSERT_LT(draw, values.size());
        values[win] = value_of_plies(plies_of(values[win]) + 2);  // a win, two plies longer
        values[draw] = value_of_plies(2);                         // a loss
    });
    const Verified v = verified(copy, 3);
    EXPECT_GE(v.figures.faults, 4u);
    for (const uint64_t index : {win, draw}) {
        const std::string start = "KKvK " + std::to_string(index) + " ";
        EXPECT_TRUE(told(v, start, "does not follow from its moves")) << start;
        EXPECT_TRUE(told(v, start, "a plain search")) << start;
    }
    EXPECT_TRUE(told(v, "KKvK:", "faults"));
    fs::remove_all(copy);
}

TEST_F(Egdb, VerifyTellsTheSameWhateverTheJobs) {
    // A fault to tell, and samples of the 3-piece slices drawn from the seed.
    const fs::path copy =
        changed_copy(folder(), "jobs", Material{1, 1, 0, 1}, {{0, 2, 0, 1}}, [](std::vector<Value>& values) {
            for (size_t i = 0; i < values.size(); i += 97)
                if (kept_in_file(Material{1, 1, 0, 1}, i)) values[i] = values[i] == DRAW ? value_of_plies(1) : DRAW;
        });
    const Verified one = verified(copy, 1, 2, 100);
    EXPECT_GT(one.figures.faults, 0u);
    // KvK, MvK (KvM is its mirror), MvM, KMvK and KKvK.
    EXPECT_EQ(one.figures.slices, 5);
    EXPECT_EQ(one.figures.searched, 100u * 2 + 1984 + 1736 + 1520);
    for (const int jobs : {2, 5}) {
        const Verified more = verified(copy, jobs, 2, 100);
        EXPECT_EQ(more.lines, one.lines) << jobs;
        EXPECT_EQ(more.figures.faults, one.figures.faults);
    }
    fs::remove_all(copy);
}

// The largest slices keep the result without the distance: compared by
// their results, wherever either side of a move has no distance.
TEST_F(Egdb, ResultsWithoutDistanceAreComparedByTheirResult) {
    const Material m{1, 1, 0, 1};
    const auto without_distance = [](std::vector<Value>& values) {
        for (Value& v : values)
            if (v != DRAW) v = is_win(v) ? WIN_NO_DISTANCE : LOSS_NO_DISTANCE;
    };
    const fs::path sound = changed_copy(folder(), "results", m, {{0, 2, 0, 1}}, without_distance, true);
    const Verified v = verified(sound, 2);
    EXPECT_EQ(v.figures.faults, 0u) << (v.lines.empty() ? "" : v.lines.front());
    fs::remove_all(sound);

    uint64_t win = 0;
    const fs::path wrong = changed_copy(
        folder(), "wrong-result", m, {{0, 2, 0, 1}},
        [&](std::vector<Value>& values) {
            without_distance(values);
            win = first_kept(m, values, [](Value kept) { return kept == WIN_NO_DISTANCE; });
            ASSERT_LT(win, values.size());
            values[win] = LOSS_NO_DISTANCE;
        },
        true);
    const Verified w = verified(wrong, 2);
    const std::string start = "KMvK " + std::to_string(win) + " ";
    EXPECT_TRUE(told(w, start, "loss does not follow from its moves")) << start;
    EXPECT_TRUE(told(w, start, "the database says loss, a plain search win")) << start;
    fs::remove_all(wrong);
}

TEST_F(Egdb, ADatabaseIsOpenedOnlyWhereItsSlicesAre) {
    std::string error;
    const auto database = open_database(folder(), error);
    ASSERT_NE(database, nullptr) << error;
    EXPECT_EQ(database->pieces(), 3);
    EXPECT_EQ(open_database(folder() + "-none", error), nullptr);
    EXPECT_NE(error.find("-none"), std::string::npos) << error;
}

TEST_F(Egdb, PositionsAnalysedByHand) {
    const struct {
        const char* fen;
        const char* words;
        std::vector<std::string> best;  // in algebraic squares
    } cases[] = {
        // Black's back row holds the man: White has no move.
        {"W:W8:B3,4", "Black has won: White has no move", {}},
        {"W:WKc3:BKd4", "White wins in 1 move (1 ply)", {"c3:e5", "c3:f6", "c3:g7", "c3:h8"}},
        // The king on a1 holds the long road: any step of the king on h8 is taken.
        {"W:WKa1,Kc3:BKh8",
         "White wins in 2 moves (3 plies)",
         {"c3-d2", "c3-e1", "c3-b2", "c3-b4", "c3-a5", "c3-d4", "c3-e5", "c3-f6", "c3-g7", "a1-b2"}},
        // Two kings cannot catch a king on the long road; on b2 the king on c1
        // takes it, on c3 the king on e1.
        {"B:WKc1,Ke1:BKa1", "drawn", {"a1-d4", "a1-e5", "a1-f6", "a1-g7", "a1-h8"}},
    };
    Database database(folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Position position = position_of(c.fen);
        ProbeResult result;
        std::string error;
        ASSERT_TRUE(probe_position(database, position, result, error)) << error;
        EXPECT_EQ(value_words(result.value, position.side), c.words);
        std::vector<std::string> best;
        for (const Move& move : result.best) best.push_back(move_text(move, true));
        std::sort(best.begin(), best.end());
        std::vector<std::string> expected = c.best;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(best, expected);
    }
}

// The long road, a1-h8, as bits of PieceSets.
uint32_t main_road() {
    uint32_t road = 0;
    for (const char* square : {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"})
        road |= 1u << playable_index(square_to_cell(parse_square(square)));
    return road;
}

bool must_capture(const PieceSets& sets, int side) {
    MoveList list;
    return generate_legal_moves(sets, list, side) > 0 && capture_count(list[0]) > 0;
}

// Wins and draws of White among the positions of `m` that `keep` picks,
// with a sample of each checked by the plain search.
struct Tally {
    uint64_t wins = 0, draws = 0, losses = 0;
    std::vector<uint64_t> sample_wins, sample_draws;
};

Tally tally(const Material& m, const std::vector<Value>& values,
            const std::function<bool(const PieceSets&, int)>& keep) {
    Tally t;
    std::mt19937_64 random(7);
    for (uint64_t index = 0; index < values.size(); ++index) {
        int side = WHITE;
        const PieceSets sets = position_at(m, index, side);
        if (!keep(sets, side)) continue;
        const Value v = values[index];
        std::vector<uint64_t>* sample = nullptr;
        if (v == DRAW) {
            ++t.draws;
            sample = &t.sample_draws;
        } else if (is_win(v) == (side == WHITE)) {
            ++t.wins;
            sample = &t.sample_wins;
        } else {
            ++t.losses;
        }
        // Reservoir sampling: a few positions of each kind, drawn evenly.
        constexpr size_t KEEP = 4;
        const uint64_t seen = v == DRAW ? t.draws : t.wins;
        if (sample == nullptr) continue;
        if (sample->size() < KEEP) sample->push_back(index);
        else if (const uint64_t at = random() % seen; at < KEEP) (*sample)[static_cast<size_t>(at)] = index;
    }
    return t;
}

void check_by_search(const Material& m, const std::vector<Value>& values, const Tally& t, PlainSearch& search) {
    for (const auto* sample : {&t.sample_wins, &t.sample_draws})
        for (const uint64_t index : *sample) {
            int side = WHITE;
            const PieceSets sets = position_at(m, index, side);
            Position position{empty_board(), side};
            for (int bit = 0; bit < PLAYABLE_CELLS; ++bit) {
                const uint32_t b = 1u << bit;
                if (((sets.white | sets.black) & b) != 0)
                    position.board[PLAYABLE[bit]] =
                        ((sets.white & b) != 0 ? WHITE : BLACK) | ((sets.kings & b) != 0 ? KING : MAN);
            }
            EXPECT_EQ(search.solve(position), values[index]) << to_fen(position);
        }
}

TEST_F(Egdb, TwoKingsDoNotCatchALoneKing) {
    const Material m{0, 2, 0, 1};
    std::vector<Value> values;
    std::string error;
    ASSERT_TRUE(load_slice(folder(), m, values, error)) << error;
    // Left out: a capture at once, which decides most of the rest.
    const Tally t = tally(m, values, [](const PieceSets& s, int side) { return !must_capture(s, side); });
    EXPECT_EQ(t.losses, 0u);  // the lone king never wins without a capture
    EXPECT_GT(t.draws, 9 * t.wins);
    PlainSearch search;
    check_by_search(m, values, t, search);
}

TEST_F(Egdb, ThreeKingsWinUnlessTheLoneKingHoldsTheLongRoad) {
    SolvedSlices below;
    for (const Material& m : slices_up_to(3)) {
        if (!stored_material(m)) continue;
        Slice slice{m, {}, 0, {}};
        std::string error;
        ASSERT_TRUE(load_slice(folder(), m, slice.values, error)) << error;
        for (const Value v : slice.values)
            if (v != DRAW) slice.longest = std::max(slice.longest, plies_of(v));
        below.add(std::move(slice));
    }
    const Material m{0, 3, 0, 1};
    Slice slice;
    SolveFigures figures;
    ASSERT_TRUE(solve_slice(m, below, slice, figures, nullptr));
    const uint32_t road = main_road();
    const auto holds_road = [road](const PieceSets& s) { return (s.black & road) != 0 && (s.white & road) == 0; };
    // White to move without a capture at once.
    const Tally off = tally(m, slice.values, [&](const PieceSets& s, int side) {
        return side == WHITE && (s.black & road) == 0 && !must_capture(s, side);
    });
    const Tally held = tally(m, slice.values, [&](const PieceSets& s, int side) {
        return side == WHITE && holds_road(s) && !must_capture(s, side);
    });
    // Black to move on the road, taking nothing: the road is never lost.
    const Tally held_black = tally(m, slice.values, [&](const PieceSets& s, int side) {
        return side == BLACK && holds_road(s) && !must_capture(s, side);
    });
    EXPECT_GT(off.wins, 50 * off.draws);
    EXPECT_GT(held.draws, 10 * held.wins);
    EXPECT_EQ(held_black.wins, 0u);
    EXPECT_GT(held_black.draws, 0u);
    PlainSearch search;
    for (const Tally* t : {&off, &held, &held_black}) check_by_search(m, slice.values, *t, search);
}

}  // namespace
}  // namespace tavrin::host::egdb
