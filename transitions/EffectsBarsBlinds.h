// Rectangle patterns of the bar, blind and random-block effects, and the union that turns such a list into
// one region band by band. The patterns are plain functions of the picture size and the step, so tests can
// check the rectangles themselves.
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi/TComplexRegion.h"
#include "platform/gdi/TRegion.h"
#include "transitions/TransitionRandom.h"

// Interleaved bars of thickness min(w, h) div divisor + 1: rows (hKind) growing to x, columns (vKind) to y;
// an x beyond w (or y beyond h) is the second pass, over the bars in between. A divisor of 0 adds nothing,
// here and in the shreds and specks.
void BarsRegion(TComplexRegion& region, int x, int y, int w, int h, int hKind, int vKind, int divisor);
// Strips of thickness min(w, h) div divisor + 1 reaching x (rows) or y (columns), each with its own jitter.
void ShredRegion(TComplexRegion& region, TTransitionRandom& random, int x, int y, int w, int h, int hKind,
                 int vKind, int divisor);
// A solid part of extent sw (rows) or sh (columns) with loose specks ahead of it.
void SpeckleRegion(TComplexRegion& region, TTransitionRandom& random, int sw, int sh, int w, int h, int hKind,
                   int vKind, int divisor);
// Blinds of half-pitch n opening around the centres n, 3n, 5n, ...
void HorizontalBlindsRegion(TComplexRegion& region, int w, int h, int n, int step);
void VerticalBlindsRegion(TComplexRegion& region, int w, int h, int n, int step);
// Strips on a pitch, from side 0 (left), 1 (right), 2 (top) or 3 (bottom); a pitch of 0 adds nothing.
void UnevenBlindsRegion(TComplexRegion& region, int w, int h, int pitch, int step, int side);
// Squares growing around the centres (n, n), (3n, n), ... of a grid of pitch 2n.
void ExpandingRectanglesRegion(TComplexRegion& region, int w, int h, int n, int step);
// count bars from side 0 (left), 1 (right), 2 (top) or 3 (bottom), run one after another in the order given.
void WideBarsRegion(TComplexRegion& region, int w, int h, int side, int count, int step, const int* order);
// Square cells of side cell on a pitch of cell from (0, 0), row by row: each cell is in when its draw of
// Random(1024) is below threshold. runs gets the cells that are in as merged runs per row of cells, the
// runs of row j being runs[rowStart[j] .. rowStart[j + 1]). Returns how many cells are in.
int RandomBoxRuns(TTransitionRandom& random, int w, int h, int cell, int threshold, std::vector<TSpan>& runs,
                  std::vector<int>& rowStart);
// The same cells as rectangles, neighbouring cells of a row as one. Returns how many cells are in.
int RandomBoxesRegion(TComplexRegion& region, TTransitionRandom& random, int w, int h, int cell,
                      int threshold);
// Puzzle pieces 2c x 2c with elliptic tabs, each in when its draw of Random(1024) is below step.
TRegion PuzzlePiecesRegion(TTransitionRandom& random, int w, int h, int c, int step);
// The union of the rectangles collected, clipped to (0, 0, w, h) and built band by band: rows where the
// covering rectangles stay the same share one set of merged runs. No region when nothing was ever added.
std::optional<TRegion> BandRegion(const TComplexRegion& rects, int w, int h);
