// Compiled as a source of the platform layer by the layering test: it must not build, because the
// platform layer sees no header above it.
#include "platform/text.h"
#include "common/text_helpers.h"
