/*
 * Checks where a grid layout puts its children by comparing their screen rectangles with positions
 * worked out by hand. The fixture builds one panel with five cells, and a test changes the grid's
 * fields and reads the rectangles back without running a frame, so the placement has to follow the
 * fields at once. Expected places are written as column and row pairs and turned into pixels by
 * one helper. Further tests cover writing the placement into the children, skipping inactive
 * children, alignment, and a full 8 x 8 board.
 */
#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/components.h"
#include "ui_fixture.h"

namespace bs {
namespace {

using Corner = GridLayoutGroup::Corner;
using Axis = GridLayoutGroup::Axis;
using Constraint = GridLayoutGroup::Constraint;
using Cells = std::vector<std::pair<int, int>>;  // (column, row) counted from the upper left

// A 200 x 200 panel at the screen's lower-left corner; cells 50 x 40, 10 x 5 apart, padding
// 5 on the left and 7 at the top; five children.
class GridTest : public test::UiFixture {
 protected:
  GridTest() {
    GameObject& c = canvas();
    panel = &rect(c, "Grid", {0, 0}, {200, 200});
    grid = &panel->addComponent<GridLayoutGroup>();
    grid->cellSize = {50, 40};
    grid->spacing = {10, 5};
    grid->padding.left = 5;
    grid->padding.top = 7;
    for (int i = 0; i < 5; ++i)
      cells.push_back(
          world.createObject(std::to_string(i), panel).addComponent<RectTransform>().handle());
  }
  // Rows count downwards while y grows upwards, so the row step of 45 (40 high plus 5 apart) is
  // taken off the top edge. Cell (1, 1) runs from (65, 108) to (115, 148).
  static Rect expected(int col, int row) {
    const Vec2 min(5.0f + 60.0f * static_cast<float>(col),
                   200.0f - 7.0f - 45.0f * static_cast<float>(row) - 40.0f);
    return {min, min + Vec2(50, 40)};
  }
  // Goes through the handle on each call, so a cell that no longer exists fails the test with a
  // message.
  RectTransform& cell(int i) { return test::need<RectTransform>(cells[static_cast<size_t>(i)]); }

  GameObject* panel = nullptr;
  GridLayoutGroup* grid = nullptr;
  std::vector<Handle> cells;
};

// Flexible takes as many cells as fit inside the padding: across, three need 170 of 195 units and
// four would need 230; down, four need 175 of 193 and five would need 220. A fixed count rounds
// the other side up, so five cells in two rows make three columns. The start corner is that of the
// occupied block, not of the panel: from the lower left, the first of two rows' cells is (0, 1).
TEST_F(GridTest, CellsLandWhereCornerAxisAndConstraintSay) {
  const struct {
    const char* name;
    Corner corner;
    Axis axis;
    Constraint constraint;
    int count;
    Cells expect;
  } cases[] = {
      {"flexible, rows from upper left",
       Corner::UpperLeft,
       Axis::Horizontal,
       Constraint::Flexible,
       0,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
      {"flexible from upper right",
       Corner::UpperRight,
       Axis::Horizontal,
       Constraint::Flexible,
       0,
       {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}}},
      {"flexible from lower left",
       Corner::LowerLeft,
       Axis::Horizontal,
       Constraint::Flexible,
       0,
       {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}}},
      {"flexible from lower right",
       Corner::LowerRight,
       Axis::Horizontal,
       Constraint::Flexible,
       0,
       {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}}},
      {"flexible, columns first",
       Corner::UpperLeft,
       Axis::Vertical,
       Constraint::Flexible,
       0,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}}},
      {"two columns",
       Corner::UpperLeft,
       Axis::Horizontal,
       Constraint::FixedColumnCount,
       2,
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}},
      {"two rows",
       Corner::UpperLeft,
       Axis::Horizontal,
       Constraint::FixedRowCount,
       2,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
      {"two columns, columns first",
       Corner::UpperLeft,
       Axis::Vertical,
       Constraint::FixedColumnCount,
       2,
       {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
      {"two rows, columns first from lower left",
       Corner::LowerLeft,
       Axis::Vertical,
       Constraint::FixedRowCount,
       2,
       {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}}},
  };
  // The cases share one grid, so each has to set all four fields or it would inherit the previous
  // case's layout.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    grid->startCorner = k.corner;
    grid->startAxis = k.axis;
    grid->constraint = k.constraint;
    grid->constraintCount = k.count;
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE("cell " + std::to_string(i));
      const auto [col, row] = k.expect[static_cast<size_t>(i)];
      EXPECT_EQ(cell(i).screenRect(), expected(col, row));
    }
  }
}

