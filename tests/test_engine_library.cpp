// Loading an engine: the built-in one, a library, and the one-line errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/engine_library.h"

namespace tavrin::host {
namespace {

TEST(EngineLibrary, BuiltinBindsAllThreeExports) {
    for (const char* path : {static_cast<const char*>(nullptr), "builtin"}) {
        EngineLibrary engine;
        std::string error;
        ASSERT_TRUE(load_engine(path, engine, error)) << error;
        EXPECT_NE(engine.getmove, nullptr);
        EXPECT_NE(engine.islegal, nullptr);
        EXPECT_NE(engine.enginecommand, nullptr);
        char reply[TAVRIN_REPLY_MAX + 1] = {};
        EXPECT_EQ(engine.enginecommand("get gametype", reply), 1);
        EXPECT_STREQ(reply, "25");
    }
}

TEST(EngineLibrary, EveryFailureSaysWhyInOneLine) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavrin-engine-library-test";
    std::filesystem::create_directories(folder);
    const std::string text_file = (folder / "notes.so").string();
    std::ofstream(text_file) << std::string(200, 'x') << "\n";  // longer than an ELF header
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/nonexistent/libengine.so", "'/nonexistent/libengine.so': no such file"},
        {folder.string(), "it is a directory"},
        // The loader's own words for a file that is no library of this machine.
        {text_file, "invalid ELF header"},
        // The C maths library loads but exports none of the engine's functions.
        {"libm.so.6", "lacks the export 'getmove'"},
    };
    for (const auto& c : cases) {
        EngineLibrary engine;
        std::string error;
        EXPECT_FALSE(load_engine(c.path.c_str(), engine, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(engine.getmove, nullptr);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrin::host
