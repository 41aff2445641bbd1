// The layers of the engine's sources: the library frame in src/engine/ sits
// on top, and nothing below it includes it; the settings that the search and
// the table read sit at the bottom and include nothing of the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The directories under src/ that the sources of `layer` include.
std::vector<std::string> included_layers(const std::string& layer) {
    static const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
    std::vector<std::string> layers;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVRIN_SOURCE_DIR) / "src" / layer)) {
        std::ifstream file(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(file, line))
            if (std::regex_search(line, match, include)) layers.push_back(match[1]);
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

}  // namespace
