// Loading an engine: the built-in one, a library, and the one-line errors.
#include <gtest/gtest.h>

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

TEST(EngineLibrary, LibraryWithoutTheExportsIsNamedInOneLine) {
    // The C maths library loads but exports none of the engine's functions.
    EngineLibrary engine;
    std::string error;
    EXPECT_FALSE(load_engine("libm.so.6", engine, error));
    EXPECT_EQ(error, "the engine library lacks the export 'getmove'");
    EXPECT_EQ(engine.getmove, nullptr);
}

TEST(EngineLibrary, MissingFileIsNamedInOneLine) {
    EngineLibrary engine;
    std::string error;
    EXPECT_FALSE(load_engine("/nonexistent/libengine.so", engine, error));
    EXPECT_NE(error.find("'/nonexistent/libengine.so'"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace
}  // namespace tavrin::host
