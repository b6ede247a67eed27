// The balance chart: per level, the random armies' win rate as bars (left axis), the enemy
// army's value over the budget as a line (right axis) and the stored placement's outcome.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/balance.h"

namespace bs {

namespace {

// Draws the balance rows as one SVG string, built from front to back of the file with small
// helpers that return a single element. balanceChartSvg() first fixes the scales, which turn a
// level index, a win percentage or a value ratio into coordinates. It then appends grid and axes,
// bars with their labels and placement marks, the ratio line and the legend. SVG paints in
// document order, so what is appended later lies on top. An empty row list still gives a valid
// chart without bars or points.
constexpr double kWidth = 960;
constexpr double kHeight = 500;
// The margins hold titles, axis labels and level numbers; they leave a plot area of 810 by 330.
constexpr double kLeft = 70;
constexpr double kRight = 80;
constexpr double kTop = 90;
constexpr double kBottom = 80;
// A rise of the win rate by more than this many points over the previous level goes against
// the falling difficulty curve and is outlined.
constexpr double kRiseFlag = 25;

constexpr const char* kWinColour = "#3b7dd8";
constexpr const char* kRatioColour = "#e8743b";
constexpr const char* kGood = "#2e9e44";
constexpr const char* kBad = "#d33a2c";

// One decimal is enough for coordinates and keeps the file small: 110.46 becomes "110.5".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// `body` and `extra` go in as they are, so callers must pass text that is already valid XML.
std::string text(double x, double y, const std::string& body, const std::string& extra = {}) {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + extra + ">" + body + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" " + style + "/>\n";
}

}  // namespace

std::string balanceChartSvg(const std::vector<BalanceRow>& rows) {
  const double plotW = kWidth - kLeft - kRight;
  const double plotH = kHeight - kTop - kBottom;
  // SVG's y axis points down, so this is the largest y of the plot (420) and the scales subtract
  // from it.
  const double bottom = kTop + plotH;
  double ratioTop = 1.5;
  // The top of the right axis is at least 1.5 and otherwise the highest ratio rounded up to a
  // quarter: 1.6 * 4 = 6.4 rounds up to 7, giving 1.75.
  for (const BalanceRow& r : rows) ratioTop = std::max(ratioTop, std::ceil(r.valueRatio * 4) / 4);
  // Counting at least one slot avoids a division by zero when there are no rows.
  const size_t n = std::max<size_t>(rows.size(), 1);
  const double slot = plotW / static_cast<double>(n);
  // Gives the centre of a level's slot. With 10 levels a slot is 81 wide and the first centre lies
  // at 70 + 40.5 = 110.5.
  const auto xOf = [&](size_t i) { return kLeft + slot * (static_cast<double>(i) + 0.5); };
  // 0% maps to 420, 50% to 255 and 100% to 90.
  const auto yWin = [&](double pct) { return bottom - plotH * pct / 100; };
  const auto yRatio = [&](double r) { return bottom - plotH * r / ratioTop; };
  // The subtitle quotes the first row's count, which fits as long as the rows share one number of
  // runs, as those from runBalance() do.
  const int runs = rows.empty() ? 0 : rows.front().runs;

  std::string svg;
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
         num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += text(kWidth / 2, 28, "Campaign balance", "text-anchor=\"middle\" font-size=\"18\"");
  svg += text(kWidth / 2, 48,
              "win rate of " + std::to_string(runs) +
                  " random affordable armies (bars) and enemy army value / budget (line)",
              "text-anchor=\"middle\" fill=\"#555\"");

  // Grid and the two axes.
  for (int pct = 0; pct <= 100; pct += 25) {
    const double y = yWin(pct);
    svg += line(kLeft, y, kLeft + plotW, y, "stroke=\"#e2e2e2\"");
    svg += text(kLeft - 8, y + 4, std::to_string(pct) + "%",
                "text-anchor=\"end\" fill=\"" + std::string(kWinColour) + "\"");
  }
  // A tick every quarter: a top of 1.5 gives seven labels, 0.00 to 1.50. The small tolerance keeps
  // the top one despite rounding.
  for (double r = 0; r <= ratioTop + 1e-9; r += 0.25) {
    char label[16];
    std::snprintf(label, sizeof label, "%.2f", r);
    svg += text(kLeft + plotW + 8, yRatio(r) + 4, label,
                ("fill=\"" + std::string(kRatioColour) + "\""));
  }
  svg += line(kLeft, kTop, kLeft, bottom, "stroke=\"#888\"");
  svg += line(kLeft + plotW, kTop, kLeft + plotW, bottom, "stroke=\"#888\"");
  svg += line(kLeft, bottom, kLeft + plotW, bottom, "stroke=\"#888\"");
  // The rotation centre equals the text's own position, so the label turns in place; the
  // right-hand label does the same.
  svg += text(18, kTop + plotH / 2, "win rate",
              ("text-anchor=\"middle\" transform=\"rotate(-90 18 " + num(kTop + plotH / 2) +
               ")\" fill=\"" + kWinColour + "\""));
  svg += text(kWidth - 14, kTop + plotH / 2, "value / budget",
              ("text-anchor=\"middle\" transform=\"rotate(90 " + num(kWidth - 14) + " " +
               num(kTop + plotH / 2) + ")\" fill=\"" + kRatioColour + "\""));

  // Bars, outlined where the win rate rises steeply against the curve.
  for (size_t i = 0; i < rows.size(); ++i) {
    const BalanceRow& r = rows[i];
    const double pct = r.runs > 0 ? 100.0 * r.wins / r.runs : 0;
    // The first level, or one after a row without runs, is compared with 100%, so it cannot count
    // as a rise.
    const double prev =
        i > 0 && rows[i - 1].runs > 0 ? 100.0 * rows[i - 1].wins / rows[i - 1].runs : 100;
    // With 20 runs, going from 8 wins (40%) to 14 (70%) is outlined; going to 13 (65%) is exactly
    // 25 points and is not.
    const bool rise = i > 0 && pct - prev > kRiseFlag;
    const double w = slot * 0.6;
    // A rect is placed by its top left corner, hence the half width taken off x and a height
    // measured down to the axis.
    svg += "<rect class=\"win\" x=\"" + num(xOf(i) - w / 2) + "\" y=\"" + num(yWin(pct)) +
           "\" width=\"" + num(w) + "\" height=\"" + num(bottom - yWin(pct)) + "\" fill=\"" +
           kWinColour + "\" fill-opacity=\"0.75\"" +
           (rise ? std::string(" stroke=\"") + kBad + "\" stroke-width=\"3\"" : "") + "/>\n";
    // Shows the number of wins, not the percentage, just above the bar; with no wins it sits on
    // the axis.
    svg += text(xOf(i), yWin(pct) - 4, std::to_string(r.wins),
                "text-anchor=\"middle\" font-size=\"10\" fill=\"#333\"");
    svg += text(xOf(i), bottom + 16, std::to_string(r.level), "text-anchor=\"middle\"");
    // The stored placement: a green dot for a win, a red cross for a loss, a grey dash for none.
    const double y = bottom + 32;
    if (r.placement == BalanceRow::Placement::Win) {
      svg += "<circle class=\"placement-win\" cx=\"" + num(xOf(i)) + "\" cy=\"" + num(y) +
             "\" r=\"5\" fill=\"" + kGood + "\"/>\n";
    } else if (r.placement == BalanceRow::Placement::Lose) {
      const std::string style =
          std::string("class=\"placement-lose\" stroke=\"") + kBad + "\" stroke-width=\"2.5\"";
      svg += line(xOf(i) - 5, y - 5, xOf(i) + 5, y + 5, style);
      svg += line(xOf(i) - 5, y + 5, xOf(i) + 5, y - 5, style);
    } else {
      svg += line(xOf(i) - 5, y, xOf(i) + 5, y, "stroke=\"#999\" stroke-width=\"2\"");
    }
  }
  svg += text(kLeft + plotW / 2, bottom + 56,
              "level (below: stored placement, green dot = win, red cross = loss)",
              "text-anchor=\"middle\" fill=\"#555\"");

  // The value ratio line with its points.
  std::string points;
  // Uses the same slot centres as the bars, so a point stands over its own level, but the
  // right-hand scale for y.
  for (size_t i = 0; i < rows.size(); ++i)
    points += num(xOf(i)) + "," + num(yRatio(rows[i].valueRatio)) + " ";
  svg += "<polyline class=\"ratio\" points=\"" + points + "\" fill=\"none\" stroke=\"" +
         kRatioColour + "\" stroke-width=\"2.5\"/>\n";
  for (size_t i = 0; i < rows.size(); ++i)
    svg += "<circle cx=\"" + num(xOf(i)) + "\" cy=\"" + num(yRatio(rows[i].valueRatio)) +
           "\" r=\"3\" fill=\"" + kRatioColour + "\"/>\n";

  // Legend.
  const double lx = kLeft + 10;
  // Puts the legend at y = 64, between the subtitle at 48 and the plot's top edge at 90.
  const double ly = kTop - 26;
  svg += "<rect x=\"" + num(lx) + "\" y=\"" + num(ly - 9) +
         "\" width=\"14\" height=\"10\" fill=\"" + kWinColour + "\" fill-opacity=\"0.75\"/>\n";
  svg += text(lx + 20, ly, "random armies won (count on the bar)");
  svg += line(lx + 290, ly - 4, lx + 310, ly - 4,
              ("stroke=\"" + std::string(kRatioColour) + "\" stroke-width=\"2.5\""));
  svg += text(lx + 316, ly, "enemy value / budget");
  svg += "<rect x=\"" + num(lx + 470) + "\" y=\"" + num(ly - 9) +
         "\" width=\"14\" height=\"10\" fill=\"none\" stroke=\"" + kBad +
         "\" stroke-width=\"2\"/>\n";
  // The 25 here is plain text: a change to `kRiseFlag` has to be repeated in it.
  svg += text(lx + 490, ly, "win rate up more than 25 points on the level before");
  svg += "</svg>\n";
  return svg;
}

}  // namespace bs
