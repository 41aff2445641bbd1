// Probe times of the endgame database: cold (a new database, so the slice's
// file is opened and its block read), a block read with the file open, and
// warm (the block in the cache). Usage: tavrin_egdb_probe FOLDER [PIECES].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/egdb_probe.h"

using namespace tavrin;
using namespace tavrin::host::egdb;

namespace {

struct Probe {
    PieceSets sets;
    int side;
};

// The count is divided as a double, so an empty probe list gives no crash but a figure that is not
// a number.
double microseconds_each(std::chrono::steady_clock::time_point start, size_t count) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrin_egdb_probe FOLDER [PIECES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int pieces = argc > 2 ? std::atoi(argv[2]) : 4;
    // The fixed seed draws the same positions on each run, so timings and checksums of two runs
    // can be compared.
    std::mt19937_64 random(1);
    std::vector<Probe> probes;
    for (const Material& m : slices_up_to(pieces)) {
        // The list also holds slices with fewer pieces, which would mix other material into the
        // figures.
        if (m.pieces() != pieces) continue;
        for (int k = 0; k < 200; ++k) {
            int side = WHITE;
            const PieceSets sets = position_at(m, random() % slice_size(m), side);
            probes.push_back({sets, side});
        }
    }
    std::string error;
    Value value = DRAW;
    uint64_t sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (const Probe& p : probes) {
        // Built and destroyed within the timed loop, so no probe profits from an earlier one's
        // open file or block; the operating system's own file cache is not emptied.
        Database fresh(folder);
        // The later loops ignore the result, relying on this pass having probed the same
        // positions.
        if (!fresh.probe(p.sets, p.side, value, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        sum += value;
    }
    const double cold = microseconds_each(start, probes.size());
    // The large second argument lets this untimed pass fill the cache for the warm loop; the 1
    // below leaves hardly any block to reuse.
    Database database(folder, 1 << 16);
    for (const Probe& p : probes) database.probe(p.sets, p.side, value, error);  // every file opened
    Database open_files(folder, 1);
    for (const Probe& p : probes) open_files.probe(p.sets, p.side, value, error);
    start = std::chrono::steady_clock::now();
    for (const Probe& p : probes) {
        open_files.probe(p.sets, p.side, value, error);
        sum += value;
    }
    const double block = microseconds_each(start, probes.size());
    start = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; ++round)
        for (const Probe& p : probes) {
            database.probe(p.sets, p.side, value, error);
            sum += value;
        }
    // The divisor must follow the 20 rounds: 1,000 positions make 20,000 warm probes. The checksum
    // then holds 22 passes, one cold, one block read and these 20.
    const double warm = microseconds_each(start, 20 * probes.size());
    std::printf("%zu probes of %d pieces: cold %.1f us, block read %.1f us, warm %.3f us (checksum %llu)\n",
                probes.size(), pieces, cold, block, warm, static_cast<unsigned long long>(sum));
    return 0;
}
