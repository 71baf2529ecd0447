// One routine called CALLS times with fixed arguments, as a .COM for the
// CPU emulator's instruction count (bench/dos_count.cmake). The count of the
// variant that calls nothing is the loop's and the program's own.
#include "graphics/graphics.h"

#ifndef CALLS
#define CALLS 1000
#endif

int main()
{
    for (volatile uint16_t i = 0; i < CALLS; i = (uint16_t)(i + 1)) {
        COUNT_CALL;
    }
    return 0;
}
