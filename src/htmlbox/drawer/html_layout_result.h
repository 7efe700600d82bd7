#pragma once

// What a layout pass of the HTML drawer gives back, and what the drawer keeps
// of it: the measuring pass's lines, tables and animated strips, read again by
// every drawing pass, and the link areas of the last drawing.

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

// Where a link was drawn, rebuilt at every drawing.
struct VelaLinkArea {
    QRect rect;    // the drawn part (x, y, width, height)
    int kind = 0;  // 1 address, 2 message
    int index = 0;
    QString text;
};

// One laid-out line, filled by the measuring pass and read by the drawing pass.
struct VelaLineRecord {
    int width = 0;
    int height = 0;
    int descent = 0;
    int percent = 0;  // sum of the percentage rule widths on the line
    int align = 0;
    int spaces = 0;
    bool justify = false;
};

struct VelaAnimation {
    int frame = 0;
    int frames = 0;
    int speed = 0;
    int counter = 0;
};

// One cell of a measured table grid; a slot covered by another cell's span
// has spans of -1.
struct VelaTableCell {
    int colSpan = 1;
    int rowSpan = 1;
    int explicitWidth = 0;
    int width = 0;   // measured, with padding and border
    int height = 0;  // measured, with padding and border
    int contentWidth = 0;
    int contentHeight = 0;
    int wrapWidth = 0;  // where its text wraps (0: never)
    bool fixed = false;
};

struct VelaTableCache {
    int rows = 0;
    int columns = 0;
    std::vector<VelaTableCell> cells;  // rows × columns
    std::vector<int> columnWidths;
    std::vector<int> rowHeights;
    std::vector<bool> columnFixed;
    std::vector<std::vector<int>> cellColumns;  // per row, the column of each cell
    VelaTableCell& At(int r, int c) { return cells[size_t(r) * columns + c]; }
};

// A measuring pass fills the size, lines, tables (in document order) and
// animations; a drawing pass fills the size and the link areas.
struct VelaLayoutResult {
    QSize size;
    std::vector<VelaLineRecord> lines;
    // Each table stays where it is while nested tables are added behind it.
    std::vector<std::unique_ptr<VelaTableCache>> tables;
    std::vector<VelaAnimation> animations;
    std::vector<VelaLinkArea> linkAreas;
};
