#pragma once
// The source of every shader program the GL renderer builds (internal to it). Listing them needs
// no GL context, so that a test can hand each variant to a reference compiler.
#include <string>
#include <vector>

namespace bs::gl {

/// The parts of the mesh program a draw needs: the bits of its variant.
enum MeshFeature : unsigned { kTextured = 1, kShadowed = 2, kFogged = 4, kMeshVariants = 8 };

/// Which of the renderer's programs a source is.
enum class ProgramKind { Depth, Sky, SkySun, Billboard, Bare, Impostor, ImpostorBake, Mesh, Ui };

/// One program as it is built: its bodies and the defines put before them.
struct ProgramSource {
  ProgramKind kind;
  unsigned meshFeatures = 0;  // the variant, for ProgramKind::Mesh
  std::string name;           // for messages and file names, e.g. "mesh_textured_fogged"
  const char* vertex;
  const char* fragment;
  std::string defines;  // lines of "#define ..."
};

/// What goes before a shader body: the version line for the API (and for ES the default
/// precisions), then `defines`.
std::string shaderHead(bool gles, const std::string& defines);

/// The programs of the scene renderer: every variant it may draw with, each once.
std::vector<ProgramSource> sceneProgramSources();
/// The UI painter's program.
ProgramSource uiProgramSource();
/// Every program the renderer builds (the scene's and the UI's).
std::vector<ProgramSource> allProgramSources();

}  // namespace bs::gl
