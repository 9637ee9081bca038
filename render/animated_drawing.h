// A drawing with animations: parsed once, then set to any moment of its document time and rendered
// as usual. Our own scan of the text finds the animation elements (animate, set, animateTransform,
// animateMotion), their targets, and the style sheets' @keyframes and animation properties; an
// element that is a target and has no id gets one in the text lunasvg parses, so that the values
// reach it through lunasvg's document interface (Element::setAttribute, which outranks style
// sheets and the style attribute). No system call: it builds for any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lunasvg {
class Document;
}

struct AnimatedDrawingData;

class AnimatedDrawing {
public:
    AnimatedDrawing();
    ~AnimatedDrawing();
    AnimatedDrawing(const AnimatedDrawing&) = delete;
    AnimatedDrawing& operator=(const AnimatedDrawing&) = delete;

    lunasvg::Document& document() const;
    // The animations found (SMIL elements and CSS animations bound to elements).
    size_t animationCount() const;
    // The moment a still picture shows (see StillTime in the README): once every animation that
    // ends has ended, or 0 when all of them run forever.
    double stillTime() const;
    // Sets every animated attribute to its value at t seconds of document time.
    void SeekTo(double t);
    // The document as it stands, for good: the drawing keeps no animations after this.
    std::unique_ptr<lunasvg::Document> TakeDocument();

private:
    friend std::unique_ptr<AnimatedDrawing> ParseAnimatedDrawing(const uint8_t*, uint32_t);
    std::unique_ptr<AnimatedDrawingData> data_;
};

// Bounds on what a file can make the model hold. Past them the rest is left out (still drawn).
constexpr size_t kMaxAnimations = 20000;
constexpr size_t kMaxAnimationValues = size_t(1) << 20;
constexpr size_t kMaxTimeListEntries = 256;

// Parses the bytes (after any byte order mark) with their animations bound; none when lunasvg
// gives no document (as ParseSource). A drawing without animations parses as it would without
// this (its text unchanged). lunasvg's containers may throw when memory runs out; callers catch.
std::unique_ptr<AnimatedDrawing> ParseAnimatedDrawing(const uint8_t* bytes, uint32_t size);

// The time a still of the drawing shows when nothing else says: the still time of the drawing,
// for the callers that do not keep it. A negative time in a request means this.
constexpr double kStillTime = -1.0;
