// The two hand cursors, loaded once per process from the plugin's resources.
#include "viewer/cursors.h"

#include "base/module.h"
#include "resources/resource.h"

const HandCursors& GetHandCursors()
{
    // Shared cursors from the module's resources: loaded by the first window that needs them,
    // on whatever thread, and never destroyed.
    static const HandCursors cursors = {LoadCursorW(PluginModule(), MAKEINTRESOURCEW(IDCUR_CLOSED_HAND)),
                                        LoadCursorW(PluginModule(), MAKEINTRESOURCEW(IDCUR_OPEN_HAND))};
    return cursors;
}
