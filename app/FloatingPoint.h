#pragma once

// Masks every floating-point exception of the calling thread (the engine's code relies on
// quiet NaNs and infinities).
void MaskFloatingPointExceptions();
