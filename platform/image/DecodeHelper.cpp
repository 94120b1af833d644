// The helper program "quorvane-decode": runs one decoder of a library that may crash on damaged data, apart
// from the program that asked (see IsolatedDecoder.cpp).
#include "platform/image/ImageCodecs.h"

#include <unistd.h>

int main(int argc, char** argv) {
    // The libraries' memory goes with the process: no exit handlers run (nor leak reports of what they keep).
    _exit(ImageCodecs::IsolatedDecoderMain(argc, argv));
}
