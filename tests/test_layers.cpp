// The layers of the sources. Within the engine, the library frame in
// src/engine/ sits on top and nothing below it includes it; the settings that
// the search and the table read sit at the bottom and include nothing of the
// engine. Above the engine, host/, cli/ and web/ see it only through its
// face and the board's records, and each sees only the layers below it. The
// build holds these layers to the same rule (cmake/Layers.cmake); this test
// holds the sources to it, whatever the build allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_DIR = TAVRIN_SOURCE_DIR;

// The headers of src/ that host/, cli/ and web/ may include.
const std::set<std::string> FACE = {
    "engine/tavrin.h", "engine/builtin.h", "board/board.h", "board/square_numbers.h", "board/legal_moves.h",
};

struct Include {
    std::string file;    // the including file, from the source directory
    std::string header;  // as written between the quotes or the angle brackets
    bool quoted;
};

// Every include of a file (a path from the source directory), read line by line.
void add_includes(const std::string& name, std::vector<Include>& includes) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::ifstream file(SOURCE_DIR / name);
    std::string line;
    std::smatch match;
    while (std::getline(file, line))
        if (std::regex_search(line, match, include)) includes.push_back({name, match[2], match[1] == "\""});
}

// Every include of the C++ files of `folder`.
std::vector<Include> includes_of(const std::string& folder) {
    std::vector<Include> includes;
    for (const auto& entry : fs::directory_iterator(SOURCE_DIR / folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".cpp" || extension == ".h")
            add_includes(folder + "/" + entry.path().filename().string(), includes);
    }
    return includes;
}

// The directories under src/ that the sources of `layer` include.
std::vector<std::string> included_layers(const std::string& layer) {
    std::vector<std::string> layers;
    for (const Include& include : includes_of("src/" + layer)) {
        const size_t slash = include.header.find('/');
        if (include.quoted && slash != std::string::npos) layers.push_back(include.header.substr(0, slash));
    }
    return layers;
}

TEST(Layers, NothingBelowTheLibraryFrameIncludesIt) {
    for (const char* layer : {"board", "eval", "hash", "search", "settings"})
        for (const std::string& included : included_layers(layer))
            EXPECT_NE(included, "engine") << "src/" << layer << " includes src/engine";
}

TEST(Layers, TheSettingsIncludeNothingOfTheEngine) {
    for (const std::string& included : included_layers("settings")) EXPECT_EQ(included, "settings");
}

bool starts_with_any(const std::string& header, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes)
        if (header.rfind(prefix, 0) == 0) return true;
    return false;
}

// A quoted include is the face or a header of a layer the folder may see; it
// names no other file of the tree (src/..., ../src/..., tests/...). Angle
// brackets are for the system's and the libraries' headers only.
TEST(Layers, TheHostsSeeTheEngineOnlyThroughItsFace) {
    const std::vector<std::string> engine_folders = {"src/",  "../",     "board/",    "engine/", "eval/",
                                                     "hash/", "search/", "settings/", "tests/"};
    const struct {
        const char* folder;
        std::vector<std::string> sees;
    } layers[] = {
        {"host", {"host/"}},
        {"web", {"host/", "web/"}},
        {"cli", {"host/", "web/", "cli/"}},
    };
    for (const auto& layer : layers) {
        const std::vector<Include> includes = includes_of(layer.folder);
        EXPECT_FALSE(includes.empty()) << layer.folder;
        for (const Include& include : includes) {
            if (include.quoted)
                EXPECT_TRUE(FACE.count(include.header) == 1 || starts_with_any(include.header, layer.sees))
                    << include.file << " includes \"" << include.header << "\"";
            else
                EXPECT_FALSE(starts_with_any(include.header, engine_folders) ||
                             starts_with_any(include.header, {"host/", "web/", "cli/"}))
                    << include.file << " includes <" << include.header << ">";
        }
    }
}

// The face's headers are whole: they include one another and the standard
// library alone, so that a host sees nothing more through them and the
// build's folder of them compiles.
TEST(Layers, TheFaceIncludesOnlyTheFace) {
    for (const std::string& header : FACE) {
        ASSERT_TRUE(fs::exists(SOURCE_DIR / "src" / header)) << header;
        std::vector<Include> includes;
        add_includes("src/" + header, includes);
        for (const Include& include : includes)
            EXPECT_TRUE(!include.quoted || FACE.count(include.header) == 1)
                << include.file << " includes \"" << include.header << "\"";
    }
}

}  // namespace
