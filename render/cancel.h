// Stopping a render that is no longer wanted: a flag one thread raises and the threads of the render
// poll, between elements, in the rasterizer's rows and the filters' passes, and between the rows the
// compositor writes. A render that stops gives no picture and releases what it took.
#pragma once

class CancelFlag {
public:
    void Raise();
    void Lower();
    bool Raised() const;

private:
    friend class CancelScope;
    // Read by the renderer's C code too, atomically.
    int raised_ = 0;
};

// The flag the renders of the calling thread poll (none: they run to their end), for as long as
// this lives; the previous one comes back afterwards. The threads a render starts for its bands
// poll the flag of the thread that started them.
class CancelScope {
public:
    explicit CancelScope(const CancelFlag* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

    // The flag of the calling thread, or none.
    static const CancelFlag* Current();

private:
    const int* previous_;
};

// Whether the calling thread's render should stop now.
bool RenderCancelled();
