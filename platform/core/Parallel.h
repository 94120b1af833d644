// Work split over the processor's cores: a large frame is drawn in bands of rows at once, the calling thread
// drawing bands itself beside the pool's threads.
#pragma once

#include <functional>

// The number of bands worth splitting work into on this machine (1 where there is a single core), or the
// number set below.
int ParallelBands();

// The number of bands to draw an area of this many pixels in: one per 128K pixels (below that, handing work
// to another thread costs more than it saves), at most ParallelBands().
int BandsForPixels(long long pixels);

// Sets the number of bands (at least 1; 0 goes back to the machine's), so frames drawn in one band and in
// several can be compared.
void SetParallelBands(int bands);

// Splits the rows [top, bottom) of an area of this many pixels into BandsForPixels(pixels) bands, each a
// multiple of `align` rows but the last, and calls rows(y0, y1) for each non-empty band as RunBands does.
void RunRowBands(int top, int bottom, long long pixels, const std::function<void(int y0, int y1)>& rows,
                 int align = 1);

// Calls band(i) once for every i in 0..count-1, on the calling thread and on idle threads of a shared pool,
// and returns when every call has returned. Calls run at the same time, so they must write disjoint data.
// Where no pool thread is free (the pool busy, as it is when this is called from inside a band) the calling
// thread makes the calls itself, so nesting never deadlocks.
void RunBands(int count, const std::function<void(int band)>& band);

// Starts task on an idle thread of the same pool and returns at once; false, with the task not run, when no
// thread of the pool is idle. For work beside the caller's own that the caller can do itself as well.
bool TryRunAside(std::function<void()> task);
