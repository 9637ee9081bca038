// One count of nesting levels a thread, which every recursive walk of the library enters and
// leaves: parsing, the walks of the tree and of every reference they follow, SVG images and their
// documents. Past LUNASVG_MAX_NESTING levels a walk throws, so the stack a thread needs is bounded.
#pragma once

#include "lunasvg.h"
#include "renderer/cancel.h"

#include <exception>

namespace lunasvg {

// Thrown where a walk would go deeper than LUNASVG_MAX_NESTING levels: the document gives no
// picture, like any other that cannot be drawn.
class NestingLimitExceeded : public std::exception {
public:
    const char* what() const noexcept override { return "lunasvg: nesting limit exceeded"; }
};

// Levels open on this thread. One count for every walk and every document: a walk that follows a
// reference, or draws an SVG image, goes on counting from where the walk that led there stands.
inline int& nestingLevels()
{
    static thread_local int levels = 0;
    return levels;
}

inline void enterNestingLevel()
{
    // Every walk enters levels all the time: a render no longer wanted stops here too.
    throwIfCancelled();
    if(nestingLevels() >= LUNASVG_MAX_NESTING)
        throw NestingLimitExceeded();
    ++nestingLevels();
}

inline void leaveNestingLevel() { --nestingLevels(); }

// One level for as long as it lives.
class NestingLevel {
public:
    NestingLevel() { enterNestingLevel(); }
    ~NestingLevel() { leaveNestingLevel(); }

    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// Levels entered and left one by one, as a parser opens and closes elements; those still open are
// left when it goes.
class NestingLevels {
public:
    NestingLevels() = default;
    ~NestingLevels() { while(m_count > 0) leave(); }

    void enter() { enterNestingLevel(); ++m_count; }
    void leave()
    {
        if(m_count > 0) {
            leaveNestingLevel();
            --m_count;
        }
    }

    NestingLevels(const NestingLevels&) = delete;
    NestingLevels& operator=(const NestingLevels&) = delete;

private:
    int m_count = 0;
};

} // namespace lunasvg
