// Fitting a drawing's intrinsic size into a pixel box.
#pragma once

// No rendering is ever larger than this on either side, whatever the box or the zoom.
constexpr int kMaxRenderSide = 8192;

struct FittedSize {
    int width;
    int height;
};

// Scales width x height by one factor so that it fits the box (each side capped at
// kMaxRenderSide), never above 1 unless allowEnlarge. Sides are truncated toward zero and
// may come out 0 or negative for degenerate boxes and drawings; callers treat those as empty.
FittedSize FitToBox(float width, float height, int boxWidth, int boxHeight, bool allowEnlarge);
