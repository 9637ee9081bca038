// The hand-over between a window and the thread that renders for it. At most one request waits and
// one runs; a newer request replaces the waiting one and raises the running one's cancel flag; only
// the newest request's result is kept for the window, and any other result is dropped on the
// worker's side. Request and Result are moved, never copied; a Result frees what it holds when it
// is dropped. No system call: the native ThreadSanitizer build runs it as the plugin does.
#pragma once

#include "render/cancel.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

template <typename Request, typename Result>
class RenderMailbox {
public:
    // The window's side.

    // Hands a request over under a generation higher than any before it. Nothing once closed.
    void Submit(Request request, unsigned generation)
    {
        // What is dropped goes after the lock is released.
        std::optional<Request> replaced;
        std::optional<Result> stale;
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_)
            return;
        replaced.swap(waiting_);
        waiting_.emplace(std::move(request));
        waitingGeneration_ = generation;
        newest_ = generation;
        // A result not yet taken is of an older request now.
        stale.swap(result_);
        if (running_)
            cancel_.Raise();
        wake_.notify_one();
    }

    // Takes the newest request's result, if it is there.
    std::optional<Result> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::optional<Result> taken;
        taken.swap(result_);
        return taken;
    }

    // Waits up to timeout for the newest request's result; true when it is there to take.
    bool WaitForResult(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, timeout, [this] { return result_.has_value() || closed_; }) && result_.has_value();
    }

    // Whether the newest request's result is there to take.
    bool Ready() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return result_.has_value();
    }

    // Whether a request waits or runs.
    bool Busy() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_.has_value() || running_;
    }

    // Drops the waiting request and the result, raises the running render's cancel flag, and wakes
    // the worker, whose Next then returns false. Nothing is handed over afterwards.
    void Close()
    {
        std::optional<Request> dropped;
        std::optional<Result> stale;
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        dropped.swap(waiting_);
        stale.swap(result_);
        cancel_.Raise();
        wake_.notify_one();
        done_.notify_all();
    }

    // The worker's side.

    // Waits for a request and takes it, with its generation, lowering the cancel flag; false once
    // the mailbox is closed.
    bool Next(Request* request, unsigned* generation)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return waiting_.has_value() || closed_; });
        if (closed_)
            return false;
        *request = std::move(*waiting_);
        waiting_.reset();
        *generation = waitingGeneration_;
        running_ = true;
        cancel_.Lower();
        return true;
    }

    // The flag the running render polls.
    const CancelFlag* Cancel() const { return &cancel_; }

    // Puts the running request's result. When it is of the newest request and the mailbox is open,
    // it is kept for the window and notify(generation) runs, under the lock, so that it never runs
    // after Close; otherwise the result is dropped.
    template <typename Notify>
    void Finish(Result result, unsigned generation, Notify notify)
    {
        std::optional<Result> kept(std::move(result));
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        if (closed_ || generation != newest_ || waiting_.has_value())
            return;
        result_.swap(kept);
        done_.notify_all();
        notify(generation);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Request> waiting_;
    unsigned waitingGeneration_ = 0;
    unsigned newest_ = 0;
    bool running_ = false;
    bool closed_ = false;
    std::optional<Result> result_;
    CancelFlag cancel_;
};
