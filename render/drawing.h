// A drawing parsed and rendered at its fitted size, with lunasvg alone: no system call, so it
// builds for any platform.
#pragma once

#include <cstdint>
#include <memory>

#include "render/bands.h"
#include "render/fit.h"

#include <lunasvg.h>

// Parses the bytes (freed once parsed) and renders the drawing fitted into boxWidth x boxHeight
// (see FitToBox). A null bitmap when there is no picture: no parse, no finite positive size, or
// an empty fitted side. The fitted size, and the drawing's own size into natural when given, are
// written once the drawing has a usable size, before rendering. lunasvg's containers may throw
// when memory runs out; callers catch that. A large picture is rendered in bands on the threads
// (see RenderPicture).
lunasvg::Bitmap RenderDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size, int boxWidth,
                              int boxHeight, int* fittedWidth, int* fittedHeight, bool allowEnlarge,
                              const BandThreads& threads = BandThreads(), DrawingSize* natural = nullptr);
