// Every shader program the renderer can build, each variant, compiled and linked by the
// reference GLSL compiler as GLSL ES 3.00 (what the phones run) and as GLSL 3.30 core: a desktop
// driver accepts much that a phone's refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/gl/program_sources.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

class ShaderSources : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (std::system("command -v glslangValidator > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "glslangValidator is not installed (Debian glslang-tools; scripts/setup)";
    dir = fs::temp_directory_path() /
          ("bs-shaders-" + std::string(GetParam() ? "es" : "gl") + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty() && !HasFailure()) fs::remove_all(dir);
  }

  // Compiles and links one program as the renderer would hand it to GL; the compiler's report
  // when that fails, else "".
  std::string check(const gl::ProgramSource& p) {
    const std::string head = gl::shaderHead(GetParam(), p.defines);
    const fs::path vert = dir / (p.name + ".vert"), frag = dir / (p.name + ".frag");
    std::ofstream(vert) << head << p.vertex;
    std::ofstream(frag) << head << p.fragment;
    const fs::path log = dir / (p.name + ".log");
    const std::string cmd = "glslangValidator -l " + vert.string() + " " + frag.string() + " > " +
                            log.string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0) return "";
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str().empty() ? "glslangValidator failed without a word" : ss.str();
  }

  fs::path dir;
};

TEST_P(ShaderSources, EveryProgramVariantCompilesAndLinks) {
  const auto programs = gl::allProgramSources();
  std::set<std::string> names;
  for (const gl::ProgramSource& p : programs) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(names.insert(p.name).second) << "two programs of one name";
    EXPECT_EQ(check(p), "");
  }
  // The mesh program in each of its variants, the sky with and without the sun, the far
  // figures' pictures and their drawing, and the rest.
  EXPECT_EQ(programs.size(), size_t{gl::kMeshVariants} + 8);
}

INSTANTIATE_TEST_SUITE_P(Apis, ShaderSources, testing::Values(true, false), [](const auto& p) {
  return std::string(p.param ? "GlslEs300" : "Glsl330");
});

}  // namespace
}  // namespace bs
