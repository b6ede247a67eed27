#pragma once
// Command-line tools of the battlesim binary.

#include <string>

namespace bs {

/// `battlesim prefs [--prefs FILE] get KEY | set KEY int|float|string VALUE | list | clear`.
int runPrefsTool(int argc, char** argv, int first);
/// `battlesim sim --level N (--placements FILE | --auto) [--seed S] [--runs K] [--prefs FILE]
/// [--frame-ms MS]`.
int runSimTool(int argc, char** argv, int first);
/// `battlesim code REPLAY`: prints the battle code of a replay's set-up.
int runCodeTool(int argc, char** argv, int first);
/// `battlesim balance [--levels A-B] [--runs K] [--seed S] [--frame-ms MS] [--jobs N]
/// [--chart FILE.svg] [--assets DIR]`: every level's win rate, battle time and value ratio.
int runBalanceTool(int argc, char** argv, int first);
/// `battlesim bench --units N [--archers PCT] [--seconds S] [--seed S]`: N against N, timed.
int runBenchTool(int argc, char** argv, int first);
/// `battlesim ads list [--channel C] [--ad-records DIR]`: the placement table, one entry a line.
int runAdsTool(int argc, char** argv, int first);
/// One line of `battlesim ads list`.
std::string placementLine(const struct VykShowAD& entry);
/// `battlesim bench --render --units N [--frames F] [--quality NAME] [--gles]`: frame times in a
/// window against a bare draw of the same triangles.
int runRenderBench(int argc, char** argv, int first);
/// The game in a window (or headless with a script); returns the exit status.
int runGame(int argc, char** argv, int first);

}  // namespace bs
