// The helper program "quorvane-decode": runs one decoder of a library that may crash on damaged data, apart
// from the program that asked (see IsolatedDecoder.cpp).
#include "platform/image/ImageCodecs.h"

int main(int argc, char** argv) {
    return ImageCodecs::IsolatedDecoderMain(argc, argv);
}
