// `battlesim balance`: for a level designer, every level played by random affordable armies and
// by its stored placement, the battles spread over the machine's cores (each in its own world),
// summed up one line per level and, on request, as a chart.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "app/balance.h"
#include "app/command_line.h"
#include "app/session.h"
#include "app/sim.h"
#include "app/tools.h"
#include "app/words.h"
#include "battle/level_data.h"
#include "content/troop_catalogue.h"
#include "platform/core/log.h"

namespace bs {

namespace {

constexpr double kStandStillNote = 3;  // game seconds out of reach worth telling the designer

// Pads the level to at least two digits: level 3 gives "placements/level-03", level 120 gives
// "placements/level-120". The buffer has room for any int.
std::string placementsName(int level) {
  char name[40];
  std::snprintf(name, sizeof name, "placements/level-%02d", level);
  return name;
}

// Assets is built here from a concrete folder, so an empty root is swapped for the default first;
// the battle requests carry the root as it was given.
std::string rootOf(const std::string& assetsRoot) {
  return assetsRoot.empty() ? Assets::defaultRoot() : assetsRoot;
}

/// One battle of the run: a random army (seed) or the level's stored placement.
struct Battle {
  // Index into the run's rows, not the level number: when levels 5 to 9 are played, level 5 is row
  // 0.
  size_t row = 0;
  bool placement = false;
  SimRequest request;
  SimResult result;
};

// Plays the battles on `jobs` threads; each battle builds its own session and world.
void playAll(std::vector<Battle>& battles, int jobs) {
  // Hands out battle indices. Each increment is atomic, so a battle is claimed by exactly one
  // thread, and a slow battle holds up only the thread playing it. Threads write only to the
  // battle they claimed and the vector must not be resized meanwhile, so the results need no lock.
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < battles.size(); i = next++) {
      Battle& b = battles[i];
      try {
        b.result = runSimBattle(b.request);
      } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the whole process, so it becomes a
        // failed result that runBalance reports along with the battle's level.
        b.result.status = SimResult::Status::BadRequest;
        b.result.error = e.what();
      }
    }
  };
  // The calling thread plays too, so only n - 1 threads are started: 3 battles with 8 jobs give n
  // = 3 and two extra threads. Jobs below 1 count as 1, and with no battles nothing is started.
  const size_t n = std::min(battles.size(), static_cast<size_t>(std::max(1, jobs)));
  std::vector<std::thread> threads;
  for (size_t t = 1; t < n; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

// Takes a copy because it sorts. An even count averages the middle two: 10, 20, 30, 50 gives m = 2
// and (20 + 30) / 2 = 25. An empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// "A-B" or a single level "N".
bool parseLevels(std::string_view text, int& first, int& last) {
  // The search starts at the second character, so a leading minus is not taken for the separator
  // and "-5" goes to the number parser whole, where the minimum of 0 applies. "3-7" splits into 3
  // and 7; "4" has no dash and serves as both ends.
  const size_t dash = text.find('-', 1);
  const auto a = parseWhole(text.substr(0, dash), 0, INT32_MAX);
  const auto b =
      dash == std::string_view::npos ? a : parseWhole(text.substr(dash + 1), 0, INT32_MAX);
  // Both outputs stay untouched on failure, so the request keeps its earlier range.
  if (!a || !b || *b < *a) return false;
  first = static_cast<int>(*a);
  last = static_cast<int>(*b);
  return true;
}

}  // namespace

std::optional<std::vector<double>> levelValueRatios(const std::string& assetsRoot,
                                                    std::string* error) {
  LaunchOptions options;
  options.headless = true;
  options.prefsPath = ":memory:";
  options.assetsRoot = assetsRoot;
  GameSession session(options, nullptr);
  World& world = session.world();
  const auto data = loadLevelData(world);
  if (!data) {
    if (error) *error = "the level data cannot be loaded";
    return std::nullopt;
  }
  // Prices are keyed by the enemy template's name, since a level's units are handles to those
  // templates and are matched by object name below.
  std::map<std::string, int, std::less<>> price;
  for (const TroopSpec& t : troopSpecs(world)) price[enemyTemplateName(t)] = t.cost;
  std::vector<double> ratios;
  for (const EnemyArmyLevel& level : data->levels) {
    // Units whose handle resolves to nothing, or whose name has no price, add nothing. Units
    // priced 100, 100 and 50 against 500 coins give 0.5; a level without a coin budget gets 0
    // instead of a division by zero.
    double value = 0;
    for (const Handle& unit : level.units)
      if (const GameObject* t = unit.get())
        if (auto it = price.find(t->name()); it != price.end()) value += it->second;
    ratios.push_back(level.playerCoins > 0 ? value / level.playerCoins : 0);
  }
  return ratios;
}

