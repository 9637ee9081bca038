// The stand-in host's viewer mode: a top-level window standing in for Lister.
#pragma once

// lumetra-host view <plugin> <file.svg> [--size WxH] [--dark] [--script "<steps>"] [--shot out.png]
int RunView(int argc, wchar_t** argv);
