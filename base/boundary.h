// The boundary between the host and the plugin: nothing may be thrown across it.
#pragma once

// Runs work and returns its result, or failure if it threw: an exception escaping into the host
// (lunasvg's containers throw std::bad_alloc when memory runs out) would end the host process.
template <typename Result, typename Work> Result Guarded(Result failure, Work&& work) noexcept
{
    try {
        return work();
    } catch (...) {
        return failure;
    }
}
