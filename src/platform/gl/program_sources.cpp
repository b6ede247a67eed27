/*
 * Pairs the shader bodies with the defines that select a variant, as plain data. The scene's list
 * holds the fixed programs and then one mesh program per combination of features; the full list
 * adds the UI's program at the end. Bodies carry no version line of their own here: shaderHead
 * makes the text that goes in front of them.
 */
#include "platform/gl/program_sources.h"

#include "platform/gl/shaders.h"

namespace bs::gl {

// The version line comes first because GLSL allows only comments and white space before it.
std::string shaderHead(bool gles, const std::string& defines) {
  return (gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                 "precision highp sampler2DShadow;\nprecision highp sampler2DArray;\n"
               : "#version 330 core\n") +
         defines;
}

std::vector<ProgramSource> sceneProgramSources() {
  std::vector<ProgramSource> out = {
      {ProgramKind::Depth, 0, "depth", shaders::depthVert, shaders::depthFrag, {}},
      {ProgramKind::Sky, 0, "sky", shaders::skyVert, shaders::skyFrag, {}},
      {ProgramKind::SkySun, 0, "sky_sun", shaders::skyVert, shaders::skyFrag, "#define SUN\n"},
      {ProgramKind::Billboard, 0, "billboard", shaders::billboardVert, shaders::billboardFrag, {}},
      {ProgramKind::Bare, 0, "bare", shaders::bareVert, shaders::bareFrag, {}},
      {ProgramKind::Impostor, 0, "impostor", shaders::impostorVert, shaders::impostorFrag, {}},
      {ProgramKind::ImpostorBake,
       0,
       "impostor_bake",
       shaders::impostorBakeVert,
       shaders::impostorBakeFrag,
       {}}};
  // Each number's bits are one combination: 5 is 1 + 4, so it defines TEXTURED and FOGGED and is
  // named "mesh_textured_fogged", while 0 stays plain "mesh".
  for (unsigned f = 0; f < kMeshVariants; ++f) {
    ProgramSource p{ProgramKind::Mesh, f, "mesh", shaders::meshVert, shaders::meshFrag, {}};
    const struct {
      MeshFeature bit;
      const char* define;
      const char* suffix;
    } features[] = {{kTextured, "TEXTURED", "_textured"},
                    {kShadowed, "SHADOWED", "_shadowed"},
                    {kFogged, "FOGGED", "_fogged"}};
    for (const auto& x : features)
      if (f & x.bit) {
        p.defines += std::string("#define ") + x.define + "\n";
        p.name += x.suffix;
      }
    out.push_back(std::move(p));
  }
  return out;
}

ProgramSource uiProgramSource() {
  return {ProgramKind::Ui, 0, "ui", shaders::uiVert, shaders::uiFrag, {}};
}

std::vector<ProgramSource> allProgramSources() {
  std::vector<ProgramSource> out = sceneProgramSources();
  out.push_back(uiProgramSource());
  return out;
}

}  // namespace bs::gl
