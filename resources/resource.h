// Resource identifiers shared by the resource script and the code.
#pragma once

// The DLL's own manifest is found by the loader under this id.
#define IDR_LUMETRA_MANIFEST 2