std::optional<std::vector<BalanceRow>> runBalance(const BalanceRequest& request,
                                                  std::string* error) {
  // Besides the ratios, this yields the number of levels, which bounds the range checked next.
  const auto ratios = levelValueRatios(request.assetsRoot, error);
  if (!ratios) return std::nullopt;
  const int count = static_cast<int>(ratios->size());
  // With 10 levels, a last of -1 becomes 9. The check that follows also refuses content without
  // levels, as last is then -1 and below first.
  const int last = request.last < 0 ? count - 1 : request.last;
  if (request.first < 0 || request.first > last || last >= count) {
    if (error)
      *error = "no levels " + std::to_string(request.first) + " to " + std::to_string(last) +
               " (levels 0 to " + std::to_string(count - 1) + ")";
    return std::nullopt;
  }
  const Assets assets(rootOf(request.assetsRoot));

  std::vector<BalanceRow> rows;
  std::vector<Battle> battles;
  for (int level = request.first; level <= last; ++level) {
    BalanceRow row;
    row.level = level;
    row.runs = request.runs;
    row.valueRatio = (*ratios)[static_cast<size_t>(level)];
    rows.push_back(row);
    SimRequest base;
    base.level = level;
    base.assetsRoot = request.assetsRoot;
    base.frameSeconds = request.frameSeconds;
    base.threads = 1;  // the battles run side by side already, one per thread
    for (int k = 0; k < request.runs; ++k) {
      // The row was just pushed, so its index is the size less one. An index stays valid while the
      // vector grows, where a pointer could not.
      Battle b{rows.size() - 1, false, base, {}};
      b.request.autoArmy = true;
      // Seeds restart at the same value for each level: seed 7 with 3 runs plays 7, 8 and 9
      // everywhere.
      b.request.seed = request.seed + static_cast<uint64_t>(k);
      battles.push_back(std::move(b));
    }
    AssetError failure;
    const auto asset = assets.loadIfPresent(placementsName(level), &failure);
    // A failure that names a file is an error and stops the run; no asset and no file named means
    // the level simply has no stored placement, and its row stays at None.
    if (!asset && !failure.file.empty()) {
      if (error) *error = failure.text();
      return std::nullopt;
    }
    if (!asset) continue;
    std::string why;
    auto placements = readPlacements(asset->file, asset->data, &why);
    if (!placements) {
      if (error) *error = why;
      return std::nullopt;
    }
    if (std::string index = troopIndexError(request.assetsRoot, asset->file, *placements);
        !index.empty()) {
      if (error) *error = index;
      return std::nullopt;
    }
    Battle b{rows.size() - 1, true, base, {}};
    b.request.placements = std::move(*placements);
    b.request.seed = request.seed;
    battles.push_back(std::move(b));
  }

  // hardware_concurrency may return 0 when the core count is unknown; playAll then uses one
  // thread.
  playAll(battles,
          request.jobs > 0 ? request.jobs : static_cast<int>(std::thread::hardware_concurrency()));

  std::vector<std::vector<double>> times(rows.size());
  for (const Battle& b : battles) {
    // One unplayed battle discards the whole run. Battles are checked in list order, so the error
    // reported is the earliest level's, whichever thread finished first.
    if (b.result.status != SimResult::Status::Played) {
      if (error)
        *error = "level " + std::to_string(b.request.level) +
                 (b.placement ? " (stored placement): " : " (random army): ") + b.result.error;
      return std::nullopt;
    }
    BalanceRow& row = rows[b.row];
    // Strictly greater, so on a tie the earlier battle keeps its name and the result does not
    // depend on thread timing. The seed or placement is appended so the designer can replay that
    // battle.
    if (b.result.longestStandStill > row.longestStandStill) {
      row.longestStandStill = b.result.longestStandStill;
      row.standStill =
          b.result.standStill +
          (b.placement ? " (stored placement)" : " (seed " + std::to_string(b.request.seed) + ")");
    }
    if (b.placement) {
      row.placement = b.result.win ? BalanceRow::Placement::Win : BalanceRow::Placement::Lose;
    } else {
      // Only random armies count towards wins and the median, which keeps wins comparable with
      // runs.
      row.wins += b.result.win;
      times[b.row].push_back(b.result.time);
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i].medianTime = median(times[i]);
  return rows;
}

std::string formatBalanceRow(const BalanceRow& row) {
  const char* placement = row.placement == BalanceRow::Placement::Win    ? "WIN"
                          : row.placement == BalanceRow::Placement::Lose ? "LOSE"
                                                                         : "NONE";
  return "balance level=" + std::to_string(row.level) + " wins=" + std::to_string(row.wins) +
         " runs=" + std::to_string(row.runs) + " median_time=" + fixed(row.medianTime, 2) +
         " value_ratio=" + fixed(row.valueRatio, 3) + " placement=" + placement;
}

// Returns 0 on success, 2 when the content or the request cannot be played and 1 when the chart
// cannot be written; parse may end the tool earlier with its own status.
int runBalanceTool(int argc, char** argv, int first) {
  BalanceRequest request;
  std::string chart;
  double frameMs = request.frameSeconds * 1000;
  CommandLine line(
      "battlesim balance",
      "Plays every level with random armies and its stored placement; a line a level.");
  line.value("--levels", "A-B|N", "The levels to play (default: all)",
             [&request](std::string_view v) -> std::optional<std::string> {
               if (!parseLevels(v, request.first, request.last))
                 return "a level N or levels A-B with A <= B";
               return std::nullopt;
             })
      .whole("--runs", request.runs, 1, 10000, "K", "Random armies per level (default 20)")
      .whole("--seed", request.seed, 0, INT64_MAX, "S",
             "The random armies are seeded S to S + K - 1");
  addFrameMsOption(line, frameMs, "Length of a frame (default 16.667, the game's)");
  line.whole("--jobs", request.jobs, 1, 1024, "N",
             "Threads the battles are spread over (default: one per core)")
      .value("--chart", "FILE.svg", "Also draws the campaign's chart as SVG",
             [&chart](std::string_view v) -> std::optional<std::string> {
               // The comparison is case-sensitive, so "chart.SVG" is refused.
               if (std::filesystem::path(v).extension() != ".svg")
                 return "a file name ending in .svg";
               chart = std::string(v);
               return std::nullopt;
             })
      .text("--assets", request.assetsRoot, "DIR", "Reads the data assets from DIR");
  if (auto status = line.parse(argc, argv, first)) return *status;
  request.frameSeconds = frameMs / 1000.0;
  // Data a designer must fix is told once, before any battle, instead of once per battle.
  if (const auto problems = contentErrors(request.assetsRoot); !problems.empty()) {
    for (const std::string& p : problems)
      std::fprintf(stderr, "battlesim balance: %s\n", p.c_str());
    return 2;
  }
  const int sink = engineLog().addSink([](LogLevel severity, const std::string& text) {
    if (severity == LogLevel::Error) std::fprintf(stderr, "%s\n", text.c_str());
  });
  std::string error;
  const auto rows = runBalance(request, &error);
  // Removed before the result is examined, so the failure return below cannot leave the sink
  // registered.
  engineLog().removeSink(sink);
  if (!rows) {
    std::fprintf(stderr, "battlesim balance: %s\n", error.c_str());
    return 2;
  }
  for (const BalanceRow& row : *rows) {
    // Rows go to stdout and notes to stderr, so redirected output holds only the balance lines.
    std::printf("%s\n", formatBalanceRow(row).c_str());
    if (row.longestStandStill > kStandStillNote)
      std::fprintf(stderr, "note: level %d: %s stood still out of reach for %.1f s\n", row.level,
                   row.standStill.c_str(), row.longestStandStill);
  }
  if (!chart.empty()) {
    std::ofstream out(chart, std::ios::binary);
    out << balanceChartSvg(*rows);
    // Flushing pushes buffered data out before the check, so a failed write shows here as well as
    // a failed open. The rows are already printed by then.
    if (!out.flush()) {
      std::fprintf(stderr, "battlesim balance: cannot write %s\n", chart.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace bs
