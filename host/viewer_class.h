// The viewer window class, registered by the first viewer window of the process.
#pragma once

// Unregisters the class if it was registered; called when the library leaves the process.
void UnregisterViewerClass();
