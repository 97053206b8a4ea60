// The process-wide colour-type instances. Function-local statics are built on
// first use and live until the library is unloaded.
#include "pipeline/color_type.h"

// Each instance() returns the address of its own function-local static, and the language builds
// each one once even on concurrent first calls. Comparing pointers therefore identifies a colour
// space.
const RstColorType* RstColorType::instance() { static const RstColorType t; return &t; }
const RstColorType* RstGrayColorType::instance() { static const RstGrayColorType t; return &t; }
const RstColorType* RstGrayReverseColorType::instance() { static const RstGrayReverseColorType t; return &t; }
const RstColorType* RstRGBColorType::instance() { static const RstRGBColorType t; return &t; }
const RstColorType* RstCMYColorType::instance() { static const RstCMYColorType t; return &t; }
const RstColorType* RstCMYKColorType::instance() { static const RstCMYKColorType t; return &t; }
const RstColorType* RstLABColorType::instance() { static const RstLABColorType t; return &t; }
// This is a separate static of the same class, so it compares unequal to instance() even though
// its queries answer the same.
const RstColorType* RstLABColorType::itu_instance() { static const RstLABColorType t; return &t; }
const RstColorType* RstYCbCrColorType::instance() { static const RstYCbCrColorType t; return &t; }
const RstColorType* RstHSLColorType::instance() { static const RstHSLColorType t; return &t; }
const RstColorType* RstLstarColorType::instance() { static const RstLstarColorType t; return &t; }