TEST_F(GridTest, AppliedPlacementMatchesTheDrivenRectangles) {
  grid->startCorner = Corner::LowerRight;
  grid->constraint = Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  // A child's position is that of its pivot, so one odd pivot shows whether apply() allows for it
  // when it writes the position.
  cell(3).pivot = Vec2(0.2f, 0.9f);
  std::vector<Rect> driven;
  // Has to be recorded while the grid is still enabled, since these are the rectangles the
  // children must keep without it.
  for (int i = 0; i < 5; ++i) driven.push_back(cell(i).screenRect());
  grid->apply();
  grid->setEnabled(false);  // now the children's own values place them
  for (int i = 0; i < 5; ++i) {
    const Rect own = cell(i).screenRect();
    EXPECT_NEAR(own.min.x, driven[static_cast<size_t>(i)].min.x, 1e-3) << i;
    EXPECT_NEAR(own.min.y, driven[static_cast<size_t>(i)].min.y, 1e-3) << i;
    EXPECT_EQ(own.size(), Vec2(50, 40));
  }
}

TEST_F(GridTest, InactiveChildrenLeaveNoGapAndAlignmentCentresTheBlock) {
  // Cells 0, 2, 3 and 4 close up: cell 2 takes the second place, and cell 4 takes the fourth,
  // which starts row 1 in a grid three columns wide.
  cells[1]->setActive(false);
  EXPECT_EQ(cell(2).screenRect(), expected(1, 0));
  EXPECT_EQ(cell(4).screenRect(), expected(0, 1));

  grid->childAlignment = TextAnchor::MiddleCenter;
  grid->constraint = Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  // Four cells in 2 x 2: 110 x 85 units, centred in the 195 x 193 inside the padding.
  const Vec2 min(5 + (195 - 110) * 0.5f, 200 - (7 + (193 - 85) * 0.5f) - 40);
  // The corner works out as (47.5, 99), so the first cell ends at (97.5, 139).
  EXPECT_EQ(cell(0).screenRect(), (Rect{min, min + Vec2(50, 40)}));
}

TEST_F(GridTest, TheGridPanelOfALevelHasOneCellPerWorldCell) {
  // n = 8 world cells a side, laid out in 8 fixed columns: cell i sits in row i / 8.
  const int n = 8;
  grid->cellSize = Vec2(400.0f / n);
  grid->spacing = {2.6f / (n * 1.05f) * 20, 2.6f / (n * 1.1f) * 20};
  grid->padding = {};
  grid->constraint = Constraint::FixedColumnCount;
  grid->constraintCount = n;
  // Eight cells and seven gaps need about 443 x 441 units, so the whole board fits in this size.
  test::need<RectTransform>(panel).sizeDelta = {456, 448};
  // Starts at 5 because the fixture has already made children 0 to 4; together they are 64.
  for (int i = 5; i < n * n; ++i)
    world.createObject(std::to_string(i), panel).addComponent<RectTransform>();
  const auto children = grid->laidOutChildren();
  ASSERT_EQ(children.size(), 64u);
  EXPECT_EQ(grid->gridSize(64), std::make_pair(8, 8));
  const Rect first = children[0]->screenRect();
  // One cell away from the first in both directions, so this single rectangle gives the column
  // step and the row step.
  const Rect tenth = children[9]->screenRect();  // row 1, column 1
  EXPECT_NEAR(tenth.min.x - first.min.x, 50 + 2.6f / (n * 1.05f) * 20, 1e-3);
  EXPECT_NEAR(first.min.y - tenth.min.y, 50 + 2.6f / (n * 1.1f) * 20, 1e-3);
}

}  // namespace
}  // namespace bs
