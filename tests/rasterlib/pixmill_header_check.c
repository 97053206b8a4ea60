/* The public header is plain C: this file only has to compile as C. */
#include "pixmill.h"

typedef int32_t(PIXMILL_CALL* pixmill_rotate_fn)(void*, int32_t, int32_t, int32_t, int32_t, int32_t);

int32_t pixmill_header_check(void) {
    pixmill_rotate_fn rotate = 0;
    return rotate ? PIXMILL_E_FAIL : PIXMILL_OK;
}
