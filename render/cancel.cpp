// Stopping a render that is no longer wanted.
#include "render/cancel.h"

#include "renderer/cancel.h"

void CancelFlag::Raise()
{
    __atomic_store_n(&raised_, 1, __ATOMIC_RELAXED);
}

void CancelFlag::Lower()
{
    __atomic_store_n(&raised_, 0, __ATOMIC_RELAXED);
}

bool CancelFlag::Raised() const
{
    return __atomic_load_n(&raised_, __ATOMIC_RELAXED) != 0;
}

CancelScope::CancelScope(const CancelFlag* flag) : previous_(renderer_cancel_flag())
{
    renderer_set_cancel_flag(flag ? &flag->raised_ : nullptr);
}

CancelScope::~CancelScope()
{
    renderer_set_cancel_flag(previous_);
}

const CancelFlag* CancelScope::Current()
{
    // The renderer knows the flag's int, the one member of the flag, so the two share an address.
    return reinterpret_cast<const CancelFlag*>(renderer_cancel_flag());
}

bool RenderCancelled()
{
    return renderer_cancelled() != 0;
}
