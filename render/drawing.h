// A drawing parsed and rendered, fitted into a box or at an exact size, with lunasvg alone: no system
// call, so it builds for any platform.
#pragma once

#include <cstdint>
#include <memory>

#include "render/bands.h"
#include "render/fit.h"
#include "render/picture.h"

#include <lunasvg.h>

// Parses the bytes (freed once parsed): the document when it parses with a usable size (see
// HasUsableSize), which is written into natural when given; none otherwise. An animated drawing
// (DetectAnimation) is set to the moment animationTime, in seconds, or to its still when that is
// negative. lunasvg's containers may throw when memory runs out; callers catch that.
std::unique_ptr<lunasvg::Document> ParseDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size,
                                                DrawingSize* natural = nullptr, double animationTime = -1.0);

// The size a drawing takes in a box it is fitted into: its own, or, for a drawing as large as a part
// of the window (width="100%"), that part of the box, as when a browser shows it.
DrawingSize SizeInBox(const lunasvg::Document& document, DrawingSize own, int boxWidth, int boxHeight);

// Renders a parsed document as the request asks (see RenderDrawing), its own size given.
lunasvg::Bitmap RenderParsedDrawing(const lunasvg::Document& document, DrawingSize own, const PictureRequest& request,
                                    int* pictureWidth, int* pictureHeight, const BandThreads& threads = BandThreads());

// Parses the bytes as ParseDrawing does and renders the drawing as the request asks: fitted into the
// box (see FitToBox), or at exactly the request's size, over its background. A null bitmap when there
// is no picture: no parse, no finite positive size, or a side that is not 1 to kMaxRenderSide. The
// picture's size, and the drawing's own size into natural when given, are written once the drawing
// has a usable size, before rendering. lunasvg's containers may throw when memory runs out; callers
// catch that. A large picture is rendered in bands on the threads (see RenderPicture).
lunasvg::Bitmap RenderDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size, const PictureRequest& request,
                              int* pictureWidth, int* pictureHeight, const BandThreads& threads = BandThreads(),
                              DrawingSize* natural = nullptr);
